#pragma once

#include <cstddef>

// Which XML text the framework's parser may be given: text it reads safely
// and in time linear in its length. Every document this system reads from
// outside (host state, presets, the startup default, layout files) passes
// through isSafeXmlText before it is parsed.
namespace ztstate
{
// Far larger than any document this system writes (a few KiB).
inline constexpr size_t maxDocumentBytes = size_t { 1 } << 20;

// Far more elements (or stored entries) than any document this system reads
// needs: its own hold 49, and the editor asks a layout file for 78 entries.
inline constexpr size_t maxDocumentEntries = 4096;

// Strict UTF-8: no stray continuation bytes, no truncated sequences, no
// overlong forms, surrogates or code points above U+10FFFF. The framework's
// strings read past their end on anything else.
bool isWellFormedUtf8 (const void* data, size_t numBytes);

// Whether the framework's XML parser can take numBytes of text (it reads only
// up to a 0 byte) safely and quickly: at most maxDocumentBytes; well-formed
// UTF-8; no processing instruction after the leading declaration (the parser
// never returns on one followed by element text); only entities the framework
// writes, and few of them (an attribute's text is copied whole for each
// one); at most maxDocumentEntries elements, nested only a few levels deep
// (the parser recurses per level); and few distinct attribute names (each new
// name is inserted into a process-wide sorted pool).
bool isSafeXmlText (const char* utf8, size_t numBytes);
// The same with another size limit, for a document that wraps one of at most
// maxDocumentBytes in a longer encoding (a host's state block).
bool isSafeXmlText (const char* utf8, size_t numBytes, size_t maxBytes);

// The length of the text: up to the first 0 byte, or numBytes.
size_t xmlTextLength (const char* utf8, size_t numBytes);

// The text without a leading UTF-8 byte-order mark, which the framework's
// parser takes for content.
const char* skipByteOrderMark (const char* utf8, size_t& numBytes);
} // namespace ztstate
