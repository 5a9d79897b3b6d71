/*
 * Draws the channel fader for the two vertical slider styles and passes every other style to
 * LookAndFeel_V4. faderGeometry places the slot and cap from the value's proportion of the range,
 * and faderTickY places the dB marks. drawLinearSlider reads the cap width multiplier and inset
 * flag from the slider's properties. It then paints the slot, the ticks and a shadowed,
 * gradient-filled cap with top shading and grip lines.
 */
#include "editor/VellumLookAndFeel.h"

#include <algorithm>

namespace kovsum
{
FaderGeometry faderGeometry (int x, int width, int sliderHeight, double proportion,
                             double capWidthMult, bool insetCapTravel)
{
    const float SH = (float) sliderHeight;
    // Slot is 18% of the track width but never under 8 px: width 74 gives 13.32.
    const float slotWidth = std::max (0.18f * (float) width, 8.0f);

    FaderGeometry f;
    f.slotCentreX = (float) x + (float) width / 2.0f;
    f.slot = { f.slotCentreX - slotWidth / 2.0f, 0.0f, slotWidth, SH };

    // Cap is 15% of the slider height with a 55 px floor, which applies below about 367 px; height
    // 433 gives 64.95.
    const float capH = std::max (0.15f * SH, 55.0f);
    const float capW = 0.556f * (float) width * (float) capWidthMult;
    const float p = (float) proportion;
    // Inset travel keeps the whole cap inside: p = 0 puts its top at SH - capH, p = 1 at 0.
    // Otherwise the cap is centred on the value's line, so at p = 1 its top sits at -capH/2.
    const float capTop = insetCapTravel ? (SH - capH) * (1.0f - p)
                                        : SH * (1.0f - p) - capH / 2.0f;
    f.cap = { f.slotCentreX - capW / 2.0f, capTop, capW, capH };
    return f;
}

int faderTickY (int y, int height, float valueDb)
{
    // 72 dB over the height: 12 dB at y, -60 at y + height. With height 360, 0 dB lands at y + 60.
    // The cast truncates toward zero.
    return (int) ((float) y + (float) height * (12.0f - valueDb) / 72.0f);
}

void VellumLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical && style != juce::Slider::LinearBarVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto& props = slider.getProperties();
    // Missing properties give a full-width cap and centred travel.
    const double capWidthMult = props.getWithDefault ("capWidthMult", 1.0);
    const bool inset = props.getWithDefault ("insetCapTravel", false);

    // The cap follows the value itself, not the layout's position arguments.
    const auto f = faderGeometry (x, width, slider.getHeight(),
                                  slider.valueToProportionOfLength (slider.getValue()), capWidthMult, inset);
    const float TX = f.slotCentreX, TW = f.slot.getWidth();

    g.setColour (juce::Colour (0xff060608));
    g.fillRoundedRectangle (f.slot, 2.0f);
    g.setColour (juce::Colour (0xff3a3a3e));
    g.drawRoundedRectangle (f.slot, 2.0f, 0.8f);

    g.setColour (juce::Colour (0xff6a6a6e));
    for (float v : { 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f, -48.0f })
    {
        const float ty = (float) faderTickY (y, height, v);
        // Two 3 px marks, one just outside each side of the slot.
        g.fillRect (juce::Rectangle<float> (TX - TW / 2.0f - 4.0f, ty, 3.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (TX + TW / 2.0f + 1.0f, ty, 3.0f, 1.0f));
    }

    const auto& cap = f.cap;
    const float capX = cap.getX(), capTop = cap.getY(), capW = cap.getWidth(), capH = cap.getHeight();

    juce::Path capPath;
    capPath.addRoundedRectangle (cap, 2.0f);
    // The shadow is drawn before the fill, so the cap covers all but its 3 px downward offset.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x99), 6, { 0, 3 }).drawForPath (g, capPath);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdccca3), TX, capTop,
                                             juce::Colour (0xff978964), TX, capTop + capH, false));
    g.fillRoundedRectangle (cap, 2.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xbf));
    g.drawRoundedRectangle (cap, 2.0f, 1.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x2e), TX, capTop + 1.0f,
                                             juce::Colours::transparentBlack, TX, capTop + capH / 2.0f, false));
    // The darkening fades out by the cap's mid-height.
    g.fillRect (juce::Rectangle<float> (capX + 1.0f, capTop + 1.0f, capW - 2.0f, capH / 2.0f));

    const float x0 = capX + 3.0f, x1 = capX + capW - 3.0f;
    // A cap 6 px wide or less gets no grip lines.
    if (x1 > x0)
    {
        for (int i = 0; i < 7; ++i)
        {
            // Seven lines spread over the middle 60% of the cap, rows truncated to whole pixels so
            // each line stays one pixel sharp. With capH 60 the gap is 6, and the lines run from
            // capTop + 12 to capTop + 48.
            const float gy = (float) (int) (capTop + 0.2f * capH + (float) i * (0.6f * capH) / 6.0f);
            const bool centre = i == 3;
            // The centre line is darker and gets no white highlight below it.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (centre ? 0xd9 : 0x73)));
            g.fillRect (juce::Rectangle<float> (x0, gy, x1 - x0, 1.0f));
            if (! centre)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
                g.fillRect (juce::Rectangle<float> (x0, gy + 1.0f, x1 - x0, 1.0f));
            }
        }

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
        // A highlight along the cap's top edge, as wide as the grip lines.
        g.fillRect (juce::Rectangle<float> (capX + 3.0f, (float) (int) capTop + 1.0f, x1 - x0, 1.0f));
    }
}
} // namespace kovsum
