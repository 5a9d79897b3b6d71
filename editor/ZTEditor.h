#pragma once

#include "editor/DragBox.h"
#include "editor/DragLabel.h"
#include "editor/EditorSettings.h"
#include "editor/FaderScale.h"
#include "editor/KnobGroup.h"
#include "editor/LampMeter.h"
#include "editor/LedBargraph.h"
#include "editor/PanelBackground.h"
#include "editor/VBlankFallback.h"
#include "editor/VellumLookAndFeel.h"
#include "editor/ZtButton.h"
#include "editor/ZtFader.h"
#include "editor/ZtLookAndFeel.h"
#include "editor/ZtSwitchLnf.h"
#include "editor/WindowScale.h"
#include "plugin/ZTStripProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The console strip: every widget lives in a fixed 470 x 550 unit space that
// is drawn scaled to the window, 1.0 to 2.0 times.
class ZTEditor : public juce::AudioProcessorEditor,
                 public juce::Timer
{
public:
    using LampMeter = ::LampMeter;

    static constexpr int baseWidth = 470;
    static constexpr int baseHeight = 550;
    static constexpr float minScale = 1.0f;
    static constexpr float maxScale = 2.0f;
    static constexpr int widthTolerance = 1;
    static constexpr int maxReverts = 4;
    static constexpr int startupChecks = 72;
    static constexpr int timerPeriodMs = 41;
    // The logo, in units: left and top inside, right and bottom outside.
    static constexpr float logoLeft = 311.0f, logoRight = 366.0f, logoTop = 467.0f, logoBottom = 522.0f;

    explicit ZTEditor (ZTStripProcessor&);
    ~ZTEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    float getStartupScale() const;
    void setScale (float s);

    // A size the user picked: it wins over the startup checks, becomes the
    // instance's restored scale and the default for new instances.
    void applyUserScale (float s);

    void showContextMenu (juce::Point<int> screenPosition);
    juce::PopupMenu buildContextMenu();
    void showSavePresetDialog();
    juce::AlertWindow* getPresetDialog() const noexcept { return presetDialog.get(); }

    // Tells the user why a preset or the startup default was not saved.
    void showSaveFailure (const juce::String& title, const juce::Result& failure);
    juce::AlertWindow* getSaveFailureAlert() const noexcept { return saveFailureAlert.get(); }

    void placeInDragBox (kovzt::DragBox& box, const juce::String& layoutId, juce::Rectangle<int> defaultBounds);

    // Read-only views for tests and the context menu.
    const juce::OwnedArray<kovzt::KnobGroup>& getKnobGroups() const noexcept { return knobGroups; }
    const juce::OwnedArray<kovzt::ZtButton>& getButtons() const noexcept { return buttons; }
    const juce::OwnedArray<kovzt::DragLabel>& getCaptions() const noexcept { return captions; }
    int getNumButtonAttachments() const noexcept { return buttonAttachments.size(); }
    kovzt::ZtButton* getGateModeButton() const noexcept { return gateModeButton; }
    kovzt::ZtButton* getLinkModeButton() const noexcept { return linkModeButton; }
    kovzt::ZtFader& getFader() noexcept { return fader; }
    kovzt::FaderScale& getFaderScale() noexcept { return faderScale; }
    kovsum::LedBargraph& getOutputMeter() noexcept { return outputMeter; }
    LampMeter& getCompLamp() noexcept { return compLamp; }
    LampMeter& getGateLamp() noexcept { return gateLamp; }
    kovzt::DragBox& getOutputMeterBox() noexcept { return outputMeterBox; }
    kovzt::DragBox& getCompLampBox() noexcept { return compLampBox; }
    kovzt::DragBox& getGateLampBox() noexcept { return gateLampBox; }
    int getResizeRetryCount() const noexcept { return resizeRetryCount; }
    int getStartupScaleRetryCount() const noexcept { return startupScaleRetryCount; }
    bool isAttached() const noexcept { return attached; }
    bool isRescalePending() const noexcept { return rescalePending; }

    // One meter tick, as the timer runs it.
    void timerCallback() override;

    // The maker's home page (the logo) and the online manual (the context menu).
    static const char* const makerSiteUrl;
    static const char* const manualUrl;

private:
    kovzt::KnobGroup& makeKnobGroup (const juce::String& parameterId, const juce::String& label, juce::Colour colour,
                                     juce::Point<int> defaultCentre, std::vector<kovzt::ScaleMark> marks,
                                     float startAngle, float endAngle);
    kovzt::ZtButton& makeParamButton (const juce::String& parameterId, const juce::String& text,
                                      juce::Point<int> defaultOrigin, juce::Colour onColour);
    kovzt::ZtButton& makePullSwitch (const juce::String& parameterId, juce::Point<int> defaultOrigin);
    kovzt::ZtButton& makeModeButton (const juce::String& text, const juce::String& layoutId,
                                     juce::Point<int> defaultOrigin);
    void makeEqBand (const juce::String& prefix, const juce::String& label, int defaultRowY, bool midBand,
                     juce::Colour colour, std::vector<kovzt::ScaleMark> frequencyMarks);
    void makeCaption (const juce::String& text, const juce::String& layoutId, juce::Rectangle<int> defaultBounds);

    void buildControlSet();
    void buildFaderAndMeters();
    void buildLinkButtonAndCaptions();
    void stepChoice (const juce::String& parameterId, int numChoices);

    void reapplyScaleAsync();
    void applyStartupScaleAsync();
    void setScaleFromEditor (float s);
    void keepHostSize();
    void keepTypingInPresetName();
    bool isOwnWidget (juce::Component*) const;

    ZTStripProcessor& processor;
    kovzt::ZtLookAndFeel knobLookAndFeel;
    kovzt::ZtSwitchLnf switchLookAndFeel;
    kovsum::VellumLookAndFeel faderLookAndFeel;
    juce::OwnedArray<kovzt::KnobGroup> knobGroups;
    juce::OwnedArray<kovzt::DragLabel> captions;
    juce::OwnedArray<kovzt::ZtButton> buttons;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    kovzt::ZtButton* gateModeButton = nullptr;
    kovzt::ZtButton* linkModeButton = nullptr;
    juce::Image backgroundTexture;
    kovzt::BackgroundCache backgroundCache;
    kovzt::ZtFader fader;
    kovzt::FaderScale faderScale;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> faderAttachment;
    std::unique_ptr<juce::AlertWindow> presetDialog;
    std::unique_ptr<juce::AlertWindow> saveFailureAlert;
    bool attached = false;
    bool rescalePending = false;
    bool closing = false;
    int resizeRetryCount = 0;
    int startupScaleRetryCount = 0;
    kovsum::LedBargraph outputMeter;
    LampMeter compLamp;
    LampMeter gateLamp;
    kovzt::DragBox outputMeterBox { &outputMeter };
    kovzt::DragBox compLampBox { &compLamp };
    kovzt::DragBox gateLampBox { &gateLamp };

    // Where the strip sits in the window now; paint and mouse go through it too.
    ztscale::WindowFit fit;

    // The strip's whole area, never shown: it carries the window's scale, so
    // the context menu and the save dialog take their size and place from it.
    juce::Component stripFrame;

    // Window widths asked for or imposed lately, to tell a late echo from a
    // new size the host imposes.
    ztscale::RecentWidths recentWidths;

    // A size picked from the menu that the host has not refused for good.
    bool sizeChoicePending = false;

    // Set while the editor re-applies its own scale, so that the size it
    // imposes does not count as the host giving in.
    bool reapplying = false;

    // Tooltips show only with one of these; on the desktop, so no scaling reaches it.
    juce::TooltipWindow tooltipWindow { nullptr, 700 };

    // Keeps the windows drawing where the display never reports a vertical blank.
    kovzt::VBlankFallback vblankFallback { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZTEditor)
};
