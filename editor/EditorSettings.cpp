#include "editor/ZTEditor.h"

#include "editor/DesignSettings.h"
#include "editor/ProcessWide.h"

#include <cmath>

namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    // The layout file's options (per user, XML, saved 3 s after a change, no
    // process lock) under the editor's own name.
    auto o = kovsum::DesignSettings::storageOptions();
    o.applicationName = "Tessary Vedudod";
    o.filenameSuffix = ".settings";
    o.osxLibrarySubFolder = "Application Support/KOV Audio";
    return o;
}
} // namespace

float limitWindowScale (float s) noexcept
{
    // NaN fails every comparison, so the usable range is tested positively.
    if (! std::isfinite (s) || s < ZTEditor::minScale)
        return ZTEditor::minScale;
    return std::min (s, ZTEditor::maxScale);
}

juce::File getSettingsFileLocation()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's rule would make a visible "KOV Audio" folder in the home
    // directory; the presets and startup default already live under ~/.config.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KOV Audio")
        .getChildFile ("Tessary Vedudod.settings");
#else
    return settingsOptions().getDefaultFile();
#endif
}

juce::PropertiesFile& getSettingsFile()
{
    // Editors of every instance share it; freeing it saves what is unsaved.
    // A type of its own, so that no other shared properties file takes its place.
    struct EditorSettingsFile final : juce::PropertiesFile
    {
        EditorSettingsFile() : juce::PropertiesFile (getSettingsFileLocation(), settingsOptions()) {}
    };

    return kovsum::ProcessWide<EditorSettingsFile>::get ([] { return std::make_unique<EditorSettingsFile>(); });
}

void saveDefaultScale (float s)
{
    auto& file = getSettingsFile();
    file.setValue ("defaultScale", static_cast<double> (limitWindowScale (s)));
    file.saveIfNeeded();
}
