#include "TestSignals.h"

#include <cmath>
#include <limits>

namespace zthost::signals
{
namespace
{
constexpr double twoPi = 6.283185307179586;

void addKick (juce::AudioBuffer<float>& out, int start, double sampleRate)
{
    const int length = juce::jmin (out.getNumSamples() - start, static_cast<int> (0.4 * sampleRate));
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double hz = 50.0 + 90.0 * std::exp (-t / 0.04);
        phase += twoPi * hz / sampleRate;
        const auto s = static_cast<float> (0.75 * std::exp (-t / 0.18) * std::sin (phase));
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, start + i, s);
    }
}

void addSnare (juce::AudioBuffer<float>& out, int start, double sampleRate, juce::Random& random)
{
    const int length = juce::jmin (out.getNumSamples() - start, static_cast<int> (0.3 * sampleRate));
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double body = 0.25 * std::exp (-t / 0.05) * std::sin (twoPi * 185.0 * t);
        const double rattle = 0.35 * std::exp (-t / 0.09) * (random.nextDouble() * 2.0 - 1.0);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, start + i, static_cast<float> (body + rattle));
    }
}

void addHat (juce::AudioBuffer<float>& out, int start, double sampleRate, juce::Random& random)
{
    const int length = juce::jmin (out.getNumSamples() - start, static_cast<int> (0.06 * sampleRate));
    double previous = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double noise = random.nextDouble() * 2.0 - 1.0;
        // A first difference keeps the hiss bright.
        const double s = 0.08 * std::exp (-t / 0.015) * (noise - previous);
        previous = noise;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, start + i, static_cast<float> (s * (ch == 0 ? 0.8 : 1.0)));
    }
}
} // namespace

juce::AudioBuffer<float> drums (double sampleRate, double seconds, int channels)
{
    const int length = static_cast<int> (std::lround (seconds * sampleRate));
    juce::AudioBuffer<float> out (channels, length);
    out.clear();

    juce::Random random (0x5eed);
    const double eighth = 0.25;
    for (int step = 0; step * eighth < seconds; ++step)
    {
        const int start = static_cast<int> (std::lround (step * eighth * sampleRate));
        if (start >= length)
            break;
        if (step % 4 == 0)
            addKick (out, start, sampleRate);
        else if (step % 4 == 2)
            addSnare (out, start, sampleRate, random);
        addHat (out, start, sampleRate, random);
    }
    return out;
}

juce::AudioBuffer<float> sine (double sampleRate, double seconds, int channels, double hz, double levelDb)
{
    const int length = static_cast<int> (std::lround (seconds * sampleRate));
    juce::AudioBuffer<float> out (channels, length);
    const double gain = std::pow (10.0, levelDb / 20.0);
    for (int i = 0; i < length; ++i)
    {
        const auto s = static_cast<float> (gain * std::sin (twoPi * hz * i / sampleRate));
        for (int ch = 0; ch < channels; ++ch)
            out.setSample (ch, i, s);
    }
    return out;
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    float p = 0.0f;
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
    return gain > 0.0f ? 20.0f * std::log10 (gain) : -std::numeric_limits<float>::infinity();
}

} // namespace zthost::signals
