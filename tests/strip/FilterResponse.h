#pragma once

// Measuring helpers for the filter tests: the analytic response of a section,
// the response read from a recorded impulse response, and the gain of a
// sample processor measured with a steady sine (least-squares fit of the
// output to a sine, a cosine and a constant at the test frequency).

#include "strip/Biquad.h"

#include <cmath>
#include <complex>
#include <vector>

namespace filtertest
{
constexpr double pi = 3.14159265358979323846;

inline std::complex<double> biquadResponse (const Biquad& b, double freq, double rate)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * freq / rate); // z^-1
    return (b.b0 + b.b1 * z1 + b.b2 * z1 * z1) / (1.0 + b.a1 * z1 + b.a2 * z1 * z1);
}

inline double biquadGainDb (const Biquad& b, double freq, double rate)
{
    return 20.0 * std::log10 (std::abs (biquadResponse (b, freq, rate)));
}

// Gain at `freq` of a system whose impulse response is `h`.
inline double impulseGainDb (const std::vector<double>& h, double freq, double rate)
{
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -2.0 * pi * freq * (double) n / rate);
    return 20.0 * std::log10 (std::abs (sum));
}

// Feeds a sine of `amplitude` through `process` (float in, float out), skips
// `settle` samples and fits the next `measure` output samples. Returns the
// gain in dB.
template <typename Process>
double sineGainDb (Process&& process, double freq, double rate, double amplitude, int settle, int measure)
{
    const double w = 2.0 * pi * freq / rate;
    for (int n = 0; n < settle; ++n)
        process (static_cast<float> (amplitude * std::sin (w * n)));

    // Normal equations of y = a sin + b cos + c.
    double m[3][3] = {}, v[3] = {};
    for (int n = settle; n < settle + measure; ++n)
    {
        const double y = process (static_cast<float> (amplitude * std::sin (w * n)));
        const double basis[3] = { std::sin (w * n), std::cos (w * n), 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            v[i] += basis[i] * y;
            for (int j = 0; j < 3; ++j)
                m[i][j] += basis[i] * basis[j];
        }
    }

    // Gaussian elimination; the system is small and well conditioned.
    for (int c = 0; c < 3; ++c)
        for (int r = c + 1; r < 3; ++r)
        {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 3; ++k)
                m[r][k] -= f * m[c][k];
            v[r] -= f * v[c];
        }
    double x[3];
    for (int r = 2; r >= 0; --r)
    {
        double s = v[r];
        for (int k = r + 1; k < 3; ++k)
            s -= m[r][k] * x[k];
        x[r] = s / m[r][r];
    }
    return 20.0 * std::log10 (std::hypot (x[0], x[1]) / amplitude);
}
} // namespace filtertest
