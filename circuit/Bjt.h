#pragma once

#include "circuit/Component.h"

#include <string>
#include <utility>

namespace pccn
{
// Ebers-Moll transport transistor with forward Early effect and no junction
// capacitances. node1 is the base, node2 the collector, node3 the emitter.
// Both junction voltages are clamped from above at vLimit, which keeps every
// exponential finite for any node voltages. The two polarities share this
// model: the PNP sees negated node voltages.
class BipolarTransistor : public Component
{
public:
    bool isNonlinear() const override { return true; }
    void stamp (StampContext& context, double time) override;
    void stampNonlinear (StampContext& context) override;

    int node3 = 0;
    double Is = 0.0;
    double betaF = 0.0;
    double betaR = 0.0;
    double VAF = 0.0;
    double vLimit = 0.75;

protected:
    BipolarTransistor (double polarity, std::string elementName, int base, int collector, int emitter,
                       double saturationCurrent, double forwardBeta, double reverseBeta, double earlyVoltage,
                       double junctionLimit);

private:
    double polarity; // +1 NPN, -1 PNP
};

class NPN_BJT : public BipolarTransistor
{
public:
    NPN_BJT (std::string elementName, int base, int collector, int emitter,
             double saturationCurrent, double forwardBeta, double reverseBeta, double earlyVoltage,
             double junctionLimit = 0.75)
        : BipolarTransistor (1.0, std::move (elementName), base, collector, emitter,
                             saturationCurrent, forwardBeta, reverseBeta, earlyVoltage, junctionLimit)
    {
    }
};

class PNP_BJT : public BipolarTransistor
{
public:
    PNP_BJT (std::string elementName, int base, int collector, int emitter,
             double saturationCurrent, double forwardBeta, double reverseBeta, double earlyVoltage,
             double junctionLimit = 0.75)
        : BipolarTransistor (-1.0, std::move (elementName), base, collector, emitter,
                             saturationCurrent, forwardBeta, reverseBeta, earlyVoltage, junctionLimit)
    {
    }
};

// Thermal voltage of both transistor classes, in volts.
constexpr double thermalVoltage = 0.02585;
} // namespace pccn
