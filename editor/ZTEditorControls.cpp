/*
 * Builds the editor's controls from the control-set rows and attaches each one to its parameter in
 * the processor's value tree state. buildControlSet walks the rows and dispatches by kind to the
 * make functions. Each make function creates the component, stores it in one of the editor's
 * arrays, places it and makes it visible. Placement asks the design settings for the bounds stored
 * under a layout id, passing a default rectangle; knobs keep only the centre of the result and
 * buttons only its top-left. The two mode buttons have no attachment; each click steps a choice
 * parameter through stepChoice.
 */
#include "editor/ZTEditor.h"

#include "editor/ControlSet.h"
#include "editor/DesignSettings.h"
#include "editor/ValueTexts.h"

namespace
{
// Every knob group gets this fixed size and every button this size, whatever bounds the design
// settings return; only pull switches are later shrunk, to pullSwitchSize square.
constexpr int knobGroupWidth = 88, knobGroupHeight = 84;
constexpr int buttonWidth = 46, buttonHeight = 17;
constexpr int pullSwitchSize = 11;
constexpr int popupHoverMs = 2000;

// Looks up the bounds the design settings singleton holds under id, passing defaultBounds along;
// every control's placement goes through here.
juce::Rectangle<int> layoutBounds (const juce::String& id, juce::Rectangle<int> defaultBounds)
{
    return kovsum::DesignSettings::instance().getBounds (id, defaultBounds);
}
} // namespace

kovzt::KnobGroup& ZTEditor::makeKnobGroup (const juce::String& parameterId, const juce::String& label,
                                           juce::Colour colour, juce::Point<int> defaultCentre,
                                           std::vector<kovzt::ScaleMark> marks, float startAngle, float endAngle)
{
    auto& state = processor.valueTreeState;
    // The group is created with new and stored in knobGroups further down; its knob is styled
    // first, before the attachment is made.
    auto* group = new kovzt::KnobGroup (state, parameterId, label,
                                        std::move (marks), startAngle, endAngle);
    auto& knob = group->knob;

    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // The true argument stops a rotary drag at both ends instead of letting it wrap past endAngle.
    knob.setRotaryParameters (startAngle, endAngle, true);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, colour);
    knob.setLookAndFeel (&knobLookAndFeel);
    group->addAndMakeVisible (knob);

    // The attachment sets the knob's range and value from the parameter and keeps them in step
    // from then on.
    group->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, knob);
    // Set after the attachment, so this formatter replaces the one the attachment installed;
    // buildControlSet may replace it again for threshold and release knobs.
    knob.textFromValueFunction = kovzt::twoDecimalText;

    // getDefaultValue is normalised, so convertFrom0to1 turns it into a value in the knob's own
    // range; if no such parameter exists, alt-click reset is not switched on here.
    if (auto* parameter = state.getParameter (parameterId))
    {
        knob.altClickDefault = true;
        knob.defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }

    group->nameLabel.colour = juce::Colour (0xffeef3f5);
    group->nameLabel.fontHeight = 9.5f;
    group->addAndMakeVisible (group->nameLabel);
    // The group itself lets clicks pass through to whatever lies behind it, while its knob and
    // label still receive them.
    group->setInterceptsMouseClicks (false, true);
    knobGroups.add (group);

    // Only the centre of the looked-up rectangle is used and the group keeps its fixed size.
    // Example: a returned rectangle (10, 150, 100, 100) has centre (60, 200), which gives bounds
    // (16, 158, 88, 84).
    const auto r = layoutBounds ("zt_" + parameterId,
                                 { defaultCentre.x - knobGroupWidth / 2, defaultCentre.y - knobGroupHeight / 2,
                                   knobGroupWidth, knobGroupHeight });
    group->setBounds (r.getX() + r.getWidth() / 2 - knobGroupWidth / 2, r.getY() + r.getHeight() / 2 - knobGroupHeight / 2,
                      knobGroupWidth, knobGroupHeight);
    addAndMakeVisible (group);

    // Shows the value popup while dragging and on hover, placed in the editor, with popupHoverMs
    // passed as the hover timeout.
    knob.setPopupDisplayEnabled (true, true, this, popupHoverMs);
    return *group;
}

kovzt::ZtButton& ZTEditor::makeParamButton (const juce::String& parameterId, const juce::String& text,
                                            juce::Point<int> defaultOrigin, juce::Colour onColour)
{
    // Parameter buttons toggle on click, and the ButtonAttachment made below keeps that toggle
    // state and the parameter in step.
    auto* button = buttons.add (new kovzt::ZtButton());
    button->setButtonText (text);
    button->setClickingTogglesState (true);
    button->setLookAndFeel (&knobLookAndFeel);
    button->setColour (juce::TextButton::buttonOnColourId, onColour);

    // The layout id is the parameter id with the zt_ prefix; only the top-left of the looked-up
    // rectangle is kept, and the size stays buttonWidth by buttonHeight.
    const auto r = layoutBounds ("zt_" + parameterId, { defaultOrigin.x, defaultOrigin.y, buttonWidth, buttonHeight });
    button->setBounds (r.getX(), r.getY(), buttonWidth, buttonHeight);
    addAndMakeVisible (button);

    buttonAttachments.add (
        new juce::AudioProcessorValueTreeState::ButtonAttachment (processor.valueTreeState, parameterId, *button));
    return *button;
}

kovzt::ZtButton& ZTEditor::makePullSwitch (const juce::String& parameterId, juce::Point<int> defaultOrigin)
{
    // Built as an ordinary parameter button with no text, then given the switch look-and-feel and
    // shrunk to a square; setSize keeps the top-left that makeParamButton chose.
    auto& button = makeParamButton (parameterId, {}, defaultOrigin, juce::Colour (kovzt::pullSwitchOnColour));
    button.setLookAndFeel (&switchLookAndFeel);
    button.setSize (pullSwitchSize, pullSwitchSize);
    return button;
}

kovzt::ZtButton& ZTEditor::makeModeButton (const juce::String& text, const juce::String& layoutId,
                                           juce::Point<int> defaultOrigin)
{
    // Unlike makeParamButton this makes no attachment, so the caller decides what a click does;
    // the layout id is used as given, without a prefix.
    auto* button = buttons.add (new kovzt::ZtButton());
    button->setButtonText (text);
    button->setLookAndFeel (&knobLookAndFeel);
    button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (kovzt::modeButtonOnColour));

    const auto r = layoutBounds (layoutId, { defaultOrigin.x, defaultOrigin.y, buttonWidth, buttonHeight });
    button->setBounds (r.getX(), r.getY(), buttonWidth, buttonHeight);
    addAndMakeVisible (button);
    return *button;
}

void ZTEditor::makeEqBand (const juce::String& prefix, const juce::String& label, int defaultRowY, bool midBand,
                           juce::Colour colour, std::vector<kovzt::ScaleMark> frequencyMarks)
{
    // Rotary angles in radians; each of the band's sweeps spans about 4.712 radians, three
    // quarters of a turn.
    const float a45 = 0.7854f, a135 = 3.927f, a315 = 5.4978f, a495 = 8.6394f;
    // All of a band's knobs share one default centre; their separate positions come from the
    // design settings under zt_ plus each parameter id.
    const juce::Point<int> centre { 44, defaultRowY };

    makeKnobGroup (prefix + "Gain", label, colour, centre, { { -18, "-" }, { 18, "+" } }, a135, a495);
    makeKnobGroup (prefix + "Freq", "Hz", colour, centre, std::move (frequencyMarks), a45, a315);

    // A mid band adds a Q knob and stops there; other bands get shelf and high-Q toggle buttons
    // instead.
    if (midBand)
    {
        makeKnobGroup (prefix + "Q", "Q", colour, centre, {}, a135, a495);
        return;
    }

    const juce::Colour onColour (kovzt::modeButtonOnColour);
    // The default origin {} is (0, 0), so these buttons depend on the design settings for their
    // place.
    makeParamButton (prefix + "Shelf", "SHF", {}, onColour);
    makeParamButton (prefix + "HiQ", "HI-Q", {}, onColour);
}

void ZTEditor::makeCaption (const juce::String& text, const juce::String& layoutId, juce::Rectangle<int> defaultBounds)
{
    // Unlike knobs and buttons, a caption takes the whole looked-up rectangle, size included.
    auto* caption = captions.add (new kovzt::DragLabel (text, true));
    caption->setBounds (layoutBounds (layoutId, defaultBounds));
    addAndMakeVisible (caption);
}

void ZTEditor::buildControlSet()
{
    auto& state = processor.valueTreeState;

    // Controls are created and added as children in the order controlSetRows returns the rows.
    for (const auto& row : kovzt::controlSetRows())
    {
        const auto text = juce::String::fromUTF8 (row.text);

        switch (row.kind)
        {
            case kovzt::ControlKind::knob:
            {
                auto& knob = makeKnobGroup (row.id, text, juce::Colour (row.colour), row.defaultPosition, row.marks,
                                            row.startAngle, row.endAngle)
                                 .knob;
                knob.flipY = row.mirrored;

                // Three kinds of value text replace the default two-decimal formatter and also set
                // how typed entries are read; any other kind keeps twoDecimalText from
                // makeKnobGroup.
                if (row.valueText == kovzt::KnobText::compThreshold)
                {
                    knob.textFromValueFunction = kovzt::compThrText (state);
                    knob.readEntry = kovzt::compThrEntry (state);
                }
                else if (row.valueText == kovzt::KnobText::gateThreshold)
                {
                    knob.textFromValueFunction = kovzt::gateThrText (state);
                    knob.readEntry = kovzt::gateThrEntry (state);
                }
                else if (row.valueText == kovzt::KnobText::compRelease)
                {
                    knob.textFromValueFunction = kovzt::compRelText();
                    knob.readEntry = kovzt::compRelEntry();
                }
                break;
            }
            case kovzt::ControlKind::paramButton:
            {
                auto& button = makeParamButton (row.id, text, row.defaultPosition, juce::Colour (row.colour));
                // A null tooltip leaves the button without one.
                if (row.tooltip != nullptr)
                    button.setTooltip (juce::String::fromUTF8 (row.tooltip));
                break;
            }
            case kovzt::ControlKind::pullSwitch:
                makePullSwitch (row.id, row.defaultPosition);
                break;
            case kovzt::ControlKind::gateModeButton:
                // The pointer is kept in gateModeButton, and the row id serves directly as the
                // layout id, without the zt_ prefix; a click cycles gateMode through three choices
                // instead of toggling.
                gateModeButton = &makeModeButton (text, row.id, row.defaultPosition);
                gateModeButton->setClickingTogglesState (false);
                gateModeButton->onClick = [this]
                { stepChoice ("gateMode", 3); };
                break;
            case kovzt::ControlKind::eqBand:
                // For an EQ band the row id is the parameter prefix, and only the y of the default
                // position is used.
                makeEqBand (row.id, text, row.defaultPosition.y, row.midBand, juce::Colour (row.colour), row.marks);
                break;
        }
    }
}

void ZTEditor::buildLinkButtonAndCaptions()
{
    // Same pattern as the gate mode button, but over two choices; the button text starts as DUAL.
    linkModeButton = &makeModeButton ("DUAL", "zt_linkMode", { 56, 514 });
    linkModeButton->setClickingTogglesState (false);
    linkModeButton->setTooltip (juce::String::fromUTF8 (
        "Stereo mode: DUAL = independent L/R dynamics \xc2\xb7 STEREO = comp + gate linked (console link bus, image locked)"));
    linkModeButton->onClick = [this]
    { stepChoice ("linkMode", 2); };

    // Captions sit at these fixed defaults unless the design settings hold bounds under their ids.
    makeCaption ("INPUT", "zt_capInput", { 24, 10, 110, 14 });
    makeCaption ("DYNAMICS", "zt_capDyn", { 14, 118, 130, 14 });
    makeCaption ("FILTER", "zt_capFilt", { 180, 10, 110, 14 });
    makeCaption ("EQUALISER", "zt_capEq", { 171, 118, 130, 16 });
    makeCaption ("OUTPUT", "zt_capOut", { 336, 10, 110, 14 });
}

// Advances a choice parameter to its next index, wrapping to 0 after the last, and sends it to the
// host as one gesture. numChoices must be at least 2; both callers pass 2 or 3.
void ZTEditor::stepChoice (const juce::String& parameterId, int numChoices)
{
    // Read before the gesture begins: the host may answer the gesture by
    // writing the parameter.
    const auto* raw = processor.valueTreeState.getRawParameterValue (parameterId);
    auto* parameter = processor.valueTreeState.getParameter (parameterId);
    if (raw == nullptr || parameter == nullptr)
        return;

    // The raw value is the index in real units; adding 0.5 before truncating rounds it to the
    // nearest whole index.
    const int current = static_cast<int> (raw->load() + 0.5f);
    // Example with 3 choices: index 2 gives next 0, sent as 0.0; index 1 gives next 2, sent as 2 /
    // 2 = 1.0.
    const int next = (current + 1) % numChoices;

    // Bracketing the write with begin and end lets the host record it as one discrete edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (static_cast<float> (next) / static_cast<float> (numChoices - 1));
    parameter->endChangeGesture();
}
