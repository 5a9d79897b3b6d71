#include "strip/BiquadCascade.h"

void BiquadCascade::setHalfbandLowpass() noexcept
{
    // b0 b1 b2 a1 a2 per section (a0 = 1). The first section carries the
    // whole passband gain; the others have unit-gain zero pairs on the
    // unit circle, which place the stopband notches.
    static constexpr double coefficients[5][5] = {
        { 0.01353226862496, 0.02428624281601, 0.01353226862496, -0.7376287373048, 0.1867022128456 },
        { 1.0, 0.8770500270733, 1.0, -0.5766676138656, 0.4340984170267 },
        { 1.0, 0.276801040231, 1.0, -0.4091842374924, 0.6957317118635 },
        { 1.0, 0.0137159734504, 1.0, -0.3092622540854, 0.8641353980366 },
        { 1.0, -0.08112339330491, 1.0, -0.2706034399735, 0.9619302718804 },
    };

    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto& c = coefficients[i];
        sections[i].setCoefficients (c[0], c[1], c[2], c[3], c[4]);
    }
}

void BiquadCascade::clearState() noexcept
{
    for (auto& s : sections)
        s.clearState();
}
