/*
 * Checks how typed text becomes a number and how the value-entry slider behaves under a real mouse
 * and keyboard. A parameterised table feeds strings to kovzt::parseTypedValue. The
 * SliderInteraction fixture builds a window with a knob and a press-counting neighbour, then
 * drives it through widgettest::MouseDriver and pumps posted messages after each key or click. The
 * tests cover opening the entry field, committing, cancelling, destroying the slider while the
 * field is open, alt-click defaults, the flipped knob, and a fader bound to the processor's
 * "fader" parameter.
 */
#include "WidgetTestSupport.h"

#include "editor/FaderScale.h"
#include "editor/ValueEntrySlider.h"
#include "editor/ZtFader.h"
#include "plugin/ZTStripProcessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
// One table row: the UTF-8 text to parse and the value it must give.
struct ParseCase
{
    const char* text;
    double expected;
};

class TypedTextParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (TypedTextParsing, ReadsEngineeringAndPlainNumbers)
{
    // The k cases combine a whole and a decimal fraction exactly; 1e-9 only
    // absorbs the binary rounding of fractions such as 2.2 or 1.05.
    EXPECT_NEAR (kovzt::parseTypedValue (juce::String::fromUTF8 (GetParam().text)), GetParam().expected, 1e-9)
        << "text: \"" << GetParam().text << "\"";
}

// These strings live at namespace scope because the table keeps only their c_str() pointers. As a
// plain number, 400 nines lies beyond the double range. After "1k", the fraction .999… rounds to
// 1.0 in a double, so the expected value is (1 + 1) × 1000 = 2000.
const std::string manyNines (400, '9');
const std::string kThenManyNines = "1k" + manyNines;

// Digits after the k are a decimal fraction of a thousand: "1k05" is (1 + 0.05) × 1000 = 1050. A
// missing whole part counts as zero: "k5" is 500.
INSTANTIATE_TEST_SUITE_P (Table, TypedTextParsing,
                          ::testing::Values (ParseCase { "1k5", 1500.0 },
                                             ParseCase { "2.2k", 2200.0 },
                                             ParseCase { "1k05", 1050.0 },
                                             ParseCase { "-1k5", -1500.0 },
                                             ParseCase { "k5", 500.0 },
                                             ParseCase { "1K2", 1200.0 },
                                             ParseCase { "2,5", 2.5 },
                                             ParseCase { "-3.5 dB", -3.5 },
                                             ParseCase { "1e3", 13.0 }, // the e is dropped, not an exponent
                                             ParseCase { "  12  ", 12.0 },
                                             ParseCase { "-0k5", 500.0 }, // the whole part is zero, not negative
                                             ParseCase { "abc", 0.0 },
                                             ParseCase { "2k5k1", 2510.0 }, // only the first k splits
                                             ParseCase { "", 0.0 },
                                             // Words the number reader knows are no number: the
                                             // fader must never receive a not-a-number.
                                             ParseCase { "nank2", 200.0 },
                                             ParseCase { "-infk", 0.0 },
                                             ParseCase { "infk5", 500.0 },
                                             // Overflow stays finite for the slider to limit.
                                             ParseCase { "1e400k", std::numeric_limits<double>::max() },
                                             ParseCase { "-1e308k", -std::numeric_limits<double>::max() },
                                             ParseCase { "1e0000000011111111111k", std::numeric_limits<double>::max() },
                                             ParseCase { "-1e-11111111111k", 0.0 },
                                             ParseCase { "12e05k", 1.2e9 },
                                             ParseCase { kThenManyNines.c_str(), 2000.0 },
                                             ParseCase { manyNines.c_str(), std::numeric_limits<double>::max() }));

// A window holding a knob-like slider, a fader and a neighbour that counts its
// presses, driven through the window's peer like a person with a mouse.
struct Neighbour : juce::Component
{
    // Every press that reaches this component counts, so a test can tell whether a click that
    // commits the entry still arrived here.
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

// The knob sits at (20, 20, 42, 42) and the neighbour at (120, 20, 60, 60), both in the
// coordinates of the window the driver sends events to.
class SliderInteraction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping inside SetUp skips the test body too, before any window reaches the desktop.
        ZT_REQUIRE_DISPLAY_OR_SKIP();

        window.setBounds (0, 0, 240, 460);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (-20.0, 20.0);
        knob.setValue (5.0);
        knob.setBounds (20, 20, 42, 42);
        neighbour.setBounds (120, 20, 60, 60);
        window.addAndMakeVisible (knob);
        window.addAndMakeVisible (neighbour);
        // The driver comes last: its constructor puts the window on the desktop with its children
        // already in place.
        driver = std::make_unique<widgettest::MouseDriver> (window);
    }

    // The knob is a direct child of the window, so its bounds are already in the window
    // coordinates that MouseDriver expects.
    juce::Point<float> knobCentre() const { return knob.getBounds().getCentre().toFloat(); }

    // This throws instead of using ASSERT_*, because gtest assertions can only return from
    // functions that return void.
    juce::TextEditor& openEntry()
    {
        driver->doubleClick (knobCentre());
        auto* field = knob.getEntryField();
        if (field == nullptr)
            throw std::runtime_error ("no entry field opened");
        return *field;
    }

    void typeAndPress (juce::TextEditor& field, const juce::String& text, int keyCode)
    {
        field.insertTextAtCaret (text); // all text is selected: typing replaces it
        // The key goes straight to the field; the pump then runs the callbacks the field posts.
        field.keyPressed (juce::KeyPress (keyCode));
        widgettest::pumpMessages();
    }

    juce::Component window;
    kovzt::ValueEntrySlider knob;
    Neighbour neighbour;
    std::unique_ptr<widgettest::MouseDriver> driver;
};

TEST_F (SliderInteraction, DoubleClickOpensCentredFieldWithTwoDecimalsAndKeepsTheValue)
{
    auto& field = openEntry();

    EXPECT_EQ (field.getText(), "5.00");
    EXPECT_EQ (field.getParentComponent(), &window);
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (14, 33, 54, 16)); // 20 + (42 - 54) / 2 truncates to 14
    // The field must be the window's topmost child, so it lies above the knob it covers.
    EXPECT_EQ (window.getIndexOfChildComponent (&field), window.getNumChildComponents() - 1);
    EXPECT_EQ (knob.getValue(), 5.0) << "a double-click must not reset the value";
}

TEST_F (SliderInteraction, ReturnCommitsTheParsedTextLimitedToTheRange)
{
    // "1k5" reads as 1500, and the knob's range of -20 to 20 limits it to 20.
    typeAndPress (openEntry(), "1k5", juce::KeyPress::returnKey);
    EXPECT_EQ (knob.getEntryField(), nullptr);
    EXPECT_EQ (knob.getValue(), 20.0);

    typeAndPress (openEntry(), "-3,5 dB", juce::KeyPress::returnKey);
    EXPECT_EQ (knob.getValue(), -3.5);

    typeAndPress (openEntry(), "xyz", juce::KeyPress::returnKey); // no number reads as 0
    EXPECT_EQ (knob.getValue(), 0.0);
}

TEST_F (SliderInteraction, EscapeAndEmptyTextLeaveTheValue)
{
    // Escape closes the field without reading the text, so 12 never reaches the knob.
    typeAndPress (openEntry(), "12", juce::KeyPress::escapeKey);
    EXPECT_EQ (knob.getEntryField(), nullptr);
    EXPECT_EQ (knob.getValue(), 5.0);

    auto& field = openEntry();
    // An empty field is not parsed as zero the way "abc" is: Return then leaves 5.0 in place.
    field.clear();
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    widgettest::pumpMessages();
    EXPECT_EQ (knob.getEntryField(), nullptr);
    EXPECT_EQ (knob.getValue(), 5.0);
}

TEST_F (SliderInteraction, PressInsideFieldKeepsEntryPressElsewhereCommitsAndStillArrives)
{
    auto& field = openEntry();
    field.insertTextAtCaret ("-7");

    // A press inside the field itself must keep the entry open with the same field.
    driver->click (field.getBounds().getCentre().toFloat());
    widgettest::pumpMessages();
    ASSERT_EQ (knob.getEntryField(), &field);

    // A press on another component commits "-7", and the neighbour still receives it: presses
    // becomes 1.
    driver->click (neighbour.getBounds().getCentre().toFloat());
    widgettest::pumpMessages();
    EXPECT_EQ (knob.getEntryField(), nullptr);
    EXPECT_EQ (knob.getValue(), -7.0);
    EXPECT_EQ (neighbour.presses, 1);

    // The listener is gone: a later press commits nothing twice and opens nothing.
    driver->click (neighbour.getBounds().getCentre().toFloat());
    widgettest::pumpMessages();
    EXPECT_EQ (knob.getValue(), -7.0);
}

// With an entry open, the window holds both the slider and its field. Destroying the slider must
// remove both, so the child count drops by 2.
TEST_F (SliderInteraction, DestroyingTheSliderWithAnOpenEntryDiscardsIt)
{
    auto slider = std::make_unique<kovzt::ValueEntrySlider>();
    slider->setRange (0.0, 10.0);
    slider->setBounds (20, 100, 42, 42);
    window.addAndMakeVisible (*slider);
    driver->doubleClick (slider->getBounds().getCentre().toFloat());
    ASSERT_NE (slider->getEntryField(), nullptr);
    const int childrenWithField = window.getNumChildComponents();

    slider.reset();
    widgettest::pumpMessages();
    EXPECT_EQ (window.getNumChildComponents(), childrenWithField - 2);

    // The fixture is fresh, so one press counts 1. Nothing the slider added can still react to it.
    driver->click (neighbour.getBounds().getCentre().toFloat()); // no listener left behind
    EXPECT_EQ (neighbour.presses, 1);
}

// This test needs no display. It calls mouseDoubleClick directly with a two-click event on a
// slider that has no parent, so there is no place to put a field.
TEST (ValueEntrySliderAlone, DoubleClickWithoutParentOpensNothing)
{
    kovzt::ValueEntrySlider slider;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent e (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                              juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
    slider.mouseDoubleClick (e);
    EXPECT_EQ (slider.getEntryField(), nullptr);
}

TEST_F (SliderInteraction, AltClickTogglesDefaultAndOrdinaryPressRestartsTheToggle)
{
    knob.altClickDefault = true;
    knob.defaultValue = -10.0;
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Step
    {
        bool altHeld;
        double valueBefore;
        double expectedAfter;
    };
    // alt, alt, alt, ordinary press at 3, alt, alt
    const Step steps[] = { { true, 5.0, -10.0 }, { true, -10.0, 5.0 }, { true, 5.0, -10.0 }, { false, 3.0, 3.0 }, { true, 3.0, -10.0 }, { true, -10.0, 3.0 } };

    // Alt steps start from the previous step's result, and ASSERT_EQ stops the chain once a start
    // value is off. Only ordinary steps set a value first. After the ordinary press at 3, the
    // toggle runs between -10 and 3 instead of 5.
    for (const auto& s : steps)
    {
        if (! s.altHeld)
            knob.setValue (s.valueBefore);
        ASSERT_EQ (knob.getValue(), s.valueBefore);
        driver->click (knobCentre(), s.altHeld ? alt : juce::ModifierKeys());
        EXPECT_EQ (knob.getValue(), s.expectedAfter);
    }
}

TEST_F (SliderInteraction, MirroredKnobTurnsAgainstDragAndWheel)
{
    for (const bool flip : { false, true })
    {
        // With flipY set, the same drag or wheel must move the value the other way, so sign makes
        // one check serve both cases.
        knob.flipY = flip;
        const float sign = flip ? -1.0f : 1.0f;

        knob.setValue (0.0);
        driver->press (knobCentre());
        // The drag goes 30 units straight up from the centre and must move the value by more than
        // 1.
        driver->dragTo (knobCentre() - juce::Point<float> (0.0f, 30.0f)); // drag up
        driver->release (knobCentre() - juce::Point<float> (0.0f, 30.0f));
        EXPECT_GT (sign * knob.getValue(), 1.0) << "drag up, flipY " << flip;

        knob.setValue (0.0);
        // The wheel delta of 0.5 is positive, so the wheel turns upward.
        driver->wheel (knobCentre(), 0.5f); // wheel up
        EXPECT_GT (sign * knob.getValue(), 1.0) << "wheel up, flipY " << flip;
    }
}

// The fader leaves alt-clicks to the slider, where the attachment makes a
// press with only Alt held return to the parameter's default (0 dB).
TEST_F (SliderInteraction, FaderAltPressReturnsToUnityOnlyWithAltAlone)
{
    // The processor supplies the "fader" parameter the attachment binds to; its default is 0 dB.
    ZTStripProcessor processor;
    kovzt::ZtFader fader;
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setBounds (100, 90, 74, 363);
    window.addAndMakeVisible (fader);
    // Declared after the fader, the attachment is destroyed before it.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.valueTreeState, "fader", fader);

    fader.setValue (-20.0);
    // Alt with Shift is not Alt alone, so the value must stay away from 0.
    driver->click (fader.getBounds().getCentre().toFloat(),
                   juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_NE (fader.getValue(), 0.0);

    fader.setValue (-20.0);
    driver->click (fader.getBounds().getCentre().toFloat(), juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (fader.getValue(), 0.0);
    // The attachment carries the reset to the parameter itself, not only to the slider.
    EXPECT_EQ (processor.valueTreeState.getRawParameterValue ("fader")->load(), 0.0f);

    // The fader is taken out of the fixture's window before the local goes out of scope.
    window.removeChildComponent (&fader);
}
} // namespace
