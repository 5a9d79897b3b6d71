/*
 * Finds the per-user folder for this system's files. On Linux and BSD it reads
 * ~/.config/user-dirs.dirs through readSmallFile and takes the first XDG_CONFIG_HOME line that
 * names an existing folder, falling back to ~/.config when the read fails or no line matches.
 * Elsewhere it asks the framework.
 */
#include "plugin/UserDataFolder.h"

#include "plugin/StateDocument.h"

namespace ztstate
{
juce::File userDataFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's rule: the first XDG_CONFIG_HOME line naming a folder
    // that exists, else ~/.config. The environment variable is not consulted.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::MemoryBlock bytes;
    if (readSmallFile (home.getChildFile (".config/user-dirs.dirs"), bytes))
    {
        juce::StringArray lines;
        lines.addLines (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize())));
        for (const auto& raw : lines)
        {
            const auto line = raw.trimStart();
            if (! line.startsWith ("XDG_CONFIG_HOME"))
                continue;
            // For a line XDG_CONFIG_HOME="$HOME/.cfg", $HOME becomes the home path and the text
            // after the first '=' is trimmed and unquoted, giving home/.cfg.
            const juce::File folder (line.replace ("$HOME", home.getFullPathName())
                                         .fromFirstOccurrenceOf ("=", false, false)
                                         .trim()
                                         .unquoted());
            if (folder.isDirectory())
                return folder;
        }
    }
    return home.getChildFile (".config");
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
}
} // namespace ztstate
