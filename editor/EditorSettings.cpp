#include "editor/EditorSettings.h"

#include "editor/DesignSettings.h"
#include "editor/ProcessWide.h"
#include "editor/PropertiesFileReader.h"
#include "editor/ZTEditor.h"
#include "plugin/SafeFileWrite.h"
#include "plugin/UserDataFolder.h"

#include <cmath>

namespace
{
#if ! (JUCE_LINUX || JUCE_BSD)
juce::PropertiesFile::Options settingsOptions()
{
    // The layout file's folders under the editor's own name.
    auto o = kovsum::DesignSettings::storageOptions();
    o.applicationName = "Tessary Vedudod";
    o.filenameSuffix = ".settings";
    o.osxLibrarySubFolder = "Application Support/KOV Audio";
    return o;
}
#endif

// Only what the editor itself writes is taken from the file.
bool isSettingKey (const juce::String& key)
{
    return key == "defaultScale";
}
} // namespace

EditorSettingsFile::EditorSettingsFile (juce::File f)
    : juce::PropertySet (false), file (std::move (f))
{
    reload();
}

EditorSettingsFile::~EditorSettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

void EditorSettingsFile::reload()
{
    stopTimer();
    const auto stored = kovsum::readPropertiesFile (file, isSettingKey);

    const juce::ScopedLock sl (getLock());
    auto& values = getAllProperties();
    values.clear();
    for (const auto& [key, value] : stored)
        values.set (key, value);
    needsWriting = false;
}

bool EditorSettingsFile::saveIfNeeded()
{
    return ! needsWriting || save();
}

bool EditorSettingsFile::save()
{
    stopTimer();

    // The framework's own XML form, so that its properties files read it too.
    // Every value is a number: none is stored as an element.
    juce::XmlElement document ("PROPERTIES");
    {
        const juce::ScopedLock sl (getLock());
        const auto& values = getAllProperties();
        for (int i = 0; i < values.size(); ++i)
        {
            auto* e = document.createNewChildElement ("VALUE");
            e->setAttribute ("name", values.getAllKeys()[i]);
            e->setAttribute ("val", values.getAllValues()[i]);
        }
    }
    juce::MemoryOutputStream text;
    document.writeTo (text, {});

    // A failed write leaves the change pending for the next one.
    if (! file.getParentDirectory().createDirectory() || ztfiles::replaceFileWith (file, text.getMemoryBlock()).failed())
        return false;
    needsWriting = false;
    return true;
}

void EditorSettingsFile::propertyChanged()
{
    needsWriting = true;
    startTimer (millisecondsBeforeSaving);
}

void EditorSettingsFile::timerCallback()
{
    saveIfNeeded();
}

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
    return ztstate::userDataFolder()
        .getChildFile ("KOV Audio")
        .getChildFile ("Tessary Vedudod.settings");
#else
    return settingsOptions().getDefaultFile();
#endif
}

EditorSettingsFile& getSettingsFile()
{
    return kovsum::ProcessWide<EditorSettingsFile>::get ([] { return std::make_unique<EditorSettingsFile> (getSettingsFileLocation()); });
}

void saveDefaultScale (float s)
{
    auto& settings = getSettingsFile();
    settings.setValue ("defaultScale", static_cast<double> (limitWindowScale (s)));
    settings.saveIfNeeded();
}
