/*
 * Runs two channels' equalisers in lanes over a block: each input sample is checked, doubled and
 * interpolated, all doubled-rate samples pass each band filter and amplifier in turn, then the
 * decimator keeps the first of each pair. load and store copy every stage's state, so they bracket
 * each run.
 */
#include "strip/VedudodEqPair.h"

#include <limits>

bool VedudodEqPair::canPair (const VedudodEq& left, const VedudodEq& right) noexcept
{
    // Pairing depends only on the band amplifiers; the filters are not compared.
    for (size_t i = 0; i < VedudodEq::numBands; ++i)
        if (! kovpccn::OpampStagePair::canPair (left.bandAmps[i], right.bandAmps[i]))
            return false;
    return true;
}

void VedudodEqPair::load (const VedudodEq& left, const VedudodEq& right) noexcept
{
    upsampler.load (left.upsampler, right.upsampler);
    downsampler.load (left.downsampler, right.downsampler);
    for (size_t i = 0; i < VedudodEq::numBands; ++i)
    {
        bandFilters[i].load (left.bandFilters[i], right.bandFilters[i]);
        bandAmps[i].load (left.bandAmps[i], right.bandAmps[i]);
    }
}

void VedudodEqPair::store (VedudodEq& left, VedudodEq& right) const noexcept
{
    upsampler.store (left.upsampler, right.upsampler);
    downsampler.store (left.downsampler, right.downsampler);
    for (size_t i = 0; i < VedudodEq::numBands; ++i)
    {
        bandFilters[i].store (left.bandFilters[i], right.bandFilters[i]);
        bandAmps[i].store (left.bandAmps[i], right.bandAmps[i]);
    }
}

namespace
{
// VedudodEq's saturating hand-over from the interpolator to the bands.
lanes::F2 toFiniteFloat (lanes::D2 v) noexcept
{
    using lanes::D2;
    const D2 largest = D2::both (std::numeric_limits<float>::max());
    return toFloat (select (v < -largest, -largest, select (largest < v, largest, v)));
}
} // namespace

void VedudodEqPair::process (lanes::F2* x, int count) noexcept
{
    using namespace lanes;
    // The doubled-rate samples in their order: the first and second of each
    // host sample.
    F2 doubled[2 * maxBlock];

    // Zero-stuffing halves the level; the factor 2 restores it.
    for (int i = 0; i < count; ++i)
    {
        D2 u1 = toDouble (x[i]);
        // A non-finite lane enters as 0, as in VedudodEq::process.
        u1 = D2::both (2.0) * select (isFinite (u1), u1, D2::both (0.0));
        D2 u2 = D2::both (0.0);
        upsampler.processPair (u1, u2);
        doubled[2 * i] = toFiniteFloat (u1);
        doubled[2 * i + 1] = toFiniteFloat (u2);
    }

    for (size_t b = 0; b < bandFilters.size(); ++b)
    {
        auto& filter = bandFilters[b];
        // The band biquad is handed to its amplifier's run as a callback, with the float-double
        // conversions of processBands.
        bandAmps[b].process (doubled, 2 * count, [&filter] (F2 e)
                             { return toFloat (filter.process (toDouble (e))); });
    }

    for (int i = 0; i < count; ++i)
    {
        D2 y = toDouble (doubled[2 * i]);
        D2 odd = toDouble (doubled[2 * i + 1]); // dropped by the decimation
        // The second sample still passes the decimator so its state tracks the scalar path.
        downsampler.processPair (y, odd);
        x[i] = toFloat (y);
    }
}
