/*
 * Reads the command line into soak options, checks each number against its range and fits the
 * settle time inside the run. It then starts JUCE, loads the plug-in bundle with a stereo main bus
 * and side chain, runs the soak and prints its report. The whole command line is checked before
 * JUCE starts, so a bad one exits with 2 and no plug-in is loaded. Exit code 1 means the plug-in
 * failed to load, refused the layout or failed the soak; 0 means it passed.
 */
#include "NoImplicitDisplay.h"
#include "Soak.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
// The ranges here repeat the numbers table in main, and the defaults repeat SoakOptions, so a
// change to either must be made here too.
const char* usage = "usage: ztsoak --plugin BUNDLE [--seconds S] [--seed N] [--settle S]\n"
                    "              [--state-every S] [--rate-every S]\n"
                    "  Runs one instance for S seconds of audio (default 600, 1 to 86400) with random\n"
                    "  automation every block, block sizes 1..8192, state save and restore about every\n"
                    "  --state-every seconds (default 3), sample-rate changes about every --rate-every\n"
                    "  seconds (default 20; both 0.01 to 3600), and bursts of silence, full-scale noise and\n"
                    "  not-a-number input. Fails on non-finite output, output above +24 dBFS plus what the\n"
                    "  output trim adds above 0 dB (it follows the clipping output amplifier), a refused\n"
                    "  state, or resident memory growing by more than 4 MiB after --settle seconds (default\n"
                    "  60, or half of a shorter run; at least 1 s below --seconds, as memory is sampled once\n"
                    "  a second). --seed is 0 to 4294967295 (default 1).\n";

// wallSeconds is elapsed real time, so comparing it with the audio seconds shows how much faster
// than real time the run went.
void printReport (const ztsoak::SoakReport& r, const ztsoak::SoakOptions& o, double wallSeconds)
{
    std::printf ("ztsoak: %.1f s of audio in %.1f s (seed %u)\n", r.audioSeconds, wallSeconds, o.seed);
    std::printf ("  blocks %lld (sizes %d..%d), parameter moves %lld, rate changes %d, state round trips %d (%d refused)\n",
                 r.blocks, r.smallestBlock, r.largestBlock, r.parameterMoves, r.rateChanges, r.stateRoundTrips, r.failedRestores);
    std::printf ("  input: programme %.1f s, silence %.1f s, full-scale noise %.1f s, not-a-number %.1f s\n",
                 r.programmeSeconds, r.silenceSeconds, r.noiseSeconds, r.notANumberSeconds);
    // The trimmed limit is never below the plain one, so samplesOverLimit counts the stricter
    // subset and is printed last.
    std::printf ("  output: %lld non-finite samples, peak %+.2f dBFS (%+.2f dBFS less the output trim's boost),\n"
                 "          %lld samples above %+.0f dBFS, %lld of them also above it plus the output trim's boost\n",
                 r.nonFiniteSamples, r.peakDb, r.peakBeforeTrimDb, r.samplesOverLimitUntrimmed, o.peakLimitDb, r.samplesOverLimit);
    std::printf ("  resident memory: %.2f MiB at %g s, at most %.2f MiB after (growth %.3f MiB), %.2f MiB at the end\n",
                 r.memoryAtSettleMiB, o.settleSeconds, r.memoryMaxAfterSettleMiB, r.memoryGrowthMiB(), r.memoryAtEndMiB);
    // With no sample after the settle time the growth printed above comes from the zero defaults,
    // and passed() fails the run.
    if (r.memorySamplesAfterSettle == 0)
        std::printf ("  resident memory was never sampled after the settle time\n");
    std::printf ("%s\n", r.passed (o) ? "PASSED" : "FAILED");
}

// A numeric option and the values it may take.
struct NumberOption
{
    const char* name;
    // Where a valid value is written; readNumber leaves it untouched on refusal.
    double* target;
    double low, high;
    // When set, the value must have no fractional part.
    bool whole;
};

// The whole text must be one finite number inside the option's range (and a
// whole one where asked): a NaN or an overflowing number would otherwise pass
// every comparison the soak makes, or none.
bool readNumber (const NumberOption& option, const char* text)
{
    // Prints the reason with the allowed range and yields false, so each check can return it
    // directly.
    const auto refuse = [&] (const char* why)
    {
        std::fprintf (stderr, "ztsoak: %s %s: %s (allowed: %s%.10g to %.10g)\n", option.name, text, why,
                      option.whole ? "a whole number from " : "", option.low, option.high);
        return false;
    };
    char* end = nullptr;
    const double value = std::strtod (text, &end);
    // strtod skips leading spaces, so " 5" is refused by the isspace test. "5s" is refused because
    // text is left over, and "" because nothing was read.
    if (end == text || *end != '\0' || std::isspace ((unsigned char) text[0]))
        return refuse ("not a number");
    // strtod accepts "nan" and "inf", and it returns infinity when a number overflows.
    if (! std::isfinite (value))
        return refuse ("not a finite number");
    if (value < option.low || value > option.high)
        return refuse ("out of range");
    // For example, --seed 1.5 is refused here.
    if (option.whole && value != std::floor (value))
        return refuse ("not a whole number");
    *option.target = value;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    ztsoak::SoakOptions options;
    // Read as a double because every NumberOption target is one; the whole-number range 0 to
    // 4294967295 makes the cast at 176 fit a uint32 exactly.
    double seed = options.seed;
    const NumberOption numbers[] {
        { "--seconds", &options.seconds, 1.0, 86400.0, false },
        { "--settle", &options.settleSeconds, 0.0, 86400.0, false },
        { "--state-every", &options.stateEverySeconds, 0.01, 3600.0, false },
        { "--rate-every", &options.rateEverySeconds, 0.01, 3600.0, false },
        { "--seed", &seed, 0.0, 4294967295.0, true },
    };
    juce::File bundle;
    bool settleGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help")
        {
            std::cout << usage;
            return 0;
        }
        // number is at the end only for --plugin, so it is dereferenced below only for the other
        // options.
        const auto* number = std::find_if (std::begin (numbers), std::end (numbers),
                                           [&] (const NumberOption& n) { return arg == n.name; });
        if (arg != "--plugin" && number == std::end (numbers))
        {
            std::cerr << "ztsoak: unknown option " << arg << "\n" << usage;
            return 2;
        }
        // Every option takes a value, which ++i then consumes.
        if (i + 1 >= argc)
        {
            std::cerr << "ztsoak: " << arg << " needs a value\n" << usage;
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--plugin")
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (value));
        else if (! readNumber (*number, value))
            return 2;
        // Records an explicit --settle even when it repeats the default, so it is refused instead
        // of silently lowered.
        settleGiven = settleGiven || arg == "--settle";
    }
    options.seed = (std::uint32_t) seed;
    // A default File is empty, and only --plugin replaces it.
    if (bundle == juce::File())
    {
        std::cerr << "ztsoak: --plugin BUNDLE is required\n" << usage;
        return 2;
    }
    // Memory growth is judged only after the settle time, from samples taken
    // once a second of audio, so the run must outlast it by that much: a short
    // run asked for without --settle gets half its length, or less.
    const double sampled = ztsoak::memorySampleSeconds;
    // For example, --seconds 10 without --settle turns the default 60 into min(5, 9) = 5, and
    // --seconds 1 gives 0.
    if (options.settleSeconds > options.seconds - sampled)
    {
        if (settleGiven)
        {
            std::fprintf (stderr, "ztsoak: --settle %g must be at least %g s below --seconds %g: resident memory is checked only after the settle time, once a second\n",
                          options.settleSeconds, sampled, options.seconds);
            return 2;
        }
        const double lowered = std::max (0.0, std::min (options.seconds / 2.0, options.seconds - sampled));
        std::fprintf (stderr, "ztsoak: --settle lowered from %g to %g s to fit --seconds %g\n",
                      options.settleSeconds, lowered, options.seconds);
        options.settleSeconds = lowered;
    }

    // The hosted plug-in needs the message manager of this, the host's, thread.
    zthost::avoidImplicitDisplay();
    // Declared before plugin, so the plug-in is destroyed before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::String error;
    auto plugin = zthost::HostedPlugin::load (bundle, error);
    // 2 and true ask for stereo with the side chain, as the error text says.
    if (plugin == nullptr || ! plugin->setLayout (2, true))
    {
        std::cerr << "ztsoak: " << (plugin == nullptr ? error : juce::String ("the plug-in refuses stereo with a side chain")) << std::endl;
        return 1;
    }

    // Milliseconds, divided by 1000 below.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto report = ztsoak::runSoak (*plugin, options, [] (double seconds)
                                         { std::fprintf (stderr, "ztsoak: %.0f s\n", seconds); });
    printReport (report, options, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    return report.passed (options) ? 0 : 1;
}
