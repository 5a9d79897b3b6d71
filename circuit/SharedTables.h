#pragma once

#include "circuit/OpampTable.h"
#include "circuit/VcaTables.h"

namespace kovpccn
{
// The three transfer tables every strip reads: the op-amp at both supplies
// and the VCA.
struct SharedTables
{
    OpampTable opamp16V;
    OpampTable opamp19V;
    VcaTables vca;
};

// Builds the three tables side by side, each split in three parts, on
// threads started here and joined before it returns (one part runs on the
// calling thread). The results are those of opampTable16V, opampTable19V and
// initVcaTables called one after another. A part whose thread cannot be
// started is built on the caller.
SharedTables buildSharedTables();

// The process-wide tables: built by the first caller (the first preparation
// in the process; others wait), then shared read-only by every strip of every
// instance.
const SharedTables& sharedTables();
} // namespace kovpccn
