#pragma once

#include "editor/KnobGroup.h"

#include <vector>

// The strip's controls from the line input to the output trim, in the order
// they are built (which is also the order they stack in).
namespace kovzt
{
enum class ControlKind
{
    knob,
    paramButton,
    pullSwitch,
    gateModeButton,
    eqBand
};

enum class KnobText
{
    twoDecimals,
    compThreshold,
    compRelease,
    gateThreshold
};

struct ControlRow
{
    ControlKind kind = ControlKind::knob;
    const char* id = "";          // parameter id, or the band prefix
    const char* text = "";        // knob or band label, button text (UTF-8)
    juce::uint32 colour = 0;      // knob or band colour, button on colour
    std::vector<ScaleMark> marks; // a band's frequency marks
    float startAngle = 0, endAngle = 0;
    KnobText valueText = KnobText::twoDecimals;
    bool mirrored = false;
    bool midBand = false;
    juce::Point<int> defaultPosition; // knob centre, button origin, band row y
    const char* tooltip = nullptr;
};

const std::vector<ControlRow>& controlSetRows();

constexpr juce::uint32 modeButtonOnColour = 0xffe8c93a;
constexpr juce::uint32 pullSwitchOnColour = 0xffd2372a;
} // namespace kovzt
