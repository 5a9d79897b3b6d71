#include "circuit/OpampStage.h"
#include "circuit/VcaTables.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kovpccn;

// Under ctest every case runs in a fresh process, so each starts with no table
// built; run together in one process the counts stay at 1 all the same.

TEST (SharedTables, AreBuiltOncePerProcessWhateverTheRateOrNumberOfStages)
{
    OpampStage mic, line, eq, out;
    mic.prepare (44100.0, false, 19.0);
    line.prepare (44100.0, false, 16.0);
    eq.prepare (192000.0, false, 19.0); // another stage at another rate
    out.prepare (96000.0, true, 16.0);
    mic.prepare (96000.0, false, 19.0); // prepared again
    line.prepare (48000.0, false, 16.0);

    EXPECT_EQ (mic.table, eq.table);
    EXPECT_EQ (line.table, out.table);
    EXPECT_NE (mic.table, line.table);
    EXPECT_EQ (opampTableBuildCount (16.0), 1);
    EXPECT_EQ (opampTableBuildCount (19.0), 1);

    EXPECT_EQ (&sharedVcaTables(), &sharedVcaTables());
    EXPECT_EQ (vcaTableBuildCount(), 1);
}

TEST (SharedTables, ConcurrentFirstPreparationsBuildEachTableOnce)
{
    constexpr int numThreads = 4;
    struct Seen
    {
        const OpampTable* t16 = nullptr;
        const OpampTable* t19 = nullptr;
        const VcaTables* vca = nullptr;
    };
    std::vector<Seen> seen (numThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&seen, i]
                              {
                                  // Half the threads ask in the other order.
                                  OpampStage a, b;
                                  a.prepare (48000.0, false, i % 2 ? 16.0 : 19.0);
                                  b.prepare (44100.0, true, i % 2 ? 19.0 : 16.0);
                                  seen[(size_t) i] = { i % 2 ? a.table : b.table, i % 2 ? b.table : a.table, &sharedVcaTables() }; });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (opampTableBuildCount (16.0), 1);
    EXPECT_EQ (opampTableBuildCount (19.0), 1);
    EXPECT_EQ (vcaTableBuildCount(), 1);
    for (const auto& s : seen)
    {
        EXPECT_EQ (s.t16, seen[0].t16);
        EXPECT_EQ (s.t19, seen[0].t19);
        EXPECT_EQ (s.vca, seen[0].vca);
    }
}
