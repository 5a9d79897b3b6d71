/*
 * Packs a left and a right section, or two cascades section by section, into two-lane D2 values
 * (lane 0 left, lane 1 right) so both channels filter together. Load copies coefficients and
 * states; store writes back only the states, so the left and right sections see the pair's
 * progress only after store.
 */
#include "strip/BiquadPair.h"

void BiquadPair::load (const Biquad& left, const Biquad& right) noexcept
{
    using lanes::D2;
    b0 = D2::of (left.b0, right.b0);
    b1 = D2::of (left.b1, right.b1);
    b2 = D2::of (left.b2, right.b2);
    a1 = D2::of (left.a1, right.a1);
    a2 = D2::of (left.a2, right.a2);
    s1 = D2::of (left.s1, right.s1);
    s2 = D2::of (left.s2, right.s2);
}

void BiquadPair::store (Biquad& left, Biquad& right) const noexcept
{
    // Coefficients belong to the designs and are only read here.
    left.s1 = s1.lane0();
    left.s2 = s2.lane0();
    right.s1 = s1.lane1();
    right.s2 = s2.lane1();
}

void BiquadCascadePair::load (const BiquadCascade& left, const BiquadCascade& right) noexcept
{
    for (size_t i = 0; i < sections.size(); ++i)
        sections[i].load (left.sections[i], right.sections[i]);
}

void BiquadCascadePair::store (BiquadCascade& left, BiquadCascade& right) const noexcept
{
    for (size_t i = 0; i < sections.size(); ++i)
        sections[i].store (left.sections[i], right.sections[i]);
}
