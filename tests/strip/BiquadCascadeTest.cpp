#include "strip/BiquadCascade.h"
#include "FilterResponse.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Impulse response of one resampling low-pass. Its slowest pole has radius
// 0.98, so after 4000 samples the tail is below 1e-35 and the truncated
// response is the filter's response to within rounding.
std::vector<double> halfbandImpulseResponse()
{
    BiquadCascade c;
    c.setHalfbandLowpass();
    std::vector<double> h (4000);
    for (std::size_t n = 0; n < h.size(); ++n)
        h[n] = c.process (n == 0 ? 1.0 : 0.0);
    return h;
}
} // namespace

// Frequencies are fractions of the rate the cascade runs at (twice the host rate).
TEST (BiquadCascade, HalfbandPassbandAndStopbandMeasuredFromItsImpulseResponse)
{
    const auto h = halfbandImpulseResponse();

    double passMin = 0.0, passMax = -100.0;
    for (int i = 0; i <= 450; ++i)
    {
        const double g = filtertest::impulseGainDb (h, 0.225 * i / 450.0, 1.0);
        passMin = std::min (passMin, g);
        passMax = std::max (passMax, g);
    }
    // Equiripple passband: 0 to -0.02 dB per cascade, up to 0.45 of the host rate.
    EXPECT_GE (passMin, -0.02 - 1e-6);
    EXPECT_LE (passMax, 1e-6);

    double stopMax = -1000.0;
    for (int i = 0; i <= 1020; ++i)
        stopMax = std::max (stopMax, filtertest::impulseGainDb (h, 0.245 + 0.255 * i / 1020.0, 1.0));
    // The stopband ripple peaks sit at 65.000 dB; the allowance is rounding.
    EXPECT_LE (stopMax, -65.0 + 1e-6);

    // The band edge: -3 dB between 0.228 and 0.229 of the rate.
    EXPECT_GT (filtertest::impulseGainDb (h, 0.228, 1.0), -3.0);
    EXPECT_LT (filtertest::impulseGainDb (h, 0.229, 1.0), -3.0);
}

TEST (BiquadCascade, LoadingCoefficientsKeepsTheStates)
{
    BiquadCascade c;
    c.setHalfbandLowpass();
    c.process (1.0);
    const double s1 = c.sections[4].s1;
    ASSERT_NE (s1, 0.0);
    c.setHalfbandLowpass();
    EXPECT_EQ (c.sections[4].s1, s1);
    c.clearState();
    for (const auto& s : c.sections)
        EXPECT_TRUE (s.s1 == 0.0 && s.s2 == 0.0);
}
