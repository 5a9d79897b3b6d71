#pragma once

#include "circuit/OpampStagePair.h"
#include "strip/BiquadPair.h"
#include "strip/VedudodEq.h"

#include <array>

// The equalisers of two channels side by side in lanes: resampling filters,
// bands and band amplifiers each take the left channel in one lane and the
// right in the other. Each lane gives bit for bit what its VedudodEq::process
// gives; the two equalisers are loaded before and stored back after a run.
class VedudodEqPair
{
public:
    static bool canPair (const VedudodEq& left, const VedudodEq& right) noexcept;

    void load (const VedudodEq& left, const VedudodEq& right) noexcept;
    void store (VedudodEq& left, VedudodEq& right) const noexcept;

    lanes::F2 process (lanes::F2 x) noexcept;

private:
    BiquadCascadePair upsampler, downsampler;
    std::array<BiquadPair, VedudodEq::numBands> bandFilters;
    std::array<kovpccn::OpampStagePair, VedudodEq::numBands> bandAmps;
};

inline lanes::F2 VedudodEqPair::process (lanes::F2 x) noexcept
{
    using namespace lanes;
    D2 u1 = toDouble (x);
    u1 = D2::both (2.0) * select (isFinite (u1), u1, D2::both (0.0));
    D2 u2 = D2::both (0.0);
    upsampler.processPair (u1, u2);

    F2 e1 = toFloat (u1);
    F2 e2 = toFloat (u2);
    for (size_t i = 0; i < bandFilters.size(); ++i)
    {
        const F2 ya = toFloat (bandFilters[i].process (toDouble (e1)));
        const F2 yb = toFloat (bandFilters[i].process (toDouble (e2)));
        e1 = bandAmps[i].process (ya);
        e2 = bandAmps[i].process (yb);
    }

    D2 y = toDouble (e1);
    D2 odd = toDouble (e2);
    downsampler.processPair (y, odd);
    return toFloat (y);
}
