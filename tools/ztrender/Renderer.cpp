#include "Renderer.h"

#include "HostedPlugin.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ztrender
{
namespace
{
struct Audio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

bool readWav (const juce::File& file, const juce::String& role, Audio& audio, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = role + " " + file.getFullPathName() + " does not exist or is not a file";
        return false;
    }
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot read " + role + " " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = role + " " + file.getFullPathName() + " is not a WAV file";
        return false;
    }
    if (reader->lengthInSamples <= 0)
    {
        error = role + " " + file.getFullPathName() + " holds no audio";
        return false;
    }
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
    {
        error = role + " " + file.getFullPathName() + " is too long";
        return false;
    }

    const auto length = static_cast<int> (reader->lengthInSamples);
    const auto channels = static_cast<int> (reader->numChannels);
    audio.sampleRate = reader->sampleRate;
    audio.buffer.setSize (channels, length);
    if (! reader->read (&audio.buffer, 0, length, 0, true, true))
    {
        error = "cannot read the audio of " + role + " " + file.getFullPathName();
        return false;
    }
    return true;
}

bool checkOutputTarget (const juce::File& target, const juce::String& role, juce::String& error)
{
    if (target == juce::File())
        return true;
    if (target.isDirectory())
    {
        error = role + " " + target.getFullPathName() + " is a folder";
        return false;
    }
    if (! target.getParentDirectory().isDirectory())
    {
        error = "no folder for " + role + " " + target.getFullPathName();
        return false;
    }
    return true;
}

bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Once created, the writer owns the stream and finishes the header when deleted.
    auto* stream = new juce::FileOutputStream (file);
    if (! stream->openedOk())
    {
        delete stream;
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream, sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return false;
    }
    const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
    writer.reset();

    // A full disk shows as a short file once the stream has been closed.
    const auto dataBytes = static_cast<juce::int64> (audio.getNumSamples()) * audio.getNumChannels() * 4;
    return written && file.getSize() > dataBytes;
}

juce::AudioBuffer<float> toMono (const juce::AudioBuffer<float>& in)
{
    juce::AudioBuffer<float> mono (1, in.getNumSamples());
    mono.clear();
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        mono.addFrom (0, 0, in, ch, 0, in.getNumSamples(), 1.0f / static_cast<float> (in.getNumChannels()));
    return mono;
}
} // namespace

bool writeFileSafely (const juce::File& target, const std::function<bool (const juce::File&)>& write, juce::String& error)
{
    juce::TemporaryFile temporary (target);
    if (! write (temporary.getFile()))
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

bool render (const RenderOptions& options, RenderReport& report, juce::String& error,
             const std::function<void (int)>& progress)
{
    // Inputs first: nothing is loaded or written before they all check out.
    Audio input;
    if (options.generate.isNotEmpty())
    {
        input.sampleRate = options.sampleRate;
        input.buffer = options.generate == "drums"
                           ? zthost::signals::drums (options.sampleRate, options.seconds, options.channels)
                           : zthost::signals::sine (options.sampleRate, options.seconds, options.channels, 1000.0, -12.0);
    }
    else if (! readWav (options.input, "input", input, error))
        return false;

    const int channels = input.buffer.getNumChannels();
    const int length = input.buffer.getNumSamples();
    if (channels < 1 || channels > 2)
    {
        error = "input has " + juce::String (channels) + " channels; the strip takes 1 or 2";
        return false;
    }

    Audio key;
    const bool sideChain = options.sideChain != juce::File();
    if (sideChain)
    {
        if (! readWav (options.sideChain, "side chain", key, error))
            return false;
        if (key.sampleRate != input.sampleRate)
        {
            error = "side chain runs at " + juce::String (key.sampleRate) + " Hz, the input at " + juce::String (input.sampleRate) + " Hz";
            return false;
        }
        if (key.buffer.getNumSamples() != length)
        {
            error = "side chain has " + juce::String (key.buffer.getNumSamples()) + " samples, the input " + juce::String (length);
            return false;
        }
        key.buffer = toMono (key.buffer);
    }

    juce::MemoryBlock state;
    if (options.state != juce::File())
    {
        if (! options.state.existsAsFile() || ! options.state.loadFileAsData (state))
        {
            error = "cannot read state file " + options.state.getFullPathName();
            return false;
        }
        if (juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())) == nullptr)
        {
            error = "state file " + options.state.getFullPathName() + " is not a JUCE binary state block";
            return false;
        }
    }

    if (! checkOutputTarget (options.output, "output", error) || ! checkOutputTarget (options.saveState, "state output", error))
        return false;

    auto plugin = zthost::HostedPlugin::load (options.plugin, error);
    if (plugin == nullptr)
        return false;

    if (! plugin->setLayout (channels, sideChain))
    {
        error = "the plug-in refuses " + juce::String (channels == 1 ? "mono" : "stereo") + (sideChain ? " with a side chain" : "");
        return false;
    }
    if (! state.isEmpty())
    {
        juce::String reason;
        if (! plugin->setState (state, reason))
        {
            error = "state file " + options.state.getFullPathName() + ": " + reason;
            return false;
        }
    }
    for (const auto& [id, value] : options.settings)
        if (! plugin->setParameter (id, value, error))
            return false;

    auto& instance = plugin->getInstance();
    instance.setNonRealtime (true);
    plugin->prepare (input.sampleRate, options.blockSize);

    juce::AudioBuffer<float> audio (input.buffer);
    const bool showProgress = progress && length > 10.0 * input.sampleRate;
    int nextPercent = 10;
    plugin->process (audio, sideChain ? &key.buffer : nullptr, [&] (int done)
                     {
                         if (! showProgress)
                             return;
                         const auto percent = static_cast<int> (static_cast<juce::int64> (done) * 100 / length);
                         while (nextPercent <= percent)
                         {
                             progress (nextPercent);
                             nextPercent += 10;
                         } });
    plugin->release();
    plugin->refreshParameterValues();

    report.numSamples = length;
    report.channels = channels;
    report.sampleRate = input.sampleRate;
    report.sideChain = sideChain;
    report.inputPeakDb = zthost::signals::toDb (zthost::signals::peak (input.buffer));
    report.outputPeakDb = zthost::signals::toDb (zthost::signals::peak (audio));
    if (auto* meter = plugin->findParameter ("grComp"))
    {
        report.grComp = meter->getValue();
        report.grCompText = meter->getCurrentValueAsText();
    }
    if (auto* meter = plugin->findParameter ("grGate"))
    {
        report.grGate = meter->getValue();
        report.grGateText = meter->getCurrentValueAsText();
    }

    if (options.output != juce::File())
    {
        const auto write = [&] (const juce::File& file)
        { return writeFloatWav (file, audio, input.sampleRate); };
        if (! writeFileSafely (options.output, write, error))
            return false;
    }

    if (options.saveState != juce::File())
    {
        const auto saved = plugin->getState();
        const auto write = [&] (const juce::File& file)
        { return file.replaceWithData (saved.getData(), saved.getSize()); };
        if (! writeFileSafely (options.saveState, write, error))
            return false;
    }
    return true;
}

juce::String formatReport (const RenderOptions& options, const RenderReport& report)
{
    auto db = [] (float v)
    { return std::isfinite (v) ? juce::String (v, 2) : juce::String ("-inf"); };

    juce::String text;
    text << "rendered " << juce::String (report.numSamples / report.sampleRate, 3) << " s, " << report.channels
         << (report.channels == 1 ? " channel" : " channels") << (report.sideChain ? " + side chain" : "") << " at "
         << juce::String (report.sampleRate, 0) << " Hz in blocks of " << options.blockSize;
    if (options.output != juce::File())
        text << " -> " << options.output.getFullPathName();
    text << "\n";
    text << "input peak: " << db (report.inputPeakDb) << " dBFS\n";
    text << "output peak: " << db (report.outputPeakDb) << " dBFS\n";
    text << "grComp: " << juce::String (report.grComp, 4) << " (" << report.grCompText << ")\n";
    text << "grGate: " << juce::String (report.grGate, 4) << " (" << report.grGateText << ")\n";
    return text;
}

} // namespace ztrender
