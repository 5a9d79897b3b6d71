/*
 * Plain defaults for every control, so a default-constructed snapshot is a complete setting; the
 * strip reads it whole on each update.
 */
#pragma once

// One block's snapshot of the strip's 46 user parameters, in parameter units.
struct VedudodParams
{
    // Used only while lineSelected is false.
    float inGain = 20.0f;
    float lineGain = 0.0f;
    bool phase = false;
    bool lineSelected = true; // the line input is in use while "inLine" is off
    bool inPad = false;
    float hpfHz = 31.5f;
    bool hpfOn = false;
    float lpfHz = 18000.0f;
    bool lpfOn = false;
    // 0 switches the gate off; any other value enables it.
    int gateMode = 0;
    float gateThr = -10.0f;
    float gateRange = 40.0f;
    float gateRel = 300.0f;
    float gateHyst = 2.0f;
    bool gateFast = false;
    bool gateInv = false;
    bool gateKey = false;
    bool gateThrPull = false;
    bool compOn = false;
    float compThr = 20.0f;
    float compRatio = 4.0f;
    float compRel = 300.0f;
    float compMkp = 0.0f;
    bool compFast = false;
    bool compAuto = true;
    bool compThrPull = false;
    bool eqOn = true;
    bool eqSidechain = false;
    bool eqPreDyn = false;
    float loFreq = 100.0f;
    float loGain = 0.0f;
    // When false the low band becomes a bell of Q 0.71, or 2 with loHiQ.
    bool loShelf = true;
    bool loHiQ = false;
    float m1Freq = 580.0f;
    float m1Gain = 0.0f;
    float m1Q = 1.0f;
    float m2Freq = 3600.0f;
    float m2Gain = 0.0f;
    float m2Q = 1.0f;
    float hiFreq = 7000.0f;
    float hiGain = 0.0f;
    bool hiShelf = true;
    bool hiHiQ = false;
    float fader = 0.0f;
    float outTrim = 0.0f;
    // Only the value 1 links the strip's dynamics to its partner's.
    int linkMode = 0;
};
