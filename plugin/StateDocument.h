#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Reading the parameter-state documents: the host state block and the XML
// text of the startup default and presets. Every document passes through
// parseStateXml, which refuses the inputs the framework's parser cannot take
// safely; this system never writes any of them.
namespace ztstate
{
// Parses numBytes of UTF-8 XML text (stopping early at a 0 byte). Refused:
// text that is not well-formed UTF-8 (the framework's strings read past their
// end on it) and any processing instruction after the leading declaration
// (the framework's parser never returns on one followed by element text).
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
