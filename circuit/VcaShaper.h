#pragma once

#include "circuit/VcaTables.h"

namespace kovpccn
{
// Adds the VCA's colouration to a sample, blending the tables of the two levels
// that bracket the gain reduction. No level change: the caller applies the gain.
class VcaShaper
{
public:
    // x plus the residual for the reduction's magnitude (dB, capped at 24). A
    // not-a-number sample or reduction returns 0 and clears the anti-aliasing
    // history; any other non-finite result is returned as 0.
    float process (float x, float gainReductionDb);

    // Set by the owner whenever it prepares.
    const VcaTables* tables = nullptr;
    double prevInput = 0.0;
};
} // namespace kovpccn
