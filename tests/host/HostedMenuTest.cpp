#include "EditorWindowFixture.h"
#include "HostFixture.h"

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

// Stands in for the browser: the framework opens addresses through "xdg-open"
// on the PATH, so a script of that name first on the PATH records them.
class FakeBrowser
{
public:
    FakeBrowser()
    {
        bin.createDirectory();
        bin.getChildFile ("xdg-open").replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
        bin.getChildFile ("xdg-open").setExecutePermission (true);
        oldPath = std::getenv ("PATH");
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        bin.deleteRecursively();
        log.deleteFile();
    }

    juce::String opened() const
    {
        for (int i = 0; i < 100 && ! log.existsAsFile(); ++i)
            EditorWindow::runFor (20);
        return log.loadFileAsString().trim();
    }

private:
    juce::File bin { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zt-host-fake-browser") };
    juce::File log { bin.getSiblingFile ("zt-host-fake-browser.log") };
    juce::String oldPath;
};

class HostedMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! EditorWindow::displayAvailable())
        {
            if (std::getenv ("ZT_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "no display although one is required";
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }
        presetFolder().deleteRecursively();
        plugin = zthosttest::loadPlugin();
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override { presetFolder().deleteRecursively(); }

    std::unique_ptr<zthost::HostedPlugin> plugin;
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
    FakeBrowser browser;
    EditorWindow window (plugin->getInstance());
    window.clickAt ({ 338, 494 });
    EXPECT_TRUE (browser.opened().startsWith ("https://"));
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
