/*
 * Drives the bundle's real window with mouse clicks and keystrokes sent through xdotool, then
 * looks for top-level windows by title to see which menu or dialog is showing. The preset folder
 * is wiped before and after every test so saved files can't leak between tests. The tests walk the
 * same menu path, Down, Right, Return, to reach Save Preset, and use runUntil waits or settle
 * times because each window opens or closes asynchronously.
 */
#include "EditorWindowFixture.h"
#include "HostFixture.h"
#include "support/FakeBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The context menu, the save dialog and the logo in the bundle's real window.
namespace
{
using zthosttest::EditorWindow;

// Keys as real X events, to whatever window has the keyboard.
void keys (const juce::StringArray& arguments, int settleMs = 300)
{
    // Waits up to 5 s for xdotool, then pumps the event loop for settleMs so the editor has
    // handled the keys before the caller checks anything. If xdotool won't start, only the pump
    // runs.
    juce::ChildProcess process;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    if (process.start (command))
        process.waitForProcessToFinish (5000);
    EditorWindow::runFor (settleMs);
}

juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KOV Audio/ZO Revarov/Presets");
}

// Lists the folder's files, not recursively, for the failure message when an expected preset is
// missing.
std::string savedNames()
{
    juce::StringArray names;
    for (const auto& f : presetFolder().findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    return names.joinIntoString (", ").toStdString();
}

// findTopLevelWindow returns 0 when no window has that title.
bool menuIsOpen()
{
    return EditorWindow::findTopLevelWindow ("menu") != 0;
}

class HostedMenu : public zthosttest::RealWindowTest
{
protected:
    // Clears presets before the base setup opens the plug-in, so it starts with none.
    void SetUp() override
    {
        presetFolder().deleteRecursively();
        RealWindowTest::SetUp();
    }

    void TearDown() override
    {
        presetFolder().deleteRecursively();
        RealWindowTest::TearDown();
    }
};

TEST_F (HostedMenu, RightClickOnTheBackgroundOpensTheMenuButNotOnAKnob)
{
    EditorWindow window (plugin->getInstance());

    // Button 3 is the right button in X.
    window.clickAt ({ 157, 300 }, 3); // the gap between two panels
    EXPECT_TRUE (menuIsOpen());
    keys ({ "key", "Escape" });
    // The Escape may not reach the menu, so a second route to close it is tried before the hard
    // check.
    if (menuIsOpen())
        window.clickAt ({ 157, 300 }); // a click outside also closes it
    ASSERT_FALSE (menuIsOpen());

    window.clickAt ({ 106, 65 }, 3); // the microphone-gain knob group
    EXPECT_FALSE (menuIsOpen());
}

// The fake browser is created before the click so it records the address the logo opens, and no
// menu may appear.
TEST_F (HostedMenu, LeftClickOnTheLogoOpensTheMakersSite)
{
    zttest::FakeBrowser browser;
    EditorWindow window (plugin->getInstance());
    window.clickAt ({ 338, 494 });
    EXPECT_EQ (browser.opened(), "https://kov-audio.example.org/");
    EXPECT_FALSE (menuIsOpen());
}

TEST_F (HostedMenu, SavePresetFromTheMenuThroughTheDialog)
{
    EditorWindow window (plugin->getInstance());

    window.clickAt ({ 157, 300 }, 3);
    ASSERT_TRUE (menuIsOpen());
    keys ({ "key", "Down", "Right", "Return" }); // Presets > Save Preset...
    ASSERT_NE (EditorWindow::findTopLevelWindow ("Save Preset"), 0u);

    // Types with a 20 ms delay per key; the surrounding spaces must be trimmed, giving the file
    // name "Typed Take".
    keys ({ "type", "--delay", "20", "  Typed Take " });
    // A longer 500 ms settle gives the dialog time to close and write the file.
    keys ({ "key", "Return" }, 500);

    EXPECT_EQ (EditorWindow::findTopLevelWindow ("Save Preset"), 0u);
    const auto saved = presetFolder().getChildFile ("Typed Take.ztpreset");
    ASSERT_TRUE (saved.existsAsFile()) << savedNames();
    EXPECT_TRUE (saved.loadFileAsString().contains ("<PARAMS"));
}

// Whatever closed the last menu or dialog, the next right-click opens the menu.
TEST_F (HostedMenu, MenuOpensOnTheFirstRightClickAfterAMenuOrDialogCloses)
{
    struct Case
    {
        const char* name;
        juce::String dialogKey; // closes the Save Preset dialog; none: Escape closes the menu
        bool saveFails;         // a file stands where the preset folder belongs
    };
    const Case cases[] {
        { "menu closed by Escape", {}, false },
        { "dialog cancelled", "Escape", false },
        { "dialog saved", "Return", false },
        { "save failed, alert closed", "Return", true },
    };
    // Makes a reusable condition for runUntil that holds while a window with that title is open.
    const auto shown = [] (const char* name)
    { return [name]
      { return EditorWindow::findTopLevelWindow (name) != 0; }; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presetFolder().deleteRecursively();
        if (c.saveFails)
        {
            // A plain file where the folder belongs makes every save fail with an alert.
            ASSERT_TRUE (presetFolder().replaceWithText ("in the way"));
        }

        EditorWindow window (plugin->getInstance());
        // Two rounds per case: the second right-click must open the menu at once after the first
        // round's menu, dialog or alert has closed.
        for (int round = 0; round < 2; ++round)
        {
            window.clickAt ({ 157, 300 }, 3);
            ASSERT_TRUE (EditorWindow::runUntil (menuIsOpen)) << "round " << round;
            if (c.dialogKey.isEmpty())
                keys ({ "key", "Escape" });
            else
            {
                keys ({ "key", "Down", "Right", "Return" }); // Presets > Save Preset...
                ASSERT_TRUE (EditorWindow::runUntil (shown ("Save Preset")));
                keys ({ "key", c.dialogKey });
            }
            if (c.saveFails)
            {
                ASSERT_TRUE (EditorWindow::runUntil (shown ("Preset Not Saved")));
                keys ({ "key", "Return" });
            }
            ASSERT_TRUE (EditorWindow::runUntil ([&]
                                                 { return ! menuIsOpen() && ! shown ("Save Preset")() && ! shown ("Preset Not Saved")(); }));
        }
        // The dialog's default name is kept since nothing is typed, so the file exists only when
        // Return saves successfully.
        EXPECT_EQ (presetFolder().getChildFile ("My Preset.ztpreset").existsAsFile(), c.dialogKey == "Return" && ! c.saveFails);
    }
}
} // namespace
