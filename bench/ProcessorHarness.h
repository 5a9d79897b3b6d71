#pragma once

// Drives a whole plug-in instance the way a host does, for the block-processing
// benchmark and the render digest: bus layout, preparation, parameters set
// through the host path, and programme-like stereo material.

#include "plugin/ZTStripProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace ztbench
{
// The framework's message manager must exist before a processor is built, and
// the processor reads the user's startup default at construction: HOME and the
// XDG folders point at a fresh temporary folder for the life of this object,
// so no measurement depends on (or touches) the real user's files.
class HostEnvironment
{
public:
    HostEnvironment()
    {
        // Windows keeps user files in its known folders, not under HOME; the
        // Windows build runs under Wine with a prefix inside the build tree.
#ifndef _WIN32
        char pattern[] = "/tmp/zt-bench-home-XXXXXX";
        if (const char* home = mkdtemp (pattern))
        {
            folder = home;
            setenv ("HOME", home, 1);
            setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
            setenv ("XDG_DATA_HOME", (folder + "/.local/share").c_str(), 1);
        }
#endif
    }

    ~HostEnvironment()
    {
        if (! folder.empty())
            juce::File (folder).deleteRecursively();
    }

private:
    std::string folder;
    juce::ScopedJuceInitialiser_GUI juce;
};

inline void setParameter (ZTStripProcessor& p, const char* id, float value)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameters (ZTStripProcessor& p, const std::vector<std::pair<const char*, float>>& values)
{
    for (const auto& [id, value] : values)
        setParameter (p, id, value);
}

// Every section in the signal path engaged: microphone input, both cut
// filters, compressor and expander linked in stereo, all four bands boosting
// after the dynamics.
inline const std::vector<std::pair<const char*, float>>& everythingEngaged()
{
    static const std::vector<std::pair<const char*, float>> values {
        { "inLine", 1.0f },
        { "inGain", 40.0f },
        { "hpfOn", 1.0f },
        { "hpfHz", 80.0f },
        { "lpfOn", 1.0f },
        { "lpfHz", 15000.0f },
        { "compOn", 1.0f },
        { "compThr", -4.0f },
        { "compRatio", 4.0f },
        { "compRel", 300.0f },
        { "gateMode", 1.0f },
        { "gateThr", -17.0f },
        { "gateRange", 30.0f },
        { "linkMode", 1.0f },
        { "eqOn", 1.0f },
        { "eqPreDyn", 0.0f },
        { "eqSidechain", 0.0f },
        { "loGain", 6.0f },
        { "m1Gain", 6.0f },
        { "m2Gain", 6.0f },
        { "hiGain", 6.0f },
    };
    return values;
}

inline bool setBuses (ZTStripProcessor& p, int mainChannels, bool sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    const auto main = mainChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (main);
    return p.setBusesLayout (layout);
}

// Programme-like material: three partials per channel (slightly detuned
// between channels) with a little noise, peaking near -12 dBFS, under a slow
// envelope that falls about 40 dB once a second so the compressor releases
// and the expander closes. Deterministic; channel 2 is a side-chain key.
inline std::vector<std::vector<float>> programme (int channels, int samples, double rate)
{
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) samples));
    std::uint32_t noise = 12345u;
    constexpr double twoPi = 6.283185307179586;
    for (int c = 0; c < channels; ++c)
    {
        const double detune = 1.0 + 0.003 * c;
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            const double envelope = std::pow (10.0, -2.0 * (0.5 - 0.5 * std::cos (twoPi * 0.5 * t + c)));
            const double tone = 0.12 * std::sin (twoPi * 110.0 * detune * t) + 0.08 * std::sin (twoPi * 1370.0 * detune * t) + 0.04 * std::sin (twoPi * 5210.0 * detune * t);
            noise = noise * 1664525u + 1013904223u;
            const double n = (double) (std::int32_t) noise * 4.656612873077393e-10 * 0.01;
            out[(size_t) c][(size_t) i] = (float) (envelope * tone + n);
        }
    }
    return out;
}
} // namespace ztbench
