#pragma once

#include "circuit/Lanes.h"
#include "strip/Biquad.h"
#include "strip/BiquadCascade.h"

#include <array>

// Two biquad sections, one per channel, side by side in lanes: each lane
// computes exactly what its Biquad's process computes, silence snap included.
// Loaded from and stored back to the two sections, which stay the reference.
struct BiquadPair
{
    lanes::D2 b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, s1 {}, s2 {};

    void load (const Biquad& left, const Biquad& right) noexcept;
    void store (Biquad& left, Biquad& right) const noexcept;

    lanes::D2 process (lanes::D2 x) noexcept
    {
        using lanes::D2;
        const D2 y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        // Only a zero input can snap the states; testing for it first keeps
        // the snap off the states' recurrence while audio runs.
        const D2 silent = x == D2::both (0.0);
        if (maskBits (silent) != 0)
        {
            const D2 quiet = silent & (abs (s1) + abs (s2) < D2::both (Biquad::stateFloor));
            s1 = zeroWhere (quiet, s1);
            s2 = zeroWhere (quiet, s2);
        }
        return y;
    }
};

// Two cascades side by side, with BiquadCascade::processPair's order: every
// section takes the first sample before the second.
struct BiquadCascadePair
{
    std::array<BiquadPair, 5> sections;

    void load (const BiquadCascade& left, const BiquadCascade& right) noexcept;
    void store (BiquadCascade& left, BiquadCascade& right) const noexcept;

    void processPair (lanes::D2& a, lanes::D2& b) noexcept
    {
        for (auto& s : sections)
        {
            a = s.process (a);
            b = s.process (b);
        }
    }
};
