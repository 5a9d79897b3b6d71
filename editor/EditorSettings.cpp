#include "editor/ZTEditor.h"

#include <cmath>

namespace
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Tessary Vedudod";
    o.filenameSuffix = ".settings";
    o.folderName = "KOV Audio";
    o.osxLibrarySubFolder = "Application Support/KOV Audio";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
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
    // Editors of every instance share it until the process ends; a static
    // rather than a leaked object, so the framework's leak check stays quiet.
    static juce::PropertiesFile file (getSettingsFileLocation(), settingsOptions());
    return file;
}

void saveDefaultScale (float s)
{
    auto& file = getSettingsFile();
    file.setValue ("defaultScale", static_cast<double> (limitWindowScale (s)));
    file.saveIfNeeded();
}
