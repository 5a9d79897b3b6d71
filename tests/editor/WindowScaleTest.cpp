#include "editor/WindowScale.h"

#include <gtest/gtest.h>

namespace
{
TEST (WindowFit, WholeStripAtTheLargestScaleThatFitsNeverAboveTwo)
{
    const struct
    {
        int width, height;
        float scale, x, y;
    } cases[] = {
        { 470, 550, 1.0f, 0, 0 },
        { 940, 1100, 2.0f, 0, 0 },
        { 588, 688, 588.0f / 470.0f, 0, 0 }, // the editor's own 125 %: by width, as always
        { 600, 566, 566.0f / 550.0f, 58, 0 }, // height-bound: centred across
        { 1400, 1066, 1066.0f / 550.0f, 245, 0 },
        { 2000, 2000, 2.0f, 530, 450 }, // room for more: 2.0, centred both ways
        { 300, 300, 300.0f / 550.0f, 22, 0 }, // smaller than the strip: fitted, below 1.0
        { 600, 1100, 600.0f / 470.0f, 0, 199 },
    };

    for (const auto& c : cases)
    {
        const auto fit = ztscale::fitToWindow (c.width, c.height);
        const auto where = juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_FLOAT_EQ (fit.scale, c.scale) << where;
        EXPECT_FLOAT_EQ (fit.offset.x, c.x) << where;
        EXPECT_FLOAT_EQ (fit.offset.y, c.y) << where;

        // The strip's far corner stays inside the window (within the editor's own rounding).
        const auto corner = juce::Point<float> (470.0f, 550.0f).transformedBy (fit.unitsToPixels());
        EXPECT_LE (corner.x, (float) c.width + 0.5f) << where;
        EXPECT_LE (corner.y, (float) c.height + 0.5f) << where;
    }
}

TEST (WindowFit, PixelsMapBackToUnitsThroughTheSameTransform)
{
    const auto fit = ztscale::fitToWindow (1400, 1066);
    for (const auto units : { juce::Point<float> (0, 0), juce::Point<float> (338, 494), juce::Point<float> (470, 550) })
    {
        const auto back = fit.toUnits (units.transformedBy (fit.unitsToPixels()));
        EXPECT_NEAR (back.x, units.x, 1e-3f);
        EXPECT_NEAR (back.y, units.y, 1e-3f);
    }
}

TEST (WindowFit, DegenerateSizes)
{
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 470, 0 }, { 1, 550 } })
        EXPECT_TRUE (ztscale::isDegenerateSize (w, h)) << w << " x " << h;
    EXPECT_FALSE (ztscale::isDegenerateSize (2, 2));

    EXPECT_FLOAT_EQ (ztscale::fitToWindow (0, 0).scale, 1.0f);
}

TEST (RecentWidths, EachRememberedWidthEchoesTwiceWithinTheTolerance)
{
    ztscale::RecentWidths recent;
    recent.remember (940);
    recent.remember (940); // asked twice, still one allowance
    recent.remember (470);

    EXPECT_FALSE (recent.takeEcho (600, 1));
    EXPECT_TRUE (recent.takeEcho (941, 1));
    EXPECT_TRUE (recent.takeEcho (940, 1));
    EXPECT_FALSE (recent.takeEcho (940, 1));
    EXPECT_TRUE (recent.takeEcho (470, 1));

    // Remembered again once used up, it echoes again.
    recent.remember (940);
    EXPECT_TRUE (recent.takeEcho (940, 0));

    // Only the last few are kept.
    for (int w = 500; w < 510; ++w)
        recent.remember (w);
    EXPECT_FALSE (recent.takeEcho (500, 0));
    EXPECT_TRUE (recent.takeEcho (509, 0));
}
} // namespace
