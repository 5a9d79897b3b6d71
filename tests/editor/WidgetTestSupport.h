#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace widgettest
{
// The panel grey the widgets sit on in the editor; renders start from it so
// that probes can tell drawn pixels from untouched ones.
const juce::Colour panel { 0xff2b2e33 };

// Paints a component (and its children) with the software renderer into an
// opaque image, `scale` pixels per editor unit. Needs no window.
juce::Image render (juce::Component& c, float scale);

// Writes a render to <build>/renders/<name>.png for a person to look at.
void saveRender (const juce::Image& image, const juce::String& name);

// The pixel under a point given in editor units.
juce::Colour pixelAt (const juce::Image& image, float scale, float ux, float uy);

// Largest per-channel difference, ignoring alpha.
int colourDistance (juce::Colour a, juce::Colour b);

// Runs posted messages (the text field's key and focus callbacks are posted).
void pumpMessages();

// Runs posted messages until done() holds, for at most timeoutMs; false on the
// time-out. What waits on the X server can take long on a loaded machine.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 60000);

// True when a display is available; tests that need real windows skip
// without one, unless ZT_REQUIRE_DISPLAY makes that a failure.
bool haveDisplay();

#define ZT_REQUIRE_DISPLAY_OR_SKIP()                                \
    do                                                              \
    {                                                               \
        if (! widgettest::haveDisplay())                            \
        {                                                           \
            if (std::getenv ("ZT_REQUIRE_DISPLAY") != nullptr)      \
                FAIL() << "no display although one is required";    \
            GTEST_SKIP() << "needs a display (run under xvfb-run)"; \
        }                                                           \
    } while (false)

// A window on the desktop that receives mouse events the way the system
// delivers them: through its peer, to whatever component lies under the point.
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& topLevel);

    // Positions are in the top-level component's coordinates.
    void press (juce::Point<float> p, juce::ModifierKeys extra = {});
    void dragTo (juce::Point<float> p, juce::ModifierKeys extra = {});
    void release (juce::Point<float> p);
    void click (juce::Point<float> p, juce::ModifierKeys extra = {});
    void doubleClick (juce::Point<float> p);
    void wheel (juce::Point<float> p, float deltaY);

private:
    juce::int64 nextTime();
    void send (juce::Point<float> p, juce::ModifierKeys keys, bool buttonDown);

    juce::Component& top;
    juce::int64 time;
};
} // namespace widgettest
