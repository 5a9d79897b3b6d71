/*
 * Implements the resistor as a fixed conductance of 1/value between its two nodes, stamped only
 * when the context supplies a conductance matrix.
 */
#include "circuit/Resistor.h"

#include <utility>

namespace pccn
{
Resistor::Resistor (std::string elementName, int firstNode, int secondNode, double ohms)
    : Component (std::move (elementName), firstNode, secondNode)
    , value (ohms)
{
}

void Resistor::stamp (StampContext& context, double)
{
    if (context.G != nullptr)
        context.G->stampConductance (node1, node2, 1.0 / value);
}
} // namespace pccn
