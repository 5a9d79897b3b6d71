/*
 * Builds the two test circuits into a caller's Circuit: a transistor op-amp with rails at plus and
 * minus supplyVolts, and a differential pair on fixed 15 V rails. Each function adds its nodes by
 * name first and then its components, with node 0 as the ground side of every source. The input is
 * driven through the source named "Vsig", which starts at 0 V. The caller prepares and solves the
 * circuit afterwards, as the divider stage in the VCA table test does with prepare and then
 * solveOperatingPoint.
 */
#pragma once

#include "circuit/Circuit.h"

#include <memory>

// The two transistor circuits that the table builders characterise, written
// out once here so the simulator can be tested on them (and compared with the
// builders' own netlists). Neither is prepared.
namespace zttest
{
inline void addOpampNetlist (pccn::Circuit& c, double supplyVolts)
{
    const int vp = c.addNode ("vp");
    const int vn = c.addNode ("vn");
    const int inp = c.addNode ("inp");
    const int c1 = c.addNode ("c1");
    const int o1 = c.addNode ("o1");
    const int out = c.addNode ("out");
    const int tail = c.addNode ("tail");
    const int e1 = c.addNode ("e1");
    const int e2 = c.addNode ("e2");

    // All five transistors below share this one parameter set.
    constexpr double is = 1e-15, betaF = 300.0, betaR = 1.0, vaf = 80.0, vLimit = 0.75;

    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vp", vp, 0, supplyVolts));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vn", vn, 0, -supplyVolts));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", inp, 0, 0.0));
    // Q1 takes out as its first node rather than an input node, which closes a loop from the
    // output back to the pair.
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q1", out, c1, e1, is, betaF, betaR, vaf, vLimit));
    // Re1 and Re2 are equal (220 ohms) and meet at tail, which Rtail (9 k) ties to the negative
    // rail.
    c.addComponent (std::make_unique<pccn::Resistor> ("Re1", e1, tail, 220.0));
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q2", inp, o1, e2, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::Resistor> ("Re2", e2, tail, 220.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rtail", tail, vn, 9000.0));
    // Q3 has its first two nodes both on c1, and Q4 shares c1 as its first node.
    c.addComponent (std::make_unique<pccn::PNP_BJT> ("Q3", c1, c1, vp, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::PNP_BJT> ("Q4", c1, o1, vp, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::PNP_BJT> ("Q5", o1, out, vp, is, betaF, betaR, vaf, vLimit));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rc2", out, vn, 15000.0));
    // Cmil (30 pF) joins out to o1.
    c.addComponent (std::make_unique<pccn::Capacitor> ("Cmil", out, o1, 3e-11));
    // Rload (100 k) ties out to ground.
    c.addComponent (std::make_unique<pccn::Resistor> ("Rload", out, 0, 100000.0));
}

inline void addVcaNetlist (pccn::Circuit& c)
{
    const int vp = c.addNode ("vp");
    const int vn = c.addNode ("vn");
    const int in = c.addNode ("in");
    const int c1 = c.addNode ("c1");
    const int c2 = c.addNode ("c2");
    const int tail = c.addNode ("tail");

    // Is is left out here because each transistor gets its own below.
    constexpr double betaF = 400.0, betaR = 1.0, vaf = 110.0, vLimit = 0.75;

    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vp", vp, 0, 15.0));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vn", vn, 0, -15.0));
    c.addComponent (std::make_unique<pccn::VoltageSource> ("Vsig", in, 0, 0.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rc1", vp, c1, 6810.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rc2", vp, c2, 6810.0));
    c.addComponent (std::make_unique<pccn::Resistor> ("Rtail", tail, vn, 13000.0));
    // Rb2 is a 1 G leak from c2 to ground.
    c.addComponent (std::make_unique<pccn::Resistor> ("Rb2", c2, 0, 1e9));
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q1", in, c1, tail, 1e-15, betaF, betaR, vaf, vLimit));
    // Q2's first node is ground, and its Is is 2 % above Q1's (1.02e-15 against 1e-15), so the two
    // halves are not matched.
    c.addComponent (std::make_unique<pccn::NPN_BJT> ("Q2", 0, c2, tail, 1.02e-15, betaF, betaR, vaf, vLimit));
}
} // namespace zttest
