/*
 * Support for widget tests: software rendering to images with pixel probes, saving renders as PNG,
 * pumping the Linux message queue by hand, and a display check. MouseDriver puts a top-level
 * component on the desktop and feeds mouse and wheel events to its peer. It gives each event a
 * synthetic timestamp, so that click and double-click detection depend only on the order of calls.
 */
#include "WidgetTestSupport.h"

#include "BareXServer.h"

#include <cstdlib>

namespace juce
{
// The framework's own message-loop step (Linux); used to deliver posted
// messages without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace widgettest
{
namespace
{
// A bare X server (xvfb-run) needs its window-manager atoms before the
// framework starts: a static initialiser prepares it.
const bool bareXServerPrepared = (ztx::prepareBareXServer(), true);
} // namespace

// The image size is each side times scale, rounded: 42 units at scale 2.5 give 105 pixels. The
// panel grey is filled before the scale transform is added, so every pixel starts covered.
juce::Image render (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (panel);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

void saveRender (const juce::Image& image, const juce::String& name)
{
    // Renders go under ZT_BUILD_DIR when it is set, otherwise under the working directory.
    const char* buildDir = std::getenv ("ZT_BUILD_DIR");
    const juce::File dir = juce::File (buildDir != nullptr ? juce::String (buildDir)
                                                           : juce::File::getCurrentWorkingDirectory().getFullPathName())
                               .getChildFile ("renders");
    dir.createDirectory();

    const auto file = dir.getChildFile (name + ".png");
    // A FileOutputStream on an existing file appends to it, so the old render is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Colour pixelAt (const juce::Image& image, float scale, float ux, float uy)
{
    // Coordinates truncate toward zero: ux 10.6 at scale 2 probes pixel column 21.
    return image.getPixelAt ((int) (ux * scale), (int) (uy * scale));
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

void pumpMessages()
{
    // At most 200 messages per call, so a message that keeps reposting cannot hang the test. The
    // loop stops early once the queue is empty.
    for (int i = 0; i < 200; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        pumpMessages();
        // The 10 ms sleep gives the X server time between pumps instead of spinning.
        juce::Thread::sleep (10);
    }
    return true;
}

bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

MouseDriver::MouseDriver (juce::Component& topLevel)
    : top (topLevel)
    , time (juce::Time::currentTimeMillis())
{
    // addToDesktop creates the peer that send() and wheel() use, so every event method needs this
    // constructor to have run.
    top.addToDesktop (0);
    top.setVisible (true);
    pumpMessages();
}

juce::int64 MouseDriver::nextTime()
{
    // Consecutive events are 30 ms apart, close enough for the framework to pair clicks. Only
    // click, doubleClick and wheel add a 2000 ms gap.
    time += 30;
    return time;
}

void MouseDriver::send (juce::Point<float> p, juce::ModifierKeys keys, bool buttonDown)
{
    // The framework takes keyboard modifiers from its global state, not from the event.
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons();
    top.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                     buttonDown ? keys.withFlags (juce::ModifierKeys::leftButtonModifier)
                                                : keys.withoutMouseButtons(),
                                     buttonDown ? juce::MouseInputSource::defaultPressure : 0.0f, 0.0f, nextTime());
}

void MouseDriver::press (juce::Point<float> p, juce::ModifierKeys extra)
{
    // A move without the button comes first, so the component under the point sees the mouse
    // arrive before the press.
    send (p, extra, false);
    send (p, extra, true);
}

void MouseDriver::dragTo (juce::Point<float> p, juce::ModifierKeys extra)
{
    send (p, extra, true);
}

void MouseDriver::release (juce::Point<float> p)
{
    send (p, {}, false);
}

void MouseDriver::click (juce::Point<float> p, juce::ModifierKeys extra)
{
    time += 2000; // well apart from the previous click: never part of a double-click
    press (p, extra);
    release (p);
}

void MouseDriver::doubleClick (juce::Point<float> p)
{
    // The two button-downs land at +60 ms and +150 ms after the gap, so they count as one
    // double-click.
    time += 2000;
    press (p);
    release (p);
    press (p);
    release (p);
}

void MouseDriver::wheel (juce::Point<float> p, float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    time += 2000;
    // The wheel clears the global modifiers, so a key left from an earlier click cannot alter the
    // scroll.
    juce::ModifierKeys::currentModifiers = {};
    top.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, nextTime(), w);
}
} // namespace widgettest
