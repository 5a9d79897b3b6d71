#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovzt
{
// A pull switch is a small round lens centred in the component.
struct PullSwitchGeometry
{
    float d = 0, r = 0;
    juce::Rectangle<float> square; // the lens circle's bounds
    juce::Point<float> centre;
    juce::Rectangle<float> glow; // reaches past the component; the clip cuts it
};

PullSwitchGeometry pullSwitchGeometry (int width, int height);

// The round pull switches: a lens that lights when pulled, no text.
class ZtSwitchLnf : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};
} // namespace kovzt
