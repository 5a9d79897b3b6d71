#include "AudioOutput.h"

namespace ztrender
{

AudioOutput::AudioOutput (const juce::File& targetIn, double sampleRate, int channelsIn)
    : target (targetIn), temporary (targetIn), channels (channelsIn)
{
    // Once created, the writer owns the stream and finishes the header when deleted.
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
        return;
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), 32, {}, 0));
    if (writer != nullptr)
        stream.release();
}

AudioOutput::~AudioOutput()
{
    // The stream closes before the temporary file is deleted.
    writer.reset();
}

bool AudioOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (failed || writer == nullptr || ! writer->writeFromAudioSampleBuffer (block, 0, numSamples))
        return ! (failed = true);
    samplesWritten += numSamples;
    return true;
}

bool AudioOutput::commit (juce::String& error)
{
    const bool flushed = ! failed && writer != nullptr && writer->flush();
    writer.reset();

    // A full disk shows as a short file once the stream has been closed.
    const auto dataBytes = samplesWritten * channels * 4;
    if (! flushed || temporary.getFile().getSize() <= dataBytes)
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

} // namespace ztrender
