/*
 * Moves two OpampStage states into lanes and back, and runs the look-up pass of paired processing.
 * load drops a cached argument whose cache belongs to another table. store re-links memoTable only
 * where a lane holds a real argument. processEachLane uses this round trip to run one sample
 * through both stages' scalar process.
 */
#include "circuit/OpampStagePair.h"

#include <cmath>
#include <limits>

namespace kovpccn
{
using lanes::D2;
using lanes::F2;

bool OpampStagePair::canPair (const OpampStage& left, const OpampStage& right) noexcept
{
    // slewPerSample and dcCoef may differ, since each lane keeps its own.
    return left.table != nullptr && left.table == right.table && left.dcBlock == right.dcBlock;
}

void OpampStagePair::load (const OpampStage& left, const OpampStage& right) noexcept
{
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

void OpampStagePair::shape (F2* x, int count, const Arguments& a) noexcept
{
    const double* const integral = table->integral.data();
    const double* const residual = table->residual.data();
    D2 memo = memoIntegral;
    F2 dc = dcState;

    for (int i = 0; i < count; ++i)
    {
        const D2 large = a.large[i];
        const int largeBits = maskBits (large);
        // The first pass kept the position strictly between 0 and kTableSize - 1, so truncation is
        // the floor and the entry after it is in the table. Example: position 3.25 gives index 3,
        // fraction 0.25, looked = t[3] + (t[4] - t[3]) * 0.25.
        const lanes::Truncated index = truncate (a.position[i]);
        const D2 fraction = a.position[i] - index.asDouble();
        const D2 pairA = D2::load (((largeBits & 1) != 0 ? integral : residual) + index.lane0());
        const D2 pairB = D2::load (((largeBits & 2) != 0 ? integral : residual) + index.lane1());
        const D2 entry = firsts (pairA, pairB);
        const D2 looked = entry + (seconds (pairA, pairB) - entry) * fraction;

        // Large lanes divide against memo, which the first pass ensured is the integral at the
        // previous argument; memo moves on only in those lanes, as the scalar caches only on a
        // large move.
        const D2 y = select (large, (looked - memo) / a.delta[i], looked);
        memo = select (large, looked, memo);

        D2 yd = (a.u[i] + y) * D2::both (OpampStage::unitsPerVolt);
        // As in process: a non-finite result becomes 0, then the float DC blocker, then the flush
        // below 1e-25.
        yd = select (isFinite (yd), yd, D2::both (0.0));
        F2 out = toFloat (yd);
        if (dcBlock)
        {
            dc = dc + (out - dc) * dcCoef;
            out = out - dc;
        }
        x[i] = zeroWhere (abs (out) < F2::both (1e-25f), out);
    }

    memoIntegral = memo;
    dcState = dc;
}

F2 OpampStagePair::processEachLane (F2 x) noexcept
{
    // Scratch stages take the full lane state, run their own process and hand the updated state
    // back.
    OpampStage left, right;
    store (left, right);
    const float a = left.process (x.lane0());
    const float b = right.process (x.lane1());
    load (left, right);
    return F2::of (a, b);
}
} // namespace kovpccn
