/*
 * Draws the round pull switches. pullSwitchGeometry turns the component's size into a centred
 * circle whose diameter is one less than the shorter side, plus a glow square 2.7 diameters wide
 * around it. drawButtonBackground paints from that geometry alone and takes its tint from the
 * button's buttonOnColourId, not from the colour passed in. A toggled-on switch gets a radial
 * glow, a darker disc, a bright gradient face and a highlight spot. An off switch gets a dark
 * gradient with a faint spot, tinted while hovered. Both states then get the same outline and,
 * while pressed, the same dark overlay.
 */
#include "editor/ZtSwitchLnf.h"

#include <algorithm>

namespace kovzt
{
PullSwitchGeometry pullSwitchGeometry (int width, int height)
{
    PullSwitchGeometry s;
    // Example: a 20 by 14 button gives d = 13, r = 6.5, centre (10, 7) and a lens square starting
    // at (3.5, 0.5), leaving half a unit of margin for the outline.
    s.d = (float) std::min (width, height) - 1.0f;
    s.r = s.d / 2.0f;
    s.centre = { (float) width / 2.0f, (float) height / 2.0f };
    s.square = { s.centre.x - s.r, s.centre.y - s.r, s.d, s.d };
    // The glow starts 0.85 d left of and above the lens square and spans 2.7 d, so it reaches 0.85
    // d past the lens on each side (0.85 + 1 + 0.85 = 2.7). std::max only matters when d is
    // negative, as it is for a zero-sized component (d = -1).
    s.glow = { s.square.getX() - 0.85f * s.d, s.square.getY() - 0.85f * s.d,
               std::max (2.7f * s.d, 0.0f), std::max (2.7f * s.d, 0.0f) };
    return s;
}

void ZtSwitchLnf::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isHighlighted, bool isDown)
{
    const auto s = pullSwitchGeometry (button.getWidth(), button.getHeight());
    const float d = s.d, cx = s.centre.x, cy = s.centre.y;
    const float X0 = s.square.getX(), Y0 = s.square.getY();
    const auto c = button.findColour (juce::TextButton::buttonOnColourId);

    // On: the glow fades from alpha 0x8c at the centre to clear one diameter out. Over it come the
    // darker disc, then a face gradient centred a little above the middle that fades toward
    // transparent, so the darker disc shows through near the rim.
    if (button.getToggleState())
    {
        g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0x8c), cx, cy,
                                                 c.withAlpha ((juce::uint8) 0), cx, cy + d, true));
        g.fillRect (s.glow);

        g.setColour (c.darker (0.25f));
        g.fillEllipse (s.square);

        juce::ColourGradient face (c.brighter (0.9f).interpolatedWith (juce::Colours::white, 0.45f), cx, cy - 0.12f * d,
                                   c.withAlpha ((juce::uint8) 0), cx, cy + 0.55f * d, true);
        face.addColour (0.5, c.brighter (0.15f));
        g.setGradientFill (face);
        g.fillEllipse (s.square);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.fillEllipse (X0 + 0.22f * d, Y0 + 0.16f * d, 0.3f * d, 0.22f * d);
    }
    else
    {
        // Off: the lens runs from a much darker, less saturated form of the on colour at the top
        // to a fixed near-black at the bottom edge, so each switch still hints at its colour when
        // off.
        const auto off = c.darker (0.78f).withMultipliedSaturation (0.55f);
        g.setGradientFill (juce::ColourGradient (off, cx, cy - 0.2f * d, juce::Colour (0xff15181b), cx, cy + s.r, false));
        g.fillEllipse (s.square);

        // Hover tints only the off state; an on switch looks the same whether or not it is
        // highlighted.
        if (isHighlighted)
        {
            g.setColour (c.withAlpha ((juce::uint8) 0x4c));
            g.fillEllipse (s.square);
        }

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.fillEllipse (X0 + 0.24f * d, Y0 + 0.16f * d, 0.28f * d, 0.2f * d);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawEllipse (s.square, 0.8f);

    // The pressed shade is painted last, over either state and over the outline.
    if (isDown)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
        g.fillEllipse (s.square);
    }
}
} // namespace kovzt
