/*
 * Draws the editor's rotary knobs and its push buttons with an LED, along with the geometry
 * helpers that both drawing paths use. drawRotarySlider derives a KnobGeometry from the bounds and
 * reads scale marks from the slider's scaleN property. It then paints the ticks and scale arc, the
 * knurled body, the coloured cap and the pointer, with each layer drawn over the one before.
 * Button background and button text each call pushButtonGeometry on the button's size, so the text
 * lands in the key area the background drew, with the LED to its right. Angles given to
 * rotaryPoint and arcPath run clockwise from twelve o'clock; the knurling uses screen angles
 * measured from three o'clock.
 */
#include "editor/ZtLookAndFeel.h"

#include "editor/Fonts.h"

#include <algorithm>
#include <cmath>

namespace kovzt
{
namespace
{
// Shorthands for black or white at a given alpha byte, where 0x00 is transparent and 0xff is
// opaque.
juce::Colour black (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}
juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

// Angles follow JUCE's arc convention, clockwise from twelve o'clock; the arc starts a new
// sub-path, so it is not joined to anything already in the path.
juce::Path arcPath (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

void drawScaleTicksAndArc (juce::Graphics& g, const KnobGeometry& k, float start, float end,
                           const std::vector<float>& marks)
{
    const float R = k.scaleRadius;

    // Eight ticks spread evenly with both ends included, since i / 7 runs from 0 to 1; over a
    // sweep of 4.712 radians they sit about 0.673 radians apart.
    for (int i = 0; i < 8; ++i)
    {
        const float angle = start + (end - start) * (float) i / 7.0f;
        const auto inner = rotaryPoint (k.cx, k.cy, angle, 0.74f * R);
        const auto outer = rotaryPoint (k.cx, k.cy, angle, R);
        // Each tick is drawn twice: first a wider dark copy half a pixel lower, then the light
        // line over it, which gives a drop shadow.
        const juce::Point<float> drop (0.0f, 0.5f);
        g.setColour (black (0x47));
        g.drawLine ({ inner + drop, outer + drop }, 2.3f);
        g.setColour (white (0xcc));
        g.drawLine ({ inner, outer }, 2.1f);
    }

    // The arc is split around the marks so each mark's label has a gap; each piece gets a dark
    // stroke first, then a thinner light stroke on top.
    for (const auto& [from, to] : scaleArcPieces (start, end, marks))
    {
        const auto arc = arcPath (k.cx, k.cy, R, from, to);
        g.setColour (black (0x52));
        g.strokePath (arc, juce::PathStrokeType (3.2f));
        g.setColour (white (0xb8));
        g.strokePath (arc, juce::PathStrokeType (2.3f));
    }
}

void drawKnobBody (juce::Graphics& g, const KnobGeometry& k)
{
    const float Rb = k.bodyRadius;
    const juce::Rectangle<float> body (k.cx - Rb, k.cy - Rb, 2.0f * Rb, 2.0f * Rb);

    juce::Path bodyPath;
    bodyPath.addEllipse (body);
    juce::DropShadow (black (0x61), 5, { 0, 2 }).drawForPath (g, bodyPath);

    // A vertical gradient from lighter grey at the top to near-black at the bottom, with a stop at
    // 0.55 that pulls the dark tone upward.
    juce::ColourGradient bodyFill (juce::Colour (0xff3c4045), k.cx, k.cy - Rb,
                                   juce::Colour (0xff0b0c0e), k.cx, k.cy + Rb, false);
    bodyFill.addColour (0.55, juce::Colour (0xff181a1d));
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);

    // Knurling in screen angles; the highlights catch a light from the upper left.
    const auto Q = [&k] (float a, float rho)
    { return juce::Point<float> (k.cx + rho * std::cos (a), k.cy + rho * std::sin (a)); };

    // Draws 40 dark grooves 2π/40 apart, each with a highlight half a step later. The highlight
    // alpha goes from 0.05 to 0.15 as cos (a + 2.356) goes from -1 to 1, which is 13 to 38 as a
    // byte, and peaks where a is -2.356.
    for (int i = 0; i < 40; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / 40.0f;
        g.setColour (black (0x73));
        g.drawLine ({ Q (a, 0.8f * Rb), Q (a, 0.99f * Rb) }, 1.1f);

        const float a2 = a + juce::MathConstants<float>::pi / 40.0f;
        const float alpha = 0.05f + 0.1f * (0.5f + 0.5f * std::cos (a + 2.356f));
        g.setColour (white ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
        g.drawLine ({ Q (a2, 0.8f * Rb), Q (a2, 0.98f * Rb) }, 1.0f);
    }

    // A faint highlight just inside the rim, from -2.5 to -0.4 radians in arcPath's angles, which
    // count from twelve o'clock.
    g.setColour (white (0x24));
    g.strokePath (arcPath (k.cx, k.cy, Rb - 0.7f, -2.5f, -0.4f), juce::PathStrokeType (1.1f));

    g.setColour (black (0x8c));
    g.drawEllipse (body, 0.8f);
}

void drawKnobCap (juce::Graphics& g, const KnobGeometry& k, juce::Colour cap)
{
    const float Rc = k.capRadius;
    const juce::Rectangle<float> capCircle (k.cx - Rc, k.cy - Rc, 2.0f * Rc, 2.0f * Rc);

    g.setColour (black (0x73));
    // A shadow disc 0.6 px wider on each side and centred 1.5 px below the cap, so it shows mostly
    // at the bottom edge.
    g.fillEllipse (k.cx - Rc - 0.6f, k.cy - Rc + 0.9f, 2.0f * Rc + 1.2f, 2.0f * Rc + 1.2f);

    juce::ColourGradient capFill (cap.brighter (0.13f), k.cx, k.cy - 0.55f * Rc,
                                  cap.darker (0.17f), k.cx, k.cy + 0.75f * Rc, false);
    capFill.addColour (0.5, cap);
    g.setGradientFill (capFill);
    g.fillEllipse (capCircle);

    {
        // The saved state restores the clip when the block ends, so the rings drawn afterwards are
        // not limited to the cap.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addEllipse (capCircle);
        g.reduceClipRegion (clip);
        // A radial sheen centred up and left of the cap's centre that fades to transparent towards
        // the bottom.
        g.setGradientFill (juce::ColourGradient (white (0x21), k.cx - 0.3f * Rc, k.cy - 0.42f * Rc,
                                                 juce::Colour (0x00ffffff), k.cx - 0.3f * Rc, k.cy + 0.93f * Rc,
                                                 true));
        g.fillEllipse (capCircle);
    }

    g.setColour (white (0x1a));
    g.drawEllipse (capCircle.reduced (0.6f), 0.9f);
    g.setColour (black (0x59));
    g.drawEllipse (capCircle, 0.8f);
}
} // namespace

// Insets the bounds by 1.5 px on each side, clamping to 0, and nests the three radii at fixed
// ratios. Example: a 60 by 60 area gives w = 57, a centre at x + 30, a scale radius of 27.5, a
// body of 19.8 and a cap of 15.84.
KnobGeometry knobGeometry (int x, int y, int width, int height)
{
    const float w = (float) std::max (width - 3, 0);
    const float h = (float) std::max (height - 3, 0);
    KnobGeometry k;
    k.cx = (float) x + 1.5f + w / 2.0f;
    k.cy = (float) y + 1.5f + h / 2.0f;
    k.scaleRadius = std::min (w, h) / 2.0f - 1.0f;
    k.bodyRadius = 0.72f * k.scaleRadius;
    k.capRadius = 0.8f * k.bodyRadius;
    return k;
}

juce::Point<float> rotaryPoint (float cx, float cy, float angle, float radius)
{
    // Angle 0 points straight up and grows clockwise, because screen y grows downward; this
    // matches the rotary angles JUCE passes to drawRotarySlider.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// Splits the text on commas, skips empty tokens and sorts the values ascending; a token that is
// not a number reads as 0. Example: "2.4,,1.2" gives {1.2, 2.4}, and text with no tokens gives no
// marks.
std::vector<float> parseScaleMarks (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    std::vector<float> marks;
    for (const auto& token : tokens)
        if (token.isNotEmpty())
            marks.push_back ((float) token.getDoubleValue());

    std::sort (marks.begin(), marks.end());
    return marks;
}

// Returns the stretches of the scale arc to draw between marks, each with its lower angle first.
// Start and end may come in either order. Marks within 0.01 of an end, or outside the sweep, are
// ignored, and the splits must be ascending, which parseScaleMarks ensures.
std::vector<std::pair<float, float>> scaleArcPieces (float startAngle, float endAngle,
                                                     const std::vector<float>& marks)
{
    const float lo = std::min (startAngle, endAngle);
    const float hi = std::max (startAngle, endAngle);

    std::vector<float> splits { lo };
    for (float m : marks)
        if (m > lo + 0.01f && m < hi - 0.01f)
            splits.push_back (m);
    splits.push_back (hi);

    // Each piece stops 0.24 rad short of a mark on either side, leaving room for its label.
    std::vector<std::pair<float, float>> pieces;
    const size_t n = splits.size();
    // Example: a sweep from 3.927 to 8.6394 with a mark at 6.283 gives splits {3.927, 6.283,
    // 8.6394} and pieces (3.927, 6.043) and (6.523, 8.6394); with no marks the whole sweep is one
    // piece.
    for (size_t j = 0; j + 1 < n; ++j)
    {
        const float a = splits[j] + (j == 0 ? 0.0f : 0.24f);
        const float b = splits[j + 1] - (j + 1 == n - 1 ? 0.0f : 0.24f);
        // Pieces of 0.04 radians or less are dropped, so a very short stretch between close marks
        // draws nothing.
        if (std::abs (b - a) > 0.04f)
            pieces.emplace_back (std::min (a, b), std::max (a, b));
    }
    return pieces;
}

juce::Colour knobCapColour (juce::Colour fill)
{
    // The cap is a slightly muted version of the knob's fill: saturation times 0.86 and brightness
    // times 0.97.
    return fill.withMultipliedSaturation (0.86f).withMultipliedBrightness (0.97f);
}

juce::Colour knobPointerColour (juce::Colour fill)
{
    const auto cap = knobCapColour (fill);
    const float hue = cap.getHue();
    // Caps with a hue between 0.04 and 0.13 on JUCE's 0 to 1 scale that are also perceived as
    // bright get a dark pointer; every other cap gets a nearly opaque white one.
    if (hue > 0.04f && hue < 0.13f && cap.getPerceivedBrightness() > 0.45f)
        return juce::Colour (0xf51c2024);
    return white (0xf5);
}

void ZtLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto k = knobGeometry (x, y, width, height);
    // sliderPos is the 0 to 1 proportion of the slider's value, so the pointer moves linearly
    // between the rotary start and end angles.
    const float pointerAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, false);

    // Marks are parsed from the scaleN property on every paint, so a change to that property shows
    // at the next repaint.
    drawScaleTicksAndArc (g, k, rotaryStartAngle, rotaryEndAngle,
                          parseScaleMarks (slider.getProperties()["scaleN"].toString()));
    drawKnobBody (g, k);
    drawKnobCap (g, k, knobCapColour (fill));

    const float Rc = k.capRadius;
    const auto inner = rotaryPoint (k.cx, k.cy, pointerAngle, 0.08f * Rc);
    const auto outer = rotaryPoint (k.cx, k.cy, pointerAngle, 0.92f * Rc);
    const juce::Point<float> drop (0.0f, 0.7f);
    g.setColour (black (0x38));
    g.drawLine ({ inner + drop, outer + drop }, 2.8f);
    g.setColour (knobPointerColour (fill));
    g.drawLine ({ inner, outer }, 2.4f);
}

// Insets the size by 1 px; the LED takes 22 % of the width, clamped to 4.5 to 9 px, and the key
// gets the rest minus a 0.8 px gap. Example for 46 by 17: W is 44 and H is 15, the LED share is 9,
// the key is 34.2 wide, and the LED starts at x 36.4, is 8.2 wide and centres at 40.5; the font is
// 9.9.
PushButtonGeometry pushButtonGeometry (int width, int height)
{
    PushButtonGeometry b;
    b.W = (float) std::max (width - 2, 0);
    b.H = (float) std::max (height - 2, 0);
    b.ledShare = std::min (b.W, juce::jlimit (4.5f, 9.0f, 0.22f * b.W));
    b.keyWidth = (b.W - b.ledShare) - std::min (b.W - b.ledShare, 0.8f);
    b.key = { 1.0f, 1.0f, b.keyWidth, b.H };
    b.led = { b.W - b.ledShare + 1.4f, 1.0f, std::max (b.ledShare - 0.8f, 0.0f), b.H };
    b.ledCentreX = b.led.getX() + b.led.getWidth() / 2.0f;
    b.textArea = { 1, 1, juce::roundToInt (b.keyWidth), juce::roundToInt (b.H) };
    b.fontHeight = std::min (0.66f * b.H, 11.5f);
    return b;
}

// The colour argument is ignored: the LED uses the button's buttonOnColourId, and the key colour
// is fixed, a little lighter when highlighted.
void ZtLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool isHighlighted, bool isDown)
{
    const auto b = pushButtonGeometry (button.getWidth(), button.getHeight());
    const float K = b.keyWidth, H = b.H;
    const auto c = button.findColour (juce::TextButton::buttonOnColourId);

    const juce::Colour base (isHighlighted ? 0xffd2d1c9 : 0xffd0cfc7);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.13f), 1.0f, 1.0f,
                                             base.darker (0.15f), 1.0f, H + 1.0f, false));
    g.fillRoundedRectangle (b.key, 2.0f);

    // A light line along the key's top and a dark line along its bottom give it a raised edge.
    g.setColour (white (0x8c));
    g.drawLine (2.6f, 2.0f, K - 0.6f, 2.0f, 1.0f);
    g.setColour (black (0x47));
    g.drawLine (2.6f, H, K - 0.6f, H, 1.0f);
    g.setColour (black (0x80));
    g.drawRoundedRectangle (b.key, 2.0f, 0.8f);

    // Pressing darkens the whole key with a translucent black layer.
    if (isDown)
    {
        g.setColour (black (0x21));
        g.fillRoundedRectangle (b.key, 2.0f);
    }

    const auto& led = b.led;
    const float LW = led.getWidth(), LH = led.getHeight(), LCX = b.ledCentreX;

    // A lit LED gets a radial glow over a rectangle reaching 5 px past its sides and 4 px above
    // it, then the lens, then a small highlight ellipse.
    if (button.getToggleState())
    {
        const float glowRadius = std::max (LH, LW);
        g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0x73), LCX, LH / 2.0f + 1.0f,
                                                 c.withAlpha ((juce::uint8) 0), LCX + glowRadius, LH / 2.0f + 1.0f,
                                                 true));
        g.fillRect (juce::Rectangle<float> (led.getX() - 5.0f, -4.0f, std::max (LW + 10.0f, 0.0f),
                                            std::max (LH + 10.0f, 0.0f)));

        g.setColour (c.darker (0.28f));
        g.fillRoundedRectangle (led, 1.6f);

        {
            // The clip to the lens shape is undone when this block ends, so the highlight and
            // outline drawn afterwards are not limited to it.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path lens;
            lens.addRoundedRectangle (led, 1.6f);
            g.reduceClipRegion (lens);
            const float lensY = LH / 2.0f + 1.0f - 0.08f * LH;
            juce::ColourGradient lit (c.brighter (0.9f).interpolatedWith (juce::Colours::white, 0.4f), LCX, lensY,
                                      c.withAlpha ((juce::uint8) 0), LCX + 0.62f * glowRadius, lensY, true);
            lit.addColour (0.5, c.brighter (0.18f).withAlpha ((juce::uint8) 0xeb));
            g.setGradientFill (lit);
            g.fillRect (led);
        }

        g.setColour (white (0x6b));
        g.fillEllipse (LCX - 0.28f * LW, 1.0f + 0.1f * LH, 0.42f * LW, 0.16f * LH);
    }
    else
    {
        // An unlit LED shows the same hue, desaturated and darkened, as a vertical gradient.
        const auto top = c.withMultipliedSaturation (0.55f).withMultipliedBrightness (0.3f);
        const auto bottom = c.withMultipliedSaturation (0.4f).withMultipliedBrightness (0.15f);
        g.setGradientFill (juce::ColourGradient (top, LCX, 1.0f, bottom, LCX, LH + 1.0f, false));
        g.fillRoundedRectangle (led, 1.6f);

        g.setColour (white (0x0f));
        g.fillEllipse (LCX - 0.26f * LW, 1.0f + 0.12f * LH, 0.4f * LW, 0.14f * LH);
    }

    // The outline is drawn in both states.
    g.setColour (black (0x9e));
    g.drawRoundedRectangle (led, 1.6f, 0.9f);
}

void ZtLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Uses the same geometry as the background, so the text fits the key area and stays clear of
    // the LED; drawFittedText keeps it centred on one line.
    const auto b = pushButtonGeometry (button.getWidth(), button.getHeight());
    g.setColour (juce::Colour (0xff1b1d1f));
    g.setFont (makeFont (b.fontHeight, true));
    g.drawFittedText (button.getButtonText(), b.textArea, juce::Justification::centred, 1);
}
} // namespace kovzt
