/*
 * Renders the bargraph and lamp meters without a window into software images and checks chosen
 * pixels for the expected colours, heights and positions. Each test builds a meter, moves its
 * ballistics by calling timerCallback directly, paints it through render at a scale factor, then
 * reads pixels in component units through Render::at, which multiplies by that same scale. The
 * geometry constants copy the layout the tests assume, so probes such as bodyY, yOf and
 * LampGeometry stay valid only while the meters keep those proportions. When ZT_BUILD_DIR is set,
 * every render is also saved as a PNG under its renders folder.
 */
#include "editor/LampMeter.h"
#include "editor/LedBargraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Headless renders through the software renderer, probed by pixel. Each render
// is also written to <build>/renders/ for a look by eye.
namespace
{
// Pairs an image with the scale it was painted at, so callers probe in component units rather than
// pixels.
struct Render
{
    juce::Image image;
    float scale;

    juce::Colour at (float x, float y) const
    {
        // The truncating casts pick the pixel that contains the point; x 20.5 at scale 2 reads
        // pixel 41.
        return image.getPixelAt ((int) (x * scale), (int) (y * scale));
    }
};

// Paints the component into a transparent ARGB image, sized to the component times scale and
// rounded, and returns it with that scale.
Render render (juce::Component& c, float scale, const juce::String& name)
{
    // The software image type keeps rendering the same on every machine. The true argument clears
    // the image, so untouched pixels have zero alpha, which inkInLabelColumn relies on.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    {
        // Scoped so the Graphics context is done with the image before the image is saved or
        // returned.
        juce::Graphics g (image);
        // With the context scaled, paint works in component units while the pixels are drawn at
        // the higher resolution.
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paint (g);
    }

    // Saving is optional: without the variable, the render is only probed in memory.
    if (const char* buildDir = std::getenv ("ZT_BUILD_DIR"))
    {
        auto file = juce::File (buildDir).getChildFile ("renders").getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        // Deleted first because FileOutputStream appends to an existing file instead of replacing
        // it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    return { image, scale };
}

// Compares every channel, alpha included, within the same absolute tolerance out of 255.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Expects both images to be the same size, since it walks only the dimensions of a.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The output meter as the editor places it: 30 x 457 units. The inner bar
// runs from x 17 (width 10) and from y 3 to y 454 (height 451).
constexpr float meterW = 30.0f, meterH = 457.0f;
// innerBottom is 3 + 451; yOf maps a meter fraction onto this span.
constexpr float innerX = 17.0f, innerW = 10.0f, innerBottom = 454.0f, innerH = 451.0f;

struct Bargraph
{
    Bargraph()
    {
        meter.setSize ((int) meterW, (int) meterH);
        // Only show advances the ballistics, so each call moves them by exactly its tick count.
        meter.stopTimer(); // driven tick by tick below
    }

    void show (float db, int ticks = 1)
    {
        meter.targetDb = db;
        for (int i = 0; i < ticks; ++i)
            meter.timerCallback();
    }

    // Gives the top of the lit bar in units. The fraction is clamped because dbToMeterFraction
    // goes past 1 above 10 dB. For example, -3 dB lies between 0.7 at -5 and 0.8 at 0, giving 0.74
    // and y 454 - 0.74 * 451 = 120.26.
    float yOf (float db) const { return innerBottom - juce::jlimit (0.0f, 1.0f, kovsum::dbToMeterFraction (db)) * innerH; }

    kovsum::LedBargraph meter;
};

// Midway between two segment lines, low in the bar, so always inside the lit part here.
const float bodyY = innerBottom - 20.5f / 80.0f * innerH;
// Across the body the colour goes glow, edge (0.3), centre (0.5); 0.4 lies between edge and centre.
const float bodyX = innerX + 0.4f * innerW + 0.1f;

// Checks the colour of the lit body on both sides of the switch between 2 and 3 dB, and checks
// that the bar is dark above its top.
TEST (LedBargraphRender, LitBarOrangeUpToTwoAndAHalfDbRedAbove)
{
    struct Case
    {
        float db;
        bool red;
    };

    // Each reference colour lies halfway between its gradient's two stops. The tolerance of 14
    // absorbs where bodyX actually falls within the gradient.
    const juce::Colour orange = juce::Colour (0xffc05010).interpolatedWith (juce::Colour (0xffe88030), 0.5f);
    const juce::Colour red = juce::Colour (0xffc83820).interpolatedWith (juce::Colour (0xffff7028), 0.5f);

    for (const auto& c : { Case { -30.0f, false }, Case { -6.0f, false }, Case { 2.0f, false }, Case { 3.0f, true }, Case { 10.0f, true } })
    {
        Bargraph b;
        b.show (c.db);
        const auto r = render (b.meter, 2.0f, "bargraph_" + juce::String (c.db, 0) + "dB");
        const auto body = r.at (bodyX, bodyY);
        SCOPED_TRACE (juce::String (c.db) + " dB: " + body.toDisplayString (true));

        // The body's own gradient, give or take the pixel's position within it.
        EXPECT_TRUE (near (body, c.red ? red : orange, 14));
        // The negative check shows that the two reference colours are far enough apart for the
        // cases to be told apart.
        EXPECT_FALSE (near (body, c.red ? orange : red, 14));

        // Well above the lit top (and its glow) the bar is dark.
        const float above = b.yOf (c.db) - 20.0f;
        // The probe runs only when a point 20 units above the top is still inside the bar. At 10
        // dB the top is y 3, so no dark part is left and the probe is skipped.
        if (above > 5.0f)
        {
            const auto dark = r.at (bodyX, above);
            EXPECT_LT (dark.getRed(), 0x50) << dark.toDisplayString (true);
            EXPECT_LT (dark.getGreen(), 0x20);
        }
    }
}

// A lit height of 1.5 units draws and 0.75 does not, so the cut-off lies between them. -99.5 dB is
// 0.5 / 30 of the 0.1 segment, and 0.00167 * 451 is 0.75.
TEST (LedBargraphRender, LitHeightOfOneUnitOrLessDrawsNothing)
{
    Bargraph silent, tiny, small;
    silent.show (-100.0f);
    tiny.show (-99.5f);  // lit height 0.75 units
    small.show (-99.0f); // lit height 1.5 units

    const auto a = render (silent.meter, 2.0f, "bargraph_silent");
    const auto b = render (tiny.meter, 2.0f, "bargraph_tiny");
    const auto c = render (small.meter, 2.0f, "bargraph_small");
    EXPECT_TRUE (sameImage (a.image, b.image));
    EXPECT_FALSE (sameImage (a.image, c.image));
}

TEST (LedBargraphRender, PeakMarkerHoldsThenFallsAndVanishesBelowMinusSixty)
{
    Bargraph b;
    b.show (-3.0f);
    // By now the level has fallen to about -99.99 dB, whose lit height is far below one unit,
    // while the peak has used up its hold at -3 dB.
    b.show (-100.0f, 45); // hold; the bar itself has dropped out of sight by now

    // The thresholds pick out the marker colour and reject both the dark bar and the lit orange
    // body, whose green stays below 0xb0.
    auto isMarker = [] (juce::Colour c)
    { return c.getRed() > 0xe0 && c.getGreen() > 0xb0 && c.getBlue() < 0x70; };
    // Two units into the bar, away from its edges.
    const float markerX = innerX + 2.0f;

    auto r = render (b.meter, 2.0f, "bargraph_peak_held");
    EXPECT_TRUE (isMarker (r.at (markerX, b.yOf (-3.0f)))) << r.at (markerX, b.yOf (-3.0f)).toDisplayString (true);
    // Ten units below, the pixel must not match, so the marker is a thin line rather than a filled
    // area.
    EXPECT_FALSE (isMarker (r.at (markerX, b.yOf (-3.0f) + 10.0f)));

    // -3 - 94 * 0.6 = -59.4, still above the -60 dB cut.
    b.show (-100.0f, 94); // 94 falls of 0.6 dB: -59.4 dB
    r = render (b.meter, 2.0f, "bargraph_peak_low");
    EXPECT_FALSE (isMarker (r.at (markerX, b.yOf (-3.0f))));
    EXPECT_TRUE (isMarker (r.at (markerX, b.yOf (-59.4f))));

    // Two more falls give -60.6 dB, below -60, so the marker is drawn neither at its last place
    // nor at its new one.
    b.show (-100.0f, 2); // -60.6 dB: gone
    r = render (b.meter, 2.0f, "bargraph_peak_gone");
    EXPECT_FALSE (isMarker (r.at (markerX, b.yOf (-59.4f))));
    EXPECT_FALSE (isMarker (r.at (markerX, b.yOf (-60.6f))));
}

// Counts red and green pixels in an 11-unit band of the left scale column at each marked level.
TEST (LedBargraphRender, ScaleColumnRedAboveZeroGreenBelow)
{
    Bargraph b;
    const auto r = render (b.meter, 4.0f, "bargraph_scale");

    auto countPixels = [&r] (float db, bool wantRed)
    {
        // The mark's y is taken over the full 457-unit height, not the inner bar. Subtracting 5.5
        // centres an 11-unit band on it.
        const float e = meterH - meterH * kovsum::dbToMeterFraction (db) - 5.5f;
        // The band is clamped between 1 and meterH - 11 units. At 10 dB, e is -5.5, so the band
        // starts at y 1.
        const int top = (int) (e < 1.0f ? 1.0f : juce::jmin (e, meterH - 11.0f));
        int n = 0;

        // Covers x from 0 to 13 units and the band's 11 rows, converted to pixels at the render's
        // scale of 4.
        for (int y = (int) ((float) top * r.scale); y < (int) ((float) (top + 11) * r.scale); ++y)
            for (int x = 0; x < (int) (13.0f * r.scale); ++x)
            {
                const auto c = r.image.getPixelAt (x, y);
                // Each pixel counts as red or green by loose thresholds. A pixel can be neither,
                // but it cannot be both.
                const bool red = c.getRed() > 0xc0 && c.getGreen() < 0x70;
                const bool green = c.getGreen() > 0x90 && c.getRed() < 0x80;
                n += (wantRed ? red : green) ? 1 : 0;
            }
        return n;
    };

    // Marks above 0 dB must be red only, and marks from 0 dB down green only.
    for (const float db : { 10.0f, 6.0f, 3.0f })
    {
        EXPECT_GT (countPixels (db, true), 5) << db;
        EXPECT_EQ (countPixels (db, false), 0) << db;
    }

    for (const float db : { 0.0f, -3.0f, -6.0f, -10.0f, -16.0f, -20.0f, -26.0f, -36.0f, -48.0f })
    {
        EXPECT_GT (countPixels (db, false), 5) << db;
        EXPECT_EQ (countPixels (db, true), 0) << db;
    }

    // The top mark is pulled inside the meter: its "10" is as whole as the one at -10 dB.
    EXPECT_NEAR (countPixels (10.0f, true), countPixels (-10.0f, false), countPixels (-10.0f, false) / 5);
}

TEST (LedBargraphRender, GlassOverlayBrightensTheFace)
{
    Bargraph plain, glass;
    glass.meter.glassOverlay = true;
    const auto a = render (plain.meter, 2.0f, "bargraph_plain");
    const auto b = render (glass.meter, 2.0f, "bargraph_glass");

    // Probes near the top, the middle and the bottom of the face; the glass must brighten each
    // one.
    for (const auto& [x, y] : { std::pair { 20.0f, 10.0f }, std::pair { 5.0f, 200.0f }, std::pair { 25.0f, 440.0f } })
    {
        EXPECT_GT (b.at (x, y).getBrightness(), a.at (x, y).getBrightness()) << x << ", " << y;
    }
}

// Only checks that painting at odd sizes completes; no pixel is probed.
TEST (LedBargraphRender, UnusualSizesRenderWithoutComplaint)
{
    for (const auto& [w, h] : { std::pair { 10, 457 }, std::pair { 30, 8 }, std::pair { 1, 1 } })
    {
        kovsum::LedBargraph meter;
        meter.glassOverlay = true;
        meter.setSize (w, h);
        meter.targetDb = 10.0f;
        meter.timerCallback();
        render (meter, 2.0f, "bargraph_" + juce::String (w) + "x" + juce::String (h));

        LampMeter lamp;
        lamp.label = "GATE";
        // With h at 457, 8 and 1, this gives lamp heights 23, 1 and 1.
        lamp.setSize (w, h / 20 + 1); // down to a row too low for any lamp
        lamp.setValue (10.0f);
        render (lamp, 2.0f, "lamps_" + juce::String (lamp.getWidth()) + "x" + juce::String (lamp.getHeight()));
    }
}

// The lamp meters as the editor places them: 144 x 22 units.
struct LampGeometry
{
    // 26 units when the meter has a label, 0 without one.
    float labelWidth;
    // The ten lamps share the width left after the label and an 11-unit margin; with a label this
    // is (144 - 26 - 11) / 10 = 10.7 units each.
    float pitch() const { return (144.0f - labelWidth - 11.0f) / 10.0f; }
    // Lamp i is centred half a pitch into its slot, so lamp 0 with a label sits at x 31.35.
    float centreX (int i) const { return ((float) i + 0.5f) * pitch() + labelWidth; }
    static constexpr float centreY = 6.5f;
    float radius() const { return 0.4f * pitch(); }
};

// Reads one pixel per lamp, half a radius below its centre, and classes it by its red channel. A
// value between 0x50 and 0x90 fails the check as neither lit nor dark.
std::vector<bool> litLamps (const Render& r, LampGeometry geometry)
{
    std::vector<bool> lit;

    for (int i = 0; i < 10; ++i)
    {
        // Below the highlight, inside the body.
        const auto c = r.at (geometry.centreX (i), LampGeometry::centreY + 0.5f * geometry.radius());
        EXPECT_TRUE (c.getRed() > 0x90 || c.getRed() < 0x50) << "lamp " << i << " ambiguous: " << c.toDisplayString (true);
        lit.push_back (c.getRed() > 0x90);
    }

    return lit;
}

// The expected pattern: the first n of the ten lamps lit.
std::vector<bool> firstLit (int n)
{
    std::vector<bool> v (10, false);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = true;
    return v;
}

TEST (LampMeterRender, LitLampCountFollowsValueOverRange)
{
    struct Case
    {
        const char* label;
        float range;
        float value;
        int lit;
    };

    // The lit count is ten times the value over the range, rounded up. So 1.99 of 20 gives 0.995
    // and lights one, 5 of 40 gives 1.25 and lights two, and 35 stops at ten.
    const Case cases[] = {
        { "L/C", 20.0f, 5.0f, 3 }, // 2.5 lamps: a partly covered lamp lights fully
        { "L/C", 20.0f, 2.0f, 1 }, // exactly one lamp
        { "L/C", 20.0f, 1.99f, 1 },
        { "L/C", 20.0f, 20.0f, 10 }, // full range
        { "L/C", 20.0f, 35.0f, 10 },
        { "L/C", 20.0f, 0.4f, 0 }, // below the 0.5 dB floor
        { "EXP", 40.0f, 5.0f, 2 }, // 1.25 lamps
        { "", 20.0f, 20.0f, 10 },  // no label: the lamps take the label column too
        { "", 20.0f, 8.0f, 4 },
    };

    for (const auto& c : cases)
    {
        LampMeter lamp;
        lamp.setSize (144, 22);
        lamp.label = c.label;
        lamp.range = c.range;
        lamp.setValue (c.value);

        // The slash is removed because the name becomes a file name under renders.
        const auto name = "lamps_" + juce::String (c.label).removeCharacters ("/") + "_" + juce::String (c.value) + "of" + juce::String (c.range);
        const auto r = render (lamp, 4.0f, name);
        SCOPED_TRACE (name);
        // The geometry follows the label: any non-empty label takes 26 units.
        EXPECT_EQ (litLamps (r, { c.label[0] != 0 ? 26.0f : 0.0f }), firstLit (c.lit));
    }
}

TEST (LampMeterRender, GateColourAndLabelColumn)
{
    LampMeter labelled, bare;
    for (auto* lamp : { &labelled, &bare })
    {
        lamp->setSize (144, 22);
        // Each meter is at full range with the colour set, so every lamp is lit in that colour.
        lamp->colour = juce::Colour (0xff2fd24a);
        lamp->range = 40.0f;
        lamp->setValue (40.0f);
    }
    labelled.label = "GATE";

    const auto a = render (labelled, 4.0f, "lamps_gate_labelled");
    const auto b = render (bare, 4.0f, "lamps_gate_bare");

    const LampGeometry withLabel { 26.0f };
    const auto lampPixel = a.at (withLabel.centreX (0), LampGeometry::centreY + 0.5f * withLabel.radius());
    // The first labelled lamp shows the set colour, high in green and low in red.
    EXPECT_GT (lampPixel.getGreen(), 0xa0) << lampPixel.toDisplayString (true);
    EXPECT_LT (lampPixel.getRed(), 0x80);

    // Counts pixels that are more than half opaque in the first 23 by 13 units, the label column.
    auto inkInLabelColumn = [] (const Render& r)
    {
        int n = 0;
        for (int y = 0; y < (int) (13.0f * r.scale); ++y)
            for (int x = 0; x < (int) (23.0f * r.scale); ++x)
                n += r.image.getPixelAt (x, y).getAlpha() > 0x80 ? 1 : 0;
        return n;
    };

    EXPECT_GT (inkInLabelColumn (a), 20);                       // the text
    // Without a label, the lamps' own pixels fill the same area, reaching at least half the text's
    // count.
    EXPECT_GT (inkInLabelColumn (b), inkInLabelColumn (a) / 2); // lamps fill it instead
    // Without a label the pitch is 13.3, so lamp 0 is centred at x 6.65; it must be lit green.
    EXPECT_GT (b.at (LampGeometry { 0.0f }.centreX (0), 8.0f).getGreen(), 0xa0);
}

// x positions (units) of the scale ticks: opaque runs of the tick colour along
// a row inside the tick but above the numbers.
std::vector<float> tickPositions (const Render& r)
{
    std::vector<float> xs;
    // Row 13.85 lies below the lamps, whose centre is at 6.5 and radius at most about 5.3.
    const int y = (int) (13.85f * r.scale);
    int runStart = -1;

    // Running up to x equal to the width closes a run that reaches the right edge.
    for (int x = 0; x <= r.image.getWidth(); ++x)
    {
        const bool tick = x < r.image.getWidth() && near (r.image.getPixelAt (x, y), juce::Colour (0xff5f6469), 6);

        if (tick && runStart < 0)
            runStart = x;
        else if (! tick && runStart >= 0)
        {
            // Takes the run's midpoint in units: for tick pixels 200 to 204 at scale 4, x is 205
            // on exit, and (200 + 205) / 2 / 4 = 50.625.
            xs.push_back ((float) (runStart + x) / 2.0f / r.scale);
            runStart = -1;
        }
    }

    return xs;
}

// The marks are spread over the 107 lamp units that start at x 26, so 10 of 20 sits at 26 + 53.5 =
// 79.5.
TEST (LampMeterRender, ScaleTicksEveryFiveOrTenDb)
{
    const std::pair<float, std::vector<int>> cases[] = {
        { 20.0f, { 5, 10, 15, 20 } },
        { 25.0f, { 5, 10, 15, 20, 25 } },
        { 40.0f, { 10, 20, 30, 40 } },
    };

    for (const auto& [range, marks] : cases)
    {
        LampMeter lamp;
        lamp.setSize (144, 22);
        lamp.label = "L/C";
        lamp.range = range;
        const auto r = render (lamp, 4.0f, "lamps_scale_" + juce::String (range, 0));

        const auto found = tickPositions (r);
        // ASSERT ends the case before the loop can index past a shorter list.
        ASSERT_EQ (found.size(), marks.size()) << "range " << range;

        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_NEAR (found[i], (float) marks[i] / range * 107.0f + 26.0f, 0.5f) << "range " << range << " mark " << marks[i];
    }
}
} // namespace
