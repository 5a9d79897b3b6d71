#include "circuit/OpampStagePair.h"

#include <cmath>
#include <limits>

namespace kovpccn
{
bool OpampStagePair::canPair (const OpampStage& left, const OpampStage& right) noexcept
{
    return left.table != nullptr && left.table == right.table && left.dcBlock == right.dcBlock;
}

void OpampStagePair::load (const OpampStage& left, const OpampStage& right) noexcept
{
    using lanes::D2;
    using lanes::F2;
    const auto memo = [] (const OpampStage& s)
    { return s.memoTable == s.table ? s.memoArgument : std::numeric_limits<double>::quiet_NaN(); };

    table = left.table;
    dcBlock = left.dcBlock;
    slewPerSample = D2::of (left.slewPerSample, right.slewPerSample);
    slewState = D2::of (left.slewState, right.slewState);
    prevInput = D2::of (left.prevInput, right.prevInput);
    memoArgument = D2::of (memo (left), memo (right));
    memoIntegral = D2::of (left.memoIntegral, right.memoIntegral);
    dcCoef = F2::of (left.dcCoef, right.dcCoef);
    dcState = F2::of (left.dcState, right.dcState);
}

void OpampStagePair::store (OpampStage& left, OpampStage& right) const noexcept
{
    const auto storeLane = [this] (OpampStage& s, double slew, double state, double previous, double argument, double integral, float coef, float dc)
    {
        s.table = table;
        s.dcBlock = dcBlock;
        s.slewPerSample = float (slew);
        s.slewState = float (state);
        s.prevInput = previous;
        s.memoArgument = argument;
        s.memoIntegral = integral;
        s.memoTable = std::isnan (argument) ? nullptr : table;
        s.dcCoef = coef;
        s.dcState = dc;
    };
    storeLane (left, slewPerSample.lane0(), slewState.lane0(), prevInput.lane0(), memoArgument.lane0(), memoIntegral.lane0(), dcCoef.lane0(), dcState.lane0());
    storeLane (right, slewPerSample.lane1(), slewState.lane1(), prevInput.lane1(), memoArgument.lane1(), memoIntegral.lane1(), dcCoef.lane1(), dcState.lane1());
}

lanes::F2 OpampStagePair::processEachLane (lanes::F2 x) noexcept
{
    OpampStage left, right;
    store (left, right);
    const float a = left.process (x.lane0());
    const float b = right.process (x.lane1());
    load (left, right);
    return lanes::F2::of (a, b);
}
} // namespace kovpccn
