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

std::string savedNames()
{
    juce::StringArray names;
    for (const auto& f : presetFolder().findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    return names.joinIntoString (", ").toStdString();
}

bool menuIsOpen()
{
    return EditorWindow::findTopLevelWindow ("menu") != 0;
}

class HostedMenu : public zthosttest::RealWindowTest
{
protected:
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

    window.clickAt ({ 157, 300 }, 3); // the gap between two panels
    EXPECT_TRUE (menuIsOpen());
    keys ({ "key", "Escape" });
    if (menuIsOpen())
        window.clickAt ({ 157, 300 }); // a click outside also closes it
    ASSERT_FALSE (menuIsOpen());

    window.clickAt ({ 106, 65 }, 3); // the microphone-gain knob group
    EXPECT_FALSE (menuIsOpen());
}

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

    keys ({ "type", "--delay", "20", "  Typed Take " });
    keys ({ "key", "Return" }, 500);

    EXPECT_EQ (EditorWindow::findTopLevelWindow ("Save Preset"), 0u);
    const auto saved = presetFolder().getChildFile ("Typed Take.ztpreset");
    ASSERT_TRUE (saved.existsAsFile()) << savedNames();
    EXPECT_TRUE (saved.loadFileAsString().contains ("<PARAMS"));
}
} // namespace
