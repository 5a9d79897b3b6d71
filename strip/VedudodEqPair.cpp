#include "strip/VedudodEqPair.h"

bool VedudodEqPair::canPair (const VedudodEq& left, const VedudodEq& right) noexcept
{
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
