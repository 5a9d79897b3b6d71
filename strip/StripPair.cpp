/*
 * Runs two paired strips side by side in two-lane values, so each shared stage filters both
 * channels at once. canPair decides whether two strips may be run this way at all. load records
 * both strips, copies every lane stage's state out of them and checks whether their supplies run
 * in step. process then cuts the block into runs, and processRun hands each per-strip step to its
 * own strip and each lane stage to the pair's copy. store writes the lane states back, so it has
 * to run before either strip is used on its own again.
 */
#include "strip/StripPair.h"

#include <algorithm>
#include <cmath>

bool StripPair::canPair (const VedudodStrip& l, const VedudodStrip& r) noexcept
{
    using kovpccn::OpampStagePair;
    // processRun reads only the left strip's switches, so pairing needs all of them to match, and
    // every lane stage has to be able to pair as well.
    return l.lineSelected == r.lineSelected && l.filters.hpfOn == r.filters.hpfOn && l.filters.lpfOn == r.filters.lpfOn && l.eqOn == r.eqOn && l.eqSidechain == r.eqSidechain && l.eqPreDyn == r.eqPreDyn && l.gateKey == r.gateKey && OpampStagePair::canPair (l.lineAmp, r.lineAmp) && OpampStagePair::canPair (l.micAmp, r.micAmp) && OpampStagePair::canPair (l.eqAmp, r.eqAmp) && OpampStagePair::canPair (l.outAmp, r.outAmp) && VedudodEqPair::canPair (l.eq, r.eq);
}

// Calls visit (pair, stage) for every stage that runs in lanes, where
// stage (strip) is that strip's own copy.
template <typename Visit>
void StripPair::forEachLaneStage (Visit&& visit)
{
    visit (
        lineAmp, [](VedudodStrip & s) -> auto& { return s.lineAmp; });
    visit (
        micAmp, [](VedudodStrip & s) -> auto& { return s.micAmp; });
    visit (
        eqAmp, [](VedudodStrip & s) -> auto& { return s.eqAmp; });
    visit (
        outAmp, [](VedudodStrip & s) -> auto& { return s.outAmp; });
    visit (
        hpf, [](VedudodStrip & s) -> auto& { return s.filters.hpf; });
    visit (
        lpf, [](VedudodStrip & s) -> auto& { return s.filters.lpf; });
    visit (
        eq, [](VedudodStrip & s) -> auto& { return s.eq; });
}

void StripPair::load (VedudodStrip& left, VedudodStrip& right) noexcept
{
    strips[0] = &left;
    strips[1] = &right;
    // Both strips' supplies are normally prepared and run alike, so the right
    // one can take over the left one's hum and ripple; checked once per run.
    supplyInStep = right.inStepWith (left);
    // stage is passed by value: it only picks a member, and the same stage reads both strips.
    forEachLaneStage ([&left, &right] (auto& pair, auto stage)
                      { pair.load (stage (left), stage (right)); });
}

void StripPair::store() noexcept
{
    forEachLaneStage ([this] (auto& pair, auto stage)
                      { pair.store (stage (*strips[0]), stage (*strips[1])); });
}

void StripPair::process (float* left, float* right, const float* key, int n) noexcept
{
    // The last run takes whatever is left, and the key moves along with the audio only when there
    // is a key.
    for (int start = 0; start < n; start += maxRun)
        processRun (left + start, right + start, key != nullptr ? key + start : nullptr, std::min (maxRun, n - start));
}

void StripPair::processRun (float* left, float* right, const float* key, int n) noexcept
{
    using lanes::F2;
    auto& l = *strips[0];
    auto& r = *strips[1];
    // A missing or non-finite key sample reads as silence.
    const auto keyAt = [key] (int i)
    { return key != nullptr && std::isfinite (key[i]) ? key[i] : 0.0f; };

    // The switches are the same in both strips (canPair), so the left strip's
    // stand for both.
    const bool line = l.lineSelected;
    // With the EQ on the side chain, neither of these holds, and the audio skips both the EQ and
    // its amplifier.
    const bool eqBeforeDynamics = ! l.eqSidechain && l.eqPreDyn;
    const bool eqAfterDynamics = ! l.eqSidechain && ! l.eqPreDyn;

    // Gains glide per sample; each is kept for the stage that applies it.
    F2 audio[maxRun];
    F2 detector[maxRun];
    F2 inputGain[maxRun];
    F2 fader[maxRun];
    F2 trim[maxRun];

    for (int i = 0; i < n; ++i)
    {
        // Entering the strip and the mic drive are each strip's own work, so they run one lane at
        // a time.
        F2 a = F2::of (l.enterSample (left[i]), r.enterSample (right[i]));
        if (! line)
            a = F2::of (l.micDrive (a.lane0()), r.micDrive (a.lane1()));
        audio[i] = a;
        // The gains are kept per sample, since they may glide while the run is in progress.
        inputGain[i] = line ? F2::of (l.inputGain, r.inputGain) : F2::of (l.micGain(), r.micGain());
        fader[i] = F2::of (l.faderGain, r.faderGain);
        trim[i] = F2::of (l.trimGain, r.trimGain);
    }

    (line ? lineAmp : micAmp).process (audio, n);

    for (int i = 0; i < n; ++i)
    {
        // The mic gain sets how hard the amplifier is driven, not the level.
        F2 a = line ? audio[i] * inputGain[i] : audio[i] / inputGain[i];
        a = F2::of (l.addInputNoise (a.lane0()), r.addInputNoise (a.lane1()));
        if (l.filters.hpfOn)
            a = toFloat (hpf.process (toDouble (a)));
        if (l.filters.lpfOn)
            a = toFloat (lpf.process (toDouble (a)));
        audio[i] = a;
        // Without the side-chain EQ, the detector signal is picked in the dynamics loop below
        // instead.
        if (l.eqSidechain)
            detector[i] = l.gateKey ? F2::both (keyAt (i)) : a;
    }

    // This EQ pass shapes only what the dynamics hear.
    if (l.eqOn && l.eqSidechain)
        eq.process (detector, n);
    if (eqBeforeDynamics)
    {
        if (l.eqOn)
            eq.process (audio, n);
        eqAmp.process (audio, n);
    }

    for (int i = 0; i < n; ++i)
    {
        const F2 a = audio[i];
        const F2 d = l.eqSidechain ? detector[i] : (l.gateKey ? F2::both (keyAt (i)) : a);
        // Each strip's dynamics runs on its own, with its own followers and link state.
        const float leftDynamics = l.dynamicsStage ({ a.lane0(), d.lane0() });
        const float rightDynamics = r.dynamicsStage ({ a.lane1(), d.lane1() });
        audio[i] = F2::of (leftDynamics, rightDynamics);
    }

    if (eqAfterDynamics)
    {
        if (l.eqOn)
            eq.process (audio, n);
        eqAmp.process (audio, n);
    }

    // The fader comes before the output amplifier, and the trim after it.
    for (int i = 0; i < n; ++i)
        audio[i] = audio[i] * fader[i];
    outAmp.process (audio, n);

    for (int i = 0; i < n; ++i)
    {
        const F2 a = audio[i] * trim[i];
        left[i] = l.leaveSample (a.lane0());
        // The left strip always leaves first, so on each sample the right strip can take over the
        // left's hum and ripple.
        right[i] = supplyInStep ? r.leaveSampleAlongside (a.lane1(), l) : r.leaveSample (a.lane1());
    }
}
