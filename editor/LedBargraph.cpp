/*
 * Converts dB to a fraction of meter height and draws a vertical LED bar from it. The owner only
 * writes targetDb. The timer started in the constructor calls advanceDisplay each period, which
 * moves shownDb and peakDb, and a repaint follows only when either changed. paint draws the scale
 * column, a recessed well, the lit bar, the peak marker and, when glassOverlay is set, a glass
 * layer.
 */
#include "editor/LedBargraph.h"

#include "editor/Fonts.h"

#include <cmath>

namespace kovsum
{

float dbToMeterFraction (float db)
{
    // Each segment adds 0.2 of the scale; a breakpoint belongs to the segment below it.
    struct Breakpoint
    {
        float db;
        float fraction;
    };

    static constexpr Breakpoint points[] = { { -100.0f, 0.0f }, { -40.0f, 0.2f }, { -20.0f, 0.4f }, { -10.0f, 0.6f }, { 0.0f, 0.8f }, { 10.0f, 1.0f } };
    constexpr int numPoints = (int) (sizeof (points) / sizeof (points[0]));

    if (! (db > points[0].db)) // also catches NaN
        return 0.0f;

    int upper = 1;

    // The search stops at the last segment, so levels above +10 dB extrapolate it: +20 dB gives
    // 0.8 + 0.2 * 20 / 10 = 1.2.
    while (upper < numPoints - 1 && db > points[upper].db)
        ++upper;

    const auto& lo = points[upper - 1];
    const auto& hi = points[upper];
    // For -15 dB the loop stops at upper 3, so lo is (-20, 0.4), hi is (-10, 0.6) and the result
    // is 0.4 + 0.2 * 5 / 10 = 0.5.
    return lo.fraction + 0.2f * (db - lo.db) / (hi.db - lo.db);
}

LedBargraph::LedBargraph()
{
    setInterceptsMouseClicks (false, false);
    startTimer (timerPeriodMs);
}

LedBargraph::~LedBargraph()
{
    stopTimer();
}

void LedBargraph::timerCallback()
{
    if (advanceDisplay())
        repaint();
}

bool LedBargraph::advanceDisplay()
{
    const float drawnLevel = shownDb;
    const float drawnPeak = peakDb;

    // A non-finite level would stick in the display state for good; read it as silence.
    const float target = std::isfinite (targetDb) ? targetDb : -100.0f;

    // Rise is instant; a fall covers 18% of the remaining gap each tick, e.g. shown -10 heading
    // for -30 gives -10 + 0.18 * -20 = -13.6.
    if (target > shownDb)
        shownDb = target;
    else
        shownDb += fallCoefficient * (target - shownDb);

    // A new peak restarts the 45-tick hold; once the hold runs out the marker drops 0.6 dB per
    // tick, down to -100.
    if (target > peakDb)
    {
        peakDb = target;
        peakHoldTicks = peakHoldTickCount;
    }
    else if (peakHoldTicks > 0)
    {
        --peakHoldTicks;
    }
    else
    {
        peakDb -= peakFallPerTickDb;

        if (peakDb < -100.0f)
            peakDb = -100.0f;
    }

    // The paint reads only these two (the hold count draws nothing); the fall
    // settles on its target exactly once a step rounds to nothing.
    return shownDb != drawnLevel || peakDb != drawnPeak;
}

void LedBargraph::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.5f);

    // The scale column takes at most 14 units of the width; the bar well begins 3 units past it
    // and keeps a 3-unit inset all round.
    const float v = juce::jmin (w, 14.0f);
    paintScale (g, h, v);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
    g.drawRoundedRectangle (v + 1.0f, 1.0f, juce::jmax (w - v - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 2.0f, 1.0f);

    const float ix = v + 3.0f;
    const float iw = juce::jmax (w - v - 6.0f, 0.0f);
    const float ih = juce::jmax (h - 6.0f, 0.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff46180c), ix, 3.0f,
                                             juce::Colour (0xff100404), ix, ih + 3.0f, false));
    g.fillRoundedRectangle (ix, 3.0f, iw, ih, 1.5f);

    const float f = juce::jlimit (0.0f, 1.0f, dbToMeterFraction (shownDb));
    const float pf = juce::jlimit (0.0f, 1.0f, dbToMeterFraction (peakDb));
    const float lit = f * ih;

    if (lit > 1.0f)
        paintLitBar (g, ix, iw, ih, lit, f);

    // The marker is hidden once the peak is at or below -60 dB, which covers silence at -100.
    if (peakDb > -60.0f)
    {
        // ih + 3 is the well's bottom edge; with ih 200 and pf 0.8 the marker centres at 203 - 160
        // = 43.
        const float py = ih + 3.0f - pf * ih;
        g.setColour (juce::Colour (0xf2ffd040));
        g.fillRect (ix, py - 1.5f, iw, 3.0f);
        g.setColour (juce::Colour (0x73ffd040));
        g.fillRect (ix - 2.0f, py - 2.5f, iw + 4.0f, 5.0f);
    }

    if (glassOverlay)
        paintGlass (g, w, h);
}

void LedBargraph::paintScale (juce::Graphics& g, float h, float scaleWidth)
{
    static constexpr int marks[] = { 10, 6, 3, 0, -3, -6, -10, -16, -20, -26, -36, -48 };

    g.setFont (kovzt::makeFont (8.5f, true));

    for (const int mark : marks)
    {
        g.setColour (juce::Colour (mark >= 3 ? 0xffff4030 : 0xff60c050));
        // Each label's 11-unit box is centred on the mark's height and kept between 1 and h - 11;
        // with h 200, mark 0 has fraction 0.8 and e = 200 - 160 - 5.5 = 34.5, so y is 34.
        const float e = h - h * dbToMeterFraction ((float) mark) - 5.5f;
        const int y = (int) (e < 1.0f ? 1.0f : juce::jmin (e, h - 11.0f));
        g.drawText (juce::String (std::abs (mark)), 0, y, (int) scaleWidth - 1, 11,
                    juce::Justification::centredRight, false);
    }
}

void LedBargraph::paintLitBar (juce::Graphics& g, float ix, float iw, float ih, float lit, float fraction)
{
    const float top = ih + 3.0f - lit;
    const float cx = ix + iw / 2.0f;

    const bool red = fraction > 0.85f; // above +2.5 dB the whole bar turns red
    const juce::Colour edge (red ? 0xffc83820 : 0xffc05010);
    const juce::Colour centre (red ? 0xffff7028 : 0xffe88030);
    const juce::Colour glow ((juce::uint8) 0x90, (juce::uint8) 0x28, (juce::uint8) (red ? 0x10 : 0x08));

    auto fillRadialGlow = [&g, glow] (juce::Rectangle<float> r, float corner, juce::uint8 alpha)
    {
        const auto c = r.getCentre();
        g.setGradientFill (juce::ColourGradient (glow.withAlpha (alpha), c.x, c.y,
                                                 glow.withAlpha ((juce::uint8) 0), c.x, c.y + r.getHeight() / 2.0f, true));
        g.fillRoundedRectangle (r, corner);
    };

    fillRadialGlow ({ ix - 4.0f, top - 6.0f, iw + 18.0f, lit + 12.0f }, 8.0f, 71);
    fillRadialGlow ({ ix - 1.5f, top - 3.0f, iw + 6.5f, lit + 6.0f }, 5.0f, 166);

    const float cap = juce::jmin (14.0f, 0.18f * lit);
    g.setGradientFill (juce::ColourGradient (glow.withAlpha ((juce::uint8) 0), cx, top - cap,
                                             glow.withAlpha ((juce::uint8) 140), cx, top + 2.0f, false));
    g.fillRect (ix - 1.0f, top - cap, iw + 4.0f, cap + 4.0f);

    // Across the bar's width: glow at both sides, the edge colour at 0.3 and 0.7, and the centre
    // colour in the middle.
    juce::ColourGradient body (glow, ix, 0.0f, glow, ix + iw, 0.0f, false);
    body.addColour (0.3, edge);
    body.addColour (0.5, centre);
    body.addColour (0.7, edge);
    g.setGradientFill (body);
    g.fillRect (ix, top, iw, lit);

    const float stripe = 0.08f * iw;
    g.setColour (centre.brighter (0.25f).withAlpha ((juce::uint8) 140));
    g.fillRect (cx - stripe / 2.0f, top, stripe, lit);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 20));

    // Faint lines at the 79 inner eightieths of the well, from the bottom up, stopping once a line
    // lies more than 4 units above the bar's top.
    for (int i = 1; i <= 79; ++i)
    {
        const float y = ih + 3.0f - ((float) i / 80.0f) * ih;

        if (y < top - 4.0f)
            break;

        g.fillRect (ix, y, iw, 0.4f);
    }
}

void LedBargraph::paintGlass (juce::Graphics& g, float w, float h)
{
    // The saved state is restored on return, so the clip and fills here do not reach later
    // painting.
    juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 2.5f);
    g.reduceClipRegion (clip);

    const juce::Rectangle<float> area (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    const auto white = juce::Colours::white;

    juce::ColourGradient sheen (white.withAlpha ((juce::uint8) 38), 0.0f, 1.0f,
                                white.withAlpha ((juce::uint8) 9), 0.0f, h - 1.0f, false);
    sheen.addColour (0.3, white.withAlpha ((juce::uint8) 14));
    g.setGradientFill (sheen);
    g.fillRect (area);

    // A horizontal sheen over the left 40% of the width, then a rim shaded from light at top left
    // to dark at bottom right.
    g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 23), 1.0f, 0.0f,
                                             white.withAlpha ((juce::uint8) 0), 1.0f + 0.4f * (w - 2.0f), 0.0f, false));
    g.fillRect (area);

    g.setGradientFill (juce::ColourGradient (white.withAlpha ((juce::uint8) 51), 1.0f, 1.0f,
                                             juce::Colours::black.withAlpha ((juce::uint8) 76), w - 1.0f, h - 1.0f, false));
    g.drawRoundedRectangle (area, 2.5f, 1.2f);
}

} // namespace kovsum
