#include "Soak.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
const char* usage = "usage: ztsoak --plugin BUNDLE [--seconds S] [--seed N] [--settle S]\n"
                    "              [--state-every S] [--rate-every S]\n"
                    "  Runs one instance for S seconds of audio (default 600) with random automation\n"
                    "  every block, block sizes 1..8192, state save and restore about every 3 s,\n"
                    "  sample-rate changes about every 10 s, and bursts of silence, full-scale noise and not-a-number\n"
                    "  input. Fails on non-finite output, output above +24 dBFS plus what the output\n"
                    "  trim adds above 0 dB (it follows the clipping output amplifier), a refused state, or\n"
                    "  resident memory growing by more than 4 MiB after --settle seconds (default 60).\n";

void printReport (const ztsoak::SoakReport& r, const ztsoak::SoakOptions& o, double wallSeconds)
{
    std::printf ("ztsoak: %.1f s of audio in %.1f s (seed %u)\n", r.audioSeconds, wallSeconds, o.seed);
    std::printf ("  blocks %lld (sizes %d..%d), parameter moves %lld, rate changes %d, state round trips %d (%d refused)\n",
                 r.blocks, r.smallestBlock, r.largestBlock, r.parameterMoves, r.rateChanges, r.stateRoundTrips, r.failedRestores);
    std::printf ("  input: programme %.1f s, silence %.1f s, full-scale noise %.1f s, not-a-number %.1f s\n",
                 r.programmeSeconds, r.silenceSeconds, r.noiseSeconds, r.notANumberSeconds);
    std::printf ("  output: %lld non-finite samples, peak %+.2f dBFS (%+.2f dBFS less the output trim's boost),\n"
                 "          %lld samples above %+.0f dBFS, %lld of them also above it plus the output trim's boost\n",
                 r.nonFiniteSamples, r.peakDb, r.peakBeforeTrimDb, r.samplesOverLimitUntrimmed, o.peakLimitDb, r.samplesOverLimit);
    std::printf ("  resident memory: %.2f MiB at %.0f s, at most %.2f MiB after (growth %.3f MiB), %.2f MiB at the end\n",
                 r.memoryAtSettleMiB, o.settleSeconds, r.memoryMaxAfterSettleMiB, r.memoryGrowthMiB(), r.memoryAtEndMiB);
    std::printf ("%s\n", r.passed (o) ? "PASSED" : "FAILED");
}
} // namespace

int main (int argc, char** argv)
{
    ztsoak::SoakOptions options;
    juce::File bundle;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp (argv[i], "--plugin") == 0 && hasValue)
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (std::strcmp (argv[i], "--seconds") == 0 && hasValue)
            options.seconds = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--seed") == 0 && hasValue)
            options.seed = (std::uint32_t) std::strtoul (argv[++i], nullptr, 10);
        else if (std::strcmp (argv[i], "--settle") == 0 && hasValue)
            options.settleSeconds = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--state-every") == 0 && hasValue)
            options.stateEverySeconds = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--rate-every") == 0 && hasValue)
            options.rateEverySeconds = std::atof (argv[++i]);
        else
        {
            std::cerr << usage;
            return std::strcmp (argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (bundle == juce::File() || options.seconds <= 0.0 || options.settleSeconds >= options.seconds)
    {
        std::cerr << usage;
        return 2;
    }

    // The hosted plug-in needs the message manager of this, the host's, thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::String error;
    auto plugin = zthost::HostedPlugin::load (bundle, error);
    if (plugin == nullptr || ! plugin->setLayout (2, true))
    {
        std::cerr << "ztsoak: " << (plugin == nullptr ? error : juce::String ("the plug-in refuses stereo with a side chain")) << std::endl;
        return 1;
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto report = ztsoak::runSoak (*plugin, options, [] (double seconds)
                                         { std::fprintf (stderr, "ztsoak: %.0f s\n", seconds); });
    printReport (report, options, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    return report.passed (options) ? 0 : 1;
}
