/*
 * Builds, once, the fixed list of rows the editor turns into the strip's knobs, buttons, pull
 * switches, gate mode button and EQ bands. Small builders fill a ControlRow for each kind. Knobs
 * get the shared placeholder centre, and buttons get an optional origin. buildRows lists the rows
 * in strip order, and controlSetRows keeps the result for the life of the process.
 */
#include "editor/ControlSet.h"

namespace kovzt
{
namespace
{
// Every knob group id has a row in the built-in layout, so a knob's default
// centre never takes effect; the group's own centre stands in.
const juce::Point<int> anyCentre { 44, 42 };

// This is the common part of every builder; any field not set here keeps its ControlRow default.
ControlRow row (ControlKind kind, const char* id, const char* text, juce::uint32 colour,
                std::vector<ScaleMark> marks = {})
{
    ControlRow r;
    r.kind = kind;
    r.id = id;
    r.text = text;
    r.colour = colour;
    r.marks = std::move (marks);
    return r;
}

ControlRow knob (const char* id, const char* label, juce::uint32 colour, std::vector<ScaleMark> marks,
                 float startAngle, float endAngle, KnobText text = KnobText::twoDecimals, bool mirrored = false)
{
    auto r = row (ControlKind::knob, id, label, colour, std::move (marks));
    r.startAngle = startAngle;
    r.endAngle = endAngle;
    r.valueText = text;
    r.mirrored = mirrored;
    // No knob builder takes a position argument, so every knob row shares this one.
    r.defaultPosition = anyCentre;
    return r;
}

// origin defaults to (0, 0) and tooltip to none. Only eqPreDyn and eqSidechain below pass an
// origin, and only eqSidechain passes a tooltip.
ControlRow button (const char* id, const char* text, juce::uint32 onColour, juce::Point<int> origin = {},
                   const char* tooltip = nullptr)
{
    auto r = row (ControlKind::paramButton, id, text, onColour);
    r.defaultPosition = origin;
    r.tooltip = tooltip;
    return r;
}

ControlRow pullSwitch (const char* id, juce::Point<int> origin)
{
    // A pull switch has no text and always uses the shared pull-switch on colour.
    auto r = row (ControlKind::pullSwitch, id, "", pullSwitchOnColour);
    r.defaultPosition = origin;
    return r;
}

ControlRow eqBand (const char* prefix, const char* label, juce::uint32 colour, bool midBand,
                   std::vector<ScaleMark> frequencyMarks)
{
    auto r = row (ControlKind::eqBand, prefix, label, colour, std::move (frequencyMarks));
    // midBand is true for the two mid bands (m2 and m1) below and false for hi and lo.
    r.midBand = midBand;
    return r;
}

std::vector<ControlRow> buildRows()
{
    // These angles are shared by several knobs; the other knobs pass their angles inline.
    const float a45 = 0.7854f, a135 = 3.927f, a315 = 5.4978f, a495 = 8.6394f;
    const juce::uint32 olive = 0xff86885a, red = 0xffd2372a, grey = 0xff8b8e8c, orange = 0xffe2882a,
                       dark = 0xff313336, yellow = 0xffe8c93a, green = 0xff3fb84a, blue = 0xff1f8fa8;
    // Shared by the compressor and gate release knobs, which differ only in text style: compRel
    // uses compRelease, while gateRel uses the default two decimals.
    const std::vector<ScaleMark> releaseMarks { { 30, "0.03" }, { 300, "0.3" }, { 3000, "3s" } };

    // Reordering rows reorders the strip on screen. compThr and lpfHz run from a larger start
    // angle to a smaller end angle, and they are the only rows marked mirrored. The gate mode
    // button is the one row made with row directly, and its id is used as it stands.
    return {
        knob ("lineGain", "LINE", olive, { { -10, "-10" }, { 0, "0" }, { 10, "+10" } }, 2.0944f, 7.3304f),
        button ("phase", "\xc3\xb8", red),
        knob ("inGain", "MIC", red, { { 20, "20" }, { 30, "30" }, { 40, "40" }, { 50, "50" }, { 70, "70" } }, a45, a315),
        button ("inLine", "C/O", yellow),
        button ("inPad", "-30", red),
        knob ("compThr", "THR", grey, { { -10, "-10" }, { -4, "-4" }, { 2, "+2" }, { 8, "+8" }, { 14, "+14" }, { 20, "+20" } },
              5.498f, 0.785f, KnobText::compThreshold, true),
        knob ("compRatio", "RAT", orange, { { 1, "1" }, { 2, "2" }, { 3, "3" }, { 5, "5" }, { 20, "lim" } }, a135, a495),
        knob ("compRel", "REL", grey, releaseMarks, a135, a495, KnobText::compRelease),
        knob ("compMkp", "GAIN", red, { { 0, "0" }, { 6, "6" }, { 12, "12" }, { 18, "18" }, { 24, "24" }, { 30, "30" } },
              0.785f, 5.498f),
        button ("compOn", "L/C", green),
        button ("compFast", "FAST", yellow),
        button ("compAuto", "AUTO", yellow),
        pullSwitch ("compThrPull", { 128, 283 }),
        knob ("gateThr", "THR", grey, { { -25, "-25" }, { -17, "-17" }, { -10, "-10" }, { 0, "0" }, { 7, "+7" }, { 15, "+15" } },
              0.785f, 5.498f, KnobText::gateThreshold),
        knob ("gateRange", "RGE", red, { { 0, "0" }, { 10, "10" }, { 20, "20" }, { 30, "30" }, { 40, "40" }, { 50, "50" } },
              a135, a495),
        knob ("gateRel", "REL", grey, releaseMarks, a135, a495),
        knob ("gateHyst", "HYST", dark, { { 0, "0" }, { 5, "5" }, { 10, "10" }, { 15, "15" }, { 20, "20" }, { 25, "25" } },
              0.785f, 5.498f),
        row (ControlKind::gateModeButton, "zt_gateGateB", "GATE", modeButtonOnColour),
        button ("eqPreDyn", "PREQ", blue, { 57, 152 }),
        button ("gateFast", "FAST", yellow),
        button ("gateInv", "INV", yellow),
        button ("gateKey", "KEY", yellow),
        pullSwitch ("gateThrPull", { 12, 271 }),
        knob ("lpfHz", "LPF", olive,
              { { 7500, "7.5" }, { 8000, "8" }, { 9000, "9" }, { 10000, "10" }, { 13000, "13" }, { 18000, "18" } },
              a315, a45, KnobText::twoDecimals, true),
        knob ("hpfHz", "HPF", olive,
              { { 31.5f, "31.5" }, { 50, "50" }, { 80, "80" }, { 150, "150" }, { 240, "240" }, { 315, "315" } },
              0.5236f, 5.7596f),
        button ("lpfOn", "IN", yellow),
        button ("hpfOn", "IN", yellow),
        button ("eqOn", "EQ", green),
        button ("eqSidechain", "S/C", green, { 184, 496 },
                "EQ into the dynamics sidechain (de-essing / frequency-conscious comp)"),
        eqBand ("hi", "HF", orange, false,
                { { 1500, "1.5" }, { 3000, "3" }, { 4700, "4.7" }, { 7000, "7" }, { 11000, "11" }, { 17000, "17" } }),
        eqBand ("m2", "HMF", blue, true,
                { { 800, "0.8" }, { 1400, "1.4" }, { 2300, "2.3" }, { 3600, "3.6" }, { 5600, "5.6" }, { 8700, "8.7" } }),
        eqBand ("m1", "LMF", grey, true,
                { { 190, "190" }, { 360, "360" }, { 580, "580" }, { 870, "870" }, { 1400, "1k4" }, { 2000, "2k" } }),
        eqBand ("lo", "LF", dark, false,
                { { 33, "33" }, { 63, "63" }, { 100, "100" }, { 150, "150" }, { 240, "240" }, { 370, "370" } }),
        knob ("outTrim", "TRIM", grey, { { -20, "-20" }, { 0, "0" }, { 20, "+20" } }, a135, a495),
    };
}
} // namespace

const std::vector<ControlRow>& controlSetRows()
{
    // A function-local static is built on the first call; the language makes concurrent first
    // calls wait, and the list is shared read-only afterwards.
    static const std::vector<ControlRow> rows = buildRows();
    return rows;
}
} // namespace kovzt
