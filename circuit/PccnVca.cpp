/*
 * Builds the VCA as a long-tailed NPN pair on ±15 V. Q1 is driven by Vsig and Q2's base is
 * grounded, with 6810-ohm collector loads and a 13 k tail. buildCircuit rebuilds it from empty,
 * prepares it at the host rate and solves its operating point, then finds its input and output by
 * name.
 */
#include "circuit/PccnVca.h"

#include <memory>

namespace kovpccn
{
void addVcaPair (pccn::Circuit& c)
{
    const int vp = c.addNode ("vp");
    const int vn = c.addNode ("vn");
    const int in = c.addNode ("in");
    const int c1 = c.addNode ("c1");
    const int c2 = c.addNode ("c2");
    const int tail = c.addNode ("tail");
    constexpr int gnd = 0;

    constexpr double betaF = 400.0, betaR = 1.0, vaf = 110.0, vLimit = 0.75;

    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vp", vp, gnd, 15.0));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vn", vn, gnd, -15.0));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", in, gnd, 0.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rc1", vp, c1, 6810.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rc2", vp, c2, 6810.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rtail", tail, vn, 13000.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rb2", c2, gnd, 1e9));
    // Q2's saturation current is 2 % high, so the pair is slightly unbalanced.
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q1", in, c1, tail, 1e-15, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q2", gnd, c2, tail, 1.02e-15, betaF, betaR, vaf, vLimit));
}

void PccnVca::buildCircuit (double sampleRate)
{
    // Assigning a fresh circuit drops every element of an earlier build, so a second prepare does
    // not add a second pair.
    circuit = pccn::Circuit();
    addVcaPair (circuit);
    circuit.prepare (sampleRate);
    circuit.solveOperatingPoint();

    inputElement = circuit.componentIndex ("Vsig");
    outputNode = circuit.nodeIndex ("c1");
    inputScale = 0.0009;
    outputNorm = -15.782828282828284; // -1 / 0.06336
    // Starts at the drive-1 scale; setLevelDrive later replaces it with outputNorm divided by the
    // current drive.
    outputScale = outputNorm;
}
} // namespace kovpccn
