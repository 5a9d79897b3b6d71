#include "EditorTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using editortest::EditorHarness;
using widgettest::pumpMessages;
using widgettest::pumpMessagesUntil;

namespace
{
std::map<juce::String, float> allParameters (ZTStripProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values[withId->paramID] = parameter->getValue();
    return values;
}

// Keys as the window system delivers them: to the window, which hands them
// to whatever holds the keyboard focus.
void type (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        window.getPeer()->handleKeyPress (juce::KeyPress (0, {}, c));
}

void press (juce::Component& window, int keyCode)
{
    window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
}

class EditorFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZT_REQUIRE_DISPLAY_OR_SKIP();
        h.openInWindow();
    }

    kovzt::ValueEntrySlider& knob (const char* layoutId)
    {
        for (auto* group : h.editor->getKnobGroups())
            if (group->layoutId == layoutId)
                return group->knob;
        throw std::runtime_error (layoutId);
    }

    // Double-clicks a knob through the window, as a user opens its field.
    juce::TextEditor* openEntry (kovzt::ValueEntrySlider& slider)
    {
        widgettest::MouseDriver mouse (h.window);
        const auto centre = h.window.getLocalPoint (&slider, slider.getLocalBounds().getCentre().toFloat());
        mouse.doubleClick (centre);
        pumpMessages();
        return slider.getEntryField();
    }

    EditorHarness h;
};

TEST_F (EditorFocus, NothingButAnEntryFieldEverWantsTheKeyboard)
{
    std::function<void (juce::Component&)> check = [&] (juce::Component& c)
    {
        EXPECT_FALSE (c.getWantsKeyboardFocus()) << c.getName() << " " << typeid (c).name();
        for (auto* child : c.getChildren())
            check (*child);
    };
    check (*h.editor);

    // The window gaining the focus hands it to no switch, and no key then
    // changes a parameter.
    const auto before = allParameters (h.processor);
    h.window.getPeer()->handleFocusGain();
    for (const int key : { (int) juce::KeyPress::returnKey, (int) juce::KeyPress::spaceKey, (int) juce::KeyPress::upKey,
                           (int) juce::KeyPress::tabKey, (int) juce::KeyPress::escapeKey })
        press (h.window, key);
    type (h.window, "3.5+- ");
    pumpMessages();
    EXPECT_EQ (allParameters (h.processor), before);
}

TEST_F (EditorFocus, EntryFieldKeepsTheKeyboardWhenTheWindowRegainsFocus)
{
    auto& hf = knob ("zt_hiGain");
    auto* field = openEntry (hf);
    ASSERT_NE (field, nullptr);

    // The host held the window's focus while the field asked for it: the
    // framework then focuses nothing until the window gains the focus.
    const float hpfBefore = editortest::parameterValue (h.processor, "hpfOn");
    juce::Component::unfocusAllComponents();
    h.window.getPeer()->handleFocusGain();
    pumpMessages();
    ASSERT_EQ (hf.getEntryField(), field);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);

    field->selectAll();
    type (h.window, "3.5");
    press (h.window, juce::KeyPress::returnKey);
    pumpMessages();

    EXPECT_EQ (hf.getEntryField(), nullptr);
    EXPECT_FLOAT_EQ (editortest::parameterValue (h.processor, "hiGain"), 3.5f);
    EXPECT_FLOAT_EQ (editortest::parameterValue (h.processor, "hpfOn"), hpfBefore);
}

TEST_F (EditorFocus, WindowLosingAndRegainingFocusKeepsTheEntryOpen)
{
    auto& hf = knob ("zt_hiGain");
    auto* field = openEntry (hf);
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (field->hasKeyboardFocus (true));

    h.window.getPeer()->handleFocusLoss();
    h.window.getPeer()->handleFocusGain();
    pumpMessages();
    EXPECT_EQ (hf.getEntryField(), field);

    // Focus that really moves on ends the entry, as a click elsewhere does.
    juce::Component::unfocusAllComponents();
    pumpMessages();
    EXPECT_EQ (hf.getEntryField(), nullptr);
}

// A window manager focuses a dialog window whenever it likes, often before
// the name field has taken the focus. The field, and nothing else, then gets
// the keyboard; the buttons still answer Return and Escape.
TEST_F (EditorFocus, DialogsGiveTheKeyboardToTheirNameFieldAlone)
{
    std::function<void (juce::Component&)> onlyFieldsWantKeys = [&] (juce::Component& c)
    {
        EXPECT_EQ (c.getWantsKeyboardFocus(), dynamic_cast<juce::TextEditor*> (&c) != nullptr) << c.getName();
        for (auto* child : c.getChildren())
            onlyFieldsWantKeys (*child);
    };

    h.editor->showSavePresetDialog();
    auto* dialog = h.editor->getPresetDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getPeer(), nullptr);
    for (auto* child : dialog->getChildren())
        onlyFieldsWantKeys (*child);

    juce::Component::unfocusAllComponents();
    dialog->getPeer()->handleFocusGain();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), dialog->getTextEditor ("name"));
    type (*dialog, "Take");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Take");

    // A window manager may hand the window the keyboard only after the field
    // asked for it, and then no component holds it: the editor's next tick
    // gives it to the field, whose text typing then replaces.
    // The X server takes a focus request only once the window is viewable,
    // which a loaded machine can delay: the request is made until it holds.
    auto dialogHoldsTheKeyboard = [&]
    {
        dialog->getPeer()->grabFocus();
        return dialog->getPeer()->isFocused();
    };
    ASSERT_TRUE (pumpMessagesUntil (dialogHoldsTheKeyboard));
    juce::Component::unfocusAllComponents();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    h.editor->timerCallback();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), dialog->getTextEditor ("name"));
    type (*dialog, "Take 7");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Take 7");
    press (*dialog, juce::KeyPress::escapeKey);
    pumpMessages();
    EXPECT_EQ (h.editor->getPresetDialog(), nullptr);

    h.editor->showSaveFailure ("Preset Not Saved", juce::Result::fail ("Not a directory"));
    auto* alert = h.editor->getSaveFailureAlert();
    ASSERT_NE (alert, nullptr);
    ASSERT_NE (alert->getPeer(), nullptr);
    for (auto* child : alert->getChildren())
        onlyFieldsWantKeys (*child);
    alert->getPeer()->handleFocusGain();
    press (*alert, juce::KeyPress::returnKey);
    pumpMessages();
    EXPECT_EQ (h.editor->getSaveFailureAlert(), nullptr);
}
} // namespace
