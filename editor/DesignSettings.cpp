#include "editor/DesignSettings.h"
#include "editor/ProcessWide.h"
#include "plugin/StateDocument.h"

#include <array>
#include <cstring>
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

bool isLayoutKey (const juce::String& key)
{
    return key.startsWith ("layout_");
}

// The framework's binary form after its tag: an entry count, then key and
// value strings, each ending in a 0 byte, read until the count or the bytes
// run out. The framework counts down with signed overflow from the most
// negative count and reads malformed UTF-8 past the end of its strings, so
// either makes the whole file count as missing, as do more entries than any
// layout file needs.
std::optional<DesignSettings::Entries> readBinaryEntries (const char* data, size_t size)
{
    if (size >= 4 && ((juce::int32) juce::ByteOrder::littleEndianInt (data) < 0 || ! ztstate::isWellFormedUtf8 (data + 4, size - 4)))
        return std::nullopt;

    DesignSettings::Entries entries;
    if (size < 4)
        return entries;

    const char* const end = data + size;
    const auto readString = [end] (const char*& p)
    {
        const auto* stop = static_cast<const char*> (std::memchr (p, 0, (size_t) (end - p)));
        if (stop == nullptr)
            stop = end;
        auto text = juce::String::fromUTF8 (p, (int) (stop - p));
        p = stop == end ? end : stop + 1;
        return text;
    };

    const char* p = data + 4;
    size_t read = 0;
    for (auto count = (juce::int32) juce::ByteOrder::littleEndianInt (data); --count >= 0 && p < end;)
    {
        if (++read > ztstate::maxDocumentEntries)
            return std::nullopt;
        auto key = readString (p);
        auto value = readString (p);
        if (isLayoutKey (key))
            entries[key] = value;
    }
    return entries;
}

// The framework's XML form: "VALUE" elements under a "PROPERTIES" root, each
// with a "name" and either a "val" or an element, which the framework keeps
// as that element's text on one line.
std::optional<DesignSettings::Entries> readXmlEntries (const char* data, size_t size)
{
    // The framework parses the file's bytes in place and can step over a 0
    // byte, so a text form must have none (no well-formed XML text has one).
    if (std::memchr (data, 0, size) != nullptr)
        return std::nullopt;

    const auto xml = ztstate::parseStateXml (data, size);
    if (xml == nullptr)
        return DesignSettings::Entries();
    if (! writesOnOneLine (*xml))
        return std::nullopt;

    DesignSettings::Entries entries;
    if (! xml->hasTagName ("PROPERTIES"))
        return entries;

    for (const auto* e : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto key = e->getStringAttribute ("name");
        if (! isLayoutKey (key))
            continue;
        const auto* element = e->getFirstChildElement();
        entries[key] = element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                          : e->getStringAttribute ("val");
    }
    return entries;
}

DesignSettings::Entries readLayoutFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! ztstate::readSmallFile (file, bytes))
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size == 0)
        return {};

    std::optional<DesignSettings::Entries> entries;

    if (size >= 4 && std::memcmp (data, "PROP", 4) == 0)
        entries = readBinaryEntries (data + 4, size - 4);
    else if (size >= 4 && std::memcmp (data, "CPRP", 4) == 0)
    {
        // Unpacked no further than a layout file could need: a small file can
        // stand for gigabytes.
        juce::MemoryInputStream compressed (data + 4, size - 4, false);
        juce::GZIPDecompressorInputStream unzipped (compressed);
        juce::MemoryOutputStream unpacked;
        unpacked.writeFromInputStream (unzipped, static_cast<juce::int64> (ztstate::maxDocumentBytes) + 1);
        if (unpacked.getDataSize() <= ztstate::maxDocumentBytes)
            entries = readBinaryEntries (static_cast<const char*> (unpacked.getData()), unpacked.getDataSize());
    }
    else
        entries = readXmlEntries (data, size);

    return entries.value_or (DesignSettings::Entries());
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
        allUsers = readLayoutFile (locations.allUsers);
        perUser = readLayoutFile (locations.perUser);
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
