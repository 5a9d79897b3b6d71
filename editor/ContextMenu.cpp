/*
 * Builds the editor's right-click menu from the state at the moment of the call. It holds a
 * presets submenu of save actions, factory presets and user preset files, then a size submenu that
 * ticks the current scale, then the manual item. Each item holds only a copy of its action, which
 * runs later if it is chosen.
 */
#include "editor/ContextMenu.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ztmenu
{
namespace
{
void addPresetItems (juce::PopupMenu& menu, const juce::Array<juce::File>& files, int begin, int end, const Actions& actions)
{
    for (int i = begin; i < end; ++i)
        menu.addItem (ztpresets::presetName (files.getReference (i)), true, false, [load = actions.loadPreset, file = files[i]]
                      { load (file); });
}

// Groups of nearly equal size, so that no group is left with a preset or two.
void addPresetGroups (juce::PopupMenu& menu, const juce::Array<juce::File>& files, const Actions& actions)
{
    const int count = files.size();
    const int largest = std::max (maxUngroupedPresets, (int) std::ceil (std::sqrt ((double) count)));
    // For 100 presets, largest is max (40, 10) = 40 and groups is 3, so the groups span 0-33,
    // 33-66 and 66-100, with sizes 33, 33 and 34.
    const int groups = (count + largest - 1) / largest;

    for (int g = 0; g < groups; ++g)
    {
        // The 64-bit product keeps count * g from overflowing. Each group's end is the next
        // group's begin, so every file is listed exactly once.
        const int begin = (int) ((juce::int64) count * g / groups);
        const int end = (int) ((juce::int64) count * (g + 1) / groups);
        juce::PopupMenu group;
        addPresetItems (group, files, begin, end, actions);
        menu.addSubMenu (ztpresets::presetName (files.getReference (begin)) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + ztpresets::presetName (files.getReference (end - 1)),
                         std::move (group));
    }
}
} // namespace

juce::PopupMenu build (float currentScale, const Actions& actions)
{
    juce::PopupMenu presets;
    presets.addItem ("Save Preset...", true, false, actions.savePreset);
    presets.addSeparator();
    presets.addItem ("Save Current as Startup Default", true, false, actions.saveStartupDefault);
    // Disabled when no startup default exists.
    presets.addItem ("Clear Startup Default", ztpresets::hasStartupDefault(), false, actions.clearStartupDefault);
    presets.addSeparator();

    for (const auto& preset : ztpresets::factoryPresets())
        presets.addItem (preset.name, true, false, [apply = actions.applyFactoryPreset, p = &preset]
                         { apply (*p); });

    bool listingCut = false;
    const auto userPresets = ztpresets::findUserPresets (&listingCut);
    // The separator appears only when there are user presets.
    if (! userPresets.isEmpty())
        presets.addSeparator();
    if (userPresets.size() <= maxUngroupedPresets)
        addPresetItems (presets, userPresets, 0, userPresets.size(), actions);
    else
        addPresetGroups (presets, userPresets, actions);
    if (listingCut)
    {
        presets.addSeparator();
        presets.addItem (listingCutText, false, false, nullptr);
    }

    juce::PopupMenu sizes;
    for (const auto& choice : sizeChoices)
        sizes.addItem (choice.text, true, std::abs (currentScale - choice.scale) < 0.01f,
                       [choose = actions.chooseSize, s = choice.scale]
                       { choose (s); });

    juce::PopupMenu menu;
    menu.addSectionHeader (headerText);
    menu.addSeparator();
    menu.addSubMenu ("Presets", std::move (presets));
    menu.addSeparator();
    menu.addSubMenu ("Size", std::move (sizes));
    menu.addSeparator();
    menu.addItem ("Manual...", true, false, actions.openManual);
    return menu;
}
} // namespace ztmenu
