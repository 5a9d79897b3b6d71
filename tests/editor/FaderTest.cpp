/*
 * Checks the fader geometry functions against worked numbers, then mounts a fader and its scale on
 * a panel and checks 4x renders. The FaderOnPanel fixture binds the fader to the processor's
 * "fader" parameter, so values set in decibels move the cap as in the editor. Cap and mark
 * positions are computed with the same geometry functions the drawing uses, and pixels are sampled
 * at those points in panel units. The fixture sets the look-and-feel and properties before the
 * attachment, and drops the attachment before clearing the look-and-feel.
 */
#include "WidgetTestSupport.h"

#include "editor/FaderScale.h"
#include "editor/VellumLookAndFeel.h"
#include "editor/ZtFader.h"
#include "plugin/ZTStripProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Single-precision products of editor units; 1e-3 is far below a pixel.
constexpr float tol = 1e-3f;

TEST (FaderGeometry, SlotAndCapAcrossTheTravel)
{
    struct Case
    {
        const char* what;
        int width, sliderHeight;
        double proportion, capWidthMult;
        bool inset;
        juce::Rectangle<float> slot, cap;
    };
    // For width 74 the slot is 13.32 wide and centred at 37 (30.34 + 6.66), and the cap is 28.0611
    // wide centred at the same x. With inset travel the cap top runs from 400 - 60 = 340 at the
    // bottom to 0 at the top, and is 170 in the middle. With centre travel the cap centre reaches
    // the ends, giving -30 and 370. At width 30 the slot stays 8 wide, centred at 15, so x is 11.
    const Case cases[] = {
        { "editor fader, bottom", 74, 400, 0.0, 0.682, true, { 30.34f, 0, 13.32f, 400 }, { 22.9694f, 340, 28.0611f, 60 } },
        { "editor fader, middle", 74, 400, 0.5, 0.682, true, { 30.34f, 0, 13.32f, 400 }, { 22.9694f, 170, 28.0611f, 60 } },
        { "editor fader, top", 74, 400, 1.0, 0.682, true, { 30.34f, 0, 13.32f, 400 }, { 22.9694f, 0, 28.0611f, 60 } },
        { "centre travel, top", 74, 400, 1.0, 0.682, false, { 30.34f, 0, 13.32f, 400 }, { 22.9694f, -30, 28.0611f, 60 } },
        { "centre travel, bottom", 74, 400, 0.0, 0.682, false, { 30.34f, 0, 13.32f, 400 }, { 22.9694f, 370, 28.0611f, 60 } },
        { "no width factor, short fader", 74, 300, 1.0, 1.0, true, { 30.34f, 0, 13.32f, 300 }, { 16.428f, 0, 41.144f, 55 } },
        { "narrow fader keeps an 8 unit slot", 30, 300, 0.0, 1.0, true, { 11.0f, 0, 8.0f, 300 }, { 6.66f, 245, 16.68f, 55 } },
    };
    for (const auto& c : cases)
    {
        const auto f = kovsum::faderGeometry (0, c.width, c.sliderHeight, c.proportion, c.capWidthMult, c.inset);
        for (const auto& [actual, expected] : { std::pair { f.slot, c.slot }, std::pair { f.cap, c.cap } })
        {
            EXPECT_NEAR (actual.getX(), expected.getX(), tol) << c.what;
            EXPECT_NEAR (actual.getY(), expected.getY(), tol) << c.what;
            EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tol) << c.what;
            EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tol) << c.what;
        }
    }
}

TEST (FaderGeometry, TicksAtFixedFractionsOfTheTrack)
{
    // The track starts at 12 and is 376 long, so -24 dB at half of it lands on 12 + 188 = 200, and
    // +12 dB lands at the top, 12.
    const std::pair<float, int> ticks[] = { { 12.0f, 12 }, { 6.0f, 43 }, { 0.0f, 74 }, { -6.0f, 106 }, { -12.0f, 137 }, { -24.0f, 200 }, { -48.0f, 325 } };
    for (const auto& [db, y] : ticks)
        EXPECT_EQ (kovsum::faderTickY (12, 376, db), y) << db << " dB";
}

// The editor's fader: bound to "fader", cap factor 0.682, inset travel, next to its scale.
class FaderOnPanel : public ::testing::Test
{
protected:
    // Mirrors the editor's fader column. The fader sits at (50, 20), 74 by 363, and the scale
    // overlaps its left edge at x 41 to 73, with the same top.
    FaderOnPanel()
    {
        panel.setBounds (0, 0, 130, 400);
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setLookAndFeel (&lnf);
        fader.setBounds (50, 20, 74, 363);
        fader.getProperties().set ("capWidthMult", 0.682);
        fader.getProperties().set ("insetCapTravel", true);
        scale.fader = &fader;
        scale.setBounds (41, 20, 32, 363);
        panel.addAndMakeVisible (fader);
        panel.addAndMakeVisible (scale);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState,
                                                                                             "fader", fader);
    }
    ~FaderOnPanel() override
    {
        attachment.reset();
        fader.setLookAndFeel (nullptr);
    }

    ZTStripProcessor processor;
    kovsum::VellumLookAndFeel lnf;
    juce::Component panel;
    kovzt::ZtFader fader;
    kovzt::FaderScale scale;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

TEST_F (FaderOnPanel, ScaleMarksSitAtTheCapCentreForTheirValue)
{
    for (const auto& mark : kovzt::faderScaleMarks)
    {
        fader.setValue (mark.db);
        const auto cap = kovsum::faderGeometry (0, fader.getWidth(), fader.getHeight(),
                                                fader.valueToProportionOfLength (fader.getValue()), 0.682, true)
                             .cap;
        // Both sides are converted to panel coordinates, so the check holds even though the fader
        // and scale are separate components.
        const float capCentreOnPanel = (float) fader.getY() + cap.getCentreY();
        const float markOnPanel = (float) scale.getY() + kovzt::faderScaleMarkY (fader.getY(), fader.getHeight(),
                                                                                 fader.valueToProportionOfLength (mark.db), scale.getY());
        EXPECT_NEAR (markOnPanel, capCentreOnPanel, tol) << mark.db << " dB";
    }
}

TEST_F (FaderOnPanel, CapFollowsTheValueOverSlotAndTicks)
{
    const auto renderAt = [this] (double db, const char* name)
    {
        fader.setValue (db);
        const auto image = widgettest::render (panel, 4.0f);
        widgettest::saveRender (image, name);
        return image;
    };
    const auto at = [] (const juce::Image& image, float x, float y)
    { return widgettest::pixelAt (image, 4.0f, x, y); };

    // The slot centre is at half of the 74-unit fader width, and 22.97 is the cap's left edge from
    // the geometry cases.
    const float slotX = 50.0f + 37.0f;           // slot centre on the panel
    const float capLeft = 50.0f + 22.97f + 1.5f; // inside the cap, left of the grip lines
    const juce::Colour slot (0xff060608), tick (0xff6a6a6e);
    struct Position
    {
        const char* name;
        double db;
        float capTop; // 363-unit fader: cap 55 high, travel 308
    };
    // Travel is 363 - 55 = 308. Unity gain sits 0.22 of the travel down from the top, and -60 dB
    // puts the cap at the bottom.
    const Position positions[] = { { "fader_bottom", -60.0, 308.0f }, { "fader_unity", 0.0, 308.0f * 0.22f }, { "fader_top", 10.0, 0.0f } };
    for (const auto& p : positions)
    {
        const auto image = renderAt (p.db, p.name);
        const float top = 20.0f + p.capTop;

        // Cream cap: light at its top, darker at its bottom; the slot shows above and below it.
        const auto capTop = at (image, capLeft, top + 4.0f), capBottom = at (image, capLeft, top + 52.0f);
        EXPECT_GT (capTop.getRed(), capTop.getBlue() + 30) << p.name;
        EXPECT_GT (capTop.getPerceivedBrightness(), 0.6f) << p.name;
        EXPECT_LT (capBottom.getPerceivedBrightness(), capTop.getPerceivedBrightness()) << p.name;
        // The slot is only checked where there is room for it: above the cap unless the cap is
        // near the top, and below it unless the cap is near the bottom.
        if (p.capTop > 10.0f)
        {
            EXPECT_LE (widgettest::colourDistance (at (image, slotX, top - 10.0f), slot), 6) << p.name;
        }
        if (p.capTop < 290.0f)
        {
            EXPECT_LE (widgettest::colourDistance (at (image, slotX, top + 70.0f), slot), 6) << p.name;
        }

        // The centre grip line is the darkest.
        const float grip = (float) (int) (p.capTop + 0.2f * 55.0f + 3.0f * 0.6f * 55.0f / 6.0f);
        // The grip y is the cap top plus 11 plus 16.5, truncated to whole units. For the bottom
        // position that is 308 + 27.5, or 335, sampled at 20 + 335.5 on the panel.
        EXPECT_LT (at (image, 50.0f + 37.0f, 20.0f + grip + 0.5f).getPerceivedBrightness(), 0.35f) << p.name;
    }

    // Tick marks beside the slot at the fixed fractions of the track, outside the cap.
    const auto image = renderAt (-60.0, "fader_bottom");
    for (float db : { 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f })
    {
        // The track here starts at 12 and is 339 long, which is 363 less 12 at each end. The
        // render at -60 dB keeps the cap at the bottom, below every tick down to -24 dB. Ticks are
        // sampled 2.5 units outside the slot's half width of 6.66 on either side.
        const float y = 20.0f + (float) kovsum::faderTickY (12, 339, db) + 0.5f;
        EXPECT_LE (widgettest::colourDistance (at (image, 50.0f + 37.0f - 6.66f - 2.5f, y), tick), 6) << db;
        EXPECT_LE (widgettest::colourDistance (at (image, 50.0f + 37.0f + 6.66f + 2.5f, y), tick), 6) << db;
    }
}

TEST_F (FaderOnPanel, ScaleTicksLabelsAndColours)
{
    const auto image = widgettest::render (panel, 4.0f);
    widgettest::saveRender (image, "fader_with_scale");
    const auto at = [&image] (float x, float y)
    { return widgettest::pixelAt (image, 4.0f, x, y); };

    for (const auto& mark : kovzt::faderScaleMarks)
    {
        // Marks at the very ends would fall on the image edge, so y is clamped half a unit inside
        // the 363-unit height. The fader and scale share a top of 20, so the mark offset passed is
        // 20 for both.
        const float y = 20.0f + juce::jlimit (0.5f, 362.5f, kovzt::faderScaleMarkY (20, 363, fader.valueToProportionOfLength (mark.db), 20));
        const auto tick = at (41.0f + 32.0f - 2.5f, y);
        // The tick is sampled 2.5 units in from the scale's right edge. The 0 dB mark is expected
        // in a lighter colour than the others.
        EXPECT_LE (widgettest::colourDistance (tick, juce::Colour (mark.db == 0.0f ? 0xffe6ebef : 0xffb6bbc0)), 12)
            << mark.db << " dB";

        // Label pixels: the brightest in the row's text box carries the row's colour.
        juce::Colour brightest = widgettest::panel;
        // The label box is 14 units tall, centred on the mark, and clamped to stay within the
        // scale's height.
        const float boxTop = 20.0f + (float) juce::jlimit (0, 363 - 14, (int) (y - 20.0f - 7.0f));
        // Quarter-unit steps give one sample per pixel at the 4x render.
        for (float py = boxTop; py < boxTop + 14.0f; py += 0.25f)
            for (float px = 41.0f; px < 41.0f + 25.0f; px += 0.25f)
                if (at (px, py).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = at (px, py);
        EXPECT_GT (brightest.getPerceivedBrightness(), 0.75f) << mark.db << " dB";
        const int warmth = (int) brightest.getRed() - (int) brightest.getBlue();
        // Labels above 0 dB must be warm, with red well above blue; 0 dB and below must be
        // neutral.
        if (mark.db > 0.0f)
        {
            EXPECT_GT (warmth, 25) << "warm label " << mark.db;
        }
        else
        {
            EXPECT_LT (std::abs (warmth), 12) << "cool label " << mark.db;
        }
    }
}
} // namespace
