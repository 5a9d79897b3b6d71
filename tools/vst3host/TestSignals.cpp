/*
 * Builds the drum loop and sine test signals as block-at-a-time generators, and can render either
 * one whole into a single buffer. Drums schedules hits on a quarter-second grid as blocks ask for
 * them. Each Hit adds its own slice of samples to a block, and Drums drops a hit once it has
 * finished. A hit's noise is a copy of one shared seeded sequence, so the output does not depend
 * on block size. Sine computes each sample from its absolute position for the same reason. peak,
 * rms and toDb measure rendered buffers.
 */
#include "TestSignals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zthost::signals
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Rounds to the nearest sample: 0.5 s at 44100 Hz gives 22050.
juce::int64 lengthOf (double sampleRate, double seconds)
{
    return static_cast<juce::int64> (std::llround (seconds * sampleRate));
}

// One drum hit, played from its start to its end however the blocks fall.
// Each hit owns its noise source, so a block boundary never changes a sample.
struct Hit
{
    enum Kind { kick, snare, hat } kind;
    juce::int64 start = 0;
    juce::int64 length = 0;
    juce::Random random;
    juce::int64 done = 0;
    double phase = 0.0;
    double previous = 0.0;

    // Adds the part of this hit inside [blockStart, blockStart + numSamples).
    void addTo (juce::AudioBuffer<float>& out, juce::int64 blockStart, int numSamples, double sampleRate)
    {
        // done counts the samples already produced, so a hit split across blocks resumes where it
        // stopped. Example: a hit with start 100 and length 50, in blocks of 64. Block [64, 128)
        // writes 28 samples, block [128, 192) writes the remaining 22, and the hit is then
        // finished.
        const auto from = juce::jmax (start + done, blockStart);
        const auto to = juce::jmin (start + length, blockStart + numSamples);
        for (auto at = from; at < to; ++at, ++done)
        {
            // t is the time since the hit began, not since the signal began.
            const double t = static_cast<double> (done) / sampleRate;
            const auto index = static_cast<int> (at - blockStart);
            if (kind == kick)
            {
                // The pitch falls from 140 Hz at the hit's start toward 50 Hz. Phase is
                // accumulated because taking it from hz times t would jump as hz changes.
                const double hz = 50.0 + 90.0 * std::exp (-t / 0.04);
                phase += twoPi * hz / sampleRate;
                const auto s = static_cast<float> (0.75 * std::exp (-t / 0.18) * std::sin (phase));
                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    out.addSample (ch, index, s);
            }
            else if (kind == snare)
            {
                const double body = 0.25 * std::exp (-t / 0.05) * std::sin (twoPi * 185.0 * t);
                // One noise draw per sample, matching the draws that addHit skips in the shared
                // sequence.
                const double rattle = 0.35 * std::exp (-t / 0.09) * (random.nextDouble() * 2.0 - 1.0);
                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    out.addSample (ch, index, static_cast<float> (body + rattle));
            }
            else
            {
                const double noise = random.nextDouble() * 2.0 - 1.0;
                // A first difference keeps the hiss bright.
                const double s = 0.08 * std::exp (-t / 0.015) * (noise - previous);
                previous = noise;
                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    out.addSample (ch, index, static_cast<float> (s * (ch == 0 ? 0.8 : 1.0)));
            }
        }
    }

    bool finished() const { return done >= length; }
};

class Drums : public Generator
{
public:
    Drums (double rate, double secondsIn)
        : sampleRate (rate), seconds (secondsIn), length (lengthOf (rate, secondsIn))
    {
    }

    juce::int64 getLength() const override { return length; }

    void next (juce::AudioBuffer<float>& out, int numSamples) override
    {
        // Hits only add into the block, so it must start silent.
        out.clear (0, numSamples);
        startHitsBefore (position + numSamples);
        for (auto& hit : hits)
            hit.addTo (out, position, numSamples, sampleRate);
        // Finished hits are dropped here, so the list holds only hits still sounding or yet to
        // sound.
        hits.erase (std::remove_if (hits.begin(), hits.end(), [] (const Hit& h) { return h.finished(); }), hits.end());
        position += numSamples;
    }

private:
    void startHitsBefore (juce::int64 end)
    {
        // One grid step in seconds. At 120 bpm a beat is two steps, so steps 0 and 4 of each eight
        // fall on beats one and three, and steps 2 and 6 on beats two and four.
        const double eighth = 0.25;
        // step persists across blocks. Returning before the increment leaves the step whose start
        // lies at or past end for a later block to start. Example at 48000 Hz: step 3 starts at
        // sample 36000, so a block ending at 32768 stops the loop there.
        for (;; ++step)
        {
            const auto start = static_cast<juce::int64> (std::llround (step * eighth * sampleRate));
            // No hit starts at or past the signal's end, whether that end is measured in seconds
            // or in samples.
            if (step * eighth >= seconds || start >= length || start >= end)
                return;
            if (step % 4 == 0)
                addHit (Hit::kick, start, 0.4);
            else if (step % 4 == 2)
                addHit (Hit::snare, start, 0.3);
            addHit (Hit::hat, start, 0.06);
        }
    }

    // The noise of successive hits follows one seeded sequence: a hit takes
    // the sequence where the previous one left it.
    void addHit (Hit::Kind kind, juce::int64 start, double hitSeconds)
    {
        // The hit's length is cut to what remains of the signal, so a hit never writes past it.
        // The hit takes a copy of sequence as its own noise source.
        Hit hit { kind, start, juce::jmin (length - start, static_cast<juce::int64> (hitSeconds * sampleRate)), sequence };
        // Kicks draw no noise, so only snares and hats advance the sequence, by one draw per
        // sample as addTo uses them.
        if (kind != Hit::kick)
            for (juce::int64 i = 0; i < hit.length; ++i)
                sequence.nextDouble();
        hits.push_back (hit);
    }

    double sampleRate, seconds;
    juce::int64 length;
    juce::int64 position = 0;
    int step = 0;
    // A fixed seed, so every Drums with the same rate and length produces the same samples.
    juce::Random sequence { 0x5eed };
    std::vector<Hit> hits;
};

class Sine : public Generator
{
public:
    // Gain from dB: -12 dB gives about 0.251.
    Sine (double rate, double seconds, double hzIn, double levelDb)
        : sampleRate (rate), hz (hzIn), gain (std::pow (10.0, levelDb / 20.0)), length (lengthOf (rate, seconds))
    {
    }

    juce::int64 getLength() const override { return length; }

    void next (juce::AudioBuffer<float>& out, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            // Each sample comes from its absolute position, so block boundaries do not change the
            // waveform. Past length the sample is 0.
            const auto s = position < length
                               ? static_cast<float> (gain * std::sin (twoPi * hz * static_cast<double> (position) / sampleRate))
                               : 0.0f;
            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                out.setSample (ch, i, s);
        }
    }

private:
    double sampleRate, hz, gain;
    juce::int64 length;
    juce::int64 position = 0;
};

juce::AudioBuffer<float> whole (Generator& generator, int channels)
{
    // One buffer of the full length, filled by a single next call.
    juce::AudioBuffer<float> out (channels, static_cast<int> (generator.getLength()));
    generator.next (out, out.getNumSamples());
    return out;
}
} // namespace

std::unique_ptr<Generator> makeDrums (double sampleRate, double seconds)
{
    return std::make_unique<Drums> (sampleRate, seconds);
}

std::unique_ptr<Generator> makeSine (double sampleRate, double seconds, double hz, double levelDb)
{
    return std::make_unique<Sine> (sampleRate, seconds, hz, levelDb);
}

juce::AudioBuffer<float> drums (double sampleRate, double seconds, int channels)
{
    return whole (*makeDrums (sampleRate, seconds), channels);
}

juce::AudioBuffer<float> sine (double sampleRate, double seconds, int channels, double hz, double levelDb)
{
    return whole (*makeSine (sampleRate, seconds, hz, levelDb), channels);
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    float p = 0.0f;
    // The largest absolute sample across all channels.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        p = juce::jmax (p, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return p;
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    return buffer.getRMSLevel (channel, start, numSamples);
}

float toDb (float gain)
{
    // Zero or negative gain maps to minus infinity; 0.5 gives about -6.02 dB.
    return gain > 0.0f ? 20.0f * std::log10 (gain) : -std::numeric_limits<float>::infinity();
}

} // namespace zthost::signals
