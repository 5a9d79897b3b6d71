#include "plugin/StateDocument.h"

#include "plugin/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace ztstate
{
bool isWellFormedUtf8 (const void* data, size_t n)
{
    const auto* s = static_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        size_t extra = 0;
        unsigned char lo = 0x80, hi = 0xbf;

        if (c < 0x80)
            extra = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
        {
            extra = 2;
            lo = c == 0xe0 ? 0xa0 : 0x80;
            hi = c == 0xed ? 0x9f : 0xbf;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            extra = 3;
            lo = c == 0xf0 ? 0x90 : 0x80;
            hi = c == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (extra > n - i - 1)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char b = s[i + k];
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xbf))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

namespace
{
bool hasInstructionAfterDeclaration (const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWith ("<?"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);
    return body.contains ("<?");
}

// The framework's entity reader runs past the end of its text on an entity
// that is never closed, and on a numeric one with a stray character (it steps
// over whatever follows, even the text's end). The framework writes only the
// five named entities and closed numeric ones, so any other '&' is refused.
bool isEntityAt (const char* s, size_t size, size_t at)
{
    const auto rest = [&] (const char* word)
    {
        const size_t n = std::strlen (word);
        return size - at >= n && std::memcmp (s + at, word, n) == 0;
    };
    if (rest ("&amp;") || rest ("&lt;") || rest ("&gt;") || rest ("&quot;") || rest ("&apos;"))
        return true;

    size_t i = at + 1;
    if (i >= size || s[i] != '#')
        return false;
    ++i;
    const bool hex = i < size && (s[i] == 'x' || s[i] == 'X');
    if (hex)
        ++i;

    const size_t first = i;
    while (i < size && (hex ? std::isxdigit ((unsigned char) s[i]) : std::isdigit ((unsigned char) s[i])) != 0)
        ++i;
    const size_t digits = i - first;
    return digits > 0 && digits <= (hex ? 8u : 12u) && i < size && s[i] == ';';
}

bool hasUnsafeEntity (const char* s, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (s[i] == '&' && ! isEntityAt (s, size, i))
            return true;
    return false;
}

size_t textLength (const char* utf8, size_t numBytes)
{
    if (const void* end = std::memchr (utf8, 0, numBytes))
        return static_cast<size_t> (static_cast<const char*> (end) - utf8);
    return numBytes;
}
} // namespace

bool isSafeXmlText (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr)
        return false;

    numBytes = textLength (utf8, numBytes);
    if (! isWellFormedUtf8 (utf8, numBytes))
        return false;

    const auto text = juce::String::fromUTF8 (utf8, static_cast<int> (numBytes));
    return ! hasUnsafeEntity (utf8, numBytes) && ! hasInstructionAfterDeclaration (text);
}

namespace
{
// Every attribute is text that may later be read as a number.
void boundExponents (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto& value = element.getAttributeValue (i);
        const auto bounded = withBoundedExponent (value);
        if (bounded != value)
            element.setAttribute (element.getAttributeName (i), bounded);
    }

    for (auto* child : element.getChildIterator())
        boundExponents (*child);
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateXml (const char* utf8, size_t numBytes)
{
    if (! isSafeXmlText (utf8, numBytes))
        return nullptr;

    auto xml = juce::parseXML (juce::String::fromUTF8 (utf8, static_cast<int> (textLength (utf8, numBytes))));
    if (xml != nullptr)
        boundExponents (*xml);
    return xml;
}

std::unique_ptr<juce::XmlElement> parseStateFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;
    return parseStateXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

juce::ValueTree readParameterDocument (const juce::File& file)
{
    const auto xml = parseStateFile (file);
    if (xml == nullptr || ! xml->hasTagName ("PARAMS"))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        // Read as the parameter state reads it: as a float.
        if (child.hasProperty ("value") && ! std::isfinite (static_cast<float> (child.getProperty ("value"))))
            tree.removeChild (i, nullptr);
    }
    return tree;
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    return parseStateXml (text, static_cast<size_t> (std::min (sizeInBytes - 8, length)));
}
} // namespace ztstate
