#include "circuit/CircuitStage.h"

namespace kovpccn
{
void CircuitStage::setInput (double volts)
{
    // A stage whose builder found no input element simply gets no input.
    if (inputElement >= 0 && (size_t) inputElement < circuit.inputs.size())
        circuit.inputs[(size_t) inputElement] = volts;
}

void CircuitStage::prepare (double sampleRate)
{
    buildCircuit (sampleRate);
    const int settleSteps = int (sampleRate * 0.08);
    for (int i = 0; i < settleSteps; ++i)
    {
        setInput (0.0);
        circuit.step();
    }
    restOutput = circuit.nodeVoltage (outputNode);
}

double CircuitStage::processSample (double x)
{
    setInput (x * inputScale * drive);
    circuit.step();
    return circuit.nodeVoltage (outputNode) - restOutput;
}
} // namespace kovpccn
