/*
 * Turns Mersenne Twister output into uniform floats and steps a bounded random walk.
 */
#include "strip/SupplyRandom.h"

float uniformFromGenerator (std::mt19937& generator, float lo, float hi)
{
    const auto u = static_cast<std::uint32_t> (generator()) >> 8;
    return lo + (hi - lo) * (static_cast<float> (u) / 16777216.0f);
}

float RandomWalk::step()
{
    value += uniformFromGenerator (generator, -stepSize, stepSize);
    // Overshoot folds back at half size: upper 1, value 1.2 gives 0.9.
    if (value > upper)
        value = upper - (value - upper) * 0.5f;
    if (value < lower)
        value = lower + (lower - value) * 0.5f;
    return value;
}
