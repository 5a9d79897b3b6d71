/*
 * Drives a plug-in editor in a real X window for tests. The constructor puts the host editor on
 * the desktop. Each query or input step then finds the plug-in's own X window below the host peer
 * and reads its screen position and size. It then either copies the window's pixels with XGetImage
 * or sends pointer and key events through an xdotool child process. Every action is followed by
 * running the message loop so both sides can react. The display connection comes from
 * ztx::prepareBareXServer, first reached during static initialisation.
 */
#include "EditorWindowFixture.h"

#include "BareXServer.h"
#include "MessageLoop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace zthosttest
{
namespace
{
// Every X call in this file uses the connection this returns; a null result is what
// displayAvailable reports as no display.
Display* display()
{
    return ztx::prepareBareXServer();
}

// Before the framework opens its own connections, whatever the test order.
const bool displayPrepared = (display(), true);

// Follows only child 0 at each level until a window has no children, or XQueryTree fails, and
// returns that window.
Window deepestFirstChild (Display* d, Window w)
{
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0 || count == 0)
        {
            // The list is freed on the stopping path too, in case the query filled it.
            if (children != nullptr)
                XFree (children);
            return w;
        }
        // The first child is copied out before the list holding it is freed.
        const Window next = children[0];
        XFree (children);
        w = next;
    }
}

// A window named name among w's children, or, under a window manager that
// puts each top-level window into a frame of its own, among theirs.
Window findNamedWindow (Display* d, Window w, const juce::String& name, int depth)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // All children at this level are compared by name before any is descended into, so a match
    // here wins over a deeper one.
    if (XQueryTree (d, w, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            // The framework writes the name as UTF8_STRING, which XFetchName does not return.
            XTextProperty windowName {};
            if (XGetWMName (d, children[i], &windowName) != 0 && windowName.value != nullptr)
            {
                // For this 8-bit property nitems counts bytes, so the name is decoded from exactly
                // that many bytes rather than up to a terminator.
                if (name == juce::String::fromUTF8 (reinterpret_cast<const char*> (windowName.value), (int) windowName.nitems))
                    found = children[i];
                XFree (windowName.value);
            }
        }
        // Recurses only while nothing matched and depth allows; at depth 1 only direct children
        // are compared.
        for (unsigned int i = 0; i < count && found == 0 && depth > 1; ++i)
            found = findNamedWindow (d, children[i], name, depth - 1);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

bool EditorWindow::displayAvailable()
{
    return display() != nullptr;
}

int EditorWindow::xErrorCount()
{
    return ztx::xErrorCount();
}

EditorWindow::EditorWindow (juce::AudioPluginInstance& instance, int settleMs)
{
    // Refers to displayPrepared, whose initialiser prepares the display before any editor is made.
    juce::ignoreUnused (displayPrepared);
    // With no editor the object stays empty: pluginWindow returns 0, so pluginBounds and capture
    // return empty results.
    editor.reset (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    editor->setTopLeftPosition (0, 0);
    // Style flags 0 ask for a plain top-level peer with no title bar or other decorations.
    editor->addToDesktop (0);
    editor->setVisible (true);
    runFor (settleMs);
}

EditorWindow::~EditorWindow()
{
    if (editor != nullptr)
    {
        // The framework's embedding window posts callbacks that hold a plain
        // pointer to itself (after a host resize, for one): they must run
        // before it is deleted.
        editor->removeFromDesktop();
        runFor (50);
        editor.reset();
        // A second drain after deletion lets anything posted during it run too.
        runFor (50);
    }
}

void EditorWindow::runFor (int ms)
{
    runMessageLoopFor (ms);
}

bool EditorWindow::runUntil (const std::function<bool()>& done, int timeoutMs)
{
    return runMessageLoopUntil (done, timeoutMs);
}

unsigned long EditorWindow::pluginWindow() const
{
    // No editor, or an editor without a peer yet, means there is no plug-in window: 0.
    auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
    if (peer == nullptr || display() == nullptr)
        return 0;
    // The peer's native handle is the host's wrapper window; the plug-in's window lies beneath it.
    return deepestFirstChild (display(), (Window) peer->getNativeHandle());
}

juce::Rectangle<int> EditorWindow::pluginBounds() const
{
    const auto w = pluginWindow();
    XWindowAttributes attributes {};
    if (w == 0 || XGetWindowAttributes (display(), w, &attributes) == 0)
        return {};

    int x = 0, y = 0;
    Window child = 0;
    // The attributes give only the size; the screen position comes from translating the window's
    // origin to root coordinates, e.g. a 470 x 550 window at (0, 24) gives {0, 24, 470, 550}.
    XTranslateCoordinates (display(), w, DefaultRootWindow (display()), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void EditorWindow::hostResize (int width, int height, int settleMs)
{
    // Sizing the host editor stands in for the DAW's frame drag; settleMs lets the plug-in follow.
    editor->setSize (width, height);
    runFor (settleMs);
}

juce::Image EditorWindow::capture() const
{
    const auto bounds = pluginBounds();
    if (bounds.isEmpty())
        return {};

    // XSync waits until the server has handled every pending request, so the read sees finished
    // drawing.
    XSync (display(), False);
    auto* xi = XGetImage (display(), pluginWindow(), 0, 0, (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(),
                          AllPlanes, ZPixmap);
    if (xi == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false, juce::SoftwareImageType());
    for (int y = 0; y < bounds.getHeight(); ++y)
        for (int x = 0; x < bounds.getWidth(); ++x)
        {
            // The shifts take the masks to sit at bits 16, 8 and 0, e.g. pixel 0x336699 gives red
            // 0x33, green 0x66, blue 0x99.
            const auto p = XGetPixel (xi, x, y);
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) ((p & xi->red_mask) >> 16), (juce::uint8) ((p & xi->green_mask) >> 8),
                                            (juce::uint8) (p & xi->blue_mask)));
        }
    XDestroyImage (xi);
    return image;
}

juce::StringArray EditorWindow::moveTo (juce::Point<int> screen)
{
    // xdotool's --sync waits until the pointer leaves where it was: a move to
    // where it already is would wait for good, and the click after it with it.
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The move is dropped only when the pointer query succeeds and the pointer already sits at
    // screen.
    if (XQueryPointer (display(), DefaultRootWindow (display()), &root, &child, &x, &y, &wx, &wy, &mask) != 0 && juce::Point<int> (x, y) == screen)
        return {};
    return { "mousemove", "--sync", juce::String (screen.x), juce::String (screen.y) };
}

bool EditorWindow::xdotool (const juce::StringArray& arguments) const
{
    juce::ChildProcess process;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    if (! process.start (command))
        return false;
    // Waits up to five seconds; success means exit code 0.
    process.waitForProcessToFinish (5000);
    return process.getExitCode() == 0;
}

void EditorWindow::clickAt (juce::Point<int> p, int button, const char* modifier, int settleMs)
{
    // p is in plug-in pixels; adding the window's screen origin gives the point xdotool needs.
    const auto screen = pluginBounds().getPosition() + p;
    juce::StringArray args = moveTo (screen);
    // All steps go in one xdotool command, so the modifier stays held across the click.
    if (modifier != nullptr)
        args.addArray ({ "keydown", modifier });
    args.addArray ({ "click", juce::String (button) });
    if (modifier != nullptr)
        args.addArray ({ "keyup", modifier });
    xdotool (args);
    runFor (settleMs);
}

void EditorWindow::dragFrom (juce::Point<int> from, juce::Point<int> to, int settleMs)
{
    const auto origin = pluginBounds().getPosition();
    const auto a = origin + from, b = origin + to;
    auto press = moveTo (a);
    press.addArray ({ "mousedown", "1" });
    xdotool (press);
    // Lets the press reach the plug-in before the pointer moves.
    runFor (60);

    // In steps, with the loop running between them, as a hand moves.
    for (int step = 1; step <= 8; ++step)
    {
        // Step k puts the pointer at a + (b - a) * k / 8 in integers, e.g. from (0, 0) to (100, 0)
        // the first steps are x = 12, 25, 37, 50; a step that lands on the current point is
        // skipped.
        if (const auto move = moveTo (a + (b - a) * step / 8); ! move.isEmpty())
            xdotool (move);
        runFor (30);
    }
    // Released at b, where the last step left the pointer.
    xdotool ({ "mouseup", "1" });
    runFor (settleMs);
}

unsigned long EditorWindow::findTopLevelWindow (const juce::String& name)
{
    auto* d = display();
    // Depth 2 covers the root's children and one level below them, where a window manager's frames
    // hold the real windows.
    return d != nullptr ? findNamedWindow (d, DefaultRootWindow (d), name, 2) : 0;
}

void RealWindowTest::SetUp()
{
    if (! EditorWindow::displayAvailable())
    {
        // FAIL returns from SetUp, so with the variable set the test fails instead of reaching the
        // skip.
        if (std::getenv ("ZT_REQUIRE_DISPLAY") != nullptr)
            FAIL() << "no display although one is required";
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    plugin = loadPlugin();
    // loadPlugin has already reported why a load failed; this stops SetUp.
    ASSERT_NE (plugin, nullptr);
}

void RealWindowTest::TearDown()
{
    // Records the running total for the process, not this test's own count.
    RecordProperty ("xErrorsSoFar", EditorWindow::xErrorCount());
}
} // namespace zthosttest
