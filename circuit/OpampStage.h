#pragma once

#include "circuit/OpampTable.h"

namespace kovpccn
{
// One amplifier of the strip: the sample is mapped to volts, slew-limited,
// clamped to the op-amp table's range, shaped through the table with
// first-order anti-aliasing, mapped back and optionally DC-blocked. Unity gain;
// the caller applies any gain.
class OpampStage
{
public:
    OpampStage() = default;

    // Selects the shared table of the supply (16 or 19 V; other values pick the
    // nearer of the two), building it on the first request in the process, and
    // clears every state.
    void prepare (double sampleRate, bool dcBlock, double supplyVolts);

    // The same with a caller-owned table, which must outlive the stage.
    void prepare (const OpampTable& customTable, double sampleRate, bool dcBlock);

    // Slew limiter, clamp and table shaping, in volts. A not-a-number argument
    // clears the slew and anti-aliasing history and gives 0.
    double shape (double volts);

    // One sample. A not-a-number sample returns 0 and leaves the stage as freshly
    // prepared, so the next finite sample is processed normally.
    float process (float x);

    static constexpr double voltsPerUnit = 3.472;
    static constexpr double unitsPerVolt = 0.28801843317972353;

    const OpampTable* table = nullptr;
    float slewPerSample = 1e9f;
    float slewState = 0.0f;
    double prevInput = 0.0;
    bool dcBlock = false;
    float dcCoef = 0.0f;
    float dcState = 0.0f;
};
} // namespace kovpccn
