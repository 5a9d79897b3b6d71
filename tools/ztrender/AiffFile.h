#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ztrender
{

// What the chunks of an AIFF or AIFC file say, read without trusting them:
// the sample format from COMM, where the samples start in SSND and how many
// frames the file really holds.
struct AiffLayout
{
    bool isAiff = false;  // starts "FORM" ... "AIFF"/"AIFC"
    juce::String problem; // why it cannot be read; empty when it can
    juce::String warning; // something in it that is not rendered
    int channels = 0;
    int bits = 0;
    double sampleRate = 0.0;
    bool littleEndian = false, floatingPoint = false;
    int bytesPerFrame = 0;
    juce::int64 dataStart = 0;
    juce::int64 claimedFrames = 0;   // what COMM and SSND say
    juce::int64 availableFrames = 0; // what the file holds, never more than claimed
};

// Reads the chunk list of the file (linear in the number of chunks, which the
// file's size bounds). problem names a sample format the framework cannot
// decode, "AIFF sample size 12 is not supported ...", or the damage found;
// warning a second SSND chunk.
AiffLayout scanAiff (juce::InputStream& stream);

// The available frames under a header written here, as a stream the
// framework's AIFF reader takes: the file's own chunks, and the sizes they
// claim, never reach the reader.
std::unique_ptr<juce::InputStream> cleanAiffStream (const AiffLayout& layout, std::unique_ptr<juce::InputStream> file);

} // namespace ztrender
