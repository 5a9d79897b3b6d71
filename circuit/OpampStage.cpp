#include "circuit/OpampStage.h"

#include "circuit/SharedTables.h"

#include <limits>

namespace kovpccn
{
void OpampStage::prepare (double sampleRate, bool useDcBlock, double supplyVolts)
{
    // The tables are built by the first preparation in the process and shared
    // by every stage of every instance afterwards; a concurrent first request
    // waits for the same build.
    const SharedTables& shared = sharedTables();
    prepare (supplyVolts > 17.5 ? shared.opamp19V : shared.opamp16V, sampleRate, useDcBlock);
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
    memoArgument = std::numeric_limits<double>::quiet_NaN();
    memoTable = nullptr;
}
} // namespace kovpccn
