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

    // Up to maxBlock consecutive samples of both channels, in place. Each
    // stage (interpolator, band and its amplifier, decimator) takes the whole
    // run before the next: the stages' own recurrences are short, so the
    // processor overlaps consecutive samples instead of waiting on the long
    // chain through all of them one sample at a time.
    static constexpr int maxBlock = 64;
    void process (lanes::F2* x, int count) noexcept;

private:
    BiquadCascadePair upsampler, downsampler;
    std::array<BiquadPair, VedudodEq::numBands> bandFilters;
    std::array<kovpccn::OpampStagePair, VedudodEq::numBands> bandAmps;
};
