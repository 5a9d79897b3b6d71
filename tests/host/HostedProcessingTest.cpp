#include "HostFixture.h"
#include "TestSignals.h"

#include <cmath>
#include <utility>

using zthosttest::loadPlugin;
namespace signals = zthost::signals;

namespace
{
constexpr double rate = 48000.0;
// Not a divisor of the test lengths, so every render ends on a short block.
constexpr int blockSize = 384;

struct Render
{
    int channels = 2;
    bool sideChain = false;
    std::vector<std::pair<const char*, double>> settings;
};

// Renders input (and key, when the side chain is on) through plugin as a
// DAW would: layout, parameters, prepare, blocks, release.
juce::AudioBuffer<float> render (zthost::HostedPlugin& plugin, const Render& how, const juce::AudioBuffer<float>& input,
                                 const juce::AudioBuffer<float>* key = nullptr)
{
    EXPECT_TRUE (plugin.setLayout (how.channels, how.sideChain));
    for (const auto& [id, value] : how.settings)
    {
        juce::String error;
        EXPECT_TRUE (plugin.setParameter (id, value, error)) << error;
    }
    plugin.prepare (rate, blockSize);
    auto audio = input;
    plugin.process (audio, key);
    plugin.release();
    return audio;
}

juce::AudioBuffer<float> render (const Render& how, const juce::AudioBuffer<float>& input,
                                 const juce::AudioBuffer<float>* key = nullptr)
{
    auto plugin = loadPlugin();
    if (plugin == nullptr)
        return {};
    return render (*plugin, how, input, key);
}

juce::AudioBuffer<float> channel (const juce::AudioBuffer<float>& in, int ch)
{
    juce::AudioBuffer<float> out (1, in.getNumSamples());
    out.copyFrom (0, 0, in, ch, 0, in.getNumSamples());
    return out;
}

bool identical (const juce::AudioBuffer<float>& a, int chA, const juce::AudioBuffer<float>& b, int chB)
{
    return a.getNumSamples() == b.getNumSamples() && std::memcmp (a.getReadPointer (chA), b.getReadPointer (chB), sizeof (float) * static_cast<size_t> (a.getNumSamples())) == 0;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

float rmsDb (const juce::AudioBuffer<float>& buffer, int ch, double fromSeconds, double toSeconds)
{
    const auto start = static_cast<int> (fromSeconds * rate);
    const auto end = static_cast<int> (toSeconds * rate);
    return signals::toDb (signals::rms (buffer, ch, start, end - start));
}

// Drums on the left, a sine on the right: the two channels differ throughout.
juce::AudioBuffer<float> stereoMaterial (double seconds)
{
    auto audio = signals::drums (rate, seconds, 2);
    const auto tone = signals::sine (rate, seconds, 1, 330.0, -9.0);
    audio.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
    return audio;
}
} // namespace

TEST (HostedProcessing, MonoStereoAndSideChainLayoutsProcessEveryBlock)
{
    struct Case
    {
        int channels;
        bool sideChain;
    };
    for (const auto c : { Case { 1, false }, Case { 2, false }, Case { 2, true }, Case { 1, true } })
    {
        SCOPED_TRACE (juce::String (c.channels) + (c.sideChain ? " + side chain" : ""));
        const auto input = signals::drums (rate, 0.5, c.channels);
        const auto key = signals::sine (rate, 0.5, 1, 100.0, -6.0);
        const auto output = render ({ c.channels, c.sideChain, {} }, input, &key);

        ASSERT_EQ (output.getNumChannels(), c.channels);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        EXPECT_TRUE (allFinite (output));
        // At its defaults the strip is near unity gain, whatever its colour.
        EXPECT_NEAR (signals::toDb (signals::peak (output)), signals::toDb (signals::peak (input)), 3.0);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_GT (signals::rms (output, ch, 0, output.getNumSamples()), 0.01f) << ch;
    }
}

TEST (HostedProcessing, DualModeChannelsSoundLikeMonoInstances)
{
    // In Dual mode each channel runs its own strip from the same start, so a
    // stereo instance's left channel is a mono instance's output, sample for
    // sample, and an unselected side chain changes nothing.
    const auto input = stereoMaterial (0.5);
    const auto key = signals::sine (rate, 0.5, 1, 100.0, 0.0);
    const std::vector<std::pair<const char*, double>> settings { { "compOn", 1 }, { "compThr", -4 }, { "gateMode", 1 } };

    const auto stereo = render ({ 2, false, settings }, input);
    const auto keyed = render ({ 2, true, settings }, input, &key);
    const auto left = render ({ 1, false, settings }, channel (input, 0));
    const auto right = render ({ 1, false, settings }, channel (input, 1));

    EXPECT_TRUE (identical (stereo, 0, left, 0));
    EXPECT_TRUE (identical (stereo, 1, right, 0));
    EXPECT_TRUE (identical (stereo, 0, keyed, 0));
    EXPECT_TRUE (identical (stereo, 1, keyed, 1));
}

TEST (EndToEnd, TheFaderSetThroughTheHostScalesTheSound)
{
    const auto input = signals::sine (rate, 0.5, 2, 1000.0, -12.0);
    const auto output = render ({ 2, false, { { "fader", -20.0 } } }, input);

    // The fader is exact from the first block of a fresh instance on, with no
    // glide down from unity; the amplifier and supply colouring move the level
    // by about 0.06 dB at this level.
    for (const auto& [from, to] : { std::pair { 0.0, 0.005 }, std::pair { 0.1, 0.5 } })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (rmsDb (output, ch, from, to), rmsDb (input, ch, from, to) - 20.0f, 0.2f) << ch << " from " << from << " s";
}

TEST (EndToEnd, TheGateFollowsTheSideChainKey)
{
    // A quiet tone 10 dB under the gate's threshold, and a key that is silent
    // for the first second and loud for the next.
    constexpr double seconds = 2.0;
    const auto key = [&]
    {
        auto k = signals::sine (rate, seconds, 1, 200.0, -6.0);
        k.clear (0, 0, static_cast<int> (rate));
        return k;
    }();
    const std::vector<std::pair<const char*, double>> keyedGate { { "gateMode", 2 }, { "gateKey", 1 }, { "gateRel", 30 } };
    const std::vector<std::pair<const char*, double>> ownGate { { "gateMode", 2 }, { "gateKey", 0 }, { "gateRel", 30 } };

    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        const auto input = signals::sine (rate, seconds, channels, 1000.0, -40.0);
        const auto keyed = render ({ channels, true, keyedGate }, input, &key);
        const auto own = render ({ channels, true, ownGate }, input, &key);
        ASSERT_EQ (keyed.getNumSamples(), input.getNumSamples());

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto level = rmsDb (input, ch, 0.0, seconds);
            // Closed: the 40 dB range (measured 41.3 dB down with the strip's colouring).
            EXPECT_NEAR (rmsDb (keyed, ch, 0.3, 0.95), level - 40.0f, 2.5f) << ch;
            // Open while the key is loud: the tone at its own level (measured 0.2 dB down).
            EXPECT_NEAR (rmsDb (keyed, ch, 1.1, 1.95), level, 1.0f) << ch;
            // Listening to its own quiet signal the gate never opens.
            EXPECT_NEAR (rmsDb (own, ch, 1.1, 1.95), level - 40.0f, 2.5f) << ch;
        }
    }
}

TEST (EndToEnd, ARestoredStateRendersTheSameSound)
{
    const std::vector<std::pair<const char*, double>> settings {
        { "compOn", 1 }, { "compThr", -4 }, { "compRatio", 5 }, { "compRel", 3000 }, { "loGain", 6 }, { "hpfOn", 1 }, { "hpfHz", 100 }, { "m2Gain", -4 }, { "fader", -3 }, { "linkMode", 1 }
    };
    const auto input = stereoMaterial (1.0);

    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);
    const auto first = render (*original, { 2, false, settings }, input);
    const auto state = original->getState();

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    juce::String error;
    ASSERT_TRUE (restored->setState (state, error)) << error;
    const auto second = render (*restored, { 2, false, {} }, input);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (identical (first, ch, second, ch)) << ch;

    const auto defaults = render ({ 2, false, {} }, input);
    // The state carried settings that matter to the sound.
    EXPECT_FALSE (identical (first, 0, defaults, 0));
}

TEST (EndToEnd, TheHostReadsTheMetersOfTheLastBlock)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, double>> settings;
        bool compReduces, gateReduces;
    };
    // A steady tone at -12 dBFS: 6 dB over a -18 dBFS compressor threshold,
    // 7 dB under a -5 dBFS gate threshold.
    const Case cases[] {
        { "both off", {}, false, false },
        { "compressor", { { "compOn", 1 }, { "compThr", 2 }, { "compRatio", 20 } }, true, false },
        { "gate", { { "gateMode", 2 }, { "gateThr", 15 } }, false, true },
    };
    const auto input = signals::sine (rate, 0.5, 2, 1000.0, -12.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        render (*plugin, { 2, false, c.settings }, input);
        plugin->refreshParameterValues();

        // Meter values rise with the reduction: 1 - 10^(dB / 20).
        const auto comp = plugin->findParameter ("grComp")->getValue();
        const auto gate = plugin->findParameter ("grGate")->getValue();
        if (c.compReduces)
            EXPECT_GT (comp, 0.25f); // more than 2.5 dB
        else
            EXPECT_EQ (comp, 0.0f);
        if (c.gateReduces)
            EXPECT_GT (gate, 0.9f); // more than 20 dB
        else
            EXPECT_EQ (gate, 0.0f);
    }
}
