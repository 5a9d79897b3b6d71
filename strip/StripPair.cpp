#include "strip/StripPair.h"

#include <cmath>

bool StripPair::canPair (const VedudodStrip& l, const VedudodStrip& r) noexcept
{
    using kovpccn::OpampStagePair;
    return l.lineSelected == r.lineSelected && l.filters.hpfOn == r.filters.hpfOn && l.filters.lpfOn == r.filters.lpfOn && l.eqOn == r.eqOn && l.eqSidechain == r.eqSidechain && l.eqPreDyn == r.eqPreDyn && l.gateKey == r.gateKey && OpampStagePair::canPair (l.lineAmp, r.lineAmp) && OpampStagePair::canPair (l.micAmp, r.micAmp) && OpampStagePair::canPair (l.eqAmp, r.eqAmp) && OpampStagePair::canPair (l.outAmp, r.outAmp) && VedudodEqPair::canPair (l.eq, r.eq);
}

void StripPair::load (VedudodStrip& left, VedudodStrip& right) noexcept
{
    strips[0] = &left;
    strips[1] = &right;
    lineAmp.load (left.lineAmp, right.lineAmp);
    micAmp.load (left.micAmp, right.micAmp);
    eqAmp.load (left.eqAmp, right.eqAmp);
    outAmp.load (left.outAmp, right.outAmp);
    hpf.load (left.filters.hpf, right.filters.hpf);
    lpf.load (left.filters.lpf, right.filters.lpf);
    eq.load (left.eq, right.eq);
}

void StripPair::store() noexcept
{
    auto& left = *strips[0];
    auto& right = *strips[1];
    lineAmp.store (left.lineAmp, right.lineAmp);
    micAmp.store (left.micAmp, right.micAmp);
    eqAmp.store (left.eqAmp, right.eqAmp);
    outAmp.store (left.outAmp, right.outAmp);
    hpf.store (left.filters.hpf, right.filters.hpf);
    lpf.store (left.filters.lpf, right.filters.lpf);
    eq.store (left.eq, right.eq);
}

void StripPair::process (float& left, float& right, float key) noexcept
{
    using lanes::F2;
    auto& l = *strips[0];
    auto& r = *strips[1];
    if (! std::isfinite (key))
        key = 0.0f;

    // The switches are the same in both strips (canPair), so the left strip's
    // stand for both.
    F2 a = F2::of (l.enterSample (left), r.enterSample (right));
    if (l.lineSelected)
        a = lineAmp.process (a) * F2::of (l.inputGain, r.inputGain);
    else
        a = micAmp.process (F2::of (l.micDrive (a.lane0()), r.micDrive (a.lane1()))) / F2::of (l.micGain(), r.micGain());
    a = F2::of (l.addInputNoise (a.lane0()), r.addInputNoise (a.lane1()));

    if (l.filters.hpfOn)
        a = toFloat (hpf.process (toDouble (a)));
    if (l.filters.lpfOn)
        a = toFloat (lpf.process (toDouble (a)));

    if (! l.eqSidechain && l.eqPreDyn)
    {
        if (l.eqOn)
            a = eq.process (a);
        a = eqAmp.process (a);
    }

    F2 detector = l.gateKey ? F2::both (key) : a;
    if (l.eqOn && l.eqSidechain)
        detector = eq.process (detector);

    const float leftDynamics = l.dynamicsStage ({ a.lane0(), detector.lane0() });
    const float rightDynamics = r.dynamicsStage ({ a.lane1(), detector.lane1() });
    a = F2::of (leftDynamics, rightDynamics);

    if (! l.eqSidechain && ! l.eqPreDyn)
    {
        if (l.eqOn)
            a = eq.process (a);
        a = eqAmp.process (a);
    }

    a = outAmp.process (a * F2::of (l.faderGain, r.faderGain)) * F2::of (l.trimGain, r.trimGain);
    left = l.leaveSample (a.lane0());
    right = r.leaveSample (a.lane1());
}
