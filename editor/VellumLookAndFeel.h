#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovsum
{
// Where the fader's slot and cap lie, in the slider's local space.
struct FaderGeometry
{
    juce::Rectangle<float> slot;
    juce::Rectangle<float> cap;
    float slotCentreX = 0;
};

// x and width are the track area's; the slot and the cap's travel use the
// slider's full height. proportion is 0 at the bottom of the range, 1 at the top.
FaderGeometry faderGeometry (int x, int width, int sliderHeight, double proportion,
                             double capWidthMult, bool insetCapTravel);

// The row of a tick mark (dB on a fixed 12 to -60 grid over the track area).
int faderTickY (int y, int height, float valueDb);

// The channel fader: a dark slot with ticks and a cream cap with grip lines.
class VellumLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
};
} // namespace kovsum
