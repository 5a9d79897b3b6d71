#pragma once

#include <cstdint>
#include <random>

// Random sources of the power-supply model. Each owns its own Mersenne
// Twister with a fixed seed, so every channel and every instance wanders the
// same way after a prepare.

// lo + (hi - lo) * u / 2^24 from the top 24 bits of one generator output:
// exactly representable steps in single precision, one draw per value.
float uniformFromGenerator (std::mt19937& generator, float lo, float hi);

// A bounded random walk that reflects (at half strength) off its bounds.
class RandomWalk
{
public:
    void seed (std::uint32_t seedValue) { generator.seed (seedValue); }
    float step();

    std::mt19937 generator;
    float value = 0.0f;
    float stepSize = 0.0f;
    float lower = 0.0f;
    float upper = 0.0f;
};

// White noise with a peak of 0.125.
class RowNoise
{
public:
    void seed (std::uint32_t seedValue) { generator.seed (seedValue); }
    float next() { return uniformFromGenerator (generator, -1.0f, 1.0f) * 0.125f; }

    std::mt19937 generator;
};
