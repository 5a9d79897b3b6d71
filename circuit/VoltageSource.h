#pragma once

#include "circuit/Component.h"

namespace pccn
{
// Ideal source from nodePlus to nodeMinus with its own branch-current unknown.
// A signal enters a circuit as the per-sample input offset added to value.
class VoltageSource : public Component
{
public:
    VoltageSource (std::string elementName, int nodePlus, int nodeMinus, double volts);

    int extraUnknowns() const override { return 1; }
    void stamp (StampContext& context, double time) override;

    double value = 0.0;
};
} // namespace pccn
