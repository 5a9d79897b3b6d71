/*
 * Places a knob, its name label and its value marks inside the group. resized sets the label
 * bounds from boundsLookup or the layout settings and sizes the knob with knobGroupLayout. It then
 * turns each mark's value into an angle and that angle into a point 3 units outside the knob
 * radius. paint only draws those cached points, so marks show once resized has run. The same
 * angles reach the knob as text in its "scaleN" property.
 */
#include "editor/KnobGroup.h"

#include "editor/DesignSettings.h"
#include "editor/Fonts.h"

#include <algorithm>
#include <cmath>

namespace kovzt
{
KnobGroupLayout knobGroupLayout (int width, int height)
{
    // The knob diameter is the smaller of height - 30 and width - 46, never under 16; an 80 x 100
    // group gives min (70, 34) = 34, centred on (40, 50).
    const int d = std::max (16, std::min (height - 30, width - 46));
    const int cx = width / 2, cy = height / 2;

    KnobGroupLayout layout;
    layout.knobBounds = { cx - d / 2, cy - d / 2, d, d };
    layout.centreX = (float) cx;
    layout.centreY = (float) cy;
    layout.knobRadius = (float) d * 0.5f - 1.0f;
    return layout;
}

float markAngle (const juce::NormalisableRange<float>& range, float value, float startAngle, float endAngle)
{
    const float p = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (value));
    return startAngle + p * (endAngle - startAngle);
}

KnobGroup::KnobGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                      const juce::String& name, std::vector<ScaleMark> scaleMarks, float rotaryStart, float rotaryEnd)
    : nameLabel (name, false)
    , range (state.getParameterRange (parameterId))
    , marks (std::move (scaleMarks))
    , startAngle (rotaryStart)
    , endAngle (rotaryEnd)
    , layoutId ("zt_" + parameterId)
{
}

KnobGroup::~KnobGroup()
{
    knob.setLookAndFeel (nullptr);
}

void KnobGroup::resized()
{
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<int> labelDefault (0, 0, w, 12);
    const auto labelId = layoutId + "_n";
    nameLabel.setBounds (boundsLookup ? boundsLookup (labelId, labelDefault)
                                      : kovsum::DesignSettings::instance().getBounds (labelId, labelDefault));

    const auto layout = knobGroupLayout (w, h);
    knob.setBounds (layout.knobBounds);
    centreX = layout.centreX;
    centreY = layout.centreY;
    knobRadius = layout.knobRadius;

    // 1.5708 rather than the exact quarter turn: the labels were placed with it.
    markPositions.clear();
    juce::String angles;
    for (const auto& mark : marks)
    {
        const float a = markAngle (range, mark.value, startAngle, endAngle);
        // Rotary angles count clockwise from straight up, so a quarter turn is taken off before
        // cos and sin.
        markPositions.push_back ({ std::cos (a - 1.5708f) * (knobRadius + 3.0f) + centreX,
                                   std::sin (a - 1.5708f) * (knobRadius + 3.0f) + centreY,
                                   juce::String::fromUTF8 (mark.text) });
        // Each angle goes in with four decimals and a trailing comma, the last one included.
        angles << juce::String (a, 4) << ",";
    }
    knob.getProperties().set ("scaleN", angles);
}

void KnobGroup::paint (juce::Graphics& g)
{
    g.setFont (makeFont (8.4f, true));

    for (const auto& m : markPositions)
    {
        // A dark copy offset by 0.4 and 0.6 units goes down first as a shadow under the text.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
        g.drawText (m.text, juce::Rectangle<float> (m.x - 13.0f + 0.4f, m.y - 6.0f + 0.6f, 26.0f, 12.0f),
                    juce::Justification::centred, true);
        g.setColour (juce::Colour (0xf0eef3f5));
        g.drawText (m.text, juce::Rectangle<float> (m.x - 13.0f, m.y - 6.0f, 26.0f, 12.0f),
                    juce::Justification::centred, true);
    }
}
} // namespace kovzt
