/*
 * Shows a magnitude as lit lamps in a row. setValue stores the absolute value and repaints only on
 * a large enough change. paint reserves a 26-unit label column when there is a label, spreads
 * numLamps lamps across the rest of the width less 11, and puts a number scale in the bottom 9
 * units. The lit count follows value / range.
 */
#include "editor/LampMeter.h"

#include "editor/Fonts.h"

#include <cmath>

LampMeter::LampMeter()
{
    setInterceptsMouseClicks (false, false);
}

LampMeter::~LampMeter() = default;

void LampMeter::setValue (float db)
{
    float v = std::abs (db);

    if (v < 0.5f)
        v = 0.0f;

    if (std::abs (v - value) > 0.04f || (v == 0.0f && value != 0.0f))
    {
        value = v;
        repaint();
    }
}

void LampMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const float lw = label.isNotEmpty() ? 26.0f : 0.0f;
    const float rh = juce::jmax (h - 9.0f, 0.0f);
    const float aw = juce::jmax (juce::jmax (w - lw, 0.0f) - 11.0f, 0.0f);

    if (lw > 0.0f)
    {
        g.setFont (kovzt::makeFont (9.0f, true));
        g.setColour (juce::Colour (0xffd0d5da));
        g.drawText (label, 0, 0, (int) (lw - 3.0f), (int) rh, juce::Justification::centredRight, true);
    }

    if (numLamps > 0)
    {
        const float pitch = aw / (float) numLamps;
        // With range 20 and value 7 this is 3.5, so lamps 0 to 3 light; a value beyond range is
        // held at every lamp.
        const float lit = (float) numLamps * juce::jlimit (0.0f, 1.0f, value / range);
        const float cy = rh / 2.0f;
        // The radius is 40% of the lamp pitch, reduced so the lamp keeps a 1-unit margin in the
        // row height.
        const float r = juce::jmin (0.4f * pitch, rh / 2.0f - 1.0f);
        const auto unlit = colour.withMultipliedBrightness (0.18f).withMultipliedSaturation (0.7f);

        for (int i = 0; i < numLamps; ++i)
        {
            const float cx = ((float) i + 0.5f) * pitch + lw;
            const juce::Rectangle<float> lamp (cx - r, cy - r, 2.0f * r, 2.0f * r);

            if (lit > (float) i) // a partly covered lamp lights fully
            {
                // A lit lamp gets a halo fading out over twice its radius, a body shaded from
                // upper left to bottom, and a small highlight.
                g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 128), cx, cy,
                                                         colour.withAlpha ((juce::uint8) 0), cx + 2.0f * r, cy, true));
                g.fillEllipse (cx - 2.0f * r, cy - 2.0f * r, 4.0f * r, 4.0f * r);

                g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f), cx - 0.3f * r, cy - 0.4f * r,
                                                         colour.darker (0.2f), cx, cy + r, false));
                g.fillEllipse (lamp);

                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
                g.fillEllipse (cx - 0.34f * r, cy - 0.44f * r, 0.5f * r, 0.4f * r);
            }
            else
            {
                g.setColour (unlit);
                g.fillEllipse (lamp);
            }

            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
            g.drawEllipse (lamp, 0.6f);
        }
    }

    g.setFont (kovzt::makeFont (8.0f, true));
    const int step = range > 25.0f ? 10 : 5;
    // The half added to the truncated range lets a mark land on the range itself: range 20 gives
    // marks 5, 10, 15, 20, and range 30 gives 10, 20, 30.
    const float lastMark = std::trunc (range) + 0.5f;

    for (int k = step; (float) k <= lastMark; k += step)
    {
        const float x = (float) k / range * aw + lw;
        g.setColour (juce::Colour (0xff5f6469));
        g.fillRect (x - 0.5f, rh + 0.5f, 1.0f, 2.5f);
        g.setColour (juce::Colour (0xffbfc4c9));
        g.drawText (juce::String (k), (int) (x - 12.0f), (int) (h - 9.0f), 24, 9, juce::Justification::centred, true);
    }
}
