#include "plugin/XmlTextCheck.h"

#include <juce_core/juce_core.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace ztstate
{
namespace
{
// Documents this system writes are two levels deep, use four attribute names
// and hold no entity at all.
constexpr size_t maxDepth = 64;
constexpr size_t maxAttributeNames = 64;
constexpr size_t maxEntities = 32;
} // namespace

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

bool hasUnsafeEntities (const char* s, size_t size)
{
    size_t count = 0;
    for (const char* p = s; (p = static_cast<const char*> (std::memchr (p, '&', size - (size_t) (p - s)))) != nullptr; ++p)
        if (++count > maxEntities || ! isEntityAt (s, size, (size_t) (p - s)))
            return true;
    return false;
}

// The parser's own character classes, so that the scan splits names and
// blanks where it does (they follow the process's locale beyond ASCII).
bool isNameChar (juce::juce_wchar c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    if (c < 160)
        return false;
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

bool isBlank (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

// Walks the markup the way the framework's parser does, counting at least
// the nesting it would reach: wherever the parser gives up on a tag, the tag
// is counted as still open, and only a "/>" or a closing tag ends one. Every
// skip ends where the parser's own ends, or a quoted value could hide markup
// the parser reads.
class ShapeScan
{
public:
    ShapeScan (const char* text, size_t size)
        : s (text)
        , n (size)
    {
    }

    bool isSafe()
    {
        while (i < n)
        {
            const auto* open = static_cast<const char*> (std::memchr (s + i, '<', n - i));
            if (open == nullptr)
                return true;
            i = (size_t) (open - s);

            if (skipCommentOrInstruction())
                continue;
            if (startsWith ("<![CDATA["))
                skipPast ("]]>", 9);
            else if (startsWith ("<!"))
                return false; // a document type: nothing this system reads has one
            else if (startsWith ("</"))
            {
                depth -= depth > 0 ? 1 : 0;
                skipPast (">", 1);
            }
            else if (! readTag())
                return false;
        }
        return true;
    }

private:
    bool startsWith (std::string_view word) const
    {
        return n - i >= word.size() && std::memcmp (s + i, word.data(), word.size()) == 0;
    }

    // Searches from `from` bytes on, as the parser does.
    void skipPast (std::string_view word, size_t from)
    {
        const auto rest = std::string_view (s + i, n - i);
        const auto at = rest.size() < from ? std::string_view::npos : rest.find (word, from);
        i = at == std::string_view::npos ? n : i + at + word.size();
    }

    bool skipCommentOrInstruction()
    {
        if (startsWith ("<!--"))
            skipPast ("-->", 4);
        else if (startsWith ("<?"))
            skipPast ("?>", 2);
        else
            return false;
        return true;
    }

    // The character at i and its length in bytes; the text is well-formed UTF-8.
    juce::juce_wchar next (size_t& length) const
    {
        const auto c = *juce::CharPointer_UTF8 (s + i);
        length = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        return c;
    }

    template <typename Predicate>
    size_t skipWhile (Predicate&& belongs)
    {
        const size_t start = i;
        for (size_t length = 0; i < n && belongs (next (length));)
            i += length;
        return i - start;
    }

    // The parser's white space includes comments and instructions.
    void skipBlanks()
    {
        do
            skipWhile (isBlank);
        while (i < n && skipCommentOrInstruction());
    }
    size_t skipName() { return skipWhile (isNameChar); }

    // From a '<' that opens an element to the end of its tag, or to where the
    // parser would give up on it.
    bool readTag()
    {
        if (++depth > maxDepth || ++elements > maxDocumentEntries)
            return false;
        ++i;
        skipName();

        for (;;)
        {
            skipBlanks();
            if (startsWith ("/>"))
            {
                --depth;
                i += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++i;
                return true;
            }

            const size_t nameStart = i;
            const size_t nameLength = skipName();
            if (nameLength == 0)
                return true;
            skipBlanks();
            if (! startsWith ("="))
                return true;
            ++i;
            skipBlanks();
            if (i >= n || (s[i] != '"' && s[i] != '\''))
                return true;

            names.insert (std::string_view (s + nameStart, nameLength));
            if (names.size() > maxAttributeNames)
                return false;

            const auto* close = static_cast<const char*> (std::memchr (s + i + 1, s[i], n - i - 1));
            i = close == nullptr ? n : (size_t) (close - s) + 1;
        }
    }

    const char* const s;
    const size_t n;
    size_t i = 0;
    size_t depth = 0;
    size_t elements = 0;
    std::unordered_set<std::string_view> names;
};
} // namespace

size_t xmlTextLength (const char* utf8, size_t numBytes)
{
    if (const void* end = std::memchr (utf8, 0, numBytes))
        return static_cast<size_t> (static_cast<const char*> (end) - utf8);
    return numBytes;
}

const char* skipByteOrderMark (const char* utf8, size_t& numBytes)
{
    if (utf8 != nullptr && numBytes >= 3 && std::memcmp (utf8, "\xef\xbb\xbf", 3) == 0)
    {
        numBytes -= 3;
        return utf8 + 3;
    }
    return utf8;
}

bool isSafeXmlText (const char* utf8, size_t numBytes)
{
    return isSafeXmlText (utf8, numBytes, maxDocumentBytes);
}

bool isSafeXmlText (const char* utf8, size_t numBytes, size_t maxBytes)
{
    if (utf8 == nullptr)
        return false;

    // Only the text up to the first 0 byte counts, but nothing past the size
    // limit is looked at.
    numBytes = xmlTextLength (utf8, std::min (numBytes, maxBytes + 1));
    if (numBytes > maxBytes || ! isWellFormedUtf8 (utf8, numBytes))
        return false;

    if (hasUnsafeEntities (utf8, numBytes) || ! ShapeScan (utf8, numBytes).isSafe())
        return false;

    return ! hasInstructionAfterDeclaration (juce::String::fromUTF8 (utf8, static_cast<int> (numBytes)));
}
} // namespace ztstate
