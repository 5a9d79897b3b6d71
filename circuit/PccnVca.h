#pragma once

#include "circuit/CircuitStage.h"

namespace kovpccn
{
// The long-tailed NPN pair on +/- 15 V, with its input on the source "Vsig"
// and its output on the node "c1"; not prepared.
void addVcaPair (pccn::Circuit& c);

// The compressor's and gate's VCA as a long-tailed NPN pair, output at Q1's
// collector. Deeper gain reduction drives the pair harder and scales its output
// back by the same factor.
class PccnVca : public CircuitStage
{
public:
    PccnVca() = default;
    ~PccnVca() override = default;

    double driveSlope = 0.06; // drive added per dB of gain reduction
    double outputNorm = 1.0;  // output scale at drive 1, set by buildCircuit

protected:
    void buildCircuit (double sampleRate) override;
};
} // namespace kovpccn
