#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// The editor's settings ("defaultScale"), kept in memory. The file is read
// only through the checked reader of property files, so a damaged, huge or
// hostile file (or a pipe in its place) reads as no settings at all, and it
// is written only after a change: whole, in the framework's XML form (which
// its own properties files also read), through the checked writer, a few
// seconds after the change or when this is freed. Message thread only.
class EditorSettingsFile final : public juce::PropertySet,
                           private juce::Timer
{
public:
    static constexpr int millisecondsBeforeSaving = 3000;

    explicit EditorSettingsFile (juce::File file);
    ~EditorSettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    // Every value as the file holds it now; unsaved changes are dropped and
    // nothing is written.
    void reload();

    // Writes the file when a value changed since it was last read or written;
    // false only when that write failed.
    bool saveIfNeeded();
    bool save();
    bool needsToBeSaved() const noexcept { return needsWriting; }

private:
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file;
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE (EditorSettingsFile)
};

// The settings shared by the editors of every instance; read on first use,
// freed (saving what is unsaved) by the framework's shutdown.
EditorSettingsFile& getSettingsFile();

// Where the settings file lives: on Linux beside the presets in the user's
// configuration folder, elsewhere where the framework puts it.
juce::File getSettingsFileLocation();

// Stores s, limited to the window-scale range, as "defaultScale" and writes the file now.
void saveDefaultScale (float s);

// A window scale limited to 1.0 .. 2.0; anything not finite counts as 1.0.
float limitWindowScale (float s) noexcept;
