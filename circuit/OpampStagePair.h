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
//
// A run of samples goes through in two passes: the first follows the short
// recurrence of the slew limiter and the table argument, the second does the
// table look-ups and divisions, which no later sample waits for, so the
// processor overlaps them across samples.
class OpampStagePair
{
public:
    // Two stages can share lanes when they read one table and agree on the DC
    // blocker.
    static bool canPair (const OpampStage& left, const OpampStage& right) noexcept;

    void load (const OpampStage& left, const OpampStage& right) noexcept;
    void store (OpampStage& left, OpampStage& right) const noexcept;

    // count consecutive samples of both channels, in place.
    void process (lanes::F2* x, int count) noexcept
    {
        process (x, count, [] (lanes::F2 v)
                 { return v; });
    }

    // The same with each sample first taken through pre (a stage with its own
    // state, such as the filter before the amplifier), sample by sample in
    // one loop with the slew limiter, so that the two recurrences overlap.
    template <typename Pre>
    void process (lanes::F2* x, int count, Pre&& pre) noexcept;

    static constexpr int maxRun = 64;

private:
    // What the first pass leaves for the second, per sample.
    struct Arguments
    {
        lanes::D2 u[maxRun], delta[maxRun], large[maxRun], position[maxRun];
    };

    template <typename Pre>
    int followArguments (lanes::F2* x, int count, Arguments& a, Pre& pre) noexcept;
    void shape (lanes::F2* x, int count, const Arguments& a) noexcept;
    lanes::F2 processEachLane (lanes::F2 x) noexcept;

    const OpampTable* table = nullptr;
    bool dcBlock = false;
    lanes::D2 slewPerSample {}, slewState {}, prevInput {};
    // Not-a-number in a lane whose stage holds no usable cached integral.
    lanes::D2 memoArgument {}, memoIntegral {};
    lanes::F2 dcCoef {}, dcState {};
};
template <typename Pre>
void OpampStagePair::process (lanes::F2* x, int count, Pre&& pre) noexcept
{
    Arguments arguments;
    while (count > 0)
    {
        const int run = count < maxRun ? count : maxRun;
        const int done = followArguments (x, run, arguments, pre);
        shape (x, done, arguments);
        x += done;
        count -= done;
        // The sample that stopped the first pass (already through pre)
        // takes the scalar path.
        if (done < run)
        {
            *x = processEachLane (*x);
            ++x;
            --count;
        }
    }
}

template <typename Pre>
int OpampStagePair::followArguments (lanes::F2* x, int count, Arguments& a, Pre& pre) noexcept
{
    using lanes::D2;
    const OpampTable& t = *table;
    const D2 low = D2::both (-t.range);
    const D2 high = D2::both (t.range);
    const D2 negativeSlew = -slewPerSample;
    const D2 slewBound = high + D2::both (1000.0) * slewPerSample;
    D2 slew = slewState;
    D2 previous = prevInput;
    D2 memo = memoArgument;

    int i = 0;
    for (; i < count; ++i)
    {
        x[i] = pre (x[i]);
        if (maskBits (isNan (x[i])) != 0)
            break;
        const D2 v = toDouble (x[i]) * D2::both (OpampStage::voltsPerUnit);

        // Slew limit, then the clamp to the table's range. The slew state is
        // always finite and v is never not-a-number here, so neither is d or
        // s, and min and max give exactly the scalar's tests and clamps.
        const D2 d = max (min (v - slew, slewPerSample), negativeSlew);
        const D2 s = slew + d;
        const D2 u = max (min (s, high), low);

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
        // The limiter's own state may run past the rails, a thousand slew
        // steps at most.
        slew = toDouble (toFloat (max (min (s, slewBound), -slewBound)));
    }

    slewState = slew;
    prevInput = previous;
    memoArgument = memo;
    return i;
}
} // namespace kovpccn
