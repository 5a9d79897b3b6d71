// The host's bypass as a DAW drives it: the designated bypass parameter that
// the framework's VST3 client adds, switched between blocks of the built
// bundle.

#include "HostFixture.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

using zthosttest::loadPlugin;
namespace signals = zthost::signals;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int fadeSamples = 480; // 10 ms

using Settings = std::vector<std::pair<const char*, double>>;

const Settings everythingEngaged {
    { "inLine", 1 }, { "inGain", 40 }, { "hpfOn", 1 }, { "hpfHz", 80 }, { "lpfOn", 1 }, { "lpfHz", 15000 },
    { "compOn", 1 }, { "compThr", -4 }, { "gateMode", 1 }, { "gateThr", -17 }, { "gateRange", 30 },
    { "linkMode", 1 }, { "loGain", 6 }, { "m1Gain", 6 }, { "m2Gain", 6 }, { "hiGain", 6 }
};

Settings with (Settings settings, const Settings& more)
{
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

struct Rendered
{
    juce::AudioBuffer<float> audio;
    std::vector<std::pair<int, bool>> switches; // the first sample each state holds from
};

// Renders input as a DAW would, switching the bypass to each entry of
// schedule (seconds, bypassed) at the first block that starts at or after its
// time; an empty schedule never touches the switch.
Rendered render (const Settings& settings, int channels, bool sideChain, const juce::AudioBuffer<float>& input,
                 const juce::AudioBuffer<float>& key, const std::vector<std::pair<double, bool>>& schedule)
{
    Rendered r { input, {} };
    auto plugin = loadPlugin();
    if (plugin == nullptr)
        return r;
    EXPECT_TRUE (plugin->setLayout (channels, sideChain));
    for (const auto& [id, value] : settings)
    {
        juce::String error;
        EXPECT_TRUE (plugin->setParameter (id, value, error)) << error;
    }
    plugin->prepare (rate, blockSize);

    bool bypassed = false;
    const auto follow = [&] (int sample)
    {
        bool wanted = bypassed;
        for (const auto& [seconds, state] : schedule)
            if (std::lround (seconds * rate) <= sample)
                wanted = state;
        if (wanted == bypassed)
            return;
        EXPECT_TRUE (plugin->setBypassed (wanted));
        bypassed = wanted;
        r.switches.emplace_back (sample, wanted);
    };
    follow (0);
    plugin->process (r.audio, &key, follow);
    // No whole number of samples would align the equaliser's group delay
    // with the dry input: the fade makes the switch clean, not a delay.
    EXPECT_EQ (plugin->getInstance().getLatencySamples(), 0);
    plugin->release();
    return r;
}

float largestStep (const juce::AudioBuffer<float>& b, int from, int to)
{
    float step = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = std::max (from, 1); i < std::min (to, b.getNumSamples()); ++i)
            step = std::max (step, std::abs (b.getSample (c, i) - b.getSample (c, i - 1)));
    return step;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float d = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = std::max (from, 0); i < std::min (to, a.getNumSamples()); ++i)
            d = std::max (d, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return d;
}

bool same (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    to = std::min (to, a.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (from < to && std::memcmp (a.getReadPointer (c, from), b.getReadPointer (c, from), sizeof (float) * (size_t) (to - from)) != 0)
            return false;
    return true;
}

struct Case
{
    const char* name;
    Settings settings;
    int channels;
    bool sideChain;
    juce::AudioBuffer<float> input;
    std::vector<std::pair<double, bool>> schedule;
};

juce::AudioBuffer<float> sine (double seconds, int channels, double hz, double db)
{
    return signals::sine (rate, seconds, channels, hz, db);
}

// Drums for the first half second, silence after.
juce::AudioBuffer<float> kickThenSilence (double seconds, int channels)
{
    auto audio = signals::drums (rate, seconds, channels);
    const int end = static_cast<int> (0.5 * rate);
    for (int c = 0; c < channels; ++c)
        audio.clear (c, end, audio.getNumSamples() - end);
    return audio;
}

std::vector<std::pair<double, bool>> everyBlockFor (double seconds)
{
    std::vector<std::pair<double, bool>> schedule;
    for (int b = 1; b * blockSize < seconds * rate; ++b)
        schedule.emplace_back (b * blockSize / rate, b % 2 == 1);
    schedule.emplace_back (seconds, false);
    return schedule;
}
} // namespace

TEST (HostedBypass, SwitchesWithoutAClickAndLeavesTheDryInputOrTheUntouchedStrip)
{
    const std::vector<std::pair<double, bool>> inAndOut { { 0.3, true }, { 0.6, false } };
    // Into and out of bypass inside the kick at 1 s, away from the hats and
    // snares, whose noise would hide a click.
    const std::vector<std::pair<double, bool>> inKicks { { 1.1, true }, { 1.2, false } };
    const Settings keyedGate { { "gateMode", 2 }, { "gateKey", 1 }, { "gateRel", 30 } };

    Case cases[] {
        { "defaults, 1 kHz sine", {}, 2, false, sine (0.9, 2, 1000.0, -6.0), inAndOut },
        { "engaged, 100 Hz sine", everythingEngaged, 2, false, sine (0.9, 2, 100.0, -6.0), inAndOut },
        { "defaults, drums", {}, 2, false, signals::drums (rate, 2.0, 2), inKicks },
        { "engaged, drums", everythingEngaged, 2, false, signals::drums (rate, 2.0, 2), inKicks },
        { "engaged unlinked, drums", with (everythingEngaged, { { "linkMode", 0 } }), 2, false, signals::drums (rate, 2.0, 2), inKicks },
        { "engaged mono, drums", everythingEngaged, 1, false, signals::drums (rate, 2.0, 1), inKicks },
        { "keyed gate, drums", keyedGate, 2, true, signals::drums (rate, 2.0, 2), inKicks },
        // Bypassed inside a kick for 10 s, back in during silence.
        { "defaults, long bypass", {}, 2, false, kickThenSilence (10.5, 2), { { 0.1, true }, { 10.1, false } } },
        { "engaged, long bypass", everythingEngaged, 2, false, kickThenSilence (10.5, 2), { { 0.1, true }, { 10.1, false } } },
        // A host that starts bypassed, and one that switches on every block.
        { "bypassed from the first block", everythingEngaged, 2, false, signals::drums (rate, 1.0, 2), { { 0.0, true }, { 0.5, false } } },
        { "a switch every block", everythingEngaged, 2, false, signals::drums (rate, 1.0, 2), everyBlockFor (0.5) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto key = sine (c.input.getNumSamples() / rate, 1, 200.0, -6.0);
        const auto out = render (c.settings, c.channels, c.sideChain, c.input, key, c.schedule);
        const auto strip = render (c.settings, c.channels, c.sideChain, c.input, key, {}).audio;
        const auto& dry = c.input;
        ASSERT_EQ (out.switches.size(), c.schedule.size());

        for (size_t k = 0; k < out.switches.size(); ++k)
        {
            const auto [at, bypassed] = out.switches[k];
            const int next = k + 1 < out.switches.size() ? out.switches[k + 1].first : out.audio.getNumSamples();

            // The fade moves the output a 480th of the way between the two
            // signals a sample, on top of their own movement: no step may
            // exceed the larger of theirs nearby by more than that (and the
            // rounding of a few float operations).
            const int from = at - fadeSamples;
            const int to = std::min (at + 2 * fadeSamples, next);
            const float own = std::max (largestStep (strip, from, to), largestStep (dry, from, to));
            const float fade = largestDifference (strip, dry, at, at + fadeSamples) / fadeSamples;
            const float step = largestStep (out.audio, from, to);
            EXPECT_LE (step, own + fade + 1e-6f) << (bypassed ? "into bypass at " : "out of bypass at ") << at;
            if (k < 2)
                std::printf ("%-32s %s at %6d: step %.4f, the signals' own %.4f, strip - dry up to %.3f\n",
                             c.name, bypassed ? "in " : "out", at, step, own, fade * fadeSamples);

            // Once the fade is over: the input, or what a strip never
            // bypassed gives, bit for bit.
            const int settled = at == 0 ? 0 : at + fadeSamples;
            if (bypassed)
                EXPECT_TRUE (same (out.audio, dry, settled, next)) << "bypassed from " << at;
            else
                EXPECT_TRUE (same (out.audio, strip, settled, next)) << "back in from " << at;
        }
    }
}
