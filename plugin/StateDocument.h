#pragma once

#include "plugin/XmlTextCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Reading the parameter-state documents: the host state block and the XML
// text of the startup default and presets. Every document passes through
// parseStateXml, which refuses the inputs the framework's parser cannot take
// safely and quickly (see isSafeXmlText); this system never writes any of them.
namespace ztstate
{
// Parses numBytes of UTF-8 XML text (stopping early at a 0 byte, and skipping
// a leading byte-order mark); null for text that isSafeXmlText refuses.
std::unique_ptr<juce::XmlElement> parseStateXml (const char* utf8, size_t numBytes);

// The whole of a regular file of at most maxDocumentBytes; false, with
// nothing read, when it is larger, cannot be read or is anything else (a
// named pipe, a device, a socket, a folder). Never waits: the file is opened
// without blocking, and its kind and size are checked on what was opened
// before anything is read. Every file this system reads comes through here.
bool readSmallFile (const juce::File& file, juce::MemoryBlock& bytes);

// The whole of a file, as parseStateXml reads it; null when unreadable or larger
// than maxDocumentBytes.
std::unique_ptr<juce::XmlElement> parseStateFile (const juce::File& file);

// The parameter values a "PARAMS" document holds, as a "PARAMS" tree with one
// "PARAM" child ("id", "value") per parameter it sets, in host order. Only
// the parameters of this plug-in whose value is a stored number (see
// readStoredNumber) are taken; of two such entries for one ID the later wins.
// Invalid when the root is anything else.
juce::ValueTree readParameterTree (const juce::XmlElement& document);

// A startup-default or preset file as a parameter tree (readParameterTree).
// Invalid when the file cannot be read or parsed or its root is not "PARAMS".
juce::ValueTree readParameterDocument (const juce::File& file);

// The host state block: "VC2!", a little-endian length, that many bytes of
// XML text (only the bytes present are read) and a terminating 0. Returns
// null for anything else, and for text longer than maxDocumentBytes.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);
} // namespace ztstate
