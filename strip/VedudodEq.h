#pragma once

#include "circuit/OpampStage.h"
#include "strip/Biquad.h"
#include "strip/BiquadCascade.h"
#include "strip/EqBand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// The strip's four-band equaliser (LF, LMF, HMF, HF), each band a biquad
// followed by the op-amp stage that drives it. It runs at twice the host rate
// so that bells near the top of the audio band keep their analogue shape and
// the amplifiers' colouration aliases less: every host sample is interpolated
// through a fixed elliptic low-pass, run through the bands twice and decimated
// through a second copy of that low-pass.
class VedudodEq
{
public:
    static constexpr int numBands = 4;

    // Sets the doubled rate, clears every filter state, loads the resampling
    // low-pass, prepares the band amplifiers (19 V, no DC blocker) and
    // designs all four bands.
    void prepare (double hostRate);

    // Designs one band filter from its settings in `bands`; states are kept.
    void updateBand (int index) noexcept;
    void updateAllBands() noexcept;

    // One host-rate sample through the equaliser; a non-finite sample is
    // taken as 0.
    float process (float x) noexcept;

    // One sample at the doubled rate through the four bands and amplifiers.
    float processBands (float x) noexcept;

    // Two consecutive samples at the doubled rate, a first and then b, side by
    // side: each band and amplifier sees them in that order, so the results
    // are those of two processBands calls.
    void processBandsPair (float& a, float& b) noexcept;

    // Bell designs at the doubled rate. Each writes the coefficients only on
    // success and reports whether it succeeded; states are never touched.
    // Digital bell whose gain at Nyquist follows the analogue prototype.
    bool designBellNyquistMatched (Biquad& filter, double f0, double gainDb, double q) const noexcept;
    // Bell with impulse-invariant poles and zeros matched in magnitude.
    bool designBellPoleMatched (Biquad& filter, double f0, double gainDb, double q) const noexcept;

    // The Q a band is designed with: narrowed as its gain grows, as the
    // analogue band's feedback does.
    double effectiveQ (float gainDb, float q) const noexcept;

    std::array<kovpccn::OpampStage, numBands> bandAmps;
    double sampleRate = 48000.0; // the equaliser's own rate, twice the host rate
    float gainQFactor = 0.7f;
    std::array<EqBand, numBands> bands;
    std::array<Biquad, numBands> bandFilters;
    BiquadCascade upsampler;
    BiquadCascade downsampler;

private:
    enum class RbjShape
    {
        Bell,
        LowShelf,
        HighShelf
    };
    void designRbj (Biquad& filter, RbjShape shape, float f0, double gainDb, double q) const noexcept;
};

// The resampling low-pass overshoots, so a key near the float maximum comes
// out of it beyond the float range; as an infinite sample it would leave the
// first band's recursive state not-a-number for good. Saturating the hand-over
// keeps it finite and leaves every representable value as it is.
inline float toFiniteFloat (double v) noexcept
{
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float> (std::clamp (v, -largest, largest));
}

// The per-sample path is inline: the strip runs it up to twice per sample and
// the band amplifiers' own inline bodies only pay off when the whole chain is
// visible to the compiler.
inline float VedudodEq::process (float x) noexcept
{
    // A non-finite sample would stay in the recursive states for good (the
    // side-chain key reaches here straight from the host), so it enters as 0.
    if (! std::isfinite (x))
        x = 0.0f;

    // The two samples at the doubled rate go through the resampling filters,
    // bands and amplifiers side by side rather than one after the other: every
    // stage still takes the first before the second, but the processor can
    // work on both chains at once instead of waiting on one long chain.
    // Zero-stuffing halves the level; the factor 2 restores it.
    double u1 = 2.0 * static_cast<double> (x);
    double u2 = 0.0;
    upsampler.processPair (u1, u2);

    float e1 = toFiniteFloat (u1);
    float e2 = toFiniteFloat (u2);
    processBandsPair (e1, e2);

    double y = e1;
    double odd = e2; // dropped by the decimation
    downsampler.processPair (y, odd);
    return static_cast<float> (y);
}

inline float VedudodEq::processBands (float x) noexcept
{
    for (int i = 0; i < numBands; ++i)
    {
        const auto y = static_cast<float> (bandFilters[(size_t) i].process (static_cast<double> (x)));
        x = bandAmps[(size_t) i].process (y);
    }
    return x;
}

inline void VedudodEq::processBandsPair (float& a, float& b) noexcept
{
    for (size_t i = 0; i < numBands; ++i)
    {
        const auto ya = static_cast<float> (bandFilters[i].process (static_cast<double> (a)));
        const auto yb = static_cast<float> (bandFilters[i].process (static_cast<double> (b)));
        a = bandAmps[i].process (ya);
        b = bandAmps[i].process (yb);
    }
}
