#pragma once

#include "circuit/Matrix.h"

#include <string>
#include <vector>

namespace pccn
{
// What a stamping pass hands to an element. A null matrix or vector tells the
// element to skip that part of its stamp.
struct StampContext
{
    Matrix* G = nullptr;
    Matrix* C = nullptr;
    std::vector<double>* b = nullptr;
    Matrix* Gnl = nullptr;
    std::vector<double>* inl = nullptr;
    const std::vector<double>* x = nullptr;
    int nodeCount = 0;
    double dt = 0.0;
    int elementIndex = -1;
    double input = 0.0;
    bool perSample = false;
};

// A circuit element between 1-based nodes (0 is ground). The circuit owns it,
// numbers its branch current and calls its stamps.
class Component
{
public:
    Component (std::string elementName, int firstNode, int secondNode);
    virtual ~Component() = default;

    virtual int extraUnknowns() const { return 0; }
    virtual bool isNonlinear() const { return false; }
    virtual void stamp (StampContext& context, double time) = 0;
    virtual void stampNonlinear (StampContext& context) {}
    virtual void acceptStep (const std::vector<double>& x, double dt) {}
    virtual void setup (int nodeCount) {}

    int branch = -1;
    std::string name;
    int node1 = 0;
    int node2 = 0;
};
} // namespace pccn
