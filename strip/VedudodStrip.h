#pragma once

#include "circuit/OpampStage.h"
#include "circuit/VcaShaper.h"
#include "strip/CutFilters.h"
#include "strip/Dynamics.h"
#include "strip/InputTransformer.h"
#include "strip/PowerSupplyModel.h"
#include "strip/VedudodEq.h"
#include "strip/VedudodParams.h"

#include <cstdint>
#include <limits>

// One channel of the console strip: input stage, filters, equaliser,
// dynamics through the VCA, fader, output amplifier, trim and the supply's
// colouring. Runs at the host rate; reports no latency.
class VedudodStrip
{
public:
    void prepare (double sampleRate);
    void setParameters (const VedudodParams& p);
    float processSample (float x, float key);

    // processSample in three steps, for running two strips side by side:
    // finishSample(dynamicsStage(beginSample(x, key))) is processSample. Only
    // dynamicsStage reads the partner, so two linked strips give the results
    // of processSample left then right as long as the left strip's
    // dynamicsStage runs before the right one's.
    struct Pending
    {
        float audio;
        float detector;
    };
    Pending beginSample (float x, float key);
    float dynamicsStage (Pending p);
    float finishSample (float a);

    // The per-channel steps of beginSample and finishSample around the
    // stages that StripPair runs for both channels at once. In order:
    // enterSample (non-finite input to silence, gain glides, phase and pad),
    // the input amplifier (line), or micDrive, the microphone amplifier and a
    // division by micGain; then addInputNoise. leaveSample takes the output
    // trim's result through the supply's colouring.
    float enterSample (float x);
    float micDrive (float a);
    float micGain() const { return 0.1f * inputGain; }
    float addInputNoise (float a);
    float leaveSample (float a);

    // leaveSample for a strip whose supply and ripple run in step with
    // twin's (inStepWith), after twin's leaveSample for the same sample: the
    // sines of the hum and ripple are taken over instead of computed again.
    float leaveSampleAlongside (float a, const VedudodStrip& twin);
    bool inStepWith (const VedudodStrip& other) const;

    // The compressor and gate gains in dB as the link and the meters count
    // them: a switched-off section counts 0 whatever its member last held.
    float activeCompGainDb() const;
    float activeGateGainDb() const;

    double sampleRate = 48000.0;
    PowerSupplyModel psu;
    InputTransformer transformer;
    kovpccn::OpampStage micAmp, lineAmp, eqAmp, outAmp;
    kovpccn::VcaShaper vca;
    Dynamics dynamics;
    VedudodEq eq;
    CutFilters filters;

    float inputGain = 1.0f, faderGain = 1.0f, trimGain = 1.0f;
    float inputGainTarget = 1.0f, faderGainTarget = 1.0f, trimGainTarget = 1.0f;
    // Until the first snapshot the gains above stand for no setting at all:
    // that snapshot places them at its targets instead of gliding from unity,
    // so a fresh instance does not open with a burst at the wrong level. A
    // later preparation leaves the gains where they are, mid-glide or not.
    bool gainsPlaced = false;
    float smoothingCoef = 1.0f;
    float phaseSign = 1.0f, padIn = 1.0f, padOut = 1.0f;
    bool lineSelected = false;
    float humLevel = 8e-6f;
    float presence = 0.0f;
    std::uint32_t inputNoiseState = 22222;
    float inputNoiseLowpass = 0.0f;
    std::uint32_t outputNoiseState = 909091;
    float ripplePhase = 0.0f;
    float ripple = 0.0f; // sin (ripplePhase)
    float rippleIncrement = 0.0f;
    float outputLowpass = 0.0f;
    float outputLowpassCoef = 0.0f;
    float transformerLowpass = 0.0f;
    float transformerLowpassCoef = 1.0f;
    bool compOn = false, eqOn = true, gateKey = false, linked = false;
    VedudodStrip* partner = nullptr;
    bool eqSidechain = false, eqPreDyn = false;
    int gateMode = 0;
    float makeupDb = 0.0f, autoGainState = 0.0f, makeupGain = 1.0f;
    bool compAuto = true;
    int latencySamples = 0;

private:
    // A gain set in dB, converted only when the setting changes: a power per
    // gain and block adds up at small blocks.
    struct DbGain
    {
        float db = std::numeric_limits<float>::quiet_NaN();
        float gain = 1.0f;
        float operator() (float newDb);
    };
    DbGain inputGainDb, faderGainDb, trimGainDb, makeupGainDb;

    void setEqBands (const VedudodParams& p);
    float inputStage (float a);
    float applyDynamics (float a, float detector);
    float colourOutput (float a, const VedudodStrip* twin);
};
