/*
 * Checks that the shared first preparation builds each table once and gives exactly what the
 * separate builders give.
 */
#include "circuit/SharedTables.h"

#include <gtest/gtest.h>

using namespace kovpccn;

// The first preparation builds the three tables side by side; every bit must
// be what building them one after another gives.
TEST (SharedTables, SideBySideBuildIsBitIdenticalToBuildingOneAfterAnother)
{
    // The counts are read right after the first sharedTables call and before the separate builds
    // below.
    const SharedTables& shared = sharedTables();
    EXPECT_EQ (opampTableBuildCount (16.0), 1);
    EXPECT_EQ (opampTableBuildCount (19.0), 1);
    EXPECT_EQ (vcaTableBuildCount(), 1);

    // These build fresh copies one after another, for comparison.
    const OpampTable t16 = opampTable16V();
    const OpampTable t19 = opampTable19V();
    const VcaTables vca = initVcaTables();

    // Pairs each shared op-amp table with its separately built twin, 16 V first and then 19 V.
    for (const auto& [built, sequential] : { std::pair { &shared.opamp16V, &t16 }, std::pair { &shared.opamp19V, &t19 } })
    {
        EXPECT_EQ (built->range, sequential->range);
        EXPECT_EQ (built->step, sequential->step);
        EXPECT_EQ (built->residual, sequential->residual);
        EXPECT_EQ (built->integral, sequential->integral);
    }
    EXPECT_EQ (shared.vca.range, vca.range);
    EXPECT_EQ (shared.vca.step, vca.step);
    EXPECT_EQ (shared.vca.levels, vca.levels);
    EXPECT_EQ (shared.vca.residual, vca.residual);
    EXPECT_EQ (shared.vca.integral, vca.integral);
}
