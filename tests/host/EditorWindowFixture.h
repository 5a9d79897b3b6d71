#pragma once

// A real editor window of the built bundle, opened the way a DAW opens it.
//
// Use: run the test binary under a virtual X server (xvfb-run -a ...), load the
// plug-in with loadPlugin() from HostFixture.h, then
//
//     zthosttest::EditorWindow window (plugin->getInstance());
//     window.clickAt ({ 20, 100 });                 // plug-in coordinates, left button
//     window.clickAt ({ 20, 100 }, 3);              // right button: a context menu opens
//     auto menu = window.findTopLevelWindow ("menu"); // the menu's own X window, or 0
//     auto image = window.capture();                // what the screen shows of the plug-in
//
// The plug-in's editor is a child X window inside the host's wrapper window.
// Each side carries its own copy of the framework, so the host cannot paint
// the plug-in into an image: capture() reads the screen (XGetImage) instead.
// Mouse and keys go through xdotool, so they arrive as real X events.
//
// A bare X server has no window manager. The fixture creates the window-manager
// atoms that the framework only looks up (else it names atom 0 and the server
// rejects the request), and installs a quiet X error handler that counts
// errors instead of ending the process as Xlib's default one does.

#include "HostFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace zthosttest
{
class EditorWindow
{
public:
    // True when DISPLAY names an X server.
    static bool displayAvailable();

    // X errors seen since the process started.
    static int xErrorCount();

    // Opens the instance's editor on the desktop and lets the message loop run
    // settleMs so that both sides have painted.
    explicit EditorWindow (juce::AudioPluginInstance& instance, int settleMs = 400);
    ~EditorWindow();

    juce::AudioProcessorEditor& hostEditor() { return *editor; }

    // Runs the host's message loop (which also drives the plug-in's) for ms.
    static void runFor (int ms);
    // Runs it until done() holds or timeoutMs pass; a loaded machine may be
    // slow, and a condition that holds returns at once.
    static bool runUntil (const std::function<bool()>& done, int timeoutMs = 60000);

    // The plug-in's own X window (the deepest first child under the host's
    // window) and its size in pixels.
    unsigned long pluginWindow() const;
    juce::Rectangle<int> pluginBounds() const; // on the screen

    // The host resizing its wrapper, as a DAW does when the user drags its frame.
    void hostResize (int width, int height, int settleMs = 400);

    // Pixels of the plug-in's window as the screen shows them.
    juce::Image capture() const;

    // Real input through xdotool, at a point in the plug-in window's pixels.
    // modifier is an xdotool key name ("alt", "ctrl") held during the press.
    void clickAt (juce::Point<int> p, int button = 1, const char* modifier = nullptr, int settleMs = 300);
    void dragFrom (juce::Point<int> from, juce::Point<int> to, int settleMs = 300);

    // A top-level X window by its exact name (such as "menu"), also inside a
    // window manager's frame, or 0.
    static unsigned long findTopLevelWindow (const juce::String& name);

private:
    // xdotool arguments that put the pointer at a screen point.
    static juce::StringArray moveTo (juce::Point<int> screen);
    bool xdotool (const juce::StringArray& arguments) const;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Base of the real-window tests: skips without a display (fails when
// ZT_REQUIRE_DISPLAY says one is required) and loads a fresh instance.
class RealWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // Without a window manager the server answers some of the framework's
    // property queries with errors; they are counted, not fatal.
    void TearDown() override;

    std::unique_ptr<zthost::HostedPlugin> plugin;
};
} // namespace zthosttest
