/*
 * Sets a section's coefficients or clears its states; neither call touches the other half.
 */
#include "strip/Biquad.h"

void Biquad::setCoefficients (double nb0, double nb1, double nb2, double na1, double na2) noexcept
{
    b0 = nb0;
    b1 = nb1;
    b2 = nb2;
    a1 = na1;
    a2 = na2;
}

void Biquad::setIdentity() noexcept
{
    setCoefficients (1.0, 0.0, 0.0, 0.0, 0.0);
}

void Biquad::clearState() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
}
