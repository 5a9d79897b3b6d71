/*
 * Opens the hosted plug-in's editor in a real window and checks it the way a user would see and
 * touch it. Each test builds an EditorWindow on the fixture's plug-in instance, then reads its
 * bounds, captures its pixels or sends it real mouse input. expectStripCapture waits for a settled
 * paint, checks the size and a few fixed-colour spots, and saves a PNG under the renders folder.
 * Input is handled asynchronously, so every check on a parameter or size is preceded by a runUntil
 * wait on the same condition.
 */
#include "EditorWindowFixture.h"
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using zthosttest::EditorWindow;

// Uses ZT_BUILD_DIR when it is set, else the current working directory. The renders subfolder is
// created on each call, so saving works on a fresh build.
juce::File rendersFolder()
{
    const char* build = std::getenv ("ZT_BUILD_DIR");
    auto folder = juce::File (build != nullptr ? juce::String (build) : juce::File::getCurrentWorkingDirectory().getFullPathName())
                      .getChildFile ("renders");
    folder.createDirectory();
    return folder;
}

void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = rendersFolder().getChildFile (name + ".png");
    // JUCE's FileOutputStream appends to an existing file, so the old capture is removed first to
    // keep the PNG valid.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// A spot in the unscaled 470 by 550 editor plus a test of the colour expected there.
struct Probe
{
    const char* what;
    int x, y; // editor units
    std::function<bool (juce::Colour)> looksRight;
};

// Places whose colours the control set fixes, whatever the background.
const Probe stripProbes[] = {
    { "red microphone-gain knob", 106, 65, [] (juce::Colour c)
      { return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60; } },
    { "blue high-mid gain knob", 263, 278, [] (juce::Colour c)
      { return c.getBlue() > c.getRed() + 60; } },
    { "orange high-frequency knob", 205, 180, [] (juce::Colour c)
      { return c.getRed() > c.getBlue() + 90; } },
    { "light fader cap at 0 dB", 390, 210, [] (juce::Colour c)
      { return c.getRed() > 150 && c.getGreen() > 140; } },
};

// Maps editor units to capture pixels by rounding. For example, the microphone knob at (106, 65)
// is read at pixel (212, 130) when the scale is 2.
juce::Colour pixelUnder (const juce::Image& image, const Probe& probe, float scale)
{
    return image.getPixelAt (juce::roundToInt ((float) probe.x * scale), juce::roundToInt ((float) probe.y * scale));
}

// The window's capture: its size, what it shows, and a copy for people to look at.
void expectStripCapture (const EditorWindow& window, float scale, const juce::String& name)
{
    // The base width of 470 is scaled, for example to 940 at a scale of 2.
    const int width = juce::roundToInt (470 * scale);
    // The first paint at the settled size can come late on a loaded machine.
    EditorWindow::runUntil ([&]
                            {
                                // A wrong width means the window hasn't reached its scale yet, so
                                // the probes aren't worth reading.
                                if (window.pluginBounds().getWidth() != width)
                                    return false;
                                const auto image = window.capture();
                                return std::all_of (std::begin (stripProbes), std::end (stripProbes), [&] (const Probe& probe)
                                                    { return probe.looksRight (pixelUnder (image, probe, scale)); });
                            });

    // The wait's result is not checked; the assertions below report what was still wrong, naming
    // each probe separately.
    const auto image = window.capture();
    ASSERT_EQ (image.getWidth(), width);
    // The base height of 550 is scaled, for example to 1100 at 2.
    ASSERT_EQ (image.getHeight(), juce::roundToInt (550 * scale));
    savePng (image, name);

    for (const auto& probe : stripProbes)
    {
        const auto c = pixelUnder (image, probe, scale);
        EXPECT_TRUE (probe.looksRight (c)) << probe.what << " at " << scale << ": " << c.toDisplayString (false);
    }
}

using HostedEditor = zthosttest::RealWindowTest;

// A zero native handle would mean no real window exists, and every later check would be
// meaningless.
TEST_F (HostedEditor, OpensAtItsBaseSizeShowingTheStrip)
{
    ASSERT_TRUE (plugin->getInstance().hasEditor());
    EditorWindow window (plugin->getInstance());
    ASSERT_NE (window.pluginWindow(), 0u);
    EXPECT_EQ (window.pluginBounds().getWidth(), 470);
    EXPECT_EQ (window.pluginBounds().getHeight(), 550);
    expectStripCapture (window, 1.0f, "editor-window-100");
}

// Stores a 2.0 scale marked as user-set in the saved state and restores it before the window
// opens, so the editor must come up already at double size.
TEST_F (HostedEditor, OpensAtTheUsersRestoredScale)
{
    auto state = zthost::HostedPlugin::extractPluginState (plugin->getState());
    ASSERT_NE (state, nullptr);
    state->setAttribute ("guiScale", 2.0);
    state->setAttribute ("guiScaleUserSet", 1);
    juce::String error;
    ASSERT_TRUE (plugin->setState (zthost::HostedPlugin::makeHostState (*state), error)) << error;

    EditorWindow window (plugin->getInstance(), 600);
    expectStripCapture (window, 2.0f, "editor-window-200");
}

// The host pushes the editor to 600 by 702; the plug-in must return to 470 by 550 and the host's
// editor component must follow it.
TEST_F (HostedEditor, UndoesAHostResize)
{
    EditorWindow window (plugin->getInstance());
    window.hostResize (600, 702);
    EditorWindow::runUntil ([&]
                            { return window.pluginBounds().getWidth() == 470; });
    EXPECT_EQ (window.pluginBounds().getWidth(), 470);
    EXPECT_EQ (window.pluginBounds().getHeight(), 550);
    EXPECT_EQ (window.hostEditor().getWidth(), 470);
}

// Starts the fader at -10 so the alt-click's reset to 0 is visible.
TEST_F (HostedEditor, RealClicksMoveTheirParameters)
{
    juce::String error;
    ASSERT_TRUE (plugin->setParameter ("fader", -10.0, error)) << error;
    EditorWindow window (plugin->getInstance());

    window.clickAt ({ 390, 300 }, 1, "alt");
    EditorWindow::runUntil ([&]
                            { return std::abs (plugin->getParameterValue ("fader")) < 0.01; });
    EXPECT_NEAR (plugin->getParameterValue ("fader"), 0.0, 0.01) << "alt-press on the fader";

    const double micBefore = plugin->getParameterValue ("inGain");
    // The drag goes 40 editor units straight up from the knob's centre.
    window.dragFrom ({ 106, 65 }, { 106, 25 });
    EditorWindow::runUntil ([&]
                            { return plugin->getParameterValue ("inGain") > micBefore + 1.0; });
    EXPECT_GT (plugin->getParameterValue ("inGain"), micBefore + 1.0) << "upward drag on the microphone knob";

    // The phase button is a toggle that starts off, so one click must make it 1.
    window.clickAt ({ 31, 106 });
    EditorWindow::runUntil ([&]
                            { return plugin->getParameterValue ("phase") == 1.0; });
    EXPECT_EQ (plugin->getParameterValue ("phase"), 1.0) << "click on the phase button";
}
} // namespace
