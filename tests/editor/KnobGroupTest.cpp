/*
 * Checks the knob group's layout function, then builds KnobGroups on real processor parameters. It
 * checks where scale marks sit, at the angle of their normalised parameter value and 23 units from
 * the group centre, and the "scaleN" text the knob is given. It also checks how the name label
 * gets its bounds and how the assembled group renders. Separate tests check that DragLabel lets
 * presses through to its parent, and that DragBox takes presses and keeps its content filling it.
 */
#include "WidgetTestSupport.h"

#include "editor/DragBox.h"
#include "editor/DragLabel.h"
#include "editor/KnobGroup.h"
#include "editor/ZtLookAndFeel.h"
#include "plugin/ZTStripProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Angles and positions are single-precision; 1e-3 units is far below a pixel.
constexpr float tol = 1e-3f;

TEST (KnobGroupLayout, KnobSizeAndCentre)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> knob;
        float radius;
    };
    // In each case the knob is centred on the integer halves of the group size, and the radius is
    // one less than half the knob side. For 88 by 84 the centre is (44, 42), so a 42 knob starts
    // at (23, 21) with radius 20; a 16 knob gives radius 7.
    const Case cases[] = {
        { 88, 84, { 23, 21, 42, 42 }, 20.0f }, // the editor's groups; marks at 23 from the centre
        { 50, 40, { 17, 12, 16, 16 }, 7.0f },  // too small: never below 16
        { 87, 83, { 23, 21, 41, 41 }, 19.5f }, // odd sizes halve toward zero
    };
    for (const auto& c : cases)
    {
        const auto l = kovzt::knobGroupLayout (c.w, c.h);
        EXPECT_EQ (l.knobBounds, c.knob) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ (l.centreX, (float) (c.w / 2));
        EXPECT_FLOAT_EQ (l.centreY, (float) (c.h / 2));
        EXPECT_FLOAT_EQ (l.knobRadius, c.radius);
    }
}

class KnobGroupOnProcessor : public ::testing::Test
{
protected:
    // Groups are given the editor's 88 by 84 size, so mark positions can be checked against the
    // centre (44, 42).
    std::unique_ptr<kovzt::KnobGroup> makeGroup (const char* id, std::vector<kovzt::ScaleMark> marks, float start, float end)
    {
        auto group = std::make_unique<kovzt::KnobGroup> (processor.valueTreeState, id, "NAME", std::move (marks), start, end);
        group->setBounds (0, 0, 88, 84);
        return group;
    }

    ZTStripProcessor processor;
};

TEST_F (KnobGroupOnProcessor, MarksSitAroundTheKnobAtTheirValueAngles)
{
    struct Case
    {
        const char* what;
        const char* id;
        float start, end;
        std::vector<kovzt::ScaleMark> marks;
        std::vector<float> angles;
    };
    // The expected angle is start + normalised value × (end - start). For lineGain, -10 and 10 map
    // to the two ends. For compThr the end angle is smaller than the start, so rising values move
    // counter-clockwise.
    const Case cases[] = {
        { "ends of the range", "lineGain", 2.0944f, 7.3304f, { { -10.0f, "-10" }, { 10.0f, "+10" } }, { 2.0944f, 7.3304f } },
        { "outside the range takes the nearer end", "lineGain", 2.0944f, 7.3304f, { { -50.0f, "lo" }, { 50.0f, "hi" } }, { 2.0944f, 7.3304f } },
        // Running backwards: the marks run counter-clockwise from the start angle.
        { "reversed threshold knob", "compThr", 5.498f, 0.785f, { { -10.0f, "-10" }, { -4.0f, "-4" }, { 20.0f, "+20" } }, { 5.498f, 5.498f + processor.valueTreeState.getParameterRange ("compThr").convertTo0to1 (-4.0f) * (0.785f - 5.498f), 0.785f } },
    };
    for (const auto& c : cases)
    {
        auto group = makeGroup (c.id, c.marks, c.start, c.end);
        const auto& positions = group->getMarkPositions();
        ASSERT_EQ (positions.size(), c.marks.size()) << c.what;

        juce::String expectedScaleN;
        for (size_t i = 0; i < c.angles.size(); ++i)
        {
            const float a = c.angles[i];
            // Angle 0 points to twelve o'clock and angles grow clockwise, so x uses the sine and y
            // subtracts the cosine.
            EXPECT_NEAR (positions[i].x, 44.0f + 23.0f * std::sin (a), 2e-3f) << c.what << " mark " << i;
            EXPECT_NEAR (positions[i].y, 42.0f - 23.0f * std::cos (a), 2e-3f) << c.what << " mark " << i;
            EXPECT_EQ (positions[i].text, juce::String (c.marks[i].text));
            // scaleN lists each mark angle to four decimals, each followed by a comma, in the
            // order of the marks.
            expectedScaleN << juce::String (a, 4) << ",";
        }
        EXPECT_EQ (group->knob.getProperties()["scaleN"].toString(), expectedScaleN) << c.what;
    }

    // The reversed knob's -4 mark lies counter-clockwise of its start.
    EXPECT_LT (kovzt::markAngle (processor.valueTreeState.getParameterRange ("compThr"), -4.0f, 5.498f, 0.785f), 5.498f);
    // Marks at the range ends give exactly the start and end angles in scaleN.
    EXPECT_EQ (makeGroup ("lineGain", { { -10.0f, "a" }, { 10.0f, "b" } }, 2.0944f, 7.3304f)->knob.getProperties()["scaleN"].toString(),
               "2.0944,7.3304,");
}

TEST_F (KnobGroupOnProcessor, NameLabelUsesItsLayoutEntryOrTheTopStrip)
{
    auto group = makeGroup ("compRel", {}, 3.927f, 8.6394f);
    // With no lookup set, the name takes the 12-unit strip across the top, and the knob keeps its
    // layout place.
    EXPECT_EQ (group->nameLabel.getBounds(), juce::Rectangle<int> (0, 0, 88, 12));
    EXPECT_EQ (group->knob.getBounds(), juce::Rectangle<int> (23, 21, 42, 42));

    juce::String askedFor;
    // The lookup gets the key "zt_" + parameter id + "_n". Its rectangle is used as returned, even
    // where it reaches past the group's left edge.
    group->boundsLookup = [&askedFor] (const juce::String& id, juce::Rectangle<int>)
    {
        askedFor = id;
        return juce::Rectangle<int> (-22, 15, 86, 20);
    };
    group->resized();
    EXPECT_EQ (askedFor, "zt_compRel_n");
    EXPECT_EQ (group->nameLabel.getBounds(), juce::Rectangle<int> (-22, 15, 86, 20));
}

TEST_F (KnobGroupOnProcessor, WithoutMarksNothingOfItsOwnIsPainted)
{
    auto group = makeGroup ("compRel", {}, 3.927f, 8.6394f);
    EXPECT_EQ (group->knob.getProperties()["scaleN"].toString(), "");

    // Every pixel of a group without marks must equal the panel colour.
    const auto image = widgettest::render (*group, 1.0f);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), widgettest::panel) << x << ", " << y;
}

TEST_F (KnobGroupOnProcessor, AssembledGroupDrawsKnobNameAndMarks)
{
    kovzt::ZtLookAndFeel lnf;
    auto group = makeGroup ("compRatio", { { 1.0f, "1" }, { 2.0f, "2" }, { 3.0f, "3" }, { 5.0f, "5" }, { 20.0f, "lim" } },
                            3.927f, 8.6394f);
    auto& knob = group->knob;
    // Sets up the knob as the editor does: rotary drag, amber fill, stopping at its ends. Then it
    // attaches the knob to "compRatio" and calls resized so the children take their layout.
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRotaryParameters (3.927f, 8.6394f, true);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffe2882a));
    knob.setLookAndFeel (&lnf);
    group->addAndMakeVisible (knob);
    group->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState,
                                                                                                "compRatio", knob);
    group->nameLabel.fontHeight = 9.5f;
    group->addAndMakeVisible (group->nameLabel);
    group->resized();

    const float scale = 4.0f;
    const auto image = widgettest::render (*group, scale);
    widgettest::saveRender (image, "knob_group_ratio");

    // Each mark's label has light pixels close to its position, the name is drawn in the top strip.
    for (const auto& m : group->getMarkPositions())
    {
        float brightest = 0.0f;
        for (float dy = -4.0f; dy <= 4.0f; dy += 0.25f)
            for (float dx = -6.0f; dx <= 6.0f; dx += 0.25f)
                brightest = std::max (brightest, widgettest::pixelAt (image, scale, m.x + dx, m.y + dy).getPerceivedBrightness());
        EXPECT_GT (brightest, 0.8f) << m.text;
    }
    float nameBrightest = 0.0f;
    // The name is looked for in the middle columns of the top 12-unit strip.
    for (float x = 30.0f; x < 58.0f; x += 0.25f)
        for (float y = 1.0f; y < 11.0f; y += 0.25f)
            nameBrightest = std::max (nameBrightest, widgettest::pixelAt (image, scale, x, y).getPerceivedBrightness());
    EXPECT_GT (nameBrightest, 0.8f);
}

TEST (LabelsAndBoxes, PressesPassThroughLabelsAndStopAtBoxes)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 100);
    parent.setVisible (true);

    kovzt::DragLabel caption ("DYNAMICS", true);
    caption.setBounds (10, 10, 130, 14);
    parent.addAndMakeVisible (caption);

    juce::Component meter;
    kovzt::DragBox box (&meter);
    box.setBounds (150, 10, 30, 80);
    parent.addAndMakeVisible (box);

    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 30, 80));
    // getComponentAt returning the parent shows the label does not take the press. Over the box,
    // the box itself is returned rather than the meter inside it.
    EXPECT_EQ (parent.getComponentAt (20, 15), &parent) << "a label lets presses through";
    EXPECT_EQ (parent.getComponentAt (160, 50), &box) << "the box takes presses over its meter";

    // The meter follows the box's later size changes too, staying at (0, 0).
    box.setSize (20, 40);
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 20, 40));
}

TEST (LabelsAndBoxes, CaptionBandAndText)
{
    kovzt::DragLabel caption ("DYNAMICS", true);
    caption.setBounds (0, 0, 130, 14);
    kovzt::DragLabel plain ("THR", false);
    plain.setBounds (0, 0, 88, 12);

    const float scale = 4.0f;
    const auto captionImage = widgettest::render (caption, scale);
    const auto plainImage = widgettest::render (plain, scale);
    widgettest::saveRender (captionImage, "caption");
    widgettest::saveRender (plainImage, "name_label");

    // The band darkens the panel; the text on it is near white.
    EXPECT_LT (widgettest::pixelAt (captionImage, scale, 3.0f, 7.0f).getPerceivedBrightness(),
               widgettest::panel.getPerceivedBrightness() - 0.03f);
    float brightest = 0.0f;
    for (float x = 30.0f; x < 100.0f; x += 0.25f)
        brightest = std::max (brightest, widgettest::pixelAt (captionImage, scale, x, 7.0f).getPerceivedBrightness());
    EXPECT_GT (brightest, 0.85f);

    // Plain style draws no band.
    EXPECT_EQ (widgettest::pixelAt (plainImage, scale, 3.0f, 6.0f), widgettest::panel);
}
} // namespace
