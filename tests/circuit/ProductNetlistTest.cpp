#include "circuit/OpampTable.h"
#include "circuit/PccnVca.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct NetlistCase
{
    const char* name;
    std::function<void (pccn::Circuit&)> build;
    int nodes;
    int unknowns;
    int bandwidth;
};

class ProductNetlist : public testing::TestWithParam<NetlistCase>
{
};

// Both characterised circuits must take the banded path, and the only rows
// without a diagonal of their own are the three source branch currents.
TEST_P (ProductNetlist, OrdersToANarrowBandWithGminOnTheSourceBranchesOnly)
{
    const auto& param = GetParam();
    pccn::Circuit circuit;
    param.build (circuit);
    circuit.prepare (48000.0);

    EXPECT_EQ (circuit.nodeCount(), param.nodes);
    EXPECT_EQ (circuit.unknownCount(), param.unknowns);
    EXPECT_EQ (circuit.bandwidth, param.bandwidth);
    EXPECT_TRUE (circuit.useBanded);
    EXPECT_EQ (circuit.gminNodes, (std::vector<int> { param.nodes, param.nodes + 1, param.nodes + 2 }));
    EXPECT_EQ (circuit.componentIndex ("Vsig"), 2);
}

// Every matrix and vector is sized by prepare, so a time step on the banded
// path must not touch the heap.
TEST_P (ProductNetlist, StepsWithoutAllocating)
{
    pccn::Circuit circuit;
    GetParam().build (circuit);
    circuit.prepare (48000.0);
    circuit.solveOperatingPoint();
    const int vsig = circuit.componentIndex ("Vsig");

    zttest::AllocationScope scope;
    for (int i = 0; i < 200; ++i)
    {
        circuit.inputs[static_cast<std::size_t> (vsig)] = 0.001 * i;
        circuit.step();
    }
    EXPECT_EQ (scope.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Circuits, ProductNetlist,
                          testing::Values (NetlistCase { "Opamp", [] (pccn::Circuit& c)
                                                         { kovpccn::addOpampFollower (c, 16.0); },
                                                         9, 12, 4 },
                                           NetlistCase { "Vca", [] (pccn::Circuit& c)
                                                         { kovpccn::addVcaPair (c); },
                                                         6, 9, 2 }),
                          [] (const testing::TestParamInfo<NetlistCase>& p)
                          { return std::string (p.param.name); });
} // namespace
