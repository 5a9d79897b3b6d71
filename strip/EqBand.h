#pragma once

// Shape of one equaliser band.
enum class EqBandType
{
    LowShelf = 0,
    Bell = 1,
    HighShelf = 2
};

// The settings one band is designed from. A new band is a 0 dB bell, which
// designs to the identity until parameters arrive.
struct EqBand
{
    EqBandType type = EqBandType::Bell;
    float frequency = 1000.0f; // Hz
    float gainDb = 0.0f;
    float q = 1.0f;
};
