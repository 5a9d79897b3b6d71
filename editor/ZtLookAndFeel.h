#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace kovzt
{
// Knob geometry: the area is shrunk by 1.5 on every side; R is the scale's
// radius, the body and cap nest inside it.
struct KnobGeometry
{
    float cx = 0, cy = 0;
    float scaleRadius = 0; // R
    float bodyRadius = 0;  // 0.72 R
    float capRadius = 0;   // 0.8 of the body
};

KnobGeometry knobGeometry (int x, int y, int width, int height);

// The point at a rotary angle (radians clockwise from 12 o'clock) and radius.
juce::Point<float> rotaryPoint (float cx, float cy, float angle, float radius);

// Mark angles stored on a knob by its group as "a,b,c,"; empty tokens are
// skipped, anything that is not a number reads as 0; sorted ascending.
std::vector<float> parseScaleMarks (const juce::String& text);

// The pieces (from, to; from <= to) of the scale arc, broken around every
// mark that lies inside the sweep.
std::vector<std::pair<float, float>> scaleArcPieces (float startAngle, float endAngle,
                                                     const std::vector<float>& marks);

// The cap is the knob's fill colour slightly desaturated and darkened; light
// orange and amber caps get a dark pointer so it stays visible.
juce::Colour knobCapColour (juce::Colour fill);
juce::Colour knobPointerColour (juce::Colour fill);

// A push button is a key with an LED window at its right end.
struct PushButtonGeometry
{
    float W = 0, H = 0; // the button less a 1-unit border
    float ledShare = 0; // L
    float keyWidth = 0; // K
    juce::Rectangle<float> key;
    juce::Rectangle<float> led;
    float ledCentreX = 0;
    juce::Rectangle<int> textArea;
    float fontHeight = 0;
};

PushButtonGeometry pushButtonGeometry (int width, int height);

// Knobs, push buttons and their labels.
class ZtLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
} // namespace kovzt
