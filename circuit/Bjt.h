#pragma once

#include "circuit/Component.h"

namespace pccn
{
// Ebers-Moll transport transistors with forward Early effect and no junction
// capacitances. node1 is the base, node2 the collector, node3 the emitter.
// Both junction voltages are clamped from above at vLimit, which keeps every
// exponential finite for any node voltages.
class NPN_BJT : public Component
{
public:
    NPN_BJT (std::string elementName, int base, int collector, int emitter,
             double saturationCurrent, double forwardBeta, double reverseBeta, double earlyVoltage,
             double junctionLimit = 0.75);

    bool isNonlinear() const override { return true; }
    void stamp (StampContext& context, double time) override;
    void stampNonlinear (StampContext& context) override;

    int node3 = 0;
    double Is = 0.0;
    double betaF = 0.0;
    double betaR = 0.0;
    double VAF = 0.0;
    double vLimit = 0.75;
};

// The mirror image of NPN_BJT: the same model on negated node voltages.
class PNP_BJT : public Component
{
public:
    PNP_BJT (std::string elementName, int base, int collector, int emitter,
             double saturationCurrent, double forwardBeta, double reverseBeta, double earlyVoltage,
             double junctionLimit = 0.75);

    bool isNonlinear() const override { return true; }
    void stamp (StampContext& context, double time) override;
    void stampNonlinear (StampContext& context) override;

    int node3 = 0;
    double Is = 0.0;
    double betaF = 0.0;
    double betaR = 0.0;
    double VAF = 0.0;
    double vLimit = 0.75;
};

// Thermal voltage of both transistor classes, in volts.
constexpr double thermalVoltage = 0.02585;
} // namespace pccn
