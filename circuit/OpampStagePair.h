#pragma once

#include "circuit/Lanes.h"
#include "circuit/OpampStage.h"

namespace kovpccn
{
// Two op-amp stages, one per channel, run side by side in lanes. Loaded from
// and stored back to two OpampStage objects, which stay the reference: each
// lane gives bit for bit what its stage's process gives. The common sample
// (finite input, table argument inside the table, integral of the previous
// argument cached) runs in lanes; any other sample runs both stages' own
// scalar code, so rare paths never need a second implementation.
class OpampStagePair
{
public:
    // Two stages can share lanes when they read one table and agree on the DC
    // blocker.
    static bool canPair (const OpampStage& left, const OpampStage& right) noexcept;

    void load (const OpampStage& left, const OpampStage& right) noexcept;
    void store (OpampStage& left, OpampStage& right) const noexcept;

    lanes::F2 process (lanes::F2 x) noexcept;

private:
    lanes::F2 processEachLane (lanes::F2 x) noexcept;

    const OpampTable* table = nullptr;
    bool dcBlock = false;
    lanes::D2 slewPerSample {}, slewState {}, prevInput {};
    // Not-a-number in a lane whose stage holds no usable cached integral.
    lanes::D2 memoArgument {}, memoIntegral {};
    lanes::F2 dcCoef {}, dcState {};
};

inline lanes::F2 OpampStagePair::process (lanes::F2 x) noexcept
{
    using namespace lanes;
    if (maskBits (isNan (x)) != 0)
        return processEachLane (x);

    const OpampTable& t = *table;
    const D2 v = toDouble (x) * D2::both (OpampStage::voltsPerUnit);

    // Slew limit, then the clamp to the table's range (std::clamp's order of
    // tests, so that every lane takes the scalar's branch).
    D2 d = v - slewState;
    const D2 negativeSlew = -slewPerSample;
    d = select (d > slewPerSample, slewPerSample, select (d < negativeSlew, negativeSlew, d));
    const D2 s = slewState + d;
    const D2 low = D2::both (-t.range);
    const D2 high = D2::both (t.range);
    const D2 u = select (s < low, low, select (high < s, high, s));

    // A large move takes the difference quotient of the integral, a small one
    // the residual at the midpoint.
    const D2 delta = u - prevInput;
    const D2 large = abs (delta) > D2::both (1e-4);
    const D2 argument = select (large, u, (prevInput + u) * D2::both (0.5));
    const D2 position = (argument + D2::both (t.range)) / D2::both (t.step);
    const D2 inside = (position > D2::both (0.0)) & (position < D2::both (double (kTableSize - 1)));
    const int largeBits = maskBits (large);
    if (maskBits (inside) != 3 || (largeBits & ~maskBits (prevInput == memoArgument)) != 0)
        return processEachLane (x);

    const Truncated index = truncate (position);
    const D2 fraction = position - index.asDouble();
    const double* first = (largeBits & 1) != 0 ? t.integral.data() : t.residual.data();
    const double* second = (largeBits & 2) != 0 ? t.integral.data() : t.residual.data();
    const D2 pairA = D2::load (first + index.lane0());
    const D2 pairB = D2::load (second + index.lane1());
    const D2 entry = firsts (pairA, pairB);
    const D2 looked = entry + (seconds (pairA, pairB) - entry) * fraction;

    const D2 y = select (large, (looked - memoIntegral) / delta, looked);
    memoArgument = select (large, u, memoArgument);
    memoIntegral = select (large, looked, memoIntegral);
    prevInput = u;
    slewState = toDouble (toFloat (s));

    D2 yd = (u + y) * D2::both (OpampStage::unitsPerVolt);
    yd = select (isFinite (yd), yd, D2::both (0.0));
    F2 out = toFloat (yd);
    if (dcBlock)
    {
        dcState = dcState + (out - dcState) * dcCoef;
        out = out - dcState;
    }
    return zeroWhere (abs (out) < F2::both (1e-25f), out);
}
} // namespace kovpccn
