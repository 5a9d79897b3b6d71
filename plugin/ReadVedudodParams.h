#pragma once

#include "strip/VedudodParams.h"

// Fills one block's snapshot from a look-up of raw parameter values by ID
// (parameter units; 0 or 1 for a switch, the index for a choice). A switch is
// on only above 0.5, so exactly 0.5 reads as off. Every ID is looked up once,
// always in the same order: ParameterSnapshot depends on that.
template <typename RawValueById>
VedudodParams readVedudodParams (RawValueById&& value)
{
    const auto on = [&value] (const char* id)
    { return value (id) > 0.5f; };

    VedudodParams p;
    p.inGain = value ("inGain");
    p.lineGain = value ("lineGain");
    p.phase = on ("phase");
    p.lineSelected = value ("inLine") <= 0.5f;
    p.inPad = on ("inPad");
    p.hpfHz = value ("hpfHz");
    p.hpfOn = on ("hpfOn");
    p.lpfHz = value ("lpfHz");
    p.lpfOn = on ("lpfOn");
    p.gateMode = static_cast<int> (value ("gateMode"));
    p.gateThr = value ("gateThr");
    p.gateRange = value ("gateRange");
    p.gateRel = value ("gateRel");
    p.gateHyst = value ("gateHyst");
    p.gateFast = on ("gateFast");
    p.gateInv = on ("gateInv");
    p.gateKey = on ("gateKey");
    p.gateThrPull = on ("gateThrPull");
    p.compOn = on ("compOn");
    p.compThr = value ("compThr");
    p.compRatio = value ("compRatio");
    p.compRel = value ("compRel");
    p.compMkp = value ("compMkp");
    p.compFast = on ("compFast");
    p.compAuto = on ("compAuto");
    p.compThrPull = on ("compThrPull");
    p.eqOn = on ("eqOn");
    p.eqSidechain = on ("eqSidechain");
    p.eqPreDyn = on ("eqPreDyn");
    p.loFreq = value ("loFreq");
    p.loGain = value ("loGain");
    p.loShelf = on ("loShelf");
    p.loHiQ = on ("loHiQ");
    p.m1Freq = value ("m1Freq");
    p.m1Gain = value ("m1Gain");
    p.m1Q = value ("m1Q");
    p.m2Freq = value ("m2Freq");
    p.m2Gain = value ("m2Gain");
    p.m2Q = value ("m2Q");
    p.hiFreq = value ("hiFreq");
    p.hiGain = value ("hiGain");
    p.hiShelf = on ("hiShelf");
    p.hiHiQ = on ("hiHiQ");
    p.fader = value ("fader");
    p.outTrim = value ("outTrim");
    p.linkMode = static_cast<int> (value ("linkMode"));
    return p;
}
