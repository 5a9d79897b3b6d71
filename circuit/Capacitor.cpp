/*
 * Stamps a capacitor's value between its two nodes into the capacitance matrix, but only when the
 * context carries one.
 */
#include "circuit/Capacitor.h"

#include <utility>

namespace pccn
{
Capacitor::Capacitor (std::string elementName, int firstNode, int secondNode, double farads)
    : Component (std::move (elementName), firstNode, secondNode)
    , value (farads)
{
}

void Capacitor::stamp (StampContext& context, double)
{
    if (context.C != nullptr)
        context.C->stampConductance (node1, node2, value);
}
} // namespace pccn
