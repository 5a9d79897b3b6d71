#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ztrender
{

// A file the tool reads, opened without blocking: a named pipe with no writer
// never makes it wait. Only a regular file is read; anything else (a pipe,
// /dev/stdin, a device, a folder) is refused with why. name ("input
// /path/in.wav") starts the one-line reason in error.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, const juce::String& name, juce::String& error);

// The whole of such a file, refused unless it holds at most maxBytes; never
// more than one byte past that is read.
bool readRegularFile (const juce::File& file, const juce::String& name, size_t maxBytes, juce::MemoryBlock& bytes,
                      juce::String& error);

} // namespace ztrender
