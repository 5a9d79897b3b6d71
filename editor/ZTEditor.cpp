#include "editor/ZTEditor.h"

#include "editor/DesignSettings.h"
#include "editor/ValueTexts.h"

#include <cmath>

const char* const ZTEditor::makerSiteUrl = "https://kov-audio.example.org/";
const char* const ZTEditor::manualUrl = "https://kov-audio.example.org/manuals/tessary-vedudod/";

namespace
{
int scaledLength (int units, float s)
{
    return juce::roundToInt (static_cast<float> (units) * s);
}

// In a plug-in the keys belong to the host, except while the user types into
// a value field. Nothing else of the strip may hold the keyboard: a host that
// hands the window the focus makes the framework give it to the first widget
// that wants it, and a key would then press a switch.
void leaveKeysToTheHost (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : c.getChildren())
        leaveKeysToTheHost (*child);
}
} // namespace

ZTEditor::ZTEditor (ZTStripProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    kovsum::registerDefaultLayout();

    setSize (baseWidth, baseHeight);
    setResizable (true, false);
    setResizeLimits (baseWidth, baseHeight, baseWidth * 2, baseHeight * 2);
    getConstrainer()->setFixedAspectRatio (470.0 / 550.0);

    buildControlSet();
    buildFaderAndMeters();
    buildLinkButtonAndCaptions();
    leaveKeysToTheHost (*this);

    stripFrame.setBounds (0, 0, baseWidth, baseHeight);
    stripFrame.setInterceptsMouseClicks (false, false);
    addChildComponent (stripFrame, 0);

    startTimer (timerPeriodMs);

    const float s = getStartupScale();
    processor.guiScale.exchange (s);
    recentWidths.remember (scaledLength (baseWidth, s));
    setSize (scaledLength (baseWidth, s), scaledLength (baseHeight, s));
}

void ZTEditor::buildFaderAndMeters()
{
    auto& settings = kovsum::DesignSettings::instance();

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setLookAndFeel (&faderLookAndFeel);
    fader.setBounds (settings.getBounds ("zt_fader", { 353, 92, 74, 433 }));
    addAndMakeVisible (fader);
    faderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState,
                                                                                              "fader", fader);
    fader.textFromValueFunction = kovzt::twoDecimalText;
    fader.setPopupDisplayEnabled (true, true, this, 2000);
    fader.getProperties().set ("capWidthMult", 0.682);
    fader.getProperties().set ("insetCapTravel", true);

    faderScale.fader = &fader;
    faderScale.setBounds (settings.getBounds ("zt_faderScale4", { 344, 132, 32, 458 }));
    addAndMakeVisible (faderScale);

    placeInDragBox (outputMeterBox, "zt_outMeter", { 432, 132, 30, 458 });
    outputMeter.glassOverlay = true;

    // Fader and scale span the meter, less a margin at each end for the cap.
    const int span = outputMeterBox.getBottom() - fader.getY();
    const int inset = static_cast<int> (static_cast<float> (span) * 0.07f + 0.5f);
    const int top = fader.getY() + inset;
    const int height = span - 2 * inset;
    fader.setBounds (fader.getX(), top, fader.getWidth(), height);
    faderScale.setBounds (faderScale.getX(), top, faderScale.getWidth(), height);

    placeInDragBox (compLampBox, "zt_lcMeter3", { 6, 462, 144, 22 });
    compLamp.colour = juce::Colour (0xffe23a2e);
    compLamp.range = 20.0f;
    compLamp.label = "L/C";

    placeInDragBox (gateLampBox, "zt_expMeter3", { 6, 488, 144, 22 });
    gateLamp.colour = juce::Colour (0xff2fd24a);
    gateLamp.range = 40.0f;
    gateLamp.label = "EXP";
}

ZTEditor::~ZTEditor()
{
    closing = true;
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();

    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);
    fader.setLookAndFeel (nullptr);
}

void ZTEditor::placeInDragBox (kovzt::DragBox& box, const juce::String& layoutId, juce::Rectangle<int> defaultBounds)
{
    box.setBounds (kovsum::DesignSettings::instance().getBounds (layoutId, defaultBounds));
    addAndMakeVisible (box);
}

float ZTEditor::getStartupScale() const
{
    if (processor.guiScaleUserSet.load())
    {
        // Restored from the host state, already limited there; only a value
        // that is not a number at all is refused.
        const float restored = processor.restoredGuiScale.load();
        return std::isfinite (restored) ? restored : minScale;
    }

    const auto stored = static_cast<float> (getSettingsFile().getDoubleValue ("defaultScale", 1.0));
    return limitWindowScale (stored);
}

void ZTEditor::setScale (float s)
{
    if (closing)
        return;

    s = limitWindowScale (s);
    processor.guiScale.exchange (s);
    recentWidths.remember (scaledLength (baseWidth, s));
    setSize (scaledLength (baseWidth, s), scaledLength (baseHeight, s));
}

void ZTEditor::keepHostSize()
{
    // The host refuses the stored scale for good. What the menu ticks, the
    // host state saves and, for a size the user picked, the default for new
    // instances all follow the scale the strip is drawn at, never the one
    // refused.
    const float drawn = limitWindowScale (fit.scale);
    processor.guiScale.exchange (drawn);
    recentWidths = {};

    if (sizeChoicePending)
    {
        sizeChoicePending = false;
        processor.restoredGuiScale.store (drawn);
        saveDefaultScale (drawn);
    }
}

void ZTEditor::applyUserScale (float s)
{
    if (closing)
        return;

    s = limitWindowScale (s);
    startupScaleRetryCount = startupChecks;
    resizeRetryCount = 0;
    sizeChoicePending = true;
    processor.restoredGuiScale.store (s);
    processor.guiScaleUserSet.store (true);
    setScale (s);
    saveDefaultScale (s);
}

bool ZTEditor::isOwnWidget (juce::Component* c) const
{
    // A slider's value bubble and an open typed-entry field also sit on the
    // editor; they place themselves and must not take the scale again.
    if (c == &stripFrame || c == &fader || c == &faderScale || c == &outputMeterBox || c == &compLampBox || c == &gateLampBox)
        return true;

    for (auto* group : knobGroups)
        if (c == group)
            return true;
    for (auto* button : buttons)
        if (c == button)
            return true;
    for (auto* caption : captions)
        if (c == caption)
            return true;
    return false;
}

void ZTEditor::resized()
{
    // Whatever size the host settles on, the whole strip stays in view.
    fit = ztscale::fitToWindow (getWidth(), getHeight());
    const auto transform = fit.unitsToPixels();

    for (auto* child : getChildren())
        if (isOwnWidget (child))
            child->setTransform (transform);

    // A host's placeholder while it maps the window is no size to answer.
    if (! attached || rescalePending || closing || ! isShowing() || ztscale::isDegenerateSize (getWidth(), getHeight()))
        return;

    const int expected = scaledLength (baseWidth, processor.guiScale.load());

    if (std::abs (getWidth() - expected) <= widthTolerance)
    {
        // The editor's own re-apply proves nothing about the host: only a
        // matching size the host gives ends a resize fight.
        if (! reapplying)
            resizeRetryCount = 0;
        return;
    }

    // A size the window had a moment ago, coming back late, is answered
    // again but not held against the host.
    if (! recentWidths.takeEcho (getWidth(), widthTolerance))
    {
        if (resizeRetryCount >= maxReverts)
        {
            keepHostSize();
            return;
        }

        ++resizeRetryCount;
        recentWidths.remember (getWidth());
    }

    rescalePending = true;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ZTEditor> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->reapplyScaleAsync(); });
}

void ZTEditor::reapplyScaleAsync()
{
    if (closing)
        return;

    rescalePending = false;
    const juce::ScopedValueSetter<bool> ownResize (reapplying, true);
    setScale (processor.guiScale.load());
}

void ZTEditor::parentHierarchyChanged()
{
    if (attached || getParentComponent() == nullptr)
        return;

    attached = true;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ZTEditor> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->applyStartupScaleAsync(); });
}

void ZTEditor::applyStartupScaleAsync()
{
    setScale (getStartupScale());
}

void ZTEditor::timerCallback()
{
    if (closing)
        return;

    keepTypingInPresetName();

    const float peak = processor.outputPeakDb.load();
    outputMeter.targetDb = peak < -100.0f ? -100.0f : std::min (10.0f, peak);

    auto raw = [this] (const char* id)
    {
        const auto* value = processor.valueTreeState.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };

    compLamp.setValue (raw ("compOn") > 0.5f ? processor.compGainReductionDb.load() : 0.0f);

    const int gate = static_cast<int> (raw ("gateMode") + 0.5f);
    gateLamp.setValue (gate >= 1 ? processor.gateGainReductionDb.load() : 0.0f);

    const juce::String gateLabel (gate == 2 ? "GATE" : "EXP");
    if (gateLamp.label != gateLabel)
    {
        gateLamp.label = gateLabel;
        gateLamp.repaint();
    }

    if (gateModeButton != nullptr)
    {
        gateModeButton->setButtonText (gate == 0 ? "OFF" : gate == 1 ? "EXP"
                                                                     : "GATE");
        gateModeButton->setToggleState (gate != 0, juce::dontSendNotification);
    }

    const int link = static_cast<int> (raw ("linkMode") + 0.5f);
    if (linkModeButton != nullptr)
    {
        linkModeButton->setButtonText (link == 0 ? "DUAL" : "STEREO");
        linkModeButton->setToggleState (link != 0, juce::dontSendNotification);
    }

    if (attached && startupScaleRetryCount < startupChecks)
    {
        ++startupScaleRetryCount;
        const float s = getStartupScale();
        if (std::abs (getWidth() - scaledLength (baseWidth, s)) > widthTolerance)
            setScale (s);
    }
}

void ZTEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto [x, y] = fit.toUnits (e.position);

    if (e.mods.isLeftButtonDown() && x >= logoLeft && x < logoRight && y >= logoTop && y < logoBottom)
    {
        juce::URL (makerSiteUrl).launchInDefaultBrowser();
        return;
    }

    if (! e.mods.isRightButtonDown())
        return;

    const int ix = static_cast<int> (x), iy = static_cast<int> (y);
    for (auto* group : knobGroups)
        if (group->isVisible() && group->getBounds().contains (ix, iy))
            return;

    showContextMenu (e.getScreenPosition());
}

void ZTEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto [x, y] = fit.toUnits (e.position);
    const bool overLogo = x >= logoLeft && x < logoRight && y >= logoTop && y < logoBottom;
    setMouseCursor (overLogo ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}
