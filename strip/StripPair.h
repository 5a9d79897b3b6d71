#pragma once

#include "circuit/OpampStagePair.h"
#include "strip/BiquadPair.h"
#include "strip/VedudodEqPair.h"
#include "strip/VedudodStrip.h"

// Two strips of one stereo instance with their amplifiers, cut filters and
// equalisers side by side in lanes; the rest of each strip (transformer,
// dynamics, VCA, supply colouring) runs on the strip itself, the left strip's
// dynamics before the right one's as the stereo link requires. Each output is
// bit for bit VedudodStrip::processSample's.
//
// Samples go through in short runs, stage group by stage group (input to cut
// filters, equaliser, dynamics, equaliser, output): every stage keeps its own
// state and sees its samples in order, so the results are those of one
// sample at a time, while the processor overlaps consecutive samples.
//
// load copies the lane stages' states out of the strips, store copies them
// back: between the two the strips' own copies of those stages are stale, so a
// run is one block, loaded at its start and stored at its end.
class StripPair
{
public:
    // Whether the two strips are switched alike (one shared sequence of steps)
    // and their stages can share lanes.
    static bool canPair (const VedudodStrip& left, const VedudodStrip& right) noexcept;

    void load (VedudodStrip& left, VedudodStrip& right) noexcept;
    void store() noexcept;

    // n samples of both channels in place; key may be null (silence).
    void process (float* left, float* right, const float* key, int n) noexcept;

private:
    static constexpr int maxRun = VedudodEqPair::maxBlock;
    void processRun (float* left, float* right, const float* key, int n) noexcept;
    template <typename Visit>
    void forEachLaneStage (Visit&& visit);

    VedudodStrip* strips[2] {};
    bool supplyInStep = false;
    kovpccn::OpampStagePair lineAmp, micAmp, eqAmp, outAmp;
    BiquadPair hpf, lpf;
    VedudodEqPair eq;
};
