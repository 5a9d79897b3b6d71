/*
 * Drives a hosted plug-in through a span of simulated audio and counts what goes wrong. Each block
 * gets a random block size, random parameter moves and generated input from one of four scenes. At
 * random spacings the sample rate changes and the state goes through a get-and-set round trip.
 * Decisions come from one mt19937 and input samples from an InputGenerator with its own seed drawn
 * from the same options seed. Output peaks are checked against a limit that allows for the output
 * trim, and resident memory is sampled after a settle time for SoakReport::passed to judge.
 */
#include "Soak.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <unistd.h>
#include <vector>

namespace ztsoak
{
namespace
{
// Both the prepared maximum and the largest block drawn, so every block fits the preallocated
// buffers.
constexpr int maxBlock = 8192;
constexpr double twoPi = 6.283185307179586;
const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

enum class Scene
{
    programme,
    silence,
    noise,
    notANumber
};

// The input of one scene, sample by sample: programme-like tones at a random
// level, silence, full-scale noise, or not-a-number and infinite samples.
class InputGenerator
{
public:
    explicit InputGenerator (std::uint32_t seed)
        : random (seed)
    {
    }

    void startScene (Scene s, double rate)
    {
        scene = s;
        // The level is uniform in dB from -40 to 0; a draw of -20 dB gives 0.1.
        level = (float) std::pow (10.0, std::uniform_real_distribution<double> (-40.0, 0.0) (random) / 20.0);
        // There are three channels, the two main ones and the key, each with its own tone; the
        // phases are kept, so a new scene continues each sine where it was.
        for (auto& f : hz)
            f = std::uniform_real_distribution<double> (40.0, 8000.0) (random);
        sampleRate = rate;
    }

    float next (int channel)
    {
        switch (scene)
        {
            case Scene::silence:
                return 0.0f;
            case Scene::noise:
                return unit (random);
            case Scene::notANumber:
            {
                const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
                // NaN fills two of the four slots, so about half of these samples are NaN and a
                // quarter each are +inf and -inf.
                return bad[random() % 4];
            }
            case Scene::programme:
                break;
        }
        // 1000 Hz at 48000 Hz advances the phase by about 0.1309 rad a sample.
        phase[(size_t) channel] += twoPi * hz[(size_t) channel] / sampleRate;
        if (phase[(size_t) channel] > twoPi)
            phase[(size_t) channel] -= twoPi;
        // A 0.7 tone plus 0.3 noise, so the magnitude never exceeds level.
        return level * (0.7f * (float) std::sin (phase[(size_t) channel]) + 0.3f * unit (random));
    }

private:
    std::mt19937 random;
    std::uniform_real_distribution<float> unit { -1.0f, 1.0f };
    Scene scene = Scene::programme;
    float level = 0.1f;
    double hz[3] { 110.0, 220.0, 330.0 };
    double phase[3] {};
    double sampleRate = 48000.0;
};

Scene pickScene (std::mt19937& random)
{
    // Programme comes 60% of the time, silence 15%, noise 15% and not-a-number 10%.
    const auto roll = std::uniform_real_distribution<double> (0.0, 1.0) (random);
    if (roll < 0.6)
        return Scene::programme;
    if (roll < 0.75)
        return Scene::silence;
    if (roll < 0.9)
        return Scene::noise;
    return Scene::notANumber;
}

// Block sizes spread evenly on a log scale from 1 to 8192.
int pickBlockSize (std::mt19937& random)
{
    // Log-uniform: e is uniform over [0, ln 8192], so about half the blocks are 91 samples or
    // fewer; the clamp guards against rounding at the ends.
    const double e = std::uniform_real_distribution<double> (0.0, std::log ((double) maxBlock)) (random);
    return std::max (1, std::min (maxBlock, (int) std::lround (std::exp (e))));
}

double after (std::mt19937& random, double now, double meanSpacing)
{
    // Uniform within ±80% of the mean, so events keep meanSpacing on average without falling into
    // a fixed rhythm.
    return now + std::uniform_real_distribution<double> (0.2 * meanSpacing, 1.8 * meanSpacing) (random);
}
} // namespace

double residentMemoryMiB()
{
    // Linux /proc: the second field of statm is resident pages, which are multiplied by the page
    // size; if the file is unreadable, resident stays 0.
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

bool SoakReport::passed (const SoakOptions& options) const
{
    // A run too short to take any memory sample after settling does not pass.
    return nonFiniteSamples == 0 && samplesOverLimit == 0 && failedRestores == 0 && memorySamplesAfterSettle > 0
           && memoryGrowthMiB() <= options.memoryGrowthLimitMiB;
}

SoakReport runSoak (zthost::HostedPlugin& plugin, const SoakOptions& options, const std::function<void (double)>& progress)
{
    std::mt19937 random (options.seed);
    // A separate generator, so per-sample input draws never shift the sequence of decisions.
    InputGenerator input (options.seed * 7919u + 1u);
    SoakReport report;
    // Starts at the maximum so that the first block's size replaces it.
    report.smallestBlock = maxBlock;

    auto& instance = plugin.getInstance();
    // Bypass is left out, so random moves never switch the plug-in out of its own processing; at
    // least one automatable parameter is needed for the moves below.
    std::vector<juce::AudioProcessorParameter*> automatable;
    for (auto* p : instance.getParameters())
        if (p->isAutomatable() && p != instance.getBypassParameter())
            automatable.push_back (p);

    double rate = 48000.0;
    plugin.prepare (rate, maxBlock);
    juce::AudioBuffer<float> main (2, maxBlock), key (1, maxBlock);

    // A peakLimitDb of 24 gives about 15.85 in linear terms.
    const float untrimmedLimit = (float) std::pow (10.0, options.peakLimitDb / 20.0);
    double trimCeiling = 1.0; // at least the output trim's gain at the start of the block
    double now = 0.0, sceneEnd = 0.0, nextState = after (random, 0.0, options.stateEverySeconds);
    double nextRate = after (random, 0.0, options.rateEverySeconds), nextMemory = memorySampleSeconds, nextProgress = 10.0;
    Scene scene = Scene::programme;
    bool settled = false;

    while (now < options.seconds)
    {
        if (now >= sceneEnd)
        {
            scene = pickScene (random);
            input.startScene (scene, rate);
            sceneEnd = now + std::uniform_real_distribution<double> (0.2, 3.0) (random);
        }
        if (now >= nextRate)
        {
            double newRate = rate;
            // It redraws until the rate differs, so every counted change really re-prepares at a
            // new rate.
            while (newRate == rate)
                newRate = rates[random() % std::size (rates)];
            rate = newRate;
            plugin.prepare (rate, maxBlock);
            // Restarting the scene makes the tones step by the new rate; this also draws a new
            // level and new frequencies.
            input.startScene (scene, rate);
            ++report.rateChanges;
            nextRate = after (random, now, options.rateEverySeconds);
        }
        if (now >= nextState)
        {
            juce::String error;
            if (! plugin.setState (plugin.getState(), error))
                ++report.failedRestores;
            ++report.stateRoundTrips;
            nextState = after (random, now, options.stateEverySeconds);
        }

        // One to three moves a block.
        const int moves = 1 + (int) (random() % 3);
        for (int i = 0; i < moves; ++i)
            automatable[random() % automatable.size()]->setValue (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
        report.parameterMoves += moves;

        const int n = pickBlockSize (random);
        // These buffers point into the preallocated main and key buffers for n samples, so the
        // loop allocates nothing per block.
        juce::AudioBuffer<float> block (main.getArrayOfWritePointers(), 2, n);
        juce::AudioBuffer<float> keyBlock (key.getArrayOfWritePointers(), 1, n);
        for (int i = 0; i < n; ++i)
        {
            block.setSample (0, i, input.next (0));
            block.setSample (1, i, input.next (1));
            keyBlock.setSample (0, i, input.next (2));
        }

        // The output trim comes after the output amplifier, so up to 20 dB of
        // it can lift a clipping amplifier's +17 dBFS beyond +24 dBFS by
        // design: the limit applies to the level before the trim. The trim
        // glides to a new setting with a 10 ms time constant, so the bound on
        // its gain falls no faster than that glide.
        const double trimGain = std::pow (10.0, plugin.getParameterValue ("outTrim") / 20.0);
        // If the trim has just moved from +20 dB to 0, trimGain is 1 but the ceiling is still 10,
        // so this block's limit stays ten times the untrimmed one.
        const double blockTrimBound = std::max (trimCeiling, trimGain);
        const float limit = untrimmedLimit * (float) std::max (1.0, blockTrimBound);

        plugin.process (block, &keyBlock);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float y = block.getSample (ch, i);
                if (! std::isfinite (y))
                {
                    ++report.nonFiniteSamples;
                    continue;
                }
                const float magnitude = std::abs (y);
                if (magnitude > limit)
                    ++report.samplesOverLimit;
                if (magnitude > untrimmedLimit)
                    ++report.samplesOverLimitUntrimmed;
                if (magnitude > 0.0f)
                {
                    const double db = 20.0 * std::log10 ((double) magnitude);
                    report.peakDb = std::max (report.peakDb, db);
                    // The block's trim bound is taken off in dB, giving the level before the trim.
                    report.peakBeforeTrimDb = std::max (report.peakBeforeTrimDb, db - 20.0 * std::log10 (std::max (1.0, blockTrimBound)));
                }
            }

        const double seconds = n / rate;
        // The ceiling decays toward the current gain: from 10 with a gain of 1, a 10 ms block
        // gives 1 + 10 * 0.368 = 4.68, while a 1 ms block stays capped at the bound of 10.
        trimCeiling = std::min (blockTrimBound, trimGain + trimCeiling * std::exp (-seconds / 0.01));
        (scene == Scene::programme ? report.programmeSeconds
         : scene == Scene::silence ? report.silenceSeconds
         : scene == Scene::noise   ? report.noiseSeconds
                                   : report.notANumberSeconds) += seconds;
        now += seconds;
        ++report.blocks;
        report.smallestBlock = std::min (report.smallestBlock, n);
        report.largestBlock = std::max (report.largestBlock, n);

        // The settle time is sampled when it is reached, not up to a second
        // later, and so is the end: the growth between is always measured.
        const bool settling = ! settled && now >= options.settleSeconds;
        // Memory is sampled on the regular spacing, at the settle point, and on the block that
        // reaches the end.
        if (now >= nextMemory || settling || (settled && now >= options.seconds))
        {
            const double memory = residentMemoryMiB();
            if (settling)
            {
                settled = true;
                report.memoryAtSettleMiB = report.memoryMaxAfterSettleMiB = memory;
            }
            else if (settled)
            {
                report.memoryMaxAfterSettleMiB = std::max (report.memoryMaxAfterSettleMiB, memory);
                ++report.memorySamplesAfterSettle;
            }
            nextMemory = now + memorySampleSeconds;
        }
        if (progress && now >= nextProgress)
        {
            progress (now);
            // Progress is reported every 10 simulated seconds, counted from the last due point and
            // not from now.
            nextProgress += 10.0;
        }
    }

    // Released only once the loop ends; memory at the end is read after that release.
    plugin.release();
    report.audioSeconds = now;
    report.memoryAtEndMiB = residentMemoryMiB();
    return report;
}
} // namespace ztsoak
