/*
 * Tests StripPair, which loads two linked VedudodStrip instances, processes a left and a right
 * buffer in place with a shared key, and stores the state back. The reference is a second
 * identical pair of strips run through processSample, left then right, for each sample. Output
 * must match bit for bit across five parameter settings, six block lengths and both floating-point
 * modes. Further tests cover supplies that have fallen out of step, canPair refusing strips
 * switched differently, and processing without allocation.
 */
#include "strip/StripPair.h"
#include "FloatingPointMode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Comparing raw bits is exact for NaN too. Float == would fail on NaN and would treat 0 and -0 as
// equal.
std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// Programme-like stereo material with a key: channels of different level and
// pitch, a silent stretch per channel at different times (followers release,
// filter states decay towards the silence snap), non-finite samples and
// finite ones near the float maximum.
struct Material
{
    std::vector<float> left, right, key;

    explicit Material (int n, float level = 1.0f)
    {
        // A fixed seed makes every Material of the same length and level identical, so the
        // reference and the pair see the same input.
        std::uint32_t noise = 777u;
        for (int i = 0; i < n; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const float w = (float) (std::int32_t) noise * 4.656612873077393e-10f;
            const float t = (float) i / (float) rate;
            float l = level * (0.3f * std::sin (6.2831855f * 220.0f * t) + 0.02f * w);
            float r = level * (0.05f * std::sin (6.2831855f * 1370.0f * t) + 0.2f * std::sin (6.2831855f * 5210.0f * t));
            // Left is silent for samples 6000 to 11999 of every 18000, and right for samples 9000
            // to 13499, so the two silences overlap only in part.
            if ((i / 6000) % 3 == 1)
                l = 0.0f;
            if ((i / 4500) % 4 == 2)
                r = 0.0f;
            if (i % 5003 == 17)
                l = std::numeric_limits<float>::quiet_NaN();
            if (i % 7919 == 23)
                r = -std::numeric_limits<float>::infinity();
            // Absurd but finite samples, one channel at a time, once for
            // longer than the amplifiers take to slew across their range.
            if (i % 6007 == 11 || (i >= 20000 && i < 21500))
                l = std::numeric_limits<float>::max();
            if (i % 8011 == 13)
                r = -0.9f * std::numeric_limits<float>::max();
            left.push_back (l);
            right.push_back (r);
            const float k = 0.4f * std::sin (6.2831855f * 90.0f * t);
            // The key carries infinity at i % 9001 == 5 and the negative float maximum at i % 9001
            // == 77.
            key.push_back (i % 9001 == 5 ? std::numeric_limits<float>::infinity() : (i % 9001 == 77 ? -std::numeric_limits<float>::max() : k));
        }
    }
};

struct Linked
{
    // Each strip's address is stored in the other's partner, so the strips live on the heap and
    // keep their addresses even if Linked moves.
    std::unique_ptr<VedudodStrip> strips[2] { std::make_unique<VedudodStrip>(), std::make_unique<VedudodStrip>() };

    explicit Linked (const VedudodParams& p)
    {
        for (auto& s : strips)
        {
            s->prepare (rate);
            s->setParameters (p);
        }
        strips[0]->partner = strips[1].get();
        strips[1]->partner = strips[0].get();
    }
};

struct Setting
{
    const char* name;
    std::function<void (VedudodParams&)> change;
    // Scales the Material; the hot-line setting uses 8.
    float level = 1.0f;
};

const Setting settings[] = {
    { "defaults", [] (VedudodParams&) {} },
    { "everything engaged, microphone", [] (VedudodParams& p)
      {
          p.lineSelected = false;
          p.inGain = 40.0f;
          p.hpfOn = p.lpfOn = true;
          p.hpfHz = 80.0f;
          p.lpfHz = 15000.0f;
          p.compOn = true;
          p.compThr = -4.0f;
          p.gateMode = 1;
          p.gateThr = -17.0f;
          p.gateRange = 30.0f;
          p.linkMode = 1;
          p.loGain = p.m1Gain = p.m2Gain = p.hiGain = 6.0f;
      } },
    { "equaliser before the dynamics, keyed gate, hot line", [] (VedudodParams& p)
      {
          p.eqPreDyn = true;
          p.gateMode = 2;
          p.gateKey = true;
          p.gateThr = -25.0f;
          p.compOn = true;
          p.compRel = 3300.0f;
          p.compAuto = false;
          p.compMkp = 6.0f;
          p.lineGain = 10.0f;
          p.fader = 10.0f;
          p.outTrim = 20.0f;
          p.loGain = 18.0f;
          p.hiGain = -18.0f;
      },
      8.0f },
    { "equaliser in the side chain, padded and inverted", [] (VedudodParams& p)
      {
          p.eqSidechain = true;
          p.compOn = true;
          p.compFast = true;
          p.gateMode = 1;
          p.gateInv = true;
          p.inPad = true;
          p.phase = true;
          p.linkMode = 1;
          p.m1Gain = 12.0f;
          p.m1Q = 5.0f;
          p.loShelf = false;
          p.hiShelf = false;
      } },
    { "equaliser and filters off, unlinked", [] (VedudodParams& p)
      {
          p.eqOn = false;
          p.compOn = true;
          p.gateMode = 2;
          p.lineSelected = false;
      } },
};
} // namespace

// The pair gives bit for bit what the two strips give one sample at a time,
// left then right, for every arrangement of the equaliser, both inputs, the
// key and the link, in blocks of every length, with and without flush to zero.
TEST (StripPair, GivesExactlyTheStripsOneSampleAtATime)
{
    // Block lengths cycle through these six values, so the pair is loaded and stored at many
    // boundaries, including single-sample blocks.
    const int blockLengths[] = { 512, 1, 7, 64, 130, 333 };
    for (const auto& setting : settings)
        for (bool flush : { true, false })
        {
            SCOPED_TRACE (setting.name);
            SCOPED_TRACE (flush ? "flush to zero" : "denormals");
            filtertest::ScopedFlushToZero mode (flush);

            VedudodParams p;
            setting.change (p);
            // Both pairs start from identical parameters. reference runs sample by sample, while
            // laned runs through StripPair.
            Linked reference (p), laned (p);
            const Material m (30000, setting.level);

            std::vector<float> l = m.left, r = m.right;
            int start = 0;
            for (int block = 0; start < (int) l.size(); ++block)
            {
                const int n = std::min (blockLengths[block % 6], (int) l.size() - start);
                ASSERT_TRUE (StripPair::canPair (*laned.strips[0], *laned.strips[1]));
                // A new StripPair is made for every block. Any state not written back by store
                // would therefore be lost, and the next block would diverge.
                StripPair pair;
                pair.load (*laned.strips[0], *laned.strips[1]);
                pair.process (l.data() + start, r.data() + start, m.key.data() + start, n);
                pair.store();
                for (int i = start; i < start + n; ++i)
                {
                    // The reference reads from m because the pair has already overwritten l and r.
                    const float el = reference.strips[0]->processSample (m.left[(size_t) i], m.key[(size_t) i]);
                    const float er = reference.strips[1]->processSample (m.right[(size_t) i], m.key[(size_t) i]);
                    ASSERT_EQ (bitsOf (l[(size_t) i]), bitsOf (el)) << "left, sample " << i;
                    ASSERT_EQ (bitsOf (r[(size_t) i]), bitsOf (er)) << "right, sample " << i;
                }
                start += n;
            }
        }
}

// The right strip takes over the left one's supply hum and ripple only while
// both supplies run in step; a strip that ran on its own for a while (mono
// blocks) has its own and keeps computing it.
TEST (StripPair, SupplyOutOfStepStillGivesExactlyTheStrips)
{
    VedudodParams p;
    Linked reference (p), laned (p);
    // Only the left strips run for these 1234 samples, so their supplies advance and leave the
    // right ones behind.
    for (int i = 0; i < 1234; ++i)
    {
        reference.strips[0]->processSample (0.1f, 0.0f);
        laned.strips[0]->processSample (0.1f, 0.0f);
    }
    ASSERT_FALSE (laned.strips[1]->inStepWith (*laned.strips[0]));

    const Material m (4096);
    std::vector<float> l = m.left, r = m.right;
    StripPair pair;
    pair.load (*laned.strips[0], *laned.strips[1]);
    // The reference gives a key of 0 on each sample, so a null key must behave the same way.
    pair.process (l.data(), r.data(), nullptr, (int) l.size());
    pair.store();
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ (bitsOf (l[i]), bitsOf (reference.strips[0]->processSample (m.left[i], 0.0f))) << i;
        ASSERT_EQ (bitsOf (r[i]), bitsOf (reference.strips[1]->processSample (m.right[i], 0.0f))) << i;
    }

    // Freshly prepared strips run in step.
    Linked fresh (p);
    // Freshly prepared strips run in step, so StripPair may share one supply between them.
    EXPECT_TRUE (fresh.strips[1]->inStepWith (*fresh.strips[0]));
}

TEST (StripPair, PairsOnlyStripsSwitchedAlike)
{
    VedudodParams p;
    Linked strips (p);
    EXPECT_TRUE (StripPair::canPair (*strips.strips[0], *strips.strips[1]));
    // Each change flips one switch on the right strip only, and canPair must refuse every one. p
    // is restored after each change, so only one switch differs at a time.
    for (const auto& change : std::vector<std::function<void (VedudodParams&)>> { [] (VedudodParams& q)
                                                                                  { q.lineSelected = false; },
                                                                                  [] (VedudodParams& q)
                                                                                  { q.hpfOn = true; },
                                                                                  [] (VedudodParams& q)
                                                                                  { q.eqOn = false; },
                                                                                  [] (VedudodParams& q)
                                                                                  { q.eqPreDyn = true; },
                                                                                  [] (VedudodParams& q)
                                                                                  { q.eqSidechain = true; },
                                                                                  [] (VedudodParams& q)
                                                                                  { q.gateKey = true; } })
    {
        VedudodParams q;
        change (q);
        strips.strips[1]->setParameters (q);
        EXPECT_FALSE (StripPair::canPair (*strips.strips[0], *strips.strips[1]));
        strips.strips[1]->setParameters (p);
    }
}

TEST (StripPair, ProcessingDoesNotAllocate)
{
    VedudodParams p;
    // Uses the everything-engaged setting, and the allocation scope covers load, process and
    // store.
    settings[1].change (p);
    Linked strips (p);
    const Material m (2048);
    std::vector<float> l = m.left, r = m.right;
    zttest::AllocationScope scope;
    StripPair pair;
    pair.load (*strips.strips[0], *strips.strips[1]);
    pair.process (l.data(), r.data(), m.key.data(), (int) l.size());
    pair.store();
    EXPECT_EQ (scope.count(), 0u);
}
