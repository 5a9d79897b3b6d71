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
// States below stateFloor are set to exactly 0. Without flush-to-zero a
// decaying section otherwise ends in a limit cycle of subnormal numbers that
// never dies out and costs tens of times the normal work per sample; the
// floor is hundreds of dB below any float signal, so audio is unaffected.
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
        s1 = std::abs (s1) < stateFloor ? 0.0 : s1;
        s2 = std::abs (s2) < stateFloor ? 0.0 : s2;
        return y;
    }

    void setCoefficients (double nb0, double nb1, double nb2, double na1, double na2) noexcept;
    void setIdentity() noexcept;
    void clearState() noexcept;
};
