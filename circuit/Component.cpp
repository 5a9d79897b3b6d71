/*
 * Builds an element from its name and two node numbers, moving the name in.
 */
#include "circuit/Component.h"

#include <utility>

namespace pccn
{
Component::Component (std::string elementName, int firstNode, int secondNode)
    : name (std::move (elementName))
    , node1 (firstNode)
    , node2 (secondNode)
{
}
} // namespace pccn
