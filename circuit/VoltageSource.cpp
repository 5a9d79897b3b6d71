/*
 * Stamps an ideal voltage source into the circuit's linear system, with its own branch-current
 * row.
 */
#include "circuit/VoltageSource.h"

#include <utility>

namespace pccn
{
VoltageSource::VoltageSource (std::string elementName, int nodePlus, int nodeMinus, double volts)
    : Component (std::move (elementName), nodePlus, nodeMinus)
    , value (volts)
{
}

void VoltageSource::stamp (StampContext& context, double)
{
    // The branch-current unknown sits after all the node unknowns.
    const int k = context.nodeCount + branch;

    if (context.G != nullptr)
    {
        auto& g = *context.G;
        // Node 0 is ground and has no row; node n maps to row n - 1.
        if (node1 > 0)
        {
            g (node1 - 1, k) += 1.0;
            g (k, node1 - 1) += 1.0;
        }
        if (node2 > 0)
        {
            g (node2 - 1, k) -= 1.0;
            g (k, node2 - 1) -= 1.0;
        }
    }

    if (context.b != nullptr)
    {
        const double offset = (context.perSample && context.elementIndex >= 0) ? context.input : 0.0;
        (*context.b)[static_cast<std::size_t> (k)] += value + offset;
    }
}
} // namespace pccn
