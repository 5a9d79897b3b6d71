#include "circuit/OpampStagePair.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovpccn
{
using lanes::D2;
using lanes::F2;

bool OpampStagePair::canPair (const OpampStage& left, const OpampStage& right) noexcept
{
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

void OpampStagePair::process (F2* x, int count) noexcept
{
    Arguments arguments;
    while (count > 0)
    {
        const int run = std::min (count, maxRun);
        const int done = followArguments (x, run, arguments);
        shape (x, done, arguments);
        x += done;
        count -= done;
        // The sample that stopped the first pass takes the scalar path.
        if (done < run)
        {
            *x = processEachLane (*x);
            ++x;
            --count;
        }
    }
}

int OpampStagePair::followArguments (const F2* x, int count, Arguments& a) noexcept
{
    const OpampTable& t = *table;
    const D2 low = D2::both (-t.range);
    const D2 high = D2::both (t.range);
    const D2 negativeSlew = -slewPerSample;
    D2 slew = slewState;
    D2 previous = prevInput;
    D2 memo = memoArgument;

    int i = 0;
    for (; i < count; ++i)
    {
        if (maskBits (isNan (x[i])) != 0)
            break;
        const D2 v = toDouble (x[i]) * D2::both (OpampStage::voltsPerUnit);

        // Slew limit, then the clamp to the table's range (std::clamp's order
        // of tests, so that every lane takes the scalar's branch).
        D2 d = v - slew;
        d = select (d > slewPerSample, slewPerSample, select (d < negativeSlew, negativeSlew, d));
        const D2 s = slew + d;
        const D2 u = select (s < low, low, select (high < s, high, s));

        // A large move takes the difference quotient of the integral, a small
        // one the residual at the midpoint.
        const D2 delta = u - previous;
        const D2 large = abs (delta) > D2::both (1e-4);
        const D2 argument = select (large, u, (previous + u) * D2::both (0.5));
        const D2 position = (argument + high) / D2::both (t.step);
        const D2 inside = (position > D2::both (0.0)) & (position < D2::both (double (kTableSize - 1)));
        if (maskBits (inside) != 3 || (maskBits (large) & ~maskBits (previous == memo)) != 0)
            break;

        a.u[i] = u;
        a.delta[i] = delta;
        a.large[i] = large;
        a.position[i] = position;
        memo = select (large, u, memo);
        previous = u;
        slew = toDouble (toFloat (s));
    }

    slewState = slew;
    prevInput = previous;
    memoArgument = memo;
    return i;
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
        const lanes::Truncated index = truncate (a.position[i]);
        const D2 fraction = a.position[i] - index.asDouble();
        const D2 pairA = D2::load (((largeBits & 1) != 0 ? integral : residual) + index.lane0());
        const D2 pairB = D2::load (((largeBits & 2) != 0 ? integral : residual) + index.lane1());
        const D2 entry = firsts (pairA, pairB);
        const D2 looked = entry + (seconds (pairA, pairB) - entry) * fraction;

        const D2 y = select (large, (looked - memo) / a.delta[i], looked);
        memo = select (large, looked, memo);

        D2 yd = (a.u[i] + y) * D2::both (OpampStage::unitsPerVolt);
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
    OpampStage left, right;
    store (left, right);
    const float a = left.process (x.lane0());
    const float b = right.process (x.lane1());
    load (left, right);
    return F2::of (a, b);
}
} // namespace kovpccn
