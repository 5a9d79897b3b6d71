#pragma once

#include "plugin/SafeFileWrite.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ztrender
{

// A 32-bit float WAV of a length known from the start, written a block at a
// time through the checked writer. Its header is right when first written, so
// a pipe or a device, which cannot seek, takes it as a file does. Destroyed
// without a commit, it leaves the target as it was: a failed or interrupted
// render leaves nothing behind.
class AudioOutput
{
public:
    AudioOutput (const juce::File& target, double sampleRate, int channels, juce::int64 length, ztfiles::StopRequest stop);

    // Ok once open; otherwise why not.
    juce::Result getStatus() const { return file.getStatus(); }
    bool writesInPlace() const { return file.writesInPlace(); }

    // False once a write failed; getStatus() says why.
    bool write (const juce::AudioBuffer<float>& block, int numSamples);
    // Checks that every sample arrived and flushes the file to the disk; the
    // writer then puts it in place.
    juce::Result finish();
    ztfiles::FileWriter& getWriter() { return file; }

    // The 32-bit float WAV header the framework's writer leaves for this many
    // frames once it is done: the same bytes, written first.
    static juce::MemoryBlock header (double sampleRate, int channels, juce::int64 length);

private:
    ztfiles::FileWriter file;
    int channels;
    juce::int64 length, written = 0;
    juce::HeapBlock<float> interleaved;
    int interleavedSize = 0;
};

} // namespace ztrender
