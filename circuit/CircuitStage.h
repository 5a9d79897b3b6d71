#pragma once

#include "circuit/Circuit.h"

namespace kovpccn
{
// A simulated circuit as a sample-in, sample-out stage: each sample becomes the
// input offset of one source, the circuit advances one step, and one node's
// voltage relative to its rest value comes out.
class CircuitStage
{
public:
    CircuitStage() = default;
    virtual ~CircuitStage() = default;
    CircuitStage (const CircuitStage&) = delete;
    CircuitStage& operator= (const CircuitStage&) = delete;

    // Builds the circuit from scratch, lets it settle for 80 ms at zero input and
    // records the rest output.
    void prepare (double sampleRate);

    // One time step with input x; the output node's voltage minus its rest value
    // in volts (outputScale is for the caller to apply).
    double processSample (double x);

    pccn::Circuit circuit;
    int inputElement = -1;
    int outputNode = 0;
    double inputScale = 3.472;
    double outputScale = 0.28801843317972353;
    double drive = 1.0;
    double restOutput = 0.0;

protected:
    // Must fill `circuit` (prepared, operating point solved) and set
    // inputElement to an existing element.
    virtual void buildCircuit (double sampleRate) = 0;

private:
    void setInput (double volts);
};
} // namespace kovpccn
