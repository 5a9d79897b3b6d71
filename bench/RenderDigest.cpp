// Renders fixed material through whole plug-in instances under several
// settings, bus layouts, block sizes and sample rates, and prints a 64-bit
// digest of every output bit and every published meter value per scenario.
// Two builds of the same compiler and library that print the same digests
// process audio identically; run it before and after a change to the signal
// path that must not alter results. (The digests are not stable across
// compilers or maths libraries, so none is stored.)
//
// Across platforms, where bits may differ, --dump FILE writes every output
// sample and --compare FILE prints the largest difference from such a file per
// scenario, also relative to the scenario's peak where that exceeds full scale.
// --tolerance X makes the comparison fail above X of the peak.
// --time prints the time of the first preparation (which builds the shared
// transfer tables) and of each scenario's processing.

#include "ProcessorHarness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

namespace
{
using namespace ztbench;

class Digest
{
public:
    void add (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        addBytes (bits, 4);
    }

    void addBytes (std::uint64_t bits, int count)
    {
        for (int b = 0; b < count; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }

    std::uint64_t hash = 14695981039346656037ull;
};

struct Scenario
{
    const char* name;
    int mainChannels;
    bool sidechain;
    std::vector<std::pair<const char*, float>> settings;
    // Sample rates in order; the instance is re-prepared for each and runs
    // `seconds` of material at it.
    std::vector<double> rates;
    double seconds;
    // Called before every block with the block's index (automation).
    std::function<void (ZTStripProcessor&, int)> automate;
    float inputScale = 1.0f;
};

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct Rendered
{
    std::uint64_t hash = 0;
    std::vector<float> output; // every main output sample, in order
    double firstPrepareSeconds = 0.0;
    double processSeconds = 0.0;
};

Rendered render (const Scenario& s, Digest& all)
{
    Rendered r;
    ZTStripProcessor p;
    setBuses (p, s.mainChannels, s.sidechain);
    setParameters (p, s.settings);

    Digest d;
    const int channels = s.mainChannels + (s.sidechain ? 1 : 0);
    static const int blockSizes[] = { 512, 97, 1, 333, 512, 64, 1024 };
    int blockIndex = 0;

    for (double rate : s.rates)
    {
        const auto prepareStart = Clock::now();
        p.prepareToPlay (rate, 1024);
        if (blockIndex == 0)
            r.firstPrepareSeconds = secondsSince (prepareStart);
        const int total = (int) (rate * s.seconds);
        auto material = programme (3, total, rate);

        // A quiet stretch (flushing paths) and a few non-finite samples.
        for (int c = 0; c < 3; ++c)
        {
            for (int i = total / 3; i < total / 3 + total / 8; ++i)
                material[(size_t) c][(size_t) i] = 0.0f;
            material[(size_t) c][(size_t) total / 2] = std::numeric_limits<float>::quiet_NaN();
            material[(size_t) c][(size_t) total / 2 + 7] = std::numeric_limits<float>::infinity();
        }

        juce::AudioBuffer<float> block (channels, 1024);
        juce::MidiBuffer midi;
        for (int start = 0; start < total;)
        {
            const int n = std::min (blockSizes[blockIndex % 7], total - start);
            if (s.automate)
                s.automate (p, blockIndex);
            ++blockIndex;

            block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, material[(size_t) c][(size_t) (start + i)] * s.inputScale);

            const auto processStart = Clock::now();
            p.processBlock (block, midi);
            r.processSeconds += secondsSince (processStart);

            for (int c = 0; c < s.mainChannels; ++c)
                for (int i = 0; i < n; ++i)
                {
                    d.add (block.getSample (c, i));
                    r.output.push_back (block.getSample (c, i));
                }
            d.add (p.compGainReductionDb.load());
            d.add (p.gateGainReductionDb.load());
            d.add (p.outputPeakDb.load());
            d.add (p.grCompParameter->get());
            d.add (p.grGateParameter->get());
            start += n;
        }
    }

    all.addBytes (d.hash, 8);
    r.hash = d.hash;
    return r;
}

// The largest difference between two renders of one scenario; infinite when
// their lengths differ or only one of a pair is finite.
double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::isfinite (a[i]) != std::isfinite (b[i]))
            return std::numeric_limits<double>::infinity();
        if (std::isfinite (a[i]))
            largest = std::max (largest, std::abs ((double) a[i] - (double) b[i]));
    }
    return largest;
}

std::vector<Scenario> scenarios()
{
    auto engaged = everythingEngaged();

    auto keyed = engaged;
    keyed.insert (keyed.end(), { { "gateKey", 1.0f }, { "gateMode", 2.0f }, { "gateInv", 1.0f }, { "gateFast", 1.0f }, { "gateThrPull", 1.0f }, { "compFast", 1.0f }, { "compRel", 3300.0f }, { "compAuto", 0.0f }, { "compMkp", 6.0f }, { "compThrPull", 1.0f }, { "eqSidechain", 1.0f }, { "inPad", 1.0f }, { "phase", 1.0f }, { "loShelf", 0.0f }, { "loHiQ", 1.0f }, { "hiShelf", 0.0f }, { "hiHiQ", 1.0f }, { "m1Q", 5.0f }, { "m2Gain", -12.0f } });

    auto hot = engaged;
    hot.insert (hot.end(), { { "inLine", 0.0f }, { "lineGain", 10.0f }, { "eqPreDyn", 1.0f }, { "compRel", 3300.0f }, { "loGain", 18.0f }, { "hiGain", -18.0f }, { "fader", 10.0f }, { "outTrim", 20.0f } });

    const auto automation = [] (ZTStripProcessor& p, int b)
    {
        const float phase = (float) (b % 200) / 200.0f;
        setParameter (p, "fader", -20.0f + 26.0f * phase);
        setParameter (p, "loGain", -18.0f + 36.0f * phase);
        setParameter (p, "m1Freq", 190.0f + 1800.0f * phase);
        setParameter (p, "m2Q", 0.5f + 8.0f * phase);
        setParameter (p, "hiFreq", 1500.0f + 15000.0f * phase);
        setParameter (p, "compRatio", 1.0f + 19.0f * phase);
        setParameter (p, "compRel", 30.0f + 3270.0f * phase);
        setParameter (p, "eqPreDyn", (float) ((b / 37) % 2));
        setParameter (p, "inLine", (float) ((b / 53) % 2));
        setParameter (p, "hpfOn", (float) ((b / 29) % 2));
        setParameter (p, "lpfOn", (float) ((b / 31) % 2));
        setParameter (p, "compOn", (float) ((b / 41) % 2));
        setParameter (p, "gateMode", (float) ((b / 23) % 3));
        setParameter (p, "linkMode", (float) ((b / 43) % 2));
        setParameter (p, "eqOn", (float) ((b / 71) % 5 != 0));
        setParameter (p, "eqSidechain", (float) ((b / 89) % 3 == 0));
    };

    return {
        { "defaults-stereo-48k", 2, false, {}, { 48000.0 }, 3.0, nullptr },
        { "engaged-stereo-48k", 2, false, engaged, { 48000.0 }, 3.0, nullptr },
        { "engaged-mono-44k1", 1, false, engaged, { 44100.0 }, 3.0, nullptr },
        { "keyed-sidechain-96k", 2, true, keyed, { 96000.0 }, 2.0, nullptr },
        { "hot-line-48k", 2, false, hot, { 48000.0 }, 2.0, nullptr, 16.0f },
        { "automated-rates", 2, true, engaged, { 48000.0, 192000.0, 22050.0, 88200.0, 48000.0 }, 1.0, automation },
        { "automated-mono", 1, false, engaged, { 44100.0, 96000.0 }, 1.0, automation },
    };
}
} // namespace

int main (int argc, char** argv)
{
    bool timed = false;
    std::string dumpPath, comparePath;
    double tolerance = std::numeric_limits<double>::infinity();
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--time")
            timed = true;
        else if (arg == "--dump" && i + 1 < argc)
            dumpPath = argv[++i];
        else if (arg == "--compare" && i + 1 < argc)
            comparePath = argv[++i];
        else if (arg == "--tolerance" && i + 1 < argc)
            tolerance = std::atof (argv[++i]);
        else
        {
            std::fprintf (stderr, "usage: %s [--time] [--dump FILE] [--compare FILE [--tolerance X]]\n", argv[0]);
            return 2;
        }
    }

    std::ofstream dump;
    std::ifstream reference;
    if (! dumpPath.empty())
        dump.open (dumpPath, std::ios::binary);
    if (! comparePath.empty())
        reference.open (comparePath, std::ios::binary);
    if ((! dumpPath.empty() && ! dump) || (! comparePath.empty() && ! reference))
    {
        std::fprintf (stderr, "cannot open %s\n", ! dump ? dumpPath.c_str() : comparePath.c_str());
        return 1;
    }

    HostEnvironment host;
    Digest all;
    double largest = 0.0, processSeconds = 0.0;
    bool first = true;
    for (const auto& s : scenarios())
    {
        const auto r = render (s, all);
        std::printf ("%-22s %016llx", s.name, (unsigned long long) r.hash);
        if (timed)
        {
            if (first)
                std::printf ("  first preparation %8.1f ms", r.firstPrepareSeconds * 1e3);
            std::printf ("  processing %8.1f ms", r.processSeconds * 1e3);
        }
        if (reference.is_open())
        {
            std::vector<float> other (r.output.size());
            reference.read (reinterpret_cast<char*> (other.data()), (std::streamsize) (other.size() * sizeof (float)));
            if (! reference)
                other.clear();
            // Gain amplifies rounding: the hottest settings peak far above full
            // scale, so differences are compared with each scenario's peak.
            float peak = 1.0f;
            for (float v : r.output)
                if (std::isfinite (v))
                    peak = std::max (peak, std::abs (v));
            const double difference = largestDifference (r.output, other);
            largest = std::max (largest, difference / peak);
            std::printf ("  largest difference %.3g (%.3g of the peak)", difference, difference / peak);
        }
        std::printf ("\n");
        if (dump.is_open())
            dump.write (reinterpret_cast<const char*> (r.output.data()), (std::streamsize) (r.output.size() * sizeof (float)));
        processSeconds += r.processSeconds;
        first = false;
    }
    std::printf ("%-22s %016llx", "all", (unsigned long long) all.hash);
    if (timed)
        std::printf ("  processing %8.1f ms", processSeconds * 1e3);
    if (reference.is_open())
        std::printf ("  largest difference %.3g of the peak", largest);
    std::printf ("\n");
    if (dump.is_open() && ! dump.flush())
    {
        std::fprintf (stderr, "cannot write %s\n", dumpPath.c_str());
        return 1;
    }
    return largest <= tolerance ? 0 : 1;
}
