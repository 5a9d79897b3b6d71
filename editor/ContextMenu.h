#pragma once

#include "editor/Presets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's right-click menu, built apart from showing it.
namespace ztmenu
{
struct SizeChoice
{
    const char* text;
    float scale;
};

inline constexpr std::array<SizeChoice, 5> sizeChoices { {
    { "100 %", 1.0f },
    { "125 %", 1.25f },
    { "150 %", 1.5f },
    { "175 %", 1.75f },
    { "200 %", 2.0f },
} };

inline constexpr const char* headerText = "Tessary Vedudod  v" JucePlugin_VersionString;
inline constexpr const char* manualAddress = "https://kov-audio.example.org/manuals/tessary-vedudod";

// Up to this many user presets are listed in the Presets menu itself. A longer
// list is split into submenus of nearly equal size, each named by its first
// and last preset. A group holds this many at most, or the square root of the
// number of presets once that is larger (100 for the most a listing gives), so
// that neither the list of groups nor one group is more than a few columns of
// a screen, and the framework scrolls what is left over.
inline constexpr int maxUngroupedPresets = 40;

// The disabled line after the user presets when the preset folder holds more
// entries than are looked at (ztpresets::maxListedEntries): a preset saved a
// moment ago may then be missing from the menu.
inline constexpr const char* listingCutText = "More files in the presets folder than the menu lists";

// What the items do; each runs later, on the message thread, once chosen.
struct Actions
{
    std::function<void()> savePreset;
    std::function<void()> saveStartupDefault;
    std::function<void()> clearStartupDefault;
    std::function<void (const ztpresets::FactoryPreset&)> applyFactoryPreset;
    std::function<void (const juce::File&)> loadPreset;
    std::function<void (float)> chooseSize;
    std::function<void()> openManual;
};

// The menu as it stands now: the startup default's presence, the user
// presets on disk and the current window scale are looked at here.
juce::PopupMenu build (float currentScale, const Actions& actions);
} // namespace ztmenu
