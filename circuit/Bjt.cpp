/*
 * Builds the linearised stamp of an Ebers-Moll transistor around the current Newton iterate. Both
 * polarities forward stampNonlinear to one shared routine with their stored parameters, and their
 * linear stamp adds nothing, so the whole device is restamped on every Newton iteration.
 */
#include "circuit/Bjt.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pccn
{
namespace
{
struct TransistorModel
{
    int base, collector, emitter;
    double Is, betaF, betaR, VAF, vLimit;
};

// polarity +1 for NPN, -1 for PNP: the PNP sees negated node voltages and
// adds its companion currents where the NPN subtracts them; its conductance
// entries are the same.
void stampTransistor (const TransistorModel& q, double polarity, StampContext& context)
{
    const auto& x = *context.x;
    auto voltage = [&x, polarity] (int node)
    { return node > 0 ? polarity * x[static_cast<std::size_t> (node - 1)] : 0.0; };

    const double vB = voltage (q.base);
    const double vC = voltage (q.collector);
    const double vE = voltage (q.emitter);

    const double vbe = std::min (vB - vE, q.vLimit);
    const double vbc = std::min (vB - vC, q.vLimit);

    const double eF = std::exp (vbe / thermalVoltage);
    const double eR = std::exp (vbc / thermalVoltage);
    const double gbe = q.Is * eF / thermalVoltage;
    const double gbc = q.Is * eR / thermalVoltage;
    const double iF = q.Is * (eF - 1.0);
    const double iR = q.Is * (eR - 1.0);
    // The Early factor is floored at 0.1 so it stays positive as vbc nears or passes VAF: with VAF
    // = 50 and vbc = 48 it would be 0.04 and becomes 0.1.
    const double early = std::max (0.1, 1.0 - vbc / q.VAF);

    const double iB = iF / q.betaF + iR / q.betaR;
    const double iC = (iF - iR) * early - iR / q.betaR;
    const double iE = -(iB + iC);

    // J and K are each terminal current's coefficients on vbe and vbc in its linearisation; the
    // three currents sum to zero, and so do the three J and the three K.
    struct Terminal
    {
        int node;
        double current, J, K;
    };
    const Terminal terminals[3] = {
        { q.base, iB, gbe / q.betaF, gbc / q.betaR },
        { q.collector, iC, gbe * early, -gbc * early - gbc / q.betaR },
        { q.emitter, iE, -(gbe * early + gbe / q.betaF), gbc * early },
    };

    auto& gnl = *context.Gnl;
    auto& inl = *context.inl;
    for (const auto& t : terminals)
    {
        if (t.node <= 0)
            continue;
        const int r = t.node - 1;
        // Since vbe = vB - vE and vbc = vB - vC, J·vbe + K·vbc puts J + K on the base column, -K
        // on the collector and -J on the emitter; ground terminals drop out.
        if (q.base > 0)
            gnl (r, q.base - 1) += t.J + t.K;
        if (q.collector > 0)
            gnl (r, q.collector - 1) -= t.K;
        if (q.emitter > 0)
            gnl (r, q.emitter - 1) -= t.J;

        // The companion is the part of the current the conductances do not reproduce at this
        // iterate, so the linearised row gives exactly the model current here.
        const double companion = t.current - t.J * vbe - t.K * vbc;
        if (polarity > 0.0)
            inl[static_cast<std::size_t> (r)] -= companion;
        else
            inl[static_cast<std::size_t> (r)] += companion;
    }
}
} // namespace

BipolarTransistor::BipolarTransistor (double polarityOfModel, std::string elementName, int base, int collector,
                                      int emitter, double saturationCurrent, double forwardBeta, double reverseBeta,
                                      double earlyVoltage, double junctionLimit)
    : Component (std::move (elementName), base, collector)
    , node3 (emitter)
    , Is (saturationCurrent)
    , betaF (forwardBeta)
    , betaR (reverseBeta)
    , VAF (earlyVoltage)
    , vLimit (junctionLimit)
    , polarity (polarityOfModel)
{
}

void BipolarTransistor::stamp (StampContext&, double) {}

void BipolarTransistor::stampNonlinear (StampContext& context)
{
    stampTransistor ({ node1, node2, node3, Is, betaF, betaR, VAF, vLimit }, polarity, context);
}
} // namespace pccn
