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
    // Each build simulates its own circuit and writes only its own tables, so
    // they share nothing while they run. The VCA's six levels, the longest
    // build by far, go in three parts of two levels.
    SharedTables tables;
    tables.vca = newVcaTables();
    const auto vcaLevels = [&tables] (int first, int end)
    { return [&tables, first, end]
      { buildVcaLevels (tables.vca, first, end); }; };

    std::thread threads[] {
        startOrRun ([&tables]
                    { tables.opamp16V = opampTable16V(); }),
        startOrRun ([&tables]
                    { tables.opamp19V = opampTable19V(); }),
        startOrRun (vcaLevels (2, 4)),
        startOrRun (vcaLevels (4, VcaTables::numLevels)),
    };
    vcaLevels (0, 2)();

    for (auto& t : threads)
        if (t.joinable())
            t.join();
    return tables;
}

const SharedTables& sharedTables()
{
    static const SharedTables tables = buildSharedTables();
    return tables;
}
} // namespace kovpccn
