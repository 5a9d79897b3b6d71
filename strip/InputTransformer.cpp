#include "strip/InputTransformer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The field decays geometrically once the signal stops and would end in (or
// stick at) subnormal values, which are slow when the host leaves
// flush-to-zero off. Far below any level that reaches the output.
constexpr float fieldSnap = 1.0e-30f;

constexpr float seriesBelow = 0.35f;

// The core is deep in saturation long before the field gets here (q = He / a
// is over 300), so a larger field changes nothing while it lasts, but it
// would take the 3 Hz leak seconds to bring back: a single sample near the
// float maximum would leave the core saturated, and the channel 0.5 dB down,
// for over four seconds. Normal material stays far below (a held input of
// 1.0 settles at about 5).
constexpr float fieldLimit = 100.0f;

float snapToZero (float v)
{
    return std::fabs (v) < fieldSnap ? 0.0f : v;
}
} // namespace

void InputTransformer::prepare (double sampleRate)
{
    fieldLeakHz = 3.0;
    fieldGain = 96.0;
    compressionDepth = 0.1f;
    asymmetryDepth = 0.04f;
    Ms = 1.0f;
    a = 0.3f;
    alpha = 0.0016f;
    k = 0.12f;
    c = 0.45f;
    amount = 1.0f;
    leakPerSample = static_cast<float> (twoPi * fieldLeakHz / sampleRate);
    gainPerSample = static_cast<float> (fieldGain / sampleRate);
    reset();
}

void InputTransformer::reset()
{
    field = 0.0f;
    magnetisation = 0.0f;
    previousField = 0.0f;
}

float InputTransformer::process (float x)
{
    const float H = std::clamp (snapToZero (field + x * gainPerSample - field * leakPerSample), -fieldLimit, fieldLimit);
    field = H;

    const float dH = H - previousField;
    const float direction = dH >= 0.0f ? 1.0f : -1.0f;
    float M = magnetisation;

    // Anhysteretic (Langevin) magnetisation and its slope. The closed form
    // subtracts two terms of size 1/q (and 1/q^2 for the slope), so in single
    // precision it loses everything for small q: at q = 0.01 its error is
    // already larger than the result. Below seriesBelow the first three terms
    // of the Taylor series are used instead; at the switch-over both forms
    // agree to about 1e-5 relative.
    const float He = H + alpha * M;
    const float q = He / a;
    float Man, dMan;
    if (std::fabs (q) < seriesBelow)
    {
        const float q2 = q * q;
        Man = Ms * q * (1.0f / 3.0f - q2 * (1.0f / 45.0f - q2 * (2.0f / 945.0f)));
        dMan = (Ms / a) * (1.0f / 3.0f - q2 * (1.0f / 15.0f - q2 * (2.0f / 189.0f)));
    }
    else
    {
        const float L = 1.0f / std::tanh (q);
        Man = Ms * (L - 1.0f / q);
        dMan = (Ms / a) * (1.0f - L * L) + Ms * a / (He * He);
    }

    float r = k * direction - alpha * (Man - M);
    if (std::fabs (r) < 0.01f * k)
        r = r >= 0.0f ? 0.01f * k : -0.01f * k;

    float d = 1.0f - alpha * c * dMan;
    if (std::fabs (d) < 1.0e-6f)
        d = d >= 0.0f ? 1.0e-6f : -1.0e-6f;

    // The magnetisation never moves against the change of the field.
    const float chi = std::max ((c * dMan + (1.0f - c) * (Man - M) / r) / d, 0.0f);
    M = std::clamp (M + chi * dH, -Ms, Ms);
    magnetisation = M;
    previousField = H;

    const float m = M / Ms;
    return x * (1.0f - amount * compressionDepth * m * m + amount * asymmetryDepth * std::fabs (m) * m);
}
