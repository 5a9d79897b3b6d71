#include "circuit/SharedTables.h"

#include <system_error>
#include <thread>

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
    // Each build simulates its own circuit and writes only its own table, so
    // they share nothing while they run. The VCA's levels are not split: each
    // level's sweep starts from the state the previous level left, and a
    // level started from a fresh circuit differs in the last bits.
    SharedTables tables;
    std::thread opamp16 = startOrRun ([&tables]
                                      { tables.opamp16V = opampTable16V(); });
    std::thread opamp19 = startOrRun ([&tables]
                                      { tables.opamp19V = opampTable19V(); });
    tables.vca = initVcaTables();

    for (auto* t : { &opamp16, &opamp19 })
        if (t->joinable())
            t->join();
    return tables;
}

const SharedTables& sharedTables()
{
    static const SharedTables tables = buildSharedTables();
    return tables;
}
} // namespace kovpccn
