#pragma once

#include <cmath>

// One second-order section in transposed direct form II. Coefficients are
// normalised (a0 = 1); coefficients and states are double so that low corners
// at high sample rates keep their accuracy. A new section passes its input
// through unchanged.
//
// Designing a section writes only the five coefficients: the owner decides
// when the states are cleared, so a redesign per block never clicks.
//
// Under exact silence the states are set to 0 once both are below
// stateFloor. Without flush-to-zero a decaying section otherwise ends in a
// limit cycle of subnormal numbers that never dies out and costs tens of
// times the normal work per sample. Only a zero input can drive the states
// that low (any float input keeps them at normal double magnitudes), so the
// test is gated on it and costs almost nothing while audio runs; the floor is
// hundreds of dB below any float signal.
struct Biquad
{
    static constexpr double stateFloor = 1e-30;

    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        if (x == 0.0 && std::abs (s1) + std::abs (s2) < stateFloor)
        {
            s1 = 0.0;
            s2 = 0.0;
        }
        return y;
    }

    void setCoefficients (double nb0, double nb1, double nb2, double na1, double na2) noexcept;
    void setIdentity() noexcept;
    void clearState() noexcept;
};
