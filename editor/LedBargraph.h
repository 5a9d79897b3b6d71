#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovsum
{

// The meter's dB scale: piecewise linear through (-100, 0), (-40, 0.2),
// (-20, 0.4), (-10, 0.6), (0, 0.8), (+10, 1.0). Not limited above +10 dB.
float dbToMeterFraction (float db);

// Vertical LED bar for the output level with a dB scale column, instant rise,
// smooth fall and a held peak marker. The owner writes targetDb; the meter's
// own 33 ms timer moves the display.
class LedBargraph : public juce::Component,
                    public juce::Timer
{
public:
    LedBargraph();
    ~LedBargraph() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Moves the displayed level and the peak by one tick; true when what the
    // meter draws changed, so a steady level costs no repaint.
    bool advanceDisplay();

    float getShownDb() const noexcept { return shownDb; }
    float getPeakDb() const noexcept { return peakDb; }
    int getPeakHoldTicks() const noexcept { return peakHoldTicks; }

    bool glassOverlay = false;
    float targetDb = -100.0f;

    static constexpr int timerPeriodMs = 33;
    static constexpr int peakHoldTickCount = 45; // about 1.5 s
    static constexpr float peakFallPerTickDb = 0.6f;
    static constexpr float fallCoefficient = 0.18f;

private:
    void paintScale (juce::Graphics& g, float h, float scaleWidth);
    void paintLitBar (juce::Graphics& g, float ix, float iw, float ih, float lit, float fraction);
    void paintGlass (juce::Graphics& g, float w, float h);

    float shownDb = -100.0f;
    float peakDb = -100.0f;
    int peakHoldTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedBargraph)
};

} // namespace kovsum
