#include "editor/DesignSettings.h"
#include "editor/ProcessWide.h"
#include "plugin/StateDocument.h"

#include <cstring>
#include <limits>

namespace kovsum
{

namespace
{
bool isCSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi's reading, except that values beyond int saturate instead of being undefined.
int readLeadingInt (const juce::String& token)
{
    auto p = token.getCharPointer();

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
// The framework keeps a value stored as XML by writing it out on one line,
// and that writer dereferences a null line ending for an element that follows
// text and holds elements or more than one attribute (a wrapped line).
bool writesOnOneLine (const juce::XmlElement& element)
{
    bool afterText = false;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            afterText = true;
            continue;
        }

        if (afterText && child->getNumAttributes() > 1)
            return false;

        for (auto* grandChild : child->getChildIterator())
            if (afterText && ! grandChild->isTextElement())
                return false;

        if (! writesOnOneLine (*child))
            return false;

        afterText = false;
    }

    return true;
}

// The framework reads a properties file as its binary form when it starts with
// one of two tags and as XML otherwise; both readers run over malformed UTF-8
// past the end of their strings, and the XML one never returns on some texts.
// A file they cannot take safely counts as missing.
bool isSafePropertiesFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return true;

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size == 0)
        return true;

    const auto tag = size >= 4 ? juce::String::fromUTF8 (data, 4) : juce::String();

    // After the tag, the entry count (which the framework counts down with
    // signed overflow from the most negative one), then key and value strings,
    // each ending in a 0 byte.
    const auto safeEntries = [] (const char* entries, size_t n)
    {
        return n < 4 || ((juce::int32) juce::ByteOrder::littleEndianInt (entries) >= 0 && ztstate::isWellFormedUtf8 (entries + 4, n - 4));
    };
    if (tag == "PROP")
        return safeEntries (data + 4, size - 4);

    if (tag == "CPRP")
    {
        juce::MemoryInputStream compressed (data + 4, size - 4, false);
        juce::GZIPDecompressorInputStream unzipped (compressed);
        juce::MemoryOutputStream entries;
        entries.writeFromInputStream (unzipped, -1);
        return safeEntries (static_cast<const char*> (entries.getData()), entries.getDataSize());
    }

    // The XML reader parses the file's bytes in place and can step over a 0
    // byte, so a text form must have none (no well-formed XML text has one).
    if (std::memchr (data, 0, size) != nullptr || ! ztstate::isSafeXmlText (data, size))
        return false;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (data, (int) size));
    return xml == nullptr || writesOnOneLine (*xml);
}

std::unique_ptr<juce::PropertiesFile> openPropertiesFile (const juce::File& file,
                                                          const juce::PropertiesFile::Options& options)
{
    return std::make_unique<juce::PropertiesFile> (isSafePropertiesFile (file) ? file : juce::File(), options);
}
} // namespace

std::optional<juce::Rectangle<int>> parseLayoutValue (const juce::String& value)
{
    if (value.isEmpty())
        return std::nullopt;

    // Plain split at every comma: empty tokens count, nothing is trimmed or quoted.
    juce::StringArray tokens;
    int start = 0;

    for (;;)
    {
        const int comma = value.indexOfChar (start, ',');
        tokens.add (value.substring (start, comma < 0 ? value.length() : comma));

        if (comma < 0)
            break;

        start = comma + 1;
    }

    if (tokens.size() != 4)
        return std::nullopt;

    return juce::Rectangle<int> (readLeadingInt (tokens[0]), readLeadingInt (tokens[1]),
                                 readLeadingInt (tokens[2]), readLeadingInt (tokens[3]));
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
    : options (storageOptions())
    , locations (std::move (fileLocations))
{
}

DesignSettings& DesignSettings::instance()
{
    return ProcessWide<DesignSettings>::get ([] { return std::make_unique<DesignSettings>(); });
}

juce::PropertiesFile& DesignSettings::userSettings()
{
    // Opened on first use and read once; later edits on disk are not seen.
    if (perUserSettings == nullptr)
    {
        auto o = options;
        o.commonToAllUsers = true;
        allUsersSettings = openPropertiesFile (locations.allUsers, o);
        o.commonToAllUsers = false;
        perUserSettings = openPropertiesFile (locations.perUser, o);
        perUserSettings->setFallbackPropertySet (allUsersSettings.get());
    }

    return *perUserSettings;
}

juce::Rectangle<int> DesignSettings::getBounds (const juce::String& id, juce::Rectangle<int> defaultBounds)
{
    const auto stored = userSettings().getValue ("layout_" + id, {});

    if (auto parsed = parseLayoutValue (stored))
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
