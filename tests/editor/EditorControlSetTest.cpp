/*
 * Tests the editor's whole control set through an EditorHarness that the fixture opens afresh for
 * each test. The tests check how many knobs, buttons, attachments and captions the editor builds,
 * where they sit and in what stacking order, and their texts. They check how value texts and typed
 * entries follow the pull switches, and that each bound control and its parameter move each other.
 * Others write processor meter fields and parameters, then call timerCallback by hand to see the
 * lamps, meter and mode buttons update. The rest render snapshots at scales 1 and 2 and check the
 * hand cursor over the logo.
 */
#include "EditorTestSupport.h"
#include "WidgetTestSupport.h"

#include "editor/ValueTexts.h"

#include <gtest/gtest.h>

#include <vector>

using editortest::EditorHarness;
using editortest::parameterValue;
using editortest::setParameter;

namespace
{
class EditorControlSet : public ::testing::Test
{
protected:
    void SetUp() override { h.open(); }

    // Finds the group whose layoutId is "zt_" plus id, so knob("compThr") matches "zt_compThr". On
    // a miss it records a non-fatal failure and returns the first group, so the test keeps running
    // instead of holding a dangling reference.
    kovzt::KnobGroup& knob (const juce::String& id)
    {
        for (auto* group : h.editor->getKnobGroups())
            if (group->layoutId == "zt_" + id)
                return *group;
        ADD_FAILURE() << "no knob " << id;
        return *h.editor->getKnobGroups()[0];
    }

    EditorHarness h;
};

TEST_F (EditorControlSet, CountsAndPlacesEveryControl)
{
    auto& e = *h.editor;
    EXPECT_EQ (e.getKnobGroups().size(), 23);
    EXPECT_EQ (e.getButtons().size(), 22);
    // Two of the 22 buttons have no attachment: the gate-mode and link-mode buttons, which the
    // bound-control test skips and the mode-button test drives as cycling choices.
    EXPECT_EQ (e.getNumButtonAttachments(), 20);
    EXPECT_EQ (e.getCaptions().size(), 5);

    // These are exact pixel rectangles, so any layout change must update them here.
    EXPECT_EQ (e.getOutputMeterBox().getBounds(), juce::Rectangle<int> (430, 58, 30, 457));
    EXPECT_EQ (e.getFader().getBounds(), juce::Rectangle<int> (353, 122, 74, 363));
    EXPECT_EQ (e.getFaderScale().getBounds(), juce::Rectangle<int> (344, 122, 32, 363));
    EXPECT_EQ (e.getCompLampBox().getBounds(), juce::Rectangle<int> (6, 462, 144, 22));
    EXPECT_EQ (e.getGateLampBox().getBounds(), juce::Rectangle<int> (6, 488, 144, 22));
    EXPECT_EQ (knob ("compThr").getBounds(), juce::Rectangle<int> (60, 232, 88, 84));
    EXPECT_EQ (knob ("hiFreq").getBounds(), juce::Rectangle<int> (159, 134, 88, 84));

    for (auto* button : e.getButtons())
    {
        // An empty text marks a pull switch, an 11 by 11 square; every labelled button is 46 by
        // 17.
        const bool pull = button->getButtonText().isEmpty();
        EXPECT_EQ (button->getWidth(), pull ? 11 : 46);
        EXPECT_EQ (button->getHeight(), pull ? 11 : 17);
    }

    // Creation order is stacking order: the first knob lies lowest, the captions on top.
    const auto& children = e.getChildren();
    EXPECT_LT (children.indexOf (e.getKnobGroups()[0]), children.indexOf (e.getButtons()[0]));
    EXPECT_LT (children.indexOf (&e.getGateLampBox()), children.indexOf (e.getLinkModeButton()));
    // The fifth caption being the last child puts the captions above every other control.
    EXPECT_EQ (children.indexOf (e.getCaptions()[4]), children.size() - 1);
}

TEST_F (EditorControlSet, TextsAndTooltips)
{
    auto& e = *h.editor;
    juce::StringArray texts;
    for (auto* button : e.getButtons())
        texts.add (button->getButtonText());

    // The two double spaces are the two empty-text pull switches. The first button's text, given
    // as a UTF-8 escape, is a single character, as the next check confirms.
    EXPECT_EQ (texts.joinIntoString (" "),
               juce::String::fromUTF8 ("\xc3\xb8 C/O -30 L/C FAST AUTO  GATE PREQ FAST INV KEY  IN IN EQ S/C SHF HI-Q "
                                       "SHF HI-Q DUAL"));
    EXPECT_EQ (e.getButtons()[0]->getButtonText().length(), 1);
    EXPECT_TRUE (e.getLinkModeButton()->getTooltip().contains (juce::String::fromUTF8 ("dynamics \xc2\xb7 STEREO")));
    EXPECT_TRUE (e.getButtons()[16]->getTooltip().startsWith ("EQ into the dynamics sidechain"));

    // The failure message gives the rule: no TooltipWindow may sit among the editor's children.
    for (auto* child : e.getChildren())
        EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (child), nullptr) << "the tooltip window must not take the scale";

    juce::StringArray captions;
    for (auto* caption : e.getCaptions())
        captions.add (caption->text);
    EXPECT_EQ (captions.joinIntoString (" "), "INPUT DYNAMICS FILTER EQUALISER OUTPUT");

    juce::StringArray labels;
    for (auto* group : e.getKnobGroups())
        labels.add (group->nameLabel.text);
    // One label per knob group in creation order, 23 in all, matching the count above.
    EXPECT_EQ (labels.joinIntoString (" "),
               "LINE MIC THR RAT REL GAIN THR RGE REL HYST LPF HPF HF Hz HMF Hz Q LMF Hz Q LF Hz TRIM");
}

TEST_F (EditorControlSet, ValueTextsFollowThePullSwitchesAndAutoRelease)
{
    // Each case may first set a pull switch, and that setting carries into the cases after it. The
    // numbers give the offsets: compThr shows 5 as "5.00", but pulled it shows "-15.00", 20 lower.
    // gateThr pulled shows -10 as "-40.00", 30 lower. compRel reads "AUTO" from 2900 up, while
    // gateRel still prints 3000.
    struct Case
    {
        const char* knobId;
        const char* pullId;
        bool pulled;
        double value;
        const char* text;
    } cases[] = {
        { "compThr", "compThrPull", false, 5.0, "5.00" },
        { "compThr", "compThrPull", true, 5.0, "-15.00" },
        { "gateThr", "gateThrPull", true, -10.0, "-40.00" },
        { "compRel", nullptr, false, 2000.0, "2000.00" },
        { "compRel", nullptr, false, 2900.0, "AUTO" },
        { "compRel", nullptr, false, 3300.0, "AUTO" },
        { "gateRel", nullptr, false, 3000.0, "3000.00" },
        { "lineGain", nullptr, false, -10.5, "-10.50" },
    };

    for (const auto& c : cases)
    {
        if (c.pullId != nullptr)
            setParameter (h.processor, c.pullId, c.pulled ? 1.0f : 0.0f);
        EXPECT_EQ (knob (c.knobId).knob.getTextFromValue (c.value), c.text) << c.knobId;
    }
    // The fader has no pull switch and prints its value with two decimals.
    EXPECT_EQ (h.editor->getFader().getTextFromValue (5.0), "5.00");
}

TEST_F (EditorControlSet, TypedEntryIsReadInTheUnitsShown)
{
    setParameter (h.processor, "compThrPull", 1.0f);
    setParameter (h.processor, "gateThrPull", 1.0f);
    auto& compThr = knob ("compThr").knob;
    auto& gateThr = knob ("gateThr").knob;
    auto& compRel = knob ("compRel").knob;

    // Typing back what the knob shows keeps the setting.
    EXPECT_DOUBLE_EQ (*compThr.readEntry (compThr.getTextFromValue (5.0)), 5.0);
    // The pulled gate threshold is shown 30 below the stored value, so typing -40 stores -10.
    EXPECT_DOUBLE_EQ (*gateThr.readEntry ("-40"), -10.0);
    // Surrounding spaces and letter case are ignored, and "auto" maps to the auto-release
    // sentinel.
    EXPECT_DOUBLE_EQ (*compRel.readEntry (" auto "), kovzt::autoReleaseEntry);
    // "1k5" reads as 1500, with k standing for thousands and the digit after it as the fraction.
    EXPECT_DOUBLE_EQ (*compRel.readEntry ("1k5"), 1500.0);
    // readEntry returns an empty optional for text it cannot parse, such as an unknown word or a
    // lone minus sign.
    EXPECT_FALSE (compRel.readEntry ("fast").has_value());
    EXPECT_FALSE (compThr.readEntry ("-").has_value());

    setParameter (h.processor, "compThrPull", 0.0f);
    EXPECT_DOUBLE_EQ (*compThr.readEntry ("-4"), -4.0);
    // readEntry is an empty callable on knobs without special units, which leaves parsing to the
    // slider's default.
    EXPECT_EQ (knob ("lineGain").knob.readEntry, nullptr); // plain knobs read as every slider does
}

TEST_F (EditorControlSet, EveryBoundControlMovesItsParameterAndFollowsIt)
{
    auto& state = h.processor.valueTreeState;

    for (auto* group : h.editor->getKnobGroups())
    {
        // The parameter id is the layoutId with its "zt_" prefix removed.
        const auto id = group->layoutId.fromFirstOccurrenceOf ("zt_", false, false);
        auto* parameter = state.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        auto& slider = group->knob;

        // proportionOfLengthToValue follows the slider's skew, so this is a quarter of the travel,
        // not necessarily a quarter of the range.
        slider.setValue (slider.proportionOfLengthToValue (0.25), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), state.getParameterRange (id).convertTo0to1 ((float) slider.getValue()), 1e-4)
            << id;

        // The reverse direction: a host-side change to normalised 0.75 must move the slider to the
        // same value in real units.
        parameter->setValueNotifyingHost (0.75f);
        EXPECT_NEAR (slider.getValue(), parameter->convertFrom0to1 (0.75f), 1e-3) << id;
        EXPECT_TRUE (slider.altClickDefault) << id;
        // Alt-click returns each knob to its parameter's default, converted from normalised to
        // real units.
        EXPECT_DOUBLE_EQ (slider.defaultValue, parameter->convertFrom0to1 (parameter->getDefaultValue())) << id;
    }

    auto& fader = h.editor->getFader();
    fader.setValue (-10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (h.processor, "fader"), -10.0f);
    setParameter (h.processor, "fader", 5.0f);
    EXPECT_NEAR (fader.getValue(), 5.0, 1e-4);
    // Unlike the knobs, the fader has no alt-click default.
    EXPECT_FALSE (fader.altClickDefault);
    EXPECT_EQ (fader.getProperties()["capWidthMult"], juce::var (0.682));

    int bound = 0;
    for (auto* button : h.editor->getButtons())
    {
        // The two mode buttons are unbound and get their own test below.
        if (button == h.editor->getGateModeButton() || button == h.editor->getLinkModeButton())
            continue;
        ++bound;
        const bool before = button->getToggleState();
        button->triggerClick();
        // triggerClick posts the click asynchronously, so messages must be pumped before the
        // toggle state changes.
        widgettest::pumpMessages();
        EXPECT_NE (button->getToggleState(), before) << button->getButtonText();
    }
    EXPECT_EQ (bound, 20);
    // Each button was clicked once, so phase and the gate threshold pull now read 1.
    EXPECT_FLOAT_EQ (parameterValue (h.processor, "phase"), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue (h.processor, "gateThrPull"), 1.0f);

    setParameter (h.processor, "phase", 0.0f);
    // Setting phase from the processor side unlights the first button, showing that button follows
    // the phase parameter.
    EXPECT_FALSE (h.editor->getButtons()[0]->getToggleState());
}

// Logs value changes as "v" plus the value to one decimal, and gesture start and end as "(" and
// ")".
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override { events.add ("v" + juce::String (v, 1)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "(" : ")"); }
    juce::StringArray events;
};

// Each click must wrap exactly one value change in its own gesture. The gate mode steps through
// normalised 0.5, 1.0, 0.0, three choices that wrap. The link mode alternates between two choices,
// 1.0 and 0.0.
TEST_F (EditorControlSet, ModeButtonsCycleTheirChoicesInsideOneGestureEach)
{
    const struct
    {
        kovzt::ZtButton* button;
        const char* id;
        const char* expected;
    } cases[] = {
        { h.editor->getGateModeButton(), "gateMode", "( v0.5 ) ( v1.0 ) ( v0.0 )" },
        { h.editor->getLinkModeButton(), "linkMode", "( v1.0 ) ( v0.0 ) ( v1.0 )" },
    };

    for (const auto& c : cases)
    {
        GestureLog log;
        auto* parameter = h.processor.valueTreeState.getParameter (c.id);
        parameter->addListener (&log);
        for (int click = 0; click < 3; ++click)
        {
            c.button->triggerClick();
            widgettest::pumpMessages();
            // A click never lights the button itself; its lit state comes only from the timer.
            EXPECT_FALSE (c.button->getToggleState()) << c.id;
        }
        parameter->removeListener (&log);
        EXPECT_EQ (log.events.joinIntoString (" "), c.expected);
    }
}

TEST_F (EditorControlSet, TimerFeedsMetersLabelsAndModeButtons)
{
    auto& e = *h.editor;
    // The gain-reduction fields are written straight into the processor, and the timer is then run
    // by hand, so no real timing is involved.
    h.processor.compGainReductionDb = -6.0f;
    h.processor.gateGainReductionDb = -12.0f;

    const struct
    {
        int gateMode;
        float gateLamp;
        const char* lampLabel;
        const char* buttonText;
        bool lit;
    } modes[] = { { 0, 0.0f, "EXP", "OFF", false }, { 1, 12.0f, "EXP", "EXP", true }, { 2, 12.0f, "GATE", "GATE", true } };

    for (const auto& m : modes)
    {
        setParameter (h.processor, "gateMode", (float) m.gateMode);
        e.timerCallback();
        EXPECT_FLOAT_EQ (e.getGateLamp().getValue(), m.gateLamp) << m.gateMode;
        EXPECT_EQ (e.getGateLamp().label, m.lampLabel);
        EXPECT_EQ (e.getGateModeButton()->getButtonText(), m.buttonText);
        EXPECT_EQ (e.getGateModeButton()->getToggleState(), m.lit);
    }

    setParameter (h.processor, "compOn", 0.0f);
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.getCompLamp().getValue(), 0.0f);
    setParameter (h.processor, "compOn", 1.0f);
    e.timerCallback();
    // With compression on, the comp lamp shows the -6 dB reduction negated, as 6.
    EXPECT_FLOAT_EQ (e.getCompLamp().getValue(), 6.0f);

    setParameter (h.processor, "linkMode", 1.0f);
    e.timerCallback();
    EXPECT_EQ (e.getLinkModeButton()->getButtonText(), "STEREO");
    EXPECT_TRUE (e.getLinkModeButton()->getToggleState());

    // The meter target clamps the output peak to the range -100 to 10: -120 becomes -100, 15
    // becomes 10, and -3 passes through.
    for (const auto& [peak, target] : { std::pair { -120.0f, -100.0f }, { 15.0f, 10.0f }, { -3.0f, -3.0f } })
    {
        h.processor.outputPeakDb = peak;
        e.timerCallback();
        EXPECT_FLOAT_EQ (e.getOutputMeter().targetDb, target);
    }
}
} // namespace

namespace
{
TEST_F (EditorControlSet, RendersTheStripAtBothEndsOfTheScaleRange)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        h.editor->setScale (scale);
        auto image = h.editor->createComponentSnapshot (h.editor->getLocalBounds(), true, 1.0f);
        widgettest::saveRender (image, "editor-" + juce::String (juce::roundToInt (scale * 100)));
        // The snapshot is 470 by 550 times the scale, 940 by 1100 at scale 2. saveRender names the
        // files editor-100 and editor-200.
        EXPECT_EQ (image.getWidth(), juce::roundToInt (470 * scale));
        EXPECT_EQ (image.getHeight(), juce::roundToInt (550 * scale));
    }
}
} // namespace

namespace
{
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    // Builds a synthetic single-click event at p in c's own coordinates, with c as both the event
    // and originating component, and without pressure, orientation or modifiers.
    return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
}

TEST_F (EditorControlSet, HandCursorOverTheLogoOnlyAtEveryScale)
{
    const struct
    {
        float x, y; // units
        bool hand;
    } points[] = { { 311.0f, 467.0f, true }, { 365.4f, 521.4f, true }, { 310.5f, 480.0f, false }, { 340.0f, 522.0f, false } };

    for (const float scale : { 1.0f, 2.0f })
    {
        h.editor->setScale (scale);
        for (const auto& p : points)
        {
            h.editor->mouseMove (mouseAt (*h.editor, { p.x * scale, p.y * scale }));
            EXPECT_EQ (h.editor->getMouseCursor() == juce::MouseCursor::PointingHandCursor, p.hand)
                << p.x << ", " << p.y << " at " << scale;
        }
    }
}
} // namespace
