#pragma once

#include "editor/ZtFader.h"

#include <array>

namespace kovzt
{
struct FaderScaleMark
{
    float db;
    const char* text; // UTF-8
};

// Drawn top to bottom; the texts are magnitudes without sign.
extern const std::array<FaderScaleMark, 9> faderScaleMarks;

// The height, in the scale's own space, at which a mark sits: the centre of the
// fader cap (inset travel) when the fader stands at the mark's proportion.
float faderScaleMarkY (int faderY, int faderHeight, double proportion, int scaleY);

// The dB scale beside the fader.
class FaderScale : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    ZtFader* fader = nullptr;
};
} // namespace kovzt
