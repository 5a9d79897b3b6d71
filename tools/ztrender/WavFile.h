#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ztrender
{

// What the chunks of a RIFF/RF64 WAV file say, read without trusting them:
// the format chunk, where the samples start and how many bytes of them the
// file really holds.
struct WavLayout
{
    bool isWav = false;        // starts "RIFF"/"RF64" ... "WAVE"
    juce::String problem;      // why it cannot be read; empty when it can
    juce::String warning;      // something in it that is not rendered
    juce::MemoryBlock format;  // the "fmt " chunk's body
    int channels = 0;
    double sampleRate = 0.0;
    int bytesPerFrame = 0;
    juce::int64 dataStart = 0;
    juce::int64 claimedFrames = 0;   // what the header says
    juce::int64 availableFrames = 0; // what the file holds, never more than claimed
};

// Reads the chunk list of the file (linear in the number of chunks, which the
// file's size bounds). problem names an encoding the framework cannot decode,
// "unsupported encoding (A-law)", or the damage found; warning a second data
// chunk.
WavLayout scanWav (juce::InputStream& stream);

// The file's format chunk and the available frames alone, as a stream the
// framework's WAV reader takes: its metadata chunks, and the sizes they
// claim, never reach the reader.
std::unique_ptr<juce::InputStream> cleanWavStream (const WavLayout& layout, std::unique_ptr<juce::InputStream> file);

} // namespace ztrender
