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
    void process (lanes::F2* x, int count) noexcept;

    static constexpr int maxRun = 64;

private:
    // What the first pass leaves for the second, per sample.
    struct Arguments
    {
        lanes::D2 u[maxRun], delta[maxRun], large[maxRun], position[maxRun];
    };

    int followArguments (const lanes::F2* x, int count, Arguments& a) noexcept;
    void shape (lanes::F2* x, int count, const Arguments& a) noexcept;
    lanes::F2 processEachLane (lanes::F2 x) noexcept;

    const OpampTable* table = nullptr;
    bool dcBlock = false;
    lanes::D2 slewPerSample {}, slewState {}, prevInput {};
    // Not-a-number in a lane whose stage holds no usable cached integral.
    lanes::D2 memoArgument {}, memoIntegral {};
    lanes::F2 dcCoef {}, dcState {};
};
} // namespace kovpccn
