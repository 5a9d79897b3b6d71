#include "circuit/OpampStage.h"

#include "circuit/TransferTable.h"

#include <algorithm>
#include <cmath>

namespace kovpccn
{
void OpampStage::prepare (double sampleRate, bool useDcBlock, double supplyVolts)
{
    // Each supply's table is built by the first preparation that asks for it and
    // shared by every stage of every instance afterwards; a concurrent first
    // request waits on the same static.
    if (supplyVolts > 17.5)
    {
        static const OpampTable table19V = opampTable19V();
        prepare (table19V, sampleRate, useDcBlock);
    }
    else
    {
        static const OpampTable table16V = opampTable16V();
        prepare (table16V, sampleRate, useDcBlock);
    }
}

void OpampStage::prepare (const OpampTable& customTable, double sampleRate, bool useDcBlock)
{
    table = &customTable;
    slewPerSample = float (1.3e7 / sampleRate); // 13 V per microsecond
    slewState = 0.0f;
    prevInput = 0.0;
    dcBlock = useDcBlock;
    const double w = 56.54866776461622 / sampleRate; // 2 pi * 9 Hz
    dcCoef = float (w / (w + 1.0));
    dcState = 0.0f;
}

double OpampStage::shape (double v)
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
    slewState = float (s);

    const OpampTable& t = *table;
    const double u = std::clamp (s, -t.range, t.range);
    const double y = adaaResidual ([&t] (double a)
                                   { return tableLookup (t.range, t.step, t.residual, a); },
                                   [&t] (double a)
                                   { return tableLookup (t.range, t.step, t.integral, a); },
                                   prevInput,
                                   u);
    prevInput = u;
    return u + y;
}

float OpampStage::process (float x)
{
    if (std::isnan (x))
    {
        slewState = 0.0f;
        prevInput = 0.0;
        dcState = 0.0f;
        return 0.0f;
    }

    double yd = shape (x * voltsPerUnit) * unitsPerVolt;
    if (!std::isfinite (yd))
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
