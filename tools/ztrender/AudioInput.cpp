/*
 * Opens the input for a render behind AudioInput's block-at-a-time read: either a file read
 * through the framework or a generated test signal. openAudioFile scans the file as WAV and then
 * as AIFF. For either, it gives the reader a rebuilt header over only the frames the file holds.
 * Any other file goes to the framework's registered formats. Rates outside lowestRate to
 * highestRate and empty files are refused, and a short or partly unread file is reported as a
 * warning. FileInput checks the opened file after every read and fails once the file reports a
 * shortfall.
 */
#include "AudioInput.h"

#include "AiffFile.h"
#include "InputFile.h"
#include "TestSignals.h"
#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace ztrender
{
namespace
{
// Where the frames of a file start, and their size, to count the frames a
// file that changed while it was read delivered; a size of 0 counts whole
// blocks instead.
struct FrameLayout
{
    juce::int64 dataStart = 0;
    int bytesPerFrame = 0;
};

class FileInput : public AudioInput
{
public:
    FileInput (std::unique_ptr<juce::AudioFormatReader> readerIn, const RegularFileStream& fileIn, FrameLayout frames,
               juce::int64 available, juce::String nameIn)
        : reader (std::move (readerIn)), file (fileIn), layout (frames), name (std::move (nameIn))
    {
        channels = static_cast<int> (reader->numChannels);
        sampleRate = reader->sampleRate;
        length = available;
    }

    bool read (juce::AudioBuffer<float>& out, int numSamples) override
    {
        // The frames still inside the length, or 0 once past it. Example: length 1000, position
        // 960 and numSamples 64 give n = 40, and the remaining 24 frames are cleared.
        const auto n = static_cast<int> (juce::jlimit<juce::int64> (0, numSamples, length - position));
        if (n > 0)
            reader->read (out.getArrayOfWritePointers(), channels, position, n);
        for (int ch = 0; ch < channels; ++ch)
            out.clear (ch, n, numSamples - n);
        // The reader fills what the file no longer holds with silence: that
        // is no part of the recording, and the render stops here.
        if (const auto shortAt = file.getShortfallPosition(); shortAt >= 0)
        {
            // The frames whose bytes all lie before the shortfall, never more than those read by
            // the end of this block. Example: dataStart 44, 4 bytes per frame and a shortfall at
            // byte 4044 give 1000 frames. Without a frame size, only the blocks before this one
            // are counted.
            const auto delivered = layout.bytesPerFrame > 0 ? juce::jlimit<juce::int64> (0, position + n, (shortAt - layout.dataStart) / layout.bytesPerFrame)
                                                            : position;
            error = name + " changed while it was read: " + juce::String (delivered) + " of " + juce::String (length) + " frames";
            return false;
        }
        // position advances by the whole block, even past the end, so later calls read nothing.
        position += numSamples;
        return true;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    // Taken from the stream before it moved into the reader, so it is usable only while reader
    // lives.
    const RegularFileStream& file; // owned by the reader
    FrameLayout layout;
    juce::String name;
    juce::int64 position = 0;
};

class GeneratedInput : public AudioInput
{
public:
    GeneratedInput (std::unique_ptr<zthost::signals::Generator> generatorIn, int channelsIn, double rate)
        : generator (std::move (generatorIn))
    {
        channels = channelsIn;
        sampleRate = rate;
        length = generator->getLength();
    }

    bool read (juce::AudioBuffer<float>& out, int numSamples) override
    {
        // A view over out's first channels and numSamples samples, so the generator writes
        // straight into out without a copy.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), channels, numSamples);
        generator->next (view, numSamples);
        // Generated signals never fail; past their end they give silence.
        return true;
    }

private:
    std::unique_ptr<zthost::signals::Generator> generator;
};

juce::String describe (const juce::File& file, const juce::String& role)
{
    return role + " " + file.getFullPathName();
}
} // namespace

juce::String hertz (double rate)
{
    // Whole rates print without a fraction: 44100.0 gives "44100 Hz" and 22050.5 gives "22050.5
    // Hz". The bound keeps the int64 cast in range, and NaN or infinity never count as whole.
    const bool whole = rate == std::floor (rate) && std::abs (rate) < 1.0e15;
    return (whole ? juce::String (static_cast<juce::int64> (rate)) : juce::String (rate)) + " Hz";
}

std::unique_ptr<AudioInput> openAudioFile (const juce::File& file, const juce::String& role, juce::String& warning,
                                           juce::String& error)
{
    const auto name = describe (file, role);
    auto stream = openRegularFile (file, name, error);
    if (stream == nullptr)
        return nullptr;
    // Kept before stream is moved into a reader, for FileInput's shortfall check.
    const auto& opened = *stream;
    FrameLayout frames;

    // Sets error and returns true for a rate outside lowestRate to highestRate, so the caller can
    // return null at once.
    const auto refuseRate = [&] (double rate)
    {
        if (rate >= lowestRate && rate <= highestRate)
            return false;
        error = name + " runs at " + hertz (rate) + "; rates from " + juce::String (lowestRate) + " to "
                + hertz (highestRate) + " are accepted";
        return true;
    };

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 claimed = 0, available = 0;
    juce::String unread;
    const auto wav = scanWav (*stream);
    // The AIFF scan runs only when the file is not WAV.
    const auto aiff = wav.isWav ? AiffLayout() : scanAiff (*stream);
    if (wav.isWav)
    {
        if (wav.problem.isNotEmpty())
        {
            error = name + ": " + wav.problem;
            return nullptr;
        }
        // The header's rate is checked before a reader is built. The reader's own rate is checked
        // again below, which also covers the third branch.
        if (refuseRate (wav.sampleRate))
            return nullptr;
        claimed = wav.claimedFrames;
        available = wav.availableFrames;
        frames = { wav.dataStart, wav.bytesPerFrame };
        unread = wav.warning;
        juce::WavAudioFormat format;
        // createReaderFor is told to delete the stream if it fails; otherwise the reader owns the
        // stream.
        reader.reset (format.createReaderFor (cleanWavStream (wav, std::move (stream)).release(), true));
        if (reader == nullptr)
        {
            error = name + ": unsupported encoding";
            return nullptr;
        }
    }
    else if (aiff.isAiff)
    {
        if (aiff.problem.isNotEmpty())
        {
            error = name + ": " + aiff.problem;
            return nullptr;
        }
        if (refuseRate (aiff.sampleRate))
            return nullptr;
        claimed = aiff.claimedFrames;
        available = aiff.availableFrames;
        frames = { aiff.dataStart, aiff.bytesPerFrame };
        unread = aiff.warning;
        // With no frames no reader is built, and the check below then reports the file empty
        // before reader is used.
        if (available > 0)
        {
            juce::AiffAudioFormat format;
            reader.reset (format.createReaderFor (cleanAiffStream (aiff, std::move (stream)).release(), true));
            if (reader == nullptr)
            {
                error = name + ": unsupported encoding";
                return nullptr;
            }
        }
    }
    else
    {
        // The scans moved the stream, so the fallback reader starts from the beginning.
        stream->setPosition (0);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.createReaderFor (std::move (stream)));
        if (reader == nullptr)
        {
            error = name + " is not an audio file this tool reads (" + formats.getWildcardForAllFormats() + ")";
            return nullptr;
        }
        // These readers give only their own length, so no cut-short warning can arise for them.
        claimed = available = reader->lengthInSamples;
    }

    // Checked before reader is dereferenced, since the AIFF branch leaves reader null when there
    // are no frames.
    if (available <= 0)
    {
        error = name + " holds no audio";
        return nullptr;
    }
    if (refuseRate (reader->sampleRate))
        return nullptr;
    // When both warnings are present, they are joined with "; ".
    if (available < claimed)
        warning = name + " is cut short: its header says " + juce::String (claimed) + " samples, the file holds "
                  + juce::String (available) + "; rendering those";
    if (unread.isNotEmpty())
        warning << (warning.isEmpty() ? "" : "; ") << name << ": " << unread;
    return std::make_unique<FileInput> (std::move (reader), opened, frames, available, name);
}

std::unique_ptr<AudioInput> openGenerated (const RenderOptions& options)
{
    // Any generate value other than "drums" gives a 1000 Hz sine at -12 dBFS.
    auto generator = options.generate == "drums" ? zthost::signals::makeDrums (options.sampleRate, options.seconds)
                                                 : zthost::signals::makeSine (options.sampleRate, options.seconds, 1000.0, -12.0);
    return std::make_unique<GeneratedInput> (std::move (generator), options.channels, options.sampleRate);
}

} // namespace ztrender
