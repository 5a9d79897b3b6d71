#include "editor/ValueEntrySlider.h"
#include "plugin/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovzt
{
namespace
{
// The framework's number reader also takes the words "nan" and "inf"; typed
// text that starts with no digit is no number and reads as 0.
double readNumber (const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWithChar ('-') || body.startsWithChar ('+'))
        body = body.substring (1);

    if (! (juce::CharacterFunctions::isDigit (body[0]) || body[0] == '.'))
        return 0.0;

    return ztstate::withBoundedExponent (text).getDoubleValue();
}

// Overflowing digits still give a finite value for the slider to limit.
double finite (double v)
{
    if (std::isnan (v))
        return 0.0;

    constexpr auto largest = std::numeric_limits<double>::max();
    return juce::jlimit (-largest, largest, v);
}
} // namespace

double parseTypedValue (const juce::String& text)
{
    const auto t = text.trim().toLowerCase().replaceCharacter (',', '.');
    const int k = t.indexOfChar ('k');

    if (k < 0)
        return finite (t.retainCharacters ("0123456789.-").getDoubleValue());

    // Engineering notation: the k stands for the decimal point of thousands.
    const double whole = finite (readNumber (t.substring (0, k)));
    const auto digits = t.substring (k + 1).retainCharacters ("0123456789");
    // Read as a decimal fraction rather than divided by a power of ten, which
    // would be infinity over infinity for long digit runs.
    double fraction = ("0." + digits).getDoubleValue();
    if (whole < 0.0)
        fraction = -fraction;

    return finite ((whole + fraction) * 1000.0);
}

void ValueEntrySlider::DismissListener::mouseDown (const juce::MouseEvent& e)
{
    auto* field = owner->getEntryField();
    if (field == nullptr)
        return;

    for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
        if (c == field)
            return;

    owner->finishEntry (true);
}

ValueEntrySlider::~ValueEntrySlider()
{
    if (entryField != nullptr)
        entryField->onFocusLost = nullptr;

    removeDismissListener();
}

juce::MouseEvent ValueEntrySlider::mirrored (const juce::MouseEvent& e) const
{
    if (! flipY)
        return e;

    return e.withNewPosition (juce::Point<float> (e.position.x, (float) getHeight() - e.position.y));
}

void ValueEntrySlider::mouseDown (const juce::MouseEvent& e)
{
    if (altClickDefault && e.mods.isAltDown())
    {
        if (! showingDefault)
        {
            valueBeforeDefault = getValue();
            setValue (defaultValue, juce::sendNotificationSync);
            showingDefault = true;
        }
        else
        {
            setValue (valueBeforeDefault, juce::sendNotificationSync);
            showingDefault = false;
        }
        return;
    }

    showingDefault = false;
    juce::Slider::mouseDown (mirrored (e));
}

void ValueEntrySlider::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (mirrored (e));
}

void ValueEntrySlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (mirrored (e));
}

void ValueEntrySlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto w = wheel;
    if (flipY)
    {
        w.deltaX = -w.deltaX;
        w.deltaY = -w.deltaY;
    }
    juce::Slider::mouseWheelMove (e, w);
}

void ValueEntrySlider::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // The double-click's first press normally commits any open entry; a second
    // field must never replace one whose listener is still attached.
    if (entryField != nullptr)
        finishEntry (true);

    entryField = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
    auto& field = *entryField;
    field.setText (textFromValueFunction != nullptr ? getTextFromValue (getValue()) : juce::String (getValue(), 2),
                   false);
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0f1216));
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffe2882a));
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffe2882a));

    const int w = std::min (54, parent->getWidth() - 4);
    field.setBounds (getX() + (getWidth() - w) / 2, getY() + (getHeight() - 16) / 2, w, 16);
    field.setVisible (true);
    parent->addAndMakeVisible (field);
    field.setTransform (getTransform());
    field.selectAll();
    field.grabKeyboardFocus();

    field.onReturnKey = [this]
    { finishEntry (true); };
    field.onFocusLost = [this]
    {
        // The loss arrives late, posted; a host passing the window's focus
        // back and forth has given it back to the field by then.
        if (entryField == nullptr || ! entryField->hasKeyboardFocus (true))
            finishEntry (true);
    };
    field.onEscapeKey = [this]
    { cancelEntry(); };

    dismissListener = std::make_unique<DismissListener> (this);
    juce::Component* top = this;
    while (top->getParentComponent() != nullptr)
        top = top->getParentComponent();
    entryTopLevel = top;
    if (top != nullptr)
        top->addMouseListener (dismissListener.get(), true);
}

void ValueEntrySlider::removeDismissListener()
{
    if (dismissListener == nullptr)
        return;

    if (auto* top = entryTopLevel.get())
        top->removeMouseListener (dismissListener.get());

    dismissListener.reset();
    entryTopLevel = nullptr;
}

void ValueEntrySlider::finishEntry (bool commit)
{
    if (entryField == nullptr)
        return;

    removeDismissListener();
    const auto text = entryField->getText();

    // Forget the field before destroying it, so the focus loss its destruction
    // may cause finds no open entry.
    auto field = std::move (entryField);
    field.reset();

    if (! commit || text.isEmpty())
        return;

    if (readEntry == nullptr)
        setValue (parseTypedValue (text), juce::sendNotificationSync);
    else if (const auto value = readEntry (text))
        setValue (*value, juce::sendNotificationSync);
}

void ValueEntrySlider::cancelEntry()
{
    finishEntry (false);
}
} // namespace kovzt
