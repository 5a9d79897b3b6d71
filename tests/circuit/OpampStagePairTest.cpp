/*
 * Verifies that a two-lane op-amp stage pair reproduces two independent scalar stages exactly, and
 * that only compatible stages may be paired. Each signal feeds a left and a right generator; four
 * stages are prepared alike, two always run as scalars as the reference and two are moved into the
 * pair and back between blocks. Outputs are compared as raw bit patterns under every combination
 * of DC blocker and flush-to-zero mode.
 */
#include "circuit/OpampStagePair.h"
#include "circuit/TransferTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace kovpccn;

namespace
{
// Bin i covers input i * step - range, and its single sample is a 16 V tanh saturation curve.
OpampTable saturatingTable()
{
    OpampTable t;
    t.step = tableStep (t.range);
    std::vector<double> sums ((size_t) kTableSize);
    std::vector<int> counts ((size_t) kTableSize, 1);
    for (int i = 0; i < kTableSize; ++i)
        sums[(size_t) i] = 16.0 * std::tanh ((i * t.step - t.range) / 16.0);
    buildResidualTable (sums, counts, -16.0, true, t.range, t.step, t.residual, t.integral);
    return t;
}

// Comparing bit patterns makes NaN match NaN and tells +0 from -0, which float equality cannot.
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// Flush-to-zero and denormals-are-zero on or off for a scope: the plug-in
// runs with both on, the signal code must match its reference either way.
class ScopedFlushToZero
{
public:
    explicit ScopedFlushToZero (bool on)
    {
#if defined(__SSE__) || defined(__x86_64__)
        // The whole control register is saved, so the destructor also restores rounding and
        // exception settings; without SSE both modes run the same way.
        saved = _mm_getcsr();
        _mm_setcsr (on ? (saved | 0x8040u) : (saved & ~0x8040u));
#endif
    }
    ~ScopedFlushToZero()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (saved);
#endif
    }

private:
    unsigned saved = 0;
};

struct Signal
{
    const char* name;
    // Captureless lambdas convert to these plain function pointers, giving each lane its sample at
    // index i.
    float (*left) (int);
    float (*right) (int);
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Programme level, drive past the table's ends (clamp and end entries), slow
// and still stretches (the residual branch) while the other lane moves, and
// non-finite samples in one lane at a time.
const Signal signals[] = {
    { "programme", [] (int i)
      { return 0.5f * std::sin (0.031f * float (i)); },
      [] (int i)
      { return 0.3f * std::sin (0.173f * float (i)) + 0.1f; } },
    { "driven past the table", [] (int i)
      { return 9.0f * std::sin (0.011f * float (i)); },
      [] (int i)
      { return (i / 50) % 2 == 0 ? 12.0f : -12.0f; } },
    { "still against moving", [] (int i)
      { return (i / 300) % 2 == 0 ? 0.0f : 1e-6f * float (i % 300); },
      [] (int i)
      { return 0.8f * std::sin (0.05f * float (i)) * float ((i / 200) % 2); } },
    { "non-finite in either lane", [] (int i)
      { return i % 97 == 5 ? nan : (i % 131 == 7 ? inf : 0.4f * std::sin (0.02f * float (i))); },
      [] (int i)
      { return i % 89 == 3 ? -inf : (i % 151 == 9 ? nan : 2.0f * std::sin (0.07f * float (i))); } },
    { "absurd finite runs", [] (int i)
      { return (i / 1500) % 3 == 1 ? 1e30f : 0.5f * std::sin (0.02f * float (i)); },
      [] (int i)
      { return i % 600 < 30 ? -std::numeric_limits<float>::max() : 0.2f; } },
};
} // namespace

// Each lane gives bit for bit what its scalar stage gives, in runs of every
// length (single samples, partial and several internal runs), with the
// stages stored back and continued as scalars in between.
TEST (OpampStagePair, LanesGiveExactlyTheScalarStages)
{
    const OpampTable table = saturatingTable();
    // The six lengths repeat every six blocks, so 96 blocks cover 16 cycles of 340 samples, 5440
    // in all.
    const int runLengths[] = { 1, 3, 64, 65, 200, 7 };

    for (const auto& signal : signals)
        for (bool dcBlock : { false, true })
            for (bool flush : { false, true })
            {
                SCOPED_TRACE (signal.name);
                SCOPED_TRACE (dcBlock ? "DC blocker" : "no DC blocker");
                SCOPED_TRACE (flush ? "flush to zero" : "denormals");
                ScopedFlushToZero mode (flush);

                OpampStage reference[2], laned[2];
                for (auto* s : { &reference[0], &reference[1], &laned[0], &laned[1] })
                    s->prepare (table, 48000.0, dcBlock);

                OpampStagePair pair;
                std::vector<lanes::F2> run;
                int i = 0;
                for (int block = 0; block < 96; ++block)
                {
                    const int n = runLengths[block % 6];
                    // Every fourth block runs the laned stages as scalars; with lengths repeating
                    // every six blocks these are the 65, 3 and 7 sample runs.
                    const bool inLanes = block % 4 != 3;
                    run.clear();
                    for (int k = 0; k < n; ++k)
                        run.push_back (lanes::F2::of (signal.left (i + k), signal.right (i + k)));

                    if (inLanes)
                    {
                        // Loading and storing around each block lets the scalar blocks continue
                        // from the state the pair left.
                        pair.load (laned[0], laned[1]);
                        // The run is rewritten in place, so outputs are read back from run.
                        pair.process (run.data(), n);
                        pair.store (laned[0], laned[1]);
                    }
                    for (int k = 0; k < n; ++k, ++i)
                    {
                        // The reference stages process every sample, and i advances only in this
                        // loop, after the run was built from i + k.
                        const float l = reference[0].process (signal.left (i));
                        const float r = reference[1].process (signal.right (i));
                        const float gotL = inLanes ? run[(size_t) k].lane0() : laned[0].process (signal.left (i));
                        const float gotR = inLanes ? run[(size_t) k].lane1() : laned[1].process (signal.right (i));
                        ASSERT_EQ (bitsOf (gotL), bitsOf (l)) << "sample " << i;
                        ASSERT_EQ (bitsOf (gotR), bitsOf (r)) << "sample " << i;
                    }
                }
            }
}

TEST (OpampStagePair, PairsOnlyStagesOnOneTableWithOneDcSetting)
{
    const OpampTable a = saturatingTable();
    // Built identically to a but a separate object, so equal contents do not make stages pairable.
    const OpampTable b = saturatingTable();
    OpampStage s1, s2, s3, s4;
    s1.prepare (a, 48000.0, false);
    s2.prepare (a, 48000.0, false);
    s3.prepare (b, 48000.0, false);
    s4.prepare (a, 48000.0, true);
    EXPECT_TRUE (OpampStagePair::canPair (s1, s2));
    EXPECT_FALSE (OpampStagePair::canPair (s1, s3));
    EXPECT_FALSE (OpampStagePair::canPair (s1, s4));
    // Unprepared stages never pair.
    EXPECT_FALSE (OpampStagePair::canPair (OpampStage {}, OpampStage {}));
}
