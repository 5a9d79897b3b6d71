#include "strip/VedudodStrip.h"

#include "circuit/VcaTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// 32-bit linear congruential noise: the new state as a signed value in -1..1.
float nextNoise (std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float> (static_cast<std::int32_t> (state)) * 4.656612873077393e-10f; // 2^-31
}

float dbToGain (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// Non-finite samples are replaced by silence on entry, so that no stage with
// memory (filters, followers, slew limiters, hysteresis) can be poisoned and
// no table index is ever formed from a non-finite value.
float finiteOrZero (float x)
{
    return std::isfinite (x) ? x : 0.0f;
}

// One step of a single-precision one-pole that cannot overflow: two finite
// samples of opposite sign near the float maximum make (input - state)
// infinite, and an infinite state turns into not-a-number on the next step and
// silences the channel for good. The rare overflowing step is redone in double
// and held at the float maximum; every other step is the plain float step.
float onePoleStep (float state, float input, float coef)
{
    const float next = state + (input - state) * coef;
    if (std::isfinite (next))
        return next;
    const double exact = (double) state + ((double) input - (double) state) * (double) coef;
    return (float) std::clamp (exact, -(double) std::numeric_limits<float>::max(), (double) std::numeric_limits<float>::max());
}
} // namespace

void VedudodStrip::prepare (double sr)
{
    sampleRate = sr;
    psu.prepare (sr);
    transformer.prepare (sr);
    micAmp.prepare (sr, false, 19.0);
    lineAmp.prepare (sr, false, 16.0);
    eqAmp.prepare (sr, false, 19.0);
    outAmp.prepare (sr, true, 16.0);
    smoothingCoef = static_cast<float> (1.0 - std::exp (-1.0 / (0.01 * sr)));
    rippleIncrement = static_cast<float> (628.318530717958 / sr);
    outputLowpassCoef = static_cast<float> (1.0 - std::exp (-1.0 / (0.18 * sr)));
    transformerLowpassCoef = static_cast<float> (std::clamp (1.0 - (48000.0 / sr) * 0.028, 0.0, 1.0));
    vca.tables = &kovpccn::sharedVcaTables();
    vca.prevInput = 0.0;
    dynamics.reset (sr);
    eq.prepare (sr);
    filters.prepare (sr);
    latencySamples = 0;
}

void VedudodStrip::setParameters (const VedudodParams& p)
{
    linked = (p.linkMode == 1);
    inputGainTarget = inputGainDb (p.lineSelected ? p.lineGain : p.inGain);
    phaseSign = p.phase ? -1.0f : 1.0f;
    padIn = p.inPad ? 0.0316228f : 1.0f;
    padOut = p.inPad ? 31.6228f : 1.0f;

    // Switching between line and microphone input jumps to the new level at
    // once; a glide would audibly sweep between two unrelated gains.
    if (p.lineSelected != lineSelected)
    {
        lineSelected = p.lineSelected;
        inputGain = inputGainTarget;
    }

    faderGainTarget = faderGainDb (p.fader);
    trimGainTarget = trimGainDb (p.outTrim);

    if (! gainsPlaced)
    {
        inputGain = inputGainTarget;
        faderGain = faderGainTarget;
        trimGain = trimGainTarget;
        gainsPlaced = true;
    }

    filters.setParameters (p.hpfHz, p.hpfOn, p.lpfHz, p.lpfOn);

    compOn = p.compOn;
    gateMode = p.gateMode;
    gateKey = p.gateKey;
    dynamics.setCompressor (p.compOn, p.compFast, p.compThr, p.compThrPull, p.compRatio, p.compRel);
    dynamics.setGate (p.gateMode, p.gateFast, p.gateInv, p.gateThr, p.gateThrPull, p.gateRange, p.gateRel, p.gateHyst);

    makeupDb = p.compMkp;
    compAuto = p.compAuto;
    makeupGain = makeupGainDb (p.compMkp);

    eqOn = p.eqOn;
    eqSidechain = p.eqSidechain;
    eqPreDyn = p.eqPreDyn;
    setEqBands (p);
}

void VedudodStrip::setEqBands (const VedudodParams& p)
{
    // The outer bands turn from shelves into bells, with a fixed low or high Q.
    const auto outerQ = [] (bool hiQ)
    { return hiQ ? 2.0f : 0.71f; };
    const EqBand settings[VedudodEq::numBands] {
        { p.loShelf ? EqBandType::LowShelf : EqBandType::Bell, p.loFreq, p.loGain, outerQ (p.loHiQ) },
        { EqBandType::Bell, p.m1Freq, p.m1Gain, p.m1Q },
        { EqBandType::Bell, p.m2Freq, p.m2Gain, p.m2Q },
        { p.hiShelf ? EqBandType::HighShelf : EqBandType::Bell, p.hiFreq, p.hiGain, outerQ (p.hiHiQ) }
    };

    // Equal settings design equal coefficients, so only a band whose
    // settings changed is designed again.
    for (int i = 0; i < VedudodEq::numBands; ++i)
    {
        auto& band = eq.bands[(size_t) i];
        const auto& wanted = settings[i];
        if (band.type == wanted.type && band.frequency == wanted.frequency && band.gainDb == wanted.gainDb && band.q == wanted.q)
            continue;
        band = wanted;
        eq.updateBand (i);
    }
}

float VedudodStrip::DbGain::operator() (float newDb)
{
    // A NaN setting never equals the last one, so it is converted every time.
    if (newDb != db)
    {
        db = newDb;
        gain = dbToGain (newDb);
    }
    return gain;
}

float VedudodStrip::processSample (float x, float key)
{
    return finishSample (dynamicsStage (beginSample (x, key)));
}

VedudodStrip::Pending VedudodStrip::beginSample (float x, float key)
{
    key = finiteOrZero (key);

    float a = addInputNoise (inputStage (enterSample (x)));
    a = filters.process (a);

    if (! eqSidechain && eqPreDyn)
    {
        if (eqOn)
            a = eq.process (a);
        a = eqAmp.process (a);
    }

    float detector = gateKey ? key : a;
    if (eqOn && eqSidechain)
        detector = eq.process (detector);

    return { a, detector };
}

float VedudodStrip::enterSample (float x)
{
    x = finiteOrZero (x);

    inputGain += (inputGainTarget - inputGain) * smoothingCoef;
    faderGain += (faderGainTarget - faderGain) * smoothingCoef;
    trimGain += (trimGainTarget - trimGain) * smoothingCoef;

    return x * (padIn * phaseSign);
}

float VedudodStrip::addInputNoise (float a)
{
    a *= padOut;
    const float w = nextNoise (inputNoiseState);
    inputNoiseLowpass += (w - inputNoiseLowpass) * 0.0045f;
    return a + (5.0f * inputNoiseLowpass + 0.78f * w) * 5.2e-8f * (lineSelected ? inputGain : 1.0f);
}

float VedudodStrip::dynamicsStage (Pending p)
{
    return applyDynamics (p.audio, p.detector);
}

float VedudodStrip::finishSample (float a)
{
    if (! eqSidechain && ! eqPreDyn)
    {
        if (eqOn)
            a = eq.process (a);
        a = eqAmp.process (a);
    }

    return leaveSample (outAmp.process (a * faderGain) * trimGain);
}

float VedudodStrip::leaveSample (float a)
{
    a = colourOutput (a, nullptr);
    return std::isfinite (a) ? a : 0.0f;
}

float VedudodStrip::leaveSampleAlongside (float a, const VedudodStrip& twin)
{
    a = colourOutput (a, &twin);
    return std::isfinite (a) ? a : 0.0f;
}

bool VedudodStrip::inStepWith (const VedudodStrip& other) const
{
    return ripplePhase == other.ripplePhase && rippleIncrement == other.rippleIncrement && psu.mainsInStepWith (other.psu);
}

float VedudodStrip::inputStage (float a)
{
    if (lineSelected)
        return lineAmp.process (a) * inputGain;

    // The mic gain sets how hard the amplifier is driven, not the level.
    return micAmp.process (micDrive (a)) / micGain();
}

float VedudodStrip::micDrive (float a)
{
    float r = transformer.process (a);
    if (! std::isfinite (r))
    {
        transformer.reset();
        r = a;
    }
    if (std::abs (r) < 1e-25f)
        r = 0.0f;

    transformerLowpass = onePoleStep (transformerLowpass, r, transformerLowpassCoef);
    return transformerLowpass * micGain();
}

float VedudodStrip::activeCompGainDb() const
{
    return dynamics.compOn ? dynamics.compGainDb : 0.0f;
}

float VedudodStrip::activeGateGainDb() const
{
    return dynamics.gateMode != 0 ? dynamics.gateGainDb : 0.0f;
}

float VedudodStrip::applyDynamics (float a, float detector)
{
    float u = (compOn || gateMode != 0) ? dynamics.process (detector) : 0.0f;
    float v = activeCompGainDb();

    if (linked && partner != nullptr)
    {
        v = std::min (v, partner->activeCompGainDb());
        u = std::min (partner->activeGateGainDb(), activeGateGainDb()) + v;
    }

    if (u != 0.0f)
        a *= dbToGain (u);
    a = vca.process (a, u);

    if (compAuto)
    {
        autoGainState += (-v - autoGainState) * 0.0006f;
        return a * dbToGain (autoGainState + makeupDb);
    }
    return a * makeupGain;
}

float VedudodStrip::colourOutput (float a, const VedudodStrip* twin)
{
    outputLowpass += (a - outputLowpass) * outputLowpassCoef;
    const float s = 0.003f * outputLowpass + a;

    const float active = std::abs (s) > 0.0001f ? 1.0f : 0.0f;
    presence += (active - presence) * (active > presence ? 0.02f : 0.0003f);

    if (twin != nullptr)
        psu.processAlongside (twin->psu, std::abs (s));
    else
        psu.process (std::abs (s));

    const float supply = 1.0f + 0.4f * (psu.rail.volts - psu.rail.nominalVolts) / psu.rail.nominalVolts;

    ripplePhase += rippleIncrement;
    if (ripplePhase > 6.2831855f)
        ripplePhase -= 6.2831855f;
    ripple = twin != nullptr ? twin->ripple : std::sin (ripplePhase);

    const float n = nextNoise (outputNoiseState);
    return ripple * 6.4e-6f * presence + (psu.hum * humLevel * presence + supply * s) + n * 3.9e-6f;
}
