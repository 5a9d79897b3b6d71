#pragma once

#include "circuit/Bjt.h"
#include "circuit/Capacitor.h"
#include "circuit/Component.h"
#include "circuit/Matrix.h"
#include "circuit/NodeOrdering.h"
#include "circuit/Resistor.h"
#include "circuit/VoltageSource.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pccn
{
// A netlist of named nodes and owned elements, simulated by modified nodal
// analysis: backward Euler with a fixed step, damped Newton in every step,
// and a DC operating point with the capacitors open.
//
// Unknowns: node k (1-based) is unknown k - 1; the branch current of the
// source with branch index j is unknown N + j.
//
// Calling order: add nodes and elements, prepare() once, solveOperatingPoint()
// once, then per sample write inputs[...], step() and read nodeVoltage().
class Circuit
{
public:
    Circuit() = default;
    Circuit (Circuit&&) = default;
    Circuit& operator= (Circuit&&) = default;
    Circuit (const Circuit&) = delete;
    Circuit& operator= (const Circuit&) = delete;

    // Index of the named node, appended when new. "gnd" is not special here.
    int addNode (const std::string& name);
    // 0 for "gnd", "0" and any unknown name; otherwise the 1-based index.
    int nodeIndex (const std::string& name) const;
    void addComponent (std::unique_ptr<Component> element);
    // Position of the first element with that name, -1 when there is none.
    int componentIndex (const std::string& name) const;

    void prepare (double sampleRate);
    void solveOperatingPoint();
    void step();
    // Voltage of a 1-based node; 0 for ground and anything out of range.
    double nodeVoltage (int node) const;

    // Steps of prepare() and step(), public so that each can be examined.
    void buildLinear();
    void analyseStructure();
    void precomputeNonlinear();
    void stampSources (double t);
    void solveNewton();

    int nodeCount() const { return static_cast<int> (nodeNames.size()); }
    int unknownCount() const { return nodeCount() + branchCount; }

    std::vector<std::string> nodeNames;
    std::vector<std::unique_ptr<Component>> elements;
    int branchCount = 0;
    double dt = 0.0;
    double time = 0.0;
    Matrix G;
    Matrix C;
    Matrix Gnl;
    Matrix A;
    Matrix Alin;
    Matrix pattern;
    Matrix banded;
    std::vector<int> gminNodes;
    std::vector<std::pair<int, int>> nonlinearEntries;
    std::vector<int> rcmOrder;
    std::vector<double> permRhs;
    std::vector<double> permSol;
    int bandwidth = 0;
    bool useBanded = false;
    std::vector<double> b;
    std::vector<double> inl;
    std::vector<double> bTotal;
    std::vector<double> x;
    std::vector<double> xIter;
    std::vector<double> dx;
    std::vector<double> residual;
    std::vector<double> rhs;
    std::vector<int> luPerm;
    // One input offset per element, in element order; a voltage source adds
    // its entry to its value from the next step on.
    std::vector<double> inputs;

private:
    // Moves xIter by dx, scaled down so no unknown moves more than limit, and
    // tells whether both the update and the residual are below tolerance.
    bool takeLimitedStep (double limit, double tolerance);

    // Caches derived at preparation so a Newton iteration visits only the
    // entries that can be nonzero. Each visits its row's entries in ascending
    // column order, exactly as the dense product does, and skips only exact
    // zeros, so every sum is the dense one.
    struct SystemEntry
    {
        int column;
        int flat;       // index into Alin, Gnl and A
        bool nonlinear; // Gnl is added to Alin here
        int bandedFlat; // index into banded, -1 outside the band
    };
    struct CapacitanceEntry
    {
        int column;
        double value;
    };
    std::vector<SystemEntry> systemEntries;
    std::vector<int> systemRowStart;
    std::vector<CapacitanceEntry> capacitanceEntries;
    std::vector<int> capacitanceRowStart;
    std::vector<int> rcmPosition;
    std::vector<Component*> nonlinearElements;

    void buildSparseCaches();
    void probeNonlinear();
    void stampNonlinearElements (double contextDt);
    // Factors A densely, retrying once with a tiny diagonal on the partly
    // factored matrix; then solves A d = dx into dx.
    bool solveDense();
};

// Added to the diagonal of unknowns that no element stamps (the branch rows
// of voltage sources), so the linear part never has an empty diagonal.
constexpr double gminConductance = 1e-9;
// Added to the diagonal when a dense factorisation fails.
constexpr double singularRetryDiagonal = 1e-12;
} // namespace pccn
