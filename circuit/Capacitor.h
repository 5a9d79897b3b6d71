/*
 * Declares a two-node capacitor whose farad value is stamped into the capacitance matrix C.
 */
#pragma once

#include "circuit/Component.h"

namespace pccn
{
class Capacitor : public Component
{
public:
    Capacitor (std::string elementName, int firstNode, int secondNode, double farads);

    void stamp (StampContext& context, double time) override;

    double value = 0.0;
};
} // namespace pccn
