#include "circuit/SharedTables.h"

#include <system_error>
#include <thread>
#include <vector>

namespace kovpccn
{
namespace
{
// Runs job on a new thread, or right here when no thread can be started.
template <typename Job>
std::thread startOrRun (Job job)
{
    try
    {
        return std::thread (job);
    }
    catch (const std::system_error&)
    {
        job();
        return {};
    }
}
} // namespace

SharedTables buildSharedTables()
{
    // Each part simulates its own circuit and writes only its own results, so
    // the parts share nothing while they run: the op-amp sweep of each supply
    // in three parts, and the VCA's six levels one to a part (each part after
    // the first also sweeps the level before it, unkept, to start from the
    // same circuit state).
    SharedTables tables;
    tables.opamp16V = newOpampTable (16.0);
    tables.opamp19V = newOpampTable (19.0);
    tables.vca = newVcaTables();

    OpampSweepPart parts16[numOpampSweepParts], parts19[numOpampSweepParts];
    std::vector<std::thread> threads;
    for (int p = 0; p < numOpampSweepParts; ++p)
    {
        threads.push_back (startOrRun ([&tables, &parts16, p]
                                       { sweepOpampPart (tables.opamp16V, 16.0, p, parts16[p]); }));
        threads.push_back (startOrRun ([&tables, &parts19, p]
                                       { sweepOpampPart (tables.opamp19V, 19.0, p, parts19[p]); }));
    }
    for (int p = 1; p < numVcaParts; ++p)
        threads.push_back (startOrRun ([&tables, p]
                                       { buildVcaPart (tables.vca, p); }));
    buildVcaPart (tables.vca, 0);

    for (auto& t : threads)
        if (t.joinable())
            t.join();

    finishOpampTable (tables.opamp16V, 16.0, parts16);
    finishOpampTable (tables.opamp19V, 19.0, parts19);
    return tables;
}

const SharedTables& sharedTables()
{
    static const SharedTables tables = buildSharedTables();
    return tables;
}
} // namespace kovpccn
