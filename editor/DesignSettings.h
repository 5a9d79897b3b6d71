#pragma once

#include "editor/PropertiesFileReader.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>

namespace kovsum
{

// One row of the rectangles compiled into the program, in editor units.
struct DefaultLayoutEntry
{
    const char* id;
    int x;
    int y;
    int width;
    int height;
};

constexpr int numDefaultLayoutEntries = 95;
extern const DefaultLayoutEntry defaultLayoutTable[numDefaultLayoutEntries];

// Where every editor element goes, by its layout id: the layout file (per user,
// with the all-users file as fallback), then the built-in table, then the
// caller's default. Message thread only.
class DesignSettings
{
public:
    // The two layout files. The plug-in uses the framework's folders for its
    // storage options; tests point both somewhere harmless.
    struct FileLocations
    {
        juce::File perUser;
        juce::File allUsers;
    };

    static juce::PropertiesFile::Options storageOptions();
    static FileLocations defaultFileLocations();

    explicit DesignSettings (FileLocations locations = defaultFileLocations());

    // Shared by every editor in the process; freed (and built again on the
    // next use) by the framework's shutdown, see ProcessWide.
    static DesignSettings& instance();

    juce::Rectangle<int> getBounds (const juce::String& id, juce::Rectangle<int> defaultBounds);

    // Filled by registerDefaultLayout.
    std::map<juce::String, juce::Rectangle<int>> builtInLayout;

    // The "layout_" entries of one layout file, by key.
    using Entries = StoredProperties;

private:
    const juce::String* findStoredValue (const juce::String& key);

    const FileLocations locations;
    bool filesRead = false;
    Entries perUser;
    Entries allUsers; // the fallback of the per-user file

    JUCE_DECLARE_NON_COPYABLE (DesignSettings)
};

// Reads a stored layout value: exactly four comma-separated integers (x, y,
// width, height), each read like the C library's atoi. Anything else gives nothing.
std::optional<juce::Rectangle<int>> parseLayoutValue (const juce::String& value);

// Copies the whole built-in table into the settings (the singleton unless given).
void registerDefaultLayout();
void registerDefaultLayout (DesignSettings& settings);

} // namespace kovsum
