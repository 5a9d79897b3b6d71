// dawcheck: the C++ half of the DAW round trip in ardour_round_trip.sh.
//
//   dawcheck signal INPUT.wav
//       writes the stereo test signal the session plays (48 kHz, float):
//       drums from the first sample on.
//   dawcheck prepare SESSION.ardour INPUT.wav AUDIOFILES_DIR TRACK SUPERCLOCK_RATE
//       puts the signal into the session as one region on TRACK's playlist and
//       sets the session range to it (the DAW's scripting has no audio import);
//       blanks the DAW's own copies of the plug-in's parameter values.
//   dawcheck compare INPUT.wav DAW.wav REFERENCE.wav TOLERANCE_DB
//       checks the DAW's export against the reference render of the same input.
//   dawcheck bypass INPUT.wav DAW.wav REFERENCE.wav ON_SECONDS OFF_SECONDS
//       checks an export whose bypass the DAW switched on and off at those
//       times: no step at either switch beyond the material's own, the dry
//       input in between and the reference around them (BypassCheck.cpp).
//
// Exit status 0 on success, 1 with a reason on stderr otherwise.

#include "BypassCheck.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace
{
constexpr double sessionRate = 48000.0;
constexpr double signalSeconds = 6.0;
// The opening that a fresh instance's start could get wrong, compared on its own.
constexpr double openingSeconds = 0.5;

struct Failure
{
    juce::String reason;
};

juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        throw Failure { file.getFullPathName() + " is missing or not a WAV file" };
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 26))
        throw Failure { file.getFullPathName() + " has an implausible length of " + juce::String (reader->lengthInSamples) + " samples" };

    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        throw Failure { "cannot read the audio of " + file.getFullPathName() };
    rate = reader->sampleRate;
    return audio;
}

void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        throw Failure { "cannot create " + file.getFullPathName() };
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sessionRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
        throw Failure { "cannot write a WAV header to " + file.getFullPathName() };
    stream.release();
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
        throw Failure { "cannot write " + file.getFullPathName() };
}

// No silence before the first beat: the first block of the instance has to
// be as right as any later one.
void writeSignal (const juce::File& file)
{
    writeFloatWav (file, zthost::signals::drums (sessionRate, signalSeconds, 2));
}

// ---------------------------------------------------------------------------
// The session document

juce::XmlElement& child (juce::XmlElement& parent, const juce::String& tag)
{
    if (auto* found = parent.getChildByName (tag))
        return *found;
    throw Failure { "the session has no <" + tag + "> element" };
}

juce::XmlElement& playlistOfTrack (juce::XmlElement& session, const juce::String& track)
{
    for (auto* route : child (session, "Routes").getChildWithTagNameIterator ("Route"))
        if (route->getStringAttribute ("name") == track)
            for (auto* playlist : child (session, "Playlists").getChildWithTagNameIterator ("Playlist"))
                if (playlist->getStringAttribute ("id") == route->getStringAttribute ("audio-playlist"))
                    return *playlist;
    throw Failure { "the session has no track \"" + track + "\" with an audio playlist" };
}

// The DAW saves each plug-in parameter twice besides the plug-in's state
// block. Zeroing both copies leaves the state block as the only way back for
// the values the reload checks.
void blankHostCopies (juce::XmlElement& session)
{
    int blanked = 0;
    for (auto* route : child (session, "Routes").getChildWithTagNameIterator ("Route"))
        for (auto* processor : route->getChildWithTagNameIterator ("Processor"))
        {
            if (processor->getStringAttribute ("type") != "vst3")
                continue;
            for (auto* control : processor->getChildWithTagNameIterator ("Controllable"))
            {
                control->setAttribute ("value", 0);
                ++blanked;
            }
            if (auto* vst3 = processor->getChildByName ("vst3"))
                for (auto* port : vst3->getChildWithTagNameIterator ("Port"))
                {
                    port->setAttribute ("value", 0);
                    ++blanked;
                }
        }
    if (blanked == 0)
        throw Failure { "the session holds no VST3 plug-in values" };
}

void prepareSession (const juce::File& sessionFile, const juce::File& input, const juce::File& audioFiles,
                     const juce::String& track, juce::int64 superclockRate)
{
    auto session = juce::parseXML (sessionFile);
    if (session == nullptr || ! session->hasTagName ("Session"))
        throw Failure { sessionFile.getFullPathName() + " is not a session document" };
    if (! audioFiles.isDirectory())
        throw Failure { "no audio folder " + audioFiles.getFullPathName() };

    double rate = 0.0;
    const auto audio = readWav (input, rate);
    const auto sessionRateInFile = session->getDoubleAttribute ("sample-rate");
    if (rate != sessionRateInFile)
        throw Failure { "the signal runs at " + juce::String (rate) + " Hz, the session at " + juce::String (sessionRateInFile) };

    // Positions are in the DAW's superclock: an exact number of ticks per sample.
    const auto ticksPerSample = superclockRate / static_cast<juce::int64> (rate);
    if (ticksPerSample * static_cast<juce::int64> (rate) != superclockRate)
        throw Failure { "superclock rate " + juce::String (superclockRate) + " is no multiple of the sample rate" };
    const auto end = "a" + juce::String (ticksPerSample * audio.getNumSamples());

    auto nextId = session->getIntAttribute ("id-counter") + 1;
    auto& sources = child (*session, "Sources");
    auto& region = *playlistOfTrack (*session, track).createNewChildElement ("Region");
    region.setAttribute ("name", "signal");
    region.setAttribute ("id", nextId++);
    region.setAttribute ("type", "audio");
    region.setAttribute ("position", "a0");
    region.setAttribute ("start", "a0");
    // A length is a distance from a position.
    region.setAttribute ("length", end + "@a0");
    region.setAttribute ("channels", audio.getNumChannels());
    region.setAttribute ("scale-amplitude", 1);
    // The region's default fades would change the level being compared.
    region.setAttribute ("fade-in-active", 0);
    region.setAttribute ("fade-out-active", 0);

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        // The DAW keeps one mono file per channel.
        const auto name = "signal-" + juce::String (ch + 1) + ".wav";
        juce::AudioBuffer<float> mono (1, audio.getNumSamples());
        mono.copyFrom (0, 0, audio, ch, 0, audio.getNumSamples());
        writeFloatWav (audioFiles.getChildFile (name), mono);

        const auto id = nextId++;
        auto* source = sources.createNewChildElement ("Source");
        source->setAttribute ("name", name);
        source->setAttribute ("type", "audio");
        source->setAttribute ("flags", "");
        source->setAttribute ("id", id);
        source->setAttribute ("channel", 0);
        source->setAttribute ("origin", "");
        source->setAttribute ("gain", 1);
        region.setAttribute ("source-" + juce::String (ch), id);
        region.setAttribute ("master-source-" + juce::String (ch), id);
    }

    auto* range = child (*session, "Locations").createNewChildElement ("Location");
    range->setAttribute ("id", nextId++);
    range->setAttribute ("name", "session");
    range->setAttribute ("start", "a0");
    range->setAttribute ("end", end);
    range->setAttribute ("flags", "IsSessionRange");
    range->setAttribute ("locked", 0);
    range->setAttribute ("timestamp", 0);
    range->setAttribute ("cue", 0);
    session->setAttribute ("id-counter", nextId);
    blankHostCopies (*session);

    if (! session->writeTo (sessionFile))
        throw Failure { "cannot rewrite " + sessionFile.getFullPathName() };
}

// ---------------------------------------------------------------------------
// The comparison

// The level of samples [start, end) of every channel.
double rmsDb (const juce::AudioBuffer<float>& audio, int start, int end)
{
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            sum += static_cast<double> (audio.getSample (ch, i)) * audio.getSample (ch, i);
    return 10.0 * std::log10 (sum / (static_cast<double> (audio.getNumChannels()) * (end - start)));
}

void checkPlayable (const juce::AudioBuffer<float>& audio, double rate, const juce::String& role)
{
    const auto second = static_cast<int> (rate);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const auto* samples = audio.getReadPointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                throw Failure { role + " channel " + juce::String (ch + 1) + " has a non-finite sample at " + juce::String (i) };
        // Each second of each channel carries signal.
        for (int start = 0; start + second <= audio.getNumSamples(); start += second)
            if (audio.getRMSLevel (ch, start, second) < 1.0e-4f)
                throw Failure { role + " channel " + juce::String (ch + 1) + " is silent from " + juce::String (start / rate, 1) + " s" };
    }
}

// How many samples the DAW's export runs ahead of the reference (negative:
// behind), from the first beat on. Under load Ardour 7.3 now and then exports
// a session shifted by a few samples; the level does not change with that, so
// the offset is reported, not failed.
int offsetOfExport (const juce::AudioBuffer<float>& daw, const juce::AudioBuffer<float>& reference)
{
    constexpr int window = 4096, furthest = 2048;
    int best = 0;
    double bestError = std::numeric_limits<double>::max();
    for (int offset = -furthest; offset <= furthest; ++offset)
    {
        double error = 0.0;
        for (int i = 0; i < window; ++i)
            if (i + offset >= 0 && i + offset < reference.getNumSamples())
                error += std::abs (daw.getSample (0, i) - reference.getSample (0, i + offset));
        if (error < bestError)
        {
            bestError = error;
            best = offset;
        }
    }
    return best;
}

double largestDifferenceDb (const juce::AudioBuffer<float>& daw, const juce::AudioBuffer<float>& reference, int offset)
{
    float largest = 0.0f;
    for (int ch = 0; ch < daw.getNumChannels(); ++ch)
        for (int i = 0; i < daw.getNumSamples(); ++i)
            if (i + offset >= 0 && i + offset < reference.getNumSamples())
                largest = std::max (largest, std::abs (daw.getSample (ch, i) - reference.getSample (ch, i + offset)));
    return 20.0 * std::log10 (std::max (largest, 1.0e-30f));
}

// The input, the DAW's export of it and a render of the same settings, each
// checked for the same shape and for playable audio.
struct Takes
{
    double rate = 0.0;
    juce::AudioBuffer<float> input, daw, reference;
};

Takes readTakes (const juce::File& inputFile, const juce::File& dawFile, const juce::File& referenceFile)
{
    Takes takes;
    double dawRate = 0.0, referenceRate = 0.0;
    takes.input = readWav (inputFile, takes.rate);
    takes.daw = readWav (dawFile, dawRate);
    takes.reference = readWav (referenceFile, referenceRate);
    const auto& input = takes.input;
    const auto& daw = takes.daw;
    const auto& reference = takes.reference;

    if (dawRate != takes.rate || daw.getNumChannels() != input.getNumChannels() || daw.getNumSamples() != input.getNumSamples())
        throw Failure { "the DAW exported " + juce::String (daw.getNumChannels()) + " channels of " + juce::String (daw.getNumSamples()) + " samples at " + juce::String (dawRate) + " Hz; the session holds " + juce::String (input.getNumChannels()) + " of " + juce::String (input.getNumSamples()) + " at " + juce::String (takes.rate) };
    if (referenceRate != takes.rate || reference.getNumSamples() != input.getNumSamples() || reference.getNumChannels() != input.getNumChannels())
        throw Failure { "the reference render does not match the input's shape" };

    checkPlayable (input, takes.rate, "the input");
    checkPlayable (daw, dawRate, "the DAW's export");
    checkPlayable (reference, referenceRate, "the reference render");
    return takes;
}

void compare (const juce::File& inputFile, const juce::File& dawFile, const juce::File& referenceFile, double tolerance)
{
    const auto takes = readTakes (inputFile, dawFile, referenceFile);
    const auto& input = takes.input;
    const auto& daw = takes.daw;
    const auto& reference = takes.reference;
    const auto rate = takes.rate;

    const auto offset = offsetOfExport (daw, reference);
    std::cout << "length: " << daw.getNumSamples() << " samples (" << daw.getNumSamples() / rate << " s)\n"
              << "export ahead of the reference by: " << offset << " samples\n"
              << "largest sample difference at that offset: " << juce::String (largestDifferenceDb (daw, reference, offset), 1) << " dBFS\n";

    // The whole, and the opening alone, where a burst or a glide at the start
    // of either instance would show.
    const struct
    {
        const char* name;
        int end;
    } stretches[] { { "whole", input.getNumSamples() }, { "opening", std::min (input.getNumSamples(), static_cast<int> (openingSeconds * rate)) } };
    juce::String failures;
    for (const auto& stretch : stretches)
    {
        const auto inputDb = rmsDb (input, 0, stretch.end);
        const auto dawChange = rmsDb (daw, 0, stretch.end) - inputDb;
        const auto referenceChange = rmsDb (reference, 0, stretch.end) - inputDb;
        std::cout << stretch.name << " (" << juce::String (stretch.end / rate, 2) << " s): input level " << juce::String (inputDb, 4)
                  << " dB RMS, level change in the DAW " << juce::String (dawChange, 4) << " dB, in the reference " << juce::String (referenceChange, 4)
                  << " dB, difference " << juce::String (dawChange - referenceChange, 4) << " dB (tolerance " << tolerance << ")\n";
        if (! (std::abs (dawChange - referenceChange) <= tolerance))
            failures << "the DAW's level change over the " << stretch.name << " differs from the reference by " << juce::String (dawChange - referenceChange, 3) << " dB; ";
    }
    if (failures.isNotEmpty())
        throw Failure { failures.dropLastCharacters (2) };
}

double numberArgument (const juce::String& text, const juce::String& role)
{
    if (! text.containsOnly ("0123456789.-") || text.isEmpty())
        throw Failure { role + " \"" + text + "\" is not a number" };
    return text.getDoubleValue();
}

void checkBypass (const juce::File& inputFile, const juce::File& dawFile, const juce::File& referenceFile, double onSeconds, double offSeconds)
{
    const auto takes = readTakes (inputFile, dawFile, referenceFile);
    const auto length = takes.input.getNumSamples() / takes.rate;
    if (! (onSeconds > 0.0 && onSeconds < offSeconds && offSeconds < length))
        throw Failure { "the switches at " + juce::String (onSeconds) + " s and " + juce::String (offSeconds) + " s are not in order inside the " + juce::String (length) + " s export" };

    // The opening plays through the strip, so the render places the export.
    const auto offset = offsetOfExport (takes.daw, takes.reference);
    std::cout << "export ahead of the reference by: " << offset << " samples\n";
    const auto failures = dawcheck::checkBypassSwitches (takes.input, takes.daw, takes.reference, takes.rate, offset, onSeconds, offSeconds);
    if (failures.isNotEmpty())
        throw Failure { failures };
}

void run (const juce::StringArray& args)
{
    const auto command = args[0];
    auto file = [&args] (int i)
    { return juce::File::getCurrentWorkingDirectory().getChildFile (args[i]); };

    if (command == "signal" && args.size() == 2)
        writeSignal (file (1));
    else if (command == "prepare" && args.size() == 6)
        prepareSession (file (1), file (2), file (3), args[4], static_cast<juce::int64> (numberArgument (args[5], "superclock rate")));
    else if (command == "compare" && args.size() == 5)
        compare (file (1), file (2), file (3), numberArgument (args[4], "tolerance"));
    else if (command == "bypass" && args.size() == 6)
        checkBypass (file (1), file (2), file (3), numberArgument (args[4], "switch time"), numberArgument (args[5], "switch time"));
    else
        throw Failure { "usage: dawcheck signal OUT.wav | prepare SESSION.ardour IN.wav AUDIOFILES_DIR TRACK SUPERCLOCK_RATE"
                        " | compare IN.wav DAW.wav REFERENCE.wav TOLERANCE_DB"
                        " | bypass IN.wav DAW.wav REFERENCE.wav ON_SECONDS OFF_SECONDS" };
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    try
    {
        run (args);
    }
    catch (const Failure& failure)
    {
        std::cerr << "dawcheck: " << failure.reason << std::endl;
        return 1;
    }
    return 0;
}
