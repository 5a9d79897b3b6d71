#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ztrender
{

// A regular file being read, whose length is the one it had when opened. A
// read that finds less (the file was cut short, or rewritten shorter, while
// it was read) is remembered: the framework's readers would hand on silence
// in place of what is missing.
class RegularFileStream : public juce::InputStream
{
public:
    RegularFileStream (std::unique_ptr<juce::InputStream> file, juce::int64 size);

    // Where the file first ran out before its length; -1 while it never did.
    juce::int64 getShortfallPosition() const { return shortfallAt; }

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destination, int maxBytes) override;

private:
    std::unique_ptr<juce::InputStream> file;
    juce::int64 size, position = 0, shortfallAt = -1;
};

// A file the tool reads, opened without blocking: a named pipe with no writer
// never makes it wait. Only a regular file is read; anything else (a pipe,
// /dev/stdin, a device, a folder) is refused with why. name ("input
// /path/in.wav") starts the one-line reason in error.
std::unique_ptr<RegularFileStream> openRegularFile (const juce::File& file, const juce::String& name, juce::String& error);

// The whole of such a file, refused unless it holds at most maxBytes; never
// more than one byte past that is read. A file that ends before the length it
// had when opened is refused as changed while it was read.
bool readRegularFile (const juce::File& file, const juce::String& name, size_t maxBytes, juce::MemoryBlock& bytes,
                      juce::String& error);

} // namespace ztrender
