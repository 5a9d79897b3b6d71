#pragma once

// Magnetic core of the microphone input transformer. A leaky integral of the
// signal stands for the core's field; a Jiles-Atherton hysteresis model turns
// it into a magnetisation, which then bends the signal's own gain a little:
// low, loud material is softly compressed and picks up even-order colour, with
// memory. Single precision throughout.
//
// The model does not check its own output: a caller that gets a non-finite
// sample back calls reset() and passes its input on for that sample.
class InputTransformer
{
public:
    void prepare (double sampleRate);
    float process (float x);
    void reset();

    double fieldLeakHz = 3.0;
    double fieldGain = 96.0;
    float compressionDepth = 0.1f;
    float asymmetryDepth = 0.04f;
    float Ms = 1.0f;
    float a = 0.3f;
    float alpha = 0.0016f;
    float k = 0.12f;
    float c = 0.45f;
    float amount = 1.0f;
    float leakPerSample = 0.0f;
    float gainPerSample = 0.0f;
    float field = 0.0f;
    float magnetisation = 0.0f;
    float previousField = 0.0f;
};
