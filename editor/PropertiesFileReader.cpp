#include "editor/PropertiesFileReader.h"

#include "plugin/StateDocument.h"

#include <cstring>
#include <optional>

namespace kovsum
{
namespace
{
using Wanted = std::function<bool (const juce::String&)>;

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

// The framework's binary form after its tag: an entry count, then key and
// value strings, each ending in a 0 byte, read until the count or the bytes
// run out. The framework counts down with signed overflow from the most
// negative count and reads malformed UTF-8 past the end of its strings, so
// either makes the whole file count as missing, as do more entries than any
// file of ours needs.
std::optional<StoredProperties> readBinaryEntries (const char* data, size_t size, const Wanted& isWanted)
{
    if (size >= 4 && ((juce::int32) juce::ByteOrder::littleEndianInt (data) < 0 || ! ztstate::isWellFormedUtf8 (data + 4, size - 4)))
        return std::nullopt;

    StoredProperties entries;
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
        if (isWanted (key))
            entries[key] = value;
    }
    return entries;
}

// The framework's XML form: "VALUE" elements under a "PROPERTIES" root, each
// with a "name" and either a "val" or an element, which the framework keeps
// as that element's text on one line.
std::optional<StoredProperties> readXmlEntries (const char* data, size_t size, const Wanted& isWanted)
{
    // The framework parses the file's bytes in place and can step over a 0
    // byte, so a text form must have none (no well-formed XML text has one).
    if (std::memchr (data, 0, size) != nullptr)
        return std::nullopt;

    const auto xml = ztstate::parseStateXml (data, size);
    if (xml == nullptr)
        return StoredProperties();
    if (! writesOnOneLine (*xml))
        return std::nullopt;

    StoredProperties entries;
    if (! xml->hasTagName ("PROPERTIES"))
        return entries;

    for (const auto* e : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto key = e->getStringAttribute ("name");
        if (! isWanted (key))
            continue;
        const auto* element = e->getFirstChildElement();
        entries[key] = element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                          : e->getStringAttribute ("val");
    }
    return entries;
}
} // namespace

StoredProperties readPropertiesFile (const juce::File& file, const Wanted& isWanted)
{
    juce::MemoryBlock bytes;
    if (! ztstate::readSmallFile (file, bytes))
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    if (size == 0)
        return {};

    std::optional<StoredProperties> entries;

    if (size >= 4 && std::memcmp (data, "PROP", 4) == 0)
        entries = readBinaryEntries (data + 4, size - 4, isWanted);
    else if (size >= 4 && std::memcmp (data, "CPRP", 4) == 0)
    {
        // Unpacked no further than any file of ours could need: a small file
        // can stand for gigabytes.
        juce::MemoryInputStream compressed (data + 4, size - 4, false);
        juce::GZIPDecompressorInputStream unzipped (compressed);
        juce::MemoryOutputStream unpacked;
        unpacked.writeFromInputStream (unzipped, static_cast<juce::int64> (ztstate::maxDocumentBytes) + 1);
        if (unpacked.getDataSize() <= ztstate::maxDocumentBytes)
            entries = readBinaryEntries (static_cast<const char*> (unpacked.getData()), unpacked.getDataSize(), isWanted);
    }
    else
        entries = readXmlEntries (data, size, isWanted);

    return entries.value_or (StoredProperties());
}
} // namespace kovsum
