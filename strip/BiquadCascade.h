#pragma once

#include "strip/Biquad.h"

#include <array>

// Five second-order sections in series. The equaliser uses two of them, with
// the same fixed tenth-order elliptic half-band low-pass, to interpolate to
// twice the host rate and to decimate back.
struct BiquadCascade
{
    std::array<Biquad, 5> sections;

    double process (double x) noexcept
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    }

    // Two consecutive samples, a first and then b. Every section still sees a
    // before b, so the results are those of two process calls; interleaving
    // them lets the processor overlap the two dependency chains.
    void processPair (double& a, double& b) noexcept
    {
        for (auto& s : sections)
        {
            a = s.process (a);
            b = s.process (b);
        }
    }

    // Loads the elliptic low-pass: passband to 0.225 of the rate it runs at,
    // at least 65 dB down from 0.245 up. Coefficients only; states are kept.
    void setHalfbandLowpass() noexcept;

    void clearState() noexcept;
};
