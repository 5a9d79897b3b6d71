#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Reading the parameter-state documents: the host state block and the XML
// text of the startup default and presets. Every document passes through
// parseStateXml, which refuses the inputs the framework's parser cannot take
// safely; this system never writes any of them.
namespace ztstate
{
// Strict UTF-8: no stray continuation bytes, no truncated sequences, no
// overlong forms, surrogates or code points above U+10FFFF. The framework's
// strings read past their end on anything else.
bool isWellFormedUtf8 (const void* data, size_t numBytes);

// Whether the framework's XML parser can take numBytes of text safely (it reads
// only up to a 0 byte): well-formed UTF-8, no processing instruction after
// the leading declaration (the parser never returns on one followed by element
// text) and no entity left open at the end (the parser reads past the end).
bool isSafeXmlText (const char* utf8, size_t numBytes);

// Parses numBytes of UTF-8 XML text (stopping early at a 0 byte); null for
// text that is not safe as above. Numbers in attributes come back with their
// exponents bounded (see withBoundedExponent), so reading them is safe too.
std::unique_ptr<juce::XmlElement> parseStateXml (const char* utf8, size_t numBytes);

// The whole of a file, as parseStateXml reads it; null when unreadable.
std::unique_ptr<juce::XmlElement> parseStateFile (const juce::File& file);

// A startup-default or preset file as a parameter tree. Invalid when the file
// cannot be read or parsed or its root is not "PARAMS"; a "PARAM" child whose
// value is not a finite number is left out, so that parameter keeps its value.
juce::ValueTree readParameterDocument (const juce::File& file);

// The host state block: "VC2!", a little-endian length, that many bytes of
// XML text (only the bytes present are read) and a terminating 0. Returns
// null for anything else.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);
} // namespace ztstate
