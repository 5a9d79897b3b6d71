#pragma once

#include "circuit/OpampStagePair.h"
#include "strip/BiquadPair.h"
#include "strip/VedudodEqPair.h"
#include "strip/VedudodStrip.h"

// Two strips of one stereo instance run sample by sample with their
// amplifiers, cut filters and equalisers side by side in lanes; the rest of
// each strip (transformer, dynamics, VCA, supply colouring) runs on the strip
// itself, the left strip's dynamics before the right one's as the stereo link
// requires. Each output is bit for bit VedudodStrip::processSample's.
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

    void process (float& left, float& right, float key) noexcept;

private:
    VedudodStrip* strips[2] {};
    kovpccn::OpampStagePair lineAmp, micAmp, eqAmp, outAmp;
    BiquadPair hpf, lpf;
    VedudodEqPair eq;
};
