/*
 * Checks on Linux and BSD that ztstate::userDataFolder() always equals the framework's user
 * application data folder, whatever the user-dirs list under the home folder holds: absent,
 * quoted, spaced, repeated, naming a missing folder, or with no value.
 */
#include "plugin/UserDataFolder.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD
// Existing users' files stay where the framework put them: for every folder
// list it reads, the folder found is the framework's own.
TEST (UserDataFolder, FollowsTheFrameworksRuleForEveryFolderList)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto list = home.getChildFile (".config/user-dirs.dirs");
    home.getChildFile ("settings-here").createDirectory();

    const char* lists[] = {
        nullptr,
        "XDG_CONFIG_HOME=\"$HOME/settings-here\"\n",
        "  XDG_CONFIG_HOME = $HOME/settings-here  \n",
        "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_CONFIG_HOME=\"$HOME/no-such-folder\"\nXDG_CONFIG_HOME=\"$HOME/settings-here\"\n",
        "XDG_CONFIG_HOME=\"$HOME/no-such-folder\"\n",
        "XDG_CONFIG_HOME\n",
    };
    for (const char* text : lists)
    {
        // Deleting first gives the nullptr case no list at all and keeps one pass's text out of
        // the next.
        list.deleteFile();
        if (text != nullptr)
        {
            list.getParentDirectory().createDirectory();
            ASSERT_TRUE (list.replaceWithText (text));
        }
        EXPECT_EQ (ztstate::userDataFolder(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
            << (text != nullptr ? text : "(no list)");
    }
    list.deleteFile();
}
#endif
