/*
 * Designs the equaliser's band filters at the doubled rate and prepares its resamplers and band
 * amplifiers. prepare fixes sampleRate first, since every design reads it, then clears states,
 * sets up resamplers and amplifiers and designs all bands. updateBand maps one band's settings to
 * one biquad: a gain under 0.001 dB gives an identity, a bell tries the Nyquist-matched design,
 * then the pole-matched one, then the RBJ formula, and shelves go straight to RBJ. Every design
 * caps the centre at 0.49 of the doubled rate, and the matched bell designs return false without
 * writing when an intermediate leaves its valid range.
 */
#include "strip/VedudodEq.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
}

void VedudodEq::prepare (double hostRate)
{
    // At a 48 kHz host this is 96000, the rate the amplifiers and every design below use.
    sampleRate = 2.0 * hostRate;

    for (auto& f : bandFilters)
        f.clearState();

    upsampler.setHalfbandLowpass();
    downsampler.setHalfbandLowpass();
    upsampler.clearState();
    downsampler.clearState();

    for (auto& amp : bandAmps)
        amp.prepare (sampleRate, false, 19.0);

    // Designing last matters: the designs read sampleRate, so running them before the assignment
    // would use the old rate.
    updateAllBands();
}

void VedudodEq::updateAllBands() noexcept
{
    for (int i = 0; i < numBands; ++i)
        updateBand (i);
}

double VedudodEq::effectiveQ (float gainDb, float q) const noexcept
{
    const float scaled = std::abs (gainDb) * gainQFactor; // single precision, as the band's control law
    // With the default factor 0.7, a 9 dB band of q 1 gets (1 + 6.3 / 18) * 1 = 1.35; the 0.2
    // floor keeps Q away from zero.
    return std::max ((1.0 + static_cast<double> (scaled) / 18.0) * static_cast<double> (q), 0.2);
}

void VedudodEq::updateBand (int index) noexcept
{
    const auto& band = bands[(size_t) index];
    auto& filter = bandFilters[(size_t) index];

    // The negated test also makes a non-finite gain an identity rather than
    // a filter full of NaN coefficients.
    if (! (std::abs (static_cast<double> (band.gainDb)) >= 0.001))
    {
        filter.setIdentity();
        return;
    }

    const double q = effectiveQ (band.gainDb, band.q);
    const double g = band.gainDb;

    // Only designRbj always writes coefficients, so it ends the bell chain as the fallback.
    switch (band.type)
    {
        case EqBandType::Bell:
            if (designBellNyquistMatched (filter, band.frequency, g, q))
                return;
            if (designBellPoleMatched (filter, band.frequency, g, q))
                return;
            designRbj (filter, RbjShape::Bell, band.frequency, g, q);
            return;
        case EqBandType::LowShelf:
            designRbj (filter, RbjShape::LowShelf, band.frequency, g, q);
            return;
        case EqBandType::HighShelf:
            designRbj (filter, RbjShape::HighShelf, band.frequency, g, q);
            return;
    }
}

void VedudodEq::designRbj (Biquad& filter, RbjShape shape, float f0, double gainDb, double q) const noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    // Keeps w0 below pi: at 96000 Hz any f0 above 47040 Hz is designed at 47040.
    const float fc = std::min (static_cast<float> (0.49 * sampleRate), f0);
    const double w0 = twoPi * static_cast<double> (fc) / sampleRate;
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);

    if (shape == RbjShape::Bell)
    {
        const double a0 = 1.0 + alpha / A;
        // A bell's b1 and a1 are equal, so the same value fills both places in b0, b1, b2, a1, a2
        // order.
        const double b1 = -2.0 * cs / a0;
        filter.setCoefficients ((1.0 + alpha * A) / a0, b1, (1.0 - alpha * A) / a0, b1, (1.0 - alpha / A) / a0);
        return;
    }

    const double beta = 2.0 * std::sqrt (A) * alpha;
    const double ap = A + 1.0;
    const double am = A - 1.0;

    if (shape == RbjShape::LowShelf)
    {
        const double a0 = ap + am * cs + beta;
        filter.setCoefficients (A * (ap - am * cs + beta) / a0,
                                2.0 * A * (am - ap * cs) / a0,
                                A * (ap - am * cs - beta) / a0,
                                -2.0 * (am + ap * cs) / a0,
                                (ap + am * cs - beta) / a0);
    }
    else
    {
        const double a0 = ap - am * cs + beta;
        filter.setCoefficients (A * (ap + am * cs + beta) / a0,
                                -2.0 * A * (am + ap * cs) / a0,
                                A * (ap + am * cs - beta) / a0,
                                2.0 * (am - ap * cs) / a0,
                                (ap - am * cs - beta) / a0);
    }
}

bool VedudodEq::designBellNyquistMatched (Biquad& filter, double f0, double gainDb, double q) const noexcept
{
    // Orfanidis' parametric equaliser with prescribed Nyquist gain: reference
    // gain 1, peak gain G, band edges at the geometric mean sqrt(G), and the
    // Nyquist gain G1 of the analogue bell (s^2 + (A/q)s + 1) / (s^2 + s/(Aq) + 1).
    const double F = sampleRate;
    const double G = std::pow (10.0, gainDb / 20.0);
    const double A = std::sqrt (G);
    // The band edges sit at sqrt(G), so GB2 equals G and the edge gain in dB is half the peak's.
    const double GB = std::sqrt (G);
    const double GB2 = GB * GB;
    const double G2 = G * G;

    const double fc = std::min (0.49 * F, f0);
    // r is Nyquist over the centre: at 96000 Hz and fc 1000, r = 48.
    const double r = (F / 2.0) / fc;
    const double oneMinusR2 = 1.0 - r * r;
    const double num = (r * A / q) * (r * A / q) + oneMinusR2 * oneMinusR2;
    const double den = (r / (A * q)) * (r / (A * q)) + oneMinusR2 * oneMinusR2;
    // G1 is the prototype's magnitude at s = j r, that is at Nyquist.
    const double G1 = std::sqrt (num / den);
    const double G12 = G1 * G1;

    // These would divide by zero in u and v; false hands the band to the next design.
    if (GB2 - G12 == 0.0 || G2 - 1.0 == 0.0)
        return false;

    const double u = (GB2 - 1.0) / (GB2 - G12);
    if (u <= 0.0)
        return false;
    const double v = (G2 - G12) / (G2 - 1.0);
    if (v <= 0.0)
        return false;

    const double w0 = twoPi * fc / F;
    const double t = std::tan (w0 / 2.0);
    const double W2 = std::sqrt (v) * t * t;
    const double DW = (1.0 + std::sqrt (u) * W2) * std::tan (w0 / (2.0 * q));

    const double P = (GB2 - 1.0) * (GB2 - G12);
    const double R = (G2 - G12) * (G2 - 1.0);
    if (P < 0.0 || R < 0.0)
        return false;
    if (std::abs (G2 - GB2) < 1e-18)
        return false;

    const double C = std::abs (GB2 - G12) * DW * DW - 2.0 * W2 * (std::abs (GB2 - G1) - std::sqrt (P));
    const double D = 2.0 * W2 * (std::abs (G2 - G1) - std::sqrt (R));

    // C + D and Bq2 feed square roots, so negative values reject the design.
    if (C + D < 0.0)
        return false;
    const double Aq = std::sqrt ((C + D) / std::abs (G2 - GB2));
    const double Bq2 = (G2 * C + GB2 * D) / std::abs (G2 - GB2);
    if (Bq2 < 0.0)
        return false;
    const double Bq = std::sqrt (Bq2);

    const double M = 1.0 + W2 + Aq;
    if (std::abs (M) < 1e-18)
        return false;

    const double b0 = (G1 + W2 + Bq) / M;
    const double b1 = -2.0 * (G1 - W2) / M;
    const double b2 = (G1 + W2 - Bq) / M;
    const double a1 = -2.0 * (1.0 - W2) / M;
    const double a2 = (1.0 + W2 - Aq) / M;

    // A NaN slips through every comparison above, so the result is checked.
    for (double c : { b0, b1, b2, a1, a2 })
        if (! std::isfinite (c))
            return false;

    filter.setCoefficients (b0, b1, b2, a1, a2);
    return true;
}

bool VedudodEq::designBellPoleMatched (Biquad& filter, double f0, double gainDb, double q) const noexcept
{
    // Vicanek's matched peaking filter: poles by impulse invariance, zeros
    // chosen so the magnitude matches the analogue bell at DC, at f0 and in
    // slope.
    const double F = sampleRate;
    const double G = std::pow (10.0, gainDb / 20.0);
    const double A = std::sqrt (G);
    const double w0 = twoPi * std::min (0.49 * F, f0) / F;
    // zeta is the damping of the prototype's poles, whose denominator is s^2 + s/(A q) + 1.
    const double zeta = 1.0 / (2.0 * A * q);

    const double decay = std::exp (-zeta * w0);
    // Complex poles (zeta <= 1) give cos, real poles give cosh; a2 is the product of the pole
    // radii either way.
    const double a1 = zeta <= 1.0 ? -2.0 * decay * std::cos (std::sqrt (1.0 - zeta * zeta) * w0)
                                  : -2.0 * decay * std::cosh (std::sqrt (zeta * zeta - 1.0) * w0);
    const double a2 = std::exp (-2.0 * zeta * w0);

    const double s = std::sin (w0 / 2.0);
    const double phi1 = s * s;
    // At tiny w0 the division by 4 phi1^2 below would blow up, so such centres fall back to RBJ.
    if (phi1 < 1e-12)
        return false;
    const double phi0 = 1.0 - phi1;
    const double phi2 = 4.0 * phi0 * phi1;

    // A0 and A1 are the squared denominator magnitudes at DC and Nyquist; with phi0, phi1 and phi2
    // they give the squared magnitude at any frequency.
    const double A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    const double A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
    const double A2 = -4.0 * a2;

    const double G2 = G * G;
    // R1 is the numerator's required squared magnitude at w0, G^2 times the denominator's there;
    // R2 matches the slope.
    const double R1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * G2;
    const double R2 = (A1 - A0 + 4.0 * (phi0 - phi1) * A2) * G2;

    // B0 = A0 makes the gain 1 at DC, as the analogue bell's is.
    const double B0 = A0;
    const double B2 = (R1 - R2 * phi1 - B0) / (4.0 * phi1 * phi1);
    const double B1 = R2 + B0 + 4.0 * (phi1 - phi0) * B2;
    if (B1 < 0.0)
        return false;

    // The numerator is rebuilt from its squared-magnitude terms, so B0, B1 and W^2 + B2 must not
    // be negative.
    const double W = (std::sqrt (B0) + std::sqrt (B1)) / 2.0;
    if (W * W + B2 < 0.0)
        return false;
    const double b0 = (W + std::sqrt (W * W + B2)) / 2.0;
    if (b0 <= 1e-12)
        return false;
    const double b1 = (std::sqrt (B0) - std::sqrt (B1)) / 2.0;
    const double b2 = -B2 / (4.0 * b0);

    for (double c : { b0, b1, b2, a1, a2 })
        if (! std::isfinite (c))
            return false;

    filter.setCoefficients (b0, b1, b2, a1, a2);
    return true;
}
