#include "editor/DesignSettings.h"
#include "editor/ProcessWide.h"
#include "editor/PropertiesFileReader.h"

#include <array>
#include <limits>
#include <optional>

namespace kovsum
{

namespace
{
bool isCSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi's reading, except that values beyond int saturate instead of being undefined.
// Reads from p, which it leaves where the number ended.
int readLeadingInt (juce::String::CharPointerType& p)
{
    while (isCSpace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    long long magnitude = 0;
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;

    while (*p >= '0' && *p <= '9')
    {
        magnitude = std::min (limit, magnitude * 10 + (*p - '0'));
        ++p;
    }

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                               (long long) std::numeric_limits<int>::max(),
                               value);
}

bool isLayoutKey (const juce::String& key)
{
    return key.startsWith ("layout_");
}
} // namespace

std::optional<juce::Rectangle<int>> parseLayoutValue (const juce::String& value)
{
    if (value.isEmpty())
        return std::nullopt;

    // Plain split at every comma: empty tokens count, nothing is trimmed or
    // quoted. One pass over the text, given up at a fifth token.
    std::array<int, 4> numbers {};
    size_t count = 0;
    for (auto p = value.getCharPointer();; ++p)
    {
        if (count == numbers.size())
            return std::nullopt;
        numbers[count++] = readLeadingInt (p);

        p = juce::CharacterFunctions::find (p, (juce::juce_wchar) ',');
        if (p.isEmpty())
            break;
    }

    if (count != numbers.size())
        return std::nullopt;
    return juce::Rectangle<int> (numbers[0], numbers[1], numbers[2], numbers[3]);
}

juce::PropertiesFile::Options DesignSettings::storageOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "KOVBrindle";
    o.filenameSuffix = "layout";
    o.folderName = "KOV Audio";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

DesignSettings::FileLocations DesignSettings::defaultFileLocations()
{
    // The same two files that juce::ApplicationProperties opens for these options.
    auto o = storageOptions();
    o.commonToAllUsers = false;
    const auto perUser = o.getDefaultFile();
    o.commonToAllUsers = true;
    return { perUser, o.getDefaultFile() };
}

DesignSettings::DesignSettings (FileLocations fileLocations)
    : locations (std::move (fileLocations))
{
}

DesignSettings& DesignSettings::instance()
{
    return ProcessWide<DesignSettings>::get ([] { return std::make_unique<DesignSettings>(); });
}

const juce::String* DesignSettings::findStoredValue (const juce::String& key)
{
    // Read on first use, once; later edits on disk are not seen.
    if (! filesRead)
    {
        filesRead = true;
        allUsers = readPropertiesFile (locations.allUsers, isLayoutKey);
        perUser = readPropertiesFile (locations.perUser, isLayoutKey);
    }

    // A key in the per-user file hides the all-users one, even when empty.
    for (const auto* entries : { &perUser, &allUsers })
        if (const auto found = entries->find (key); found != entries->end())
            return &found->second;
    return nullptr;
}

juce::Rectangle<int> DesignSettings::getBounds (const juce::String& id, juce::Rectangle<int> defaultBounds)
{
    if (const auto* stored = findStoredValue ("layout_" + id))
        if (auto parsed = parseLayoutValue (*stored))
            return *parsed;

    if (const auto row = builtInLayout.find (id); row != builtInLayout.end())
        return row->second;

    return defaultBounds;
}

void registerDefaultLayout (DesignSettings& settings)
{
    for (const auto& row : defaultLayoutTable)
        settings.builtInLayout[juce::String (row.id)] = { row.x, row.y, row.width, row.height };
}

void registerDefaultLayout()
{
    registerDefaultLayout (DesignSettings::instance());
}

} // namespace kovsum
