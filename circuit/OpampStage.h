#pragma once

#include "circuit/OpampTable.h"
#include "circuit/TransferTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovpccn
{
// One amplifier of the strip: the sample is mapped to volts, slew-limited,
// clamped to the op-amp table's range, shaped through the table with
// first-order anti-aliasing, mapped back and optionally DC-blocked. Unity gain;
// the caller applies any gain.
//
// The per-sample functions live in this header: the strip runs up to eleven
// stages per sample in a chain, and the compiler can only schedule across them
// when it sees their bodies.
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

    // The integral looked up at the last argument, so that the next sample's
    // difference quotient need not look it up again at its previous argument.
    // A pure cache: it is used only when the argument and the table are the
    // ones it was taken from, so writing prevInput or table directly is safe.
    double memoArgument = std::numeric_limits<double>::quiet_NaN();
    double memoIntegral = 0.0;
    const OpampTable* memoTable = nullptr;

private:
    double lookupIntegral (double argument)
    {
        const OpampTable& t = *table;
        if (argument == memoArgument && memoTable == table)
            return memoIntegral;
        return tableLookup (t.range, t.step, t.integral, argument);
    }
};

inline double OpampStage::shape (double v)
{
    if (std::isnan (v))
    {
        slewState = 0.0f;
        prevInput = 0.0;
        return 0.0;
    }

    double d = v - slewState;
    if (d > slewPerSample)
        d = slewPerSample;
    else if (d < -slewPerSample)
        d = -slewPerSample;
    const double s = slewState + d;
    const OpampTable& t = *table;

    // The limiter may run past the rails (the clamp below limits only the
    // table argument), but never more than a thousand slew steps: unbounded, a
    // long run of absurd input would take as long again to slew back, muting
    // the stage long after the input is normal again.
    const double slewBound = t.range + 1000.0 * slewPerSample;
    slewState = float (std::clamp (s, -slewBound, slewBound));

    const double u = std::clamp (s, -t.range, t.range);

    // First-order antiderivative anti-aliasing (adaaResidual), with the
    // integral at the new argument kept for the next sample.
    double y;
    const double delta = u - prevInput;
    if (std::abs (delta) > 1e-4)
    {
        const double atCurrent = tableLookup (t.range, t.step, t.integral, u);
        y = (atCurrent - lookupIntegral (prevInput)) / delta;
        memoArgument = u;
        memoIntegral = atCurrent;
        memoTable = table;
    }
    else
    {
        y = tableLookup (t.range, t.step, t.residual, (prevInput + u) * 0.5);
    }

    prevInput = u;
    return u + y;
}

inline float OpampStage::process (float x)
{
    if (std::isnan (x))
    {
        slewState = 0.0f;
        prevInput = 0.0;
        dcState = 0.0f;
        return 0.0f;
    }

    double yd = shape (x * voltsPerUnit) * unitsPerVolt;
    if (! std::isfinite (yd))
        yd = 0.0;
    float y = float (yd);
    if (dcBlock)
    {
        dcState = dcState + (y - dcState) * dcCoef;
        y = y - dcState;
    }
    if (std::abs (y) < 1e-25f)
        y = 0.0f;
    return y;
}
} // namespace kovpccn
