#include "strip/CutFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// fmax/fmin drop a NaN operand, so a NaN corner ends on the lower limit
// instead of reaching the design.
float clampCorner (float hz, float lo, float hi) noexcept
{
    return std::fmin (std::fmax (hz, lo), hi);
}
} // namespace

void CutFilters::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    hpf.clearState();
    lpf.clearState();
    update();
}

void CutFilters::setParameters (float newHpfHz, bool newHpfOn, float newLpfHz, bool newLpfOn) noexcept
{
    if (newHpfOn && ! hpfOn)
        hpf.clearState();
    hpfOn = newHpfOn;

    if (newLpfOn && ! lpfOn)
        lpf.clearState();
    lpfOn = newLpfOn;

    // A section is designed again only when its corner moved: the same
    // corner gives the same coefficients. A NaN corner never equals the last
    // one, so it is designed (onto the lower limit) every time.
    if (newHpfHz != hpfHz)
    {
        hpfHz = newHpfHz;
        designHighPass();
    }
    if (newLpfHz != lpfHz)
    {
        lpfHz = newLpfHz;
        designLowPass();
    }
}

void CutFilters::update() noexcept
{
    designHighPass();
    designLowPass();
}

void CutFilters::designHighPass() noexcept
{
    designSection (hpf, clampCorner (hpfHz, 20.0f, 320.0f), true);
}

void CutFilters::designLowPass() noexcept
{
    designSection (lpf, clampCorner (lpfHz, 6000.0f, 19000.0f), false);
}

void CutFilters::designSection (Biquad& section, double frequency, bool highPass) const noexcept
{
    const double w0 = twoPi * std::min (0.49 * sampleRate, frequency) / sampleRate;
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / 1.41421356; // sin(w0) / (2 Q), Q = 0.70710678
    const double a0 = 1.0 + alpha;

    const double a1 = -2.0 * cs / a0;
    const double a2 = (1.0 - alpha) / a0;

    if (highPass)
    {
        const double b0 = (1.0 + cs) * 0.5 / a0;
        section.setCoefficients (b0, -(1.0 + cs) / a0, b0, a1, a2);
    }
    else
    {
        const double b0 = (1.0 - cs) * 0.5 / a0;
        section.setCoefficients (b0, (1.0 - cs) / a0, b0, a1, a2);
    }
}
