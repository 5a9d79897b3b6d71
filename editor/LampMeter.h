#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A row of round lamps with a label column and a dB number scale, showing a
// gain reduction as the number of lit lamps. The editor owns two of them (as
// its nested LampMeter) and feeds them from its meter timer; no timer here.
class LampMeter : public juce::Component
{
public:
    LampMeter();
    ~LampMeter() override;

    // Takes the magnitude of db; below 0.5 dB shows nothing. Changes of 0.04 dB
    // or less are dropped, so steady meter feeds cause no repaints.
    void setValue (float db);
    float getValue() const noexcept { return value; }
    int getNumLamps() const noexcept { return numLamps; }

    void paint (juce::Graphics& g) override;

    float range = 20.0f; // dB at which every lamp is lit
    juce::Colour colour { 0xffe23a2e };
    juce::String label; // the owner repaints after changing it on a shown meter

private:
    float value = 0.0f;
    int numLamps = 10;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LampMeter)
};
