/*
 * Runs one offline render of an input file or a generated signal through the hosted plug-in, and
 * reports levels and gain-reduction meters. The steps are ordered so that failures come early and
 * cheaply: inputs and the state file are opened and checked, output targets are checked and
 * opened, and only then is the plug-in loaded, set up and run block by block. Each block is read,
 * measured, processed with an optional mono key, measured again and appended to the output, with
 * meters sampled about every 50 ms of audio. At the end the state is written and both files are
 * committed together.
 */
#include "Renderer.h"

#include "AudioInput.h"
#include "AudioOutput.h"
#include "HostedPlugin.h"
#include "InputFile.h"

namespace ztrender
{
namespace
{
// How often the meters are read back during the render: as often as a
// host's display would, not every block.
constexpr double meterSeconds = 0.05;

// Refuses, before any work, a target that could not take the result: a
// folder or a socket in its place, or a file this user may not write.
bool checkOutputTarget (const juce::File& target, const juce::String& role, juce::String& error)
{
    // No target given means there is nothing to check.
    if (target == juce::File())
        return true;
    const auto kind = ztfiles::kindOf (target);
    if (kind == ztfiles::TargetKind::folder || kind == ztfiles::TargetKind::socket || kind == ztfiles::TargetKind::other)
    {
        error = role + " " + target.getFullPathName() + " is " + ztfiles::describe (kind);
        return false;
    }
    // A target that does not exist yet still needs an existing folder to be created in.
    if (kind == ztfiles::TargetKind::missing && ztfiles::kindOf (target.getParentDirectory()) != ztfiles::TargetKind::folder)
    {
        error = "no folder for " + role + " " + target.getFullPathName();
        return false;
    }
    if (const auto allowed = ztfiles::checkMayOverwrite (target); allowed.failed())
    {
        error = role + " " + target.getFullPathName() + " cannot be written: " + allowed.getErrorMessage();
        return false;
    }
    return true;
}

bool readStateFile (const juce::File& file, juce::MemoryBlock& state, juce::String& error)
{
    // The read is capped at the hosted plug-in's largest state size, so an oversized file is
    // refused before it is read whole.
    return readRegularFile (file, "state file " + file.getFullPathName(), zthost::HostedPlugin::maxHostStateBytes, state, error);
}

Meter readMeter (zthost::HostedPlugin& plugin, const char* id)
{
    Meter meter;
    // A meter that is not found leaves the default Meter, whose empty text lets keepLargest
    // replace it with the first reading that has one.
    if (auto* parameter = plugin.findParameter (id))
    {
        meter.value = parameter->getValue();
        meter.text = parameter->getCurrentValueAsText();
    }
    return meter;
}

void keepLargest (Meter& largest, const Meter& now)
{
    // The first reading with text is always taken; after that only a strictly larger value
    // replaces it, so among equal peaks the earliest text is kept.
    if (now.value > largest.value || largest.text.isEmpty())
        largest = now;
}

// The side chain's channels mixed to the one channel the key bus takes.
void mixToMono (const juce::AudioBuffer<float>& in, int inChannels, juce::AudioBuffer<float>& mono, int numSamples)
{
    // Each channel is added at 1/inChannels gain, so a stereo key becomes (L + R) / 2 and a
    // full-scale signal in both channels stays at full scale.
    mono.clear (0, 0, numSamples);
    for (int ch = 0; ch < inChannels; ++ch)
        mono.addFrom (0, 0, in, ch, 0, numSamples, 1.0f / static_cast<float> (inChannels));
}
} // namespace

bool render (const RenderOptions& options, RenderReport& report, juce::String& error, const RenderCallbacks& callbacks)
{
    const auto warn = [&] (const juce::String& text)
    {
        if (callbacks.warning)
            callbacks.warning (text);
    };

    // Inputs first: nothing is loaded or written before they all check out.
    juce::String warning;
    auto input = options.generate.isNotEmpty() ? openGenerated (options)
                                               : openAudioFile (options.input, "input", warning, error);
    if (input == nullptr)
        return false;
    if (warning.isNotEmpty())
        warn (warning);

    const int channels = input->getNumChannels();
    const auto length = input->getLength();
    const double rate = input->getSampleRate();
    if (channels < 1 || channels > 2)
    {
        error = "input has " + juce::String (channels) + " channels; the strip takes 1 or 2";
        return false;
    }

    std::unique_ptr<AudioInput> key;
    const bool sideChain = options.sideChain != juce::File();
    if (sideChain)
    {
        warning.clear();
        key = openAudioFile (options.sideChain, "side chain", warning, error);
        if (key == nullptr)
            return false;
        if (warning.isNotEmpty())
            warn (warning);
        // Rates must match exactly, because the key is not resampled.
        if (key->getSampleRate() != rate)
        {
            error = "side chain runs at " + hertz (key->getSampleRate()) + ", the input at " + hertz (rate);
            return false;
        }
        // A length mismatch only warns; the loop below reads the key for exactly the input's
        // length.
        if (key->getLength() < length)
            warn ("side chain has " + juce::String (key->getLength()) + " samples, the input " + juce::String (length)
                                 + ": the rest is keyed by silence");
        else if (key->getLength() > length)
            warn ("side chain has " + juce::String (key->getLength()) + " samples, the input " + juce::String (length)
                                 + ": its last " + juce::String (key->getLength() - length) + " are not used");
    }

    juce::MemoryBlock state;
    if (options.state != juce::File())
    {
        juce::String reason;
        if (! readStateFile (options.state, state, error))
            return false;
        // The state is checked on its own here, before the plug-in exists, and applied after
        // loading with setState.
        if (zthost::HostedPlugin::checkedState (state, reason).isEmpty())
        {
            error = "state file " + options.state.getFullPathName() + ": " + reason;
            return false;
        }
    }

    if (! checkOutputTarget (options.output, "output", error) || ! checkOutputTarget (options.saveState, "state output", error))
        return false;
    // sameFile catches two names for one file, where one commit would overwrite the other.
    if (options.output != juce::File() && options.saveState != juce::File() && ztfiles::sameFile (options.output, options.saveState))
    {
        error = "the output and --save-state name the same file, " + options.output.getFullPathName();
        return false;
    }
    // Both are opened before the plug-in is loaded: a target that cannot be
    // written fails at once, and a pipe's reader is waited for only here.
    const auto stop = [&callbacks] { return callbacks.interrupted && callbacks.interrupted(); };
    for (const auto* target : { &options.output, &options.saveState })
        if (*target != juce::File() && ztfiles::isNamedPipe (*target))
            warn (target->getFullPathName() + " is a named pipe: waiting for its reader");
    std::unique_ptr<AudioOutput> output;
    if (options.output != juce::File())
    {
        // The output's length is fixed now from the input, which lets its header be right from the
        // start.
        output = std::make_unique<AudioOutput> (options.output, rate, channels, length, stop);
        if (output->getStatus().failed())
        {
            error = output->getStatus().getErrorMessage();
            return false;
        }
    }
    std::unique_ptr<ztfiles::FileWriter> stateOutput;
    if (options.saveState != juce::File())
    {
        stateOutput = std::make_unique<ztfiles::FileWriter> (options.saveState, stop);
        if (stateOutput->getStatus().failed())
        {
            error = stateOutput->getStatus().getErrorMessage();
            return false;
        }
    }

    auto plugin = zthost::HostedPlugin::load (options.plugin, error);
    if (plugin == nullptr)
        return false;

    // The layout is set before the state and the --set values are applied.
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
    // Applied over the restored state, in command-line order.
    for (const auto& [id, value] : options.settings)
        if (! plugin->setParameter (id, value, error))
            return false;
    // Checked after the state and the settings, so it sees a value set by either.
    if (! sideChain && plugin->getParameterValue ("gateKey") >= 0.5)
        warn ("gateKey=1 without --sidechain: the dynamics are keyed by silence");

    auto& instance = plugin->getInstance();
    instance.setNonRealtime (true);
    plugin->prepare (rate, options.blockSize);

    const int block = options.blockSize;
    juce::AudioBuffer<float> audio (channels, block);
    // Without a side chain, keyIn has no channels. keyMono is still allocated so keyPart can be
    // built every block, but it is passed on only when sideChain is set.
    juce::AudioBuffer<float> keyIn (sideChain ? key->getNumChannels() : 0, block);
    juce::AudioBuffer<float> keyMono (1, block);
    // Progress is shown only for inputs longer than ten seconds: at 48000 Hz, more than 480000
    // samples.
    const bool showProgress = callbacks.progress && static_cast<double> (length) > 10.0 * rate;
    // About 50 ms in samples, and never less than one block: at 48000 Hz with blocks of 512 that
    // is 2400 samples, so meters are read about every fifth block; at 8000 Hz with blocks of 4096,
    // every block.
    const auto meterInterval = juce::jmax<juce::int64> (block, static_cast<juce::int64> (meterSeconds * rate));
    int nextPercent = 10;
    juce::int64 nextMeterRead = meterInterval;

    for (juce::int64 done = 0; done < length;)
    {
        if (stop())
        {
            const bool streamed = output != nullptr && output->writesInPlace();
            error = streamed ? "interrupted" : "interrupted: nothing written";
            return false;
        }
        // The last block is short: 1000 samples in blocks of 512 run as 512, then 488.
        const int n = static_cast<int> (juce::jmin<juce::int64> (block, length - done));
        if (! input->read (audio, n) || (sideChain && ! key->read (keyIn, n)))
        {
            error = input->getError().isNotEmpty() ? input->getError() : key->getError();
            return false;
        }
        report.input.measure (audio, channels, n);
        if (sideChain)
            mixToMono (keyIn, key->getNumChannels(), keyMono, n);

        // part and keyPart refer to the first n samples of the full-size buffers without copying,
        // so the plug-in sees a block of exactly n samples.
        juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), channels, n);
        juce::AudioBuffer<float> keyPart (keyMono.getArrayOfWritePointers(), 1, n);
        plugin->process (part, sideChain ? &keyPart : nullptr);

        report.output.measure (audio, channels, n);
        if (output != nullptr && ! output->write (audio, n))
        {
            error = output->getStatus().getErrorMessage();
            return false;
        }

        done += n;
        // Meters are also read at the last sample, so the largest values include the final block.
        if (done >= nextMeterRead || done == length)
        {
            plugin->refreshParameterValues();
            keepLargest (report.grCompLargest, readMeter (*plugin, "grComp"));
            keepLargest (report.grGateLargest, readMeter (*plugin, "grGate"));
            nextMeterRead = done + meterInterval;
        }
        // Integer arithmetic avoids rounding. After a report, nextPercent jumps to the next tens
        // step above done's share: if one block carries done from 5% to 35%, 10 is reported and
        // the next report is 40.
        if (showProgress && done * 100 >= nextPercent * length)
        {
            callbacks.progress (nextPercent);
            nextPercent = static_cast<int> (done * 10 / length) * 10 + 10;
        }
    }
    plugin->release();
    plugin->refreshParameterValues();

    report.numSamples = length;
    report.channels = channels;
    report.sampleRate = rate;
    report.sideChain = sideChain;
    // The final meter readings are taken after release and a last refresh.
    report.grComp = readMeter (*plugin, "grComp");
    report.grGate = readMeter (*plugin, "grGate");

    // Both files are complete and on the disk before either is moved into
    // place, and they are replaced together: both or neither.
    if (stateOutput != nullptr)
    {
        // Taken after rendering, so the saved state is the one the plug-in ended with.
        const auto saved = plugin->getState();
        stateOutput->write (saved.getData(), saved.getSize());
    }
    // The audio is checked and flushed first, and both writers are committed together only if that
    // succeeds; a null entry stands for a file that was not asked for.
    auto committed = output != nullptr ? output->finish() : juce::Result::ok();
    if (committed.wasOk())
        committed = ztfiles::FileWriter::commitTogether ({ output != nullptr ? &output->getWriter() : nullptr, stateOutput.get() });
    // On success the message is empty, so error is cleared.
    error = committed.getErrorMessage();
    return committed.wasOk();
}

juce::String formatReport (const RenderOptions& options, const RenderReport& report)
{
    auto meter = [] (const Meter& m)
    { return juce::String (m.value, 4) + " (" + m.text + ")"; };

    juce::String text;
    // Seconds come from samples and rate: 96000 samples at 48000 Hz print as 2.000 s.
    text << "rendered " << juce::String (static_cast<double> (report.numSamples) / report.sampleRate, 3) << " s, " << report.channels
         << (report.channels == 1 ? " channel" : " channels") << (report.sideChain ? " + side chain" : "") << " at "
         << juce::String (report.sampleRate, 0) << " Hz in blocks of " << options.blockSize;
    if (options.output != juce::File())
        text << " -> " << options.output.getFullPathName();
    text << "\n";
    text << "input peak: " << describe (report.input) << "\n";
    text << "output peak: " << describe (report.output) << "\n";
    text << "grComp: " << meter (report.grComp) << "\n";
    text << "grGate: " << meter (report.grGate) << "\n";
    text << "largest grComp: " << meter (report.grCompLargest) << "\n";
    text << "largest grGate: " << meter (report.grGateLargest) << "\n";
    // Without --plugin the installed copy is used, which may be older than the build.
    text << "plug-in: " << options.plugin.getFullPathName() << "\n";
    return text;
}

} // namespace ztrender
