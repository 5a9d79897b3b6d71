/*
 * Declares a linear two-node circuit component that holds its resistance in ohms and stamps it.
 */
#pragma once

#include "circuit/Component.h"

namespace pccn
{
class Resistor : public Component
{
public:
    Resistor (std::string elementName, int firstNode, int secondNode, double ohms);

    void stamp (StampContext& context, double time) override;

    double value = 0.0;
};
} // namespace pccn
