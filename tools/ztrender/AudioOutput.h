#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace ztrender
{

// A 32-bit float WAV written a block at a time into a temporary file beside
// the target, which replaces the target only in commit(). Destroyed without
// a commit, it deletes the temporary file: a failed or interrupted render
// leaves nothing behind.
class AudioOutput
{
public:
    AudioOutput (const juce::File& target, double sampleRate, int channels);
    ~AudioOutput();

    // False when the temporary file could not be created.
    bool openedOk() const { return writer != nullptr; }
    bool write (const juce::AudioBuffer<float>& block, int numSamples);
    // Finishes the file and moves it over the target; false with a reason.
    bool commit (juce::String& error);

    // The temporary file, while there is one.
    juce::File getTemporaryFile() const { return temporary.getFile(); }

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 samplesWritten = 0;
    int channels;
    bool failed = false;
};

} // namespace ztrender
