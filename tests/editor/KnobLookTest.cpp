/*
 * Tests the knob look-and-feel in two parts. First come the pure helpers: radii, angle-to-point,
 * parsing the "scaleN" mark list, splitting the scale arc around marks, and pointer and cap
 * colours. Then a ValueEntrySlider drawn by ZtLookAndFeel is rendered at 8x. Pixels are sampled at
 * angles and radii from the same knobGeometry, so each check lands on the pointer, a tick, the arc
 * or the body wherever the knob is drawn. KnobRender does setup, rendering and geometry in its
 * constructor, so each case only reads pixels.
 */
#include "WidgetTestSupport.h"

#include "editor/ValueEntrySlider.h"
#include "editor/ZtLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Pieces = std::vector<std::pair<float, float>>;

// Geometry is single-precision arithmetic on small numbers; 1e-4 is far below
// a pixel and far above float rounding at these magnitudes.
constexpr float tol = 1e-4f;

TEST (KnobGeometry, FortyTwoUnitKnobRadii)
{
    // For a 42 box, R is 18.5. The body radius is 0.72 R (13.32), and the cap is 0.8 of the body
    // (10.656).
    const auto k = kovzt::knobGeometry (0, 0, 42, 42);
    EXPECT_FLOAT_EQ (k.cx, 21.0f);
    EXPECT_FLOAT_EQ (k.cy, 21.0f);
    EXPECT_NEAR (k.scaleRadius, 18.5f, tol);
    EXPECT_NEAR (k.bodyRadius, 13.32f, tol);
    EXPECT_NEAR (k.capRadius, 10.656f, tol);
    EXPECT_NEAR (0.74f * k.scaleRadius, 13.69f, tol); // ticks run from here to R

    // A 60 by 40 box at (10, 20) centres at (40, 40), and its 40 side gives R 17.5, which is 1
    // less than in the 42 box.
    const auto offset = kovzt::knobGeometry (10, 20, 60, 40); // the smaller side sets R
    EXPECT_FLOAT_EQ (offset.cx, 40.0f);
    EXPECT_FLOAT_EQ (offset.cy, 40.0f);
    EXPECT_NEAR (offset.scaleRadius, 17.5f, tol);

    EXPECT_NEAR (kovzt::knobGeometry (0, 0, 2, 2).scaleRadius, -1.0f, tol); // sizes below 3 shrink to nothing
}

TEST (KnobGeometry, RotaryPointRunsClockwiseFromTwelve)
{
    // Angle 0 gives the point straight above the centre, and a quarter turn gives the point to its
    // right, so y grows downward and angles run clockwise.
    const auto top = kovzt::rotaryPoint (10, 10, 0.0f, 5.0f);
    const auto right = kovzt::rotaryPoint (10, 10, juce::MathConstants<float>::halfPi, 5.0f);
    EXPECT_NEAR (top.x, 10.0f, tol);
    EXPECT_NEAR (top.y, 5.0f, tol);
    EXPECT_NEAR (right.x, 15.0f, tol);
    EXPECT_NEAR (right.y, 10.0f, tol);
}

TEST (ScaleMarks, ParsingSkipsEmptyTokensAndSorts)
{
    struct Case
    {
        const char* text;
        std::vector<float> marks;
    };
    // Empty tokens are dropped, text that is not a number reads as 0, leading spaces are accepted,
    // and the result is sorted ascending.
    const Case cases[] = {
        { "", {} },
        { ",1.5,,2.5,", { 1.5f, 2.5f } },
        { "3,1,2,", { 1.0f, 2.0f, 3.0f } },
        { "abc,2", { 0.0f, 2.0f } },
        { " 4.25", { 4.25f } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (kovzt::parseScaleMarks (c.text), c.marks) << "\"" << c.text << "\"";
}

TEST (ScaleArc, BreaksAroundInteriorMarksOnly)
{
    struct Case
    {
        const char* what;
        float start, end;
        std::vector<float> marks;
        Pieces expected;
    };
    // Each interior mark cuts 0.24 either side, so 4 leaves 2 to 3.76 and 4.24 to 7. Marks at an
    // end, within 0.005 of one, or outside the sweep cut nothing. A reversed sweep gives the same
    // ascending pieces. When two gaps overlap, the piece between them is the overlap: 4.0 and 4.3
    // give 4.06 to 4.24. At 0.48 apart that piece has no length and is left out.
    const Case cases[] = {
        { "no marks", 2.0f, 7.0f, {}, { { 2.0f, 7.0f } } },
        { "marks at and near the ends", 2.0f, 7.0f, { 2.0f, 2.005f, 6.995f, 7.0f, 8.0f }, { { 2.0f, 7.0f } } },
        { "one interior mark", 2.0f, 7.0f, { 4.0f }, { { 2.0f, 3.76f }, { 4.24f, 7.0f } } },
        { "reversed sweep", 7.0f, 2.0f, { 4.0f }, { { 2.0f, 3.76f }, { 4.24f, 7.0f } } },
        { "marks 0.3 apart overlap", 2.0f, 7.0f, { 4.0f, 4.3f }, { { 2.0f, 3.76f }, { 4.06f, 4.24f }, { 4.54f, 7.0f } } },
        { "marks 0.1 apart cover both", 2.0f, 7.0f, { 4.0f, 4.1f }, { { 2.0f, 3.76f }, { 3.86f, 4.24f }, { 4.34f, 7.0f } } },
        { "marks 0.48 apart leave nothing between", 2.0f, 7.0f, { 4.0f, 4.48f }, { { 2.0f, 3.76f }, { 4.72f, 7.0f } } },
    };
    for (const auto& c : cases)
    {
        const auto pieces = kovzt::scaleArcPieces (c.start, c.end, c.marks);
        ASSERT_EQ (pieces.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            EXPECT_NEAR (pieces[i].first, c.expected[i].first, tol) << c.what << " piece " << i;
            EXPECT_NEAR (pieces[i].second, c.expected[i].second, tol) << c.what << " piece " << i;
        }
    }
}

TEST (KnobPointer, DarkOnlyOnLightOrangeCaps)
{
    const juce::Colour whitePointer = juce::Colours::white.withAlpha ((juce::uint8) 0xf5);
    const juce::Colour darkPointer (0xf51c2024);
    // Only a light amber cap gets the dark pointer. Red has a hue below the orange band, grey has
    // hue 0, and the dark orange is too dark.
    const std::pair<juce::uint32, juce::Colour> cases[] = {
        { 0xffe2882a, darkPointer },  // amber, hue 0.086
        { 0xffd2372a, whitePointer }, // red, hue 0.013
        { 0xff86885a, whitePointer },
        { 0xff8b8e8c, whitePointer },
        { 0xff313336, whitePointer },
        { 0xff1f8fa8, whitePointer },
        { 0xff808080, whitePointer }, // grey: hue 0
        { 0xff5a3a10, whitePointer }, // orange hue but dark
    };
    for (const auto& [fill, pointer] : cases)
        EXPECT_EQ (kovzt::knobPointerColour (juce::Colour (fill)), pointer) << juce::Colour (fill).toString();

    // The cap keeps the fill's hue with a perceived brightness near 0.64.
    const auto amberCap = kovzt::knobCapColour (juce::Colour (0xffe2882a));
    EXPECT_NEAR (amberCap.getHue(), 0.086f, 0.001f);
    EXPECT_NEAR (amberCap.getPerceivedBrightness(), 0.64f, 0.01f);
}

// ---------------------------------------------------------------------------
// Renders of a knob as the editor shows it.

struct KnobRender
{
    KnobRender (juce::uint32 fill, float start, float end, double proportion, const juce::String& scaleN)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRotaryParameters (start, end, true);
        // A range of 0 to 1 makes the value the proportion of the sweep, so pointerAngle follows
        // linearly from start to end.
        slider.setRange (0.0, 1.0);
        slider.setValue (proportion);
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (fill));
        slider.setLookAndFeel (&lnf);
        slider.getProperties().set ("scaleN", scaleN);
        slider.setBounds (0, 0, 42, 42);
        image = widgettest::render (slider, scale);
        geometry = kovzt::knobGeometry (0, 0, 42, 42);
        pointerAngle = start + (float) proportion * (end - start);
    }
    ~KnobRender() { slider.setLookAndFeel (nullptr); }

    juce::Colour at (float angle, float radius) const
    {
        const auto p = kovzt::rotaryPoint (geometry.cx, geometry.cy, angle, radius);
        return widgettest::pixelAt (image, scale, p.x, p.y);
    }

    // At 8x, one knob unit is eight pixels, enough to sample thin ticks and the arc.
    static constexpr float scale = 8.0f;
    kovzt::ZtLookAndFeel lnf;
    kovzt::ValueEntrySlider slider;
    juce::Image image;
    kovzt::KnobGeometry geometry;
    float pointerAngle = 0;
};

TEST (KnobRendering, PointerTicksArcAndCapWhereTheyBelong)
{
    struct Case
    {
        const char* name;
        juce::uint32 fill;
        float start, end;
        double proportion;
        bool darkPointer;
    };
    const Case cases[] = {
        { "knob_red_start", 0xffd2372a, 0.7854f, 5.4978f, 0.0, false },
        { "knob_amber_middle", 0xffe2882a, 3.927f, 8.6394f, 0.5, true },
        { "knob_grey_reversed_end", 0xff8b8e8c, 5.498f, 0.785f, 1.0, false },
    };

    for (const auto& c : cases)
    {
        // Two interior marks a third and two thirds along the sweep.
        const float m1 = c.start + (c.end - c.start) / 3.0f, m2 = c.start + 2.0f * (c.end - c.start) / 3.0f;
        // The marks are written the way scaleN is stored: four decimals, each followed by a comma.
        const KnobRender k (c.fill, c.start, c.end, c.proportion, juce::String (m1, 4) + "," + juce::String (m2, 4) + ",");
        widgettest::saveRender (k.image, c.name);
        const float R = k.geometry.scaleRadius, Rc = k.geometry.capRadius;

        // The pointer, near its outer end, against the cap on the opposite side.
        const auto pointer = k.at (k.pointerAngle, 0.75f * Rc);
        // The sample is half a turn from the pointer, so it shows bare cap, which must match
        // knobCapColour and differ clearly from the pointer.
        const auto capOpposite = k.at (k.pointerAngle + juce::MathConstants<float>::pi, 0.6f * Rc);
        if (c.darkPointer)
            EXPECT_LT (pointer.getPerceivedBrightness(), 0.25f) << c.name;
        else
            EXPECT_GT (pointer.getPerceivedBrightness(), 0.85f) << c.name;
        EXPECT_GT (widgettest::colourDistance (pointer, capOpposite), 60) << c.name;
        EXPECT_LT (widgettest::colourDistance (capOpposite, kovzt::knobCapColour (juce::Colour (c.fill))), 40) << c.name;

        // All eight ticks are light, including those at both ends of the sweep.
        for (int i = 0; i < 8; ++i)
            EXPECT_GT (k.at (c.start + (c.end - c.start) * (float) i / 7.0f, 0.87f * R).getPerceivedBrightness(), 0.6f)
                << c.name << " tick " << i;

        // The arc is drawn halfway between two ticks, and broken at the marks.
        const float between = c.start + (c.end - c.start) / 14.0f;
        // One fourteenth of the sweep is halfway between the first two ticks, where only the arc
        // is drawn.
        EXPECT_GT (k.at (between, R).getPerceivedBrightness(), 0.55f) << c.name;
        for (float m : { m1, m2 })
        {
            // 0.12 rad is half the 0.24 gap, and toward the sweep's direction, so the sample is
            // inside the break. It stays clear of ticks, which are a seventh of the sweep apart.
            const float off = (c.end > c.start ? 1.0f : -1.0f) * 0.12f; // inside the gap, clear of any tick
            EXPECT_LT (k.at (m + off, R).getPerceivedBrightness(), 0.3f) << c.name;
        }

        // The knurled body ring is dark; outside the scale the panel is untouched.
        EXPECT_LT (k.at (k.pointerAngle + 1.5f, 0.9f * k.geometry.bodyRadius).getPerceivedBrightness(), 0.35f) << c.name;
        // The box corner lies outside the scale radius, so it must keep the plain panel colour.
        EXPECT_EQ (widgettest::pixelAt (k.image, KnobRender::scale, 0.5f, 0.5f), widgettest::panel) << c.name;
    }
}
} // namespace
