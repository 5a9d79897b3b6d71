#include "editor/ContextMenu.h"

#include <cmath>

namespace ztmenu
{
juce::PopupMenu build (float currentScale, const Actions& actions)
{
    juce::PopupMenu presets;
    presets.addItem ("Save Preset...", true, false, actions.savePreset);
    presets.addSeparator();
    presets.addItem ("Save Current as Startup Default", true, false, actions.saveStartupDefault);
    presets.addItem ("Clear Startup Default", ztpresets::hasStartupDefault(), false, actions.clearStartupDefault);
    presets.addSeparator();

    for (const auto& preset : ztpresets::factoryPresets())
        presets.addItem (preset.name, true, false, [apply = actions.applyFactoryPreset, p = &preset]
                         { apply (*p); });

    const auto userPresets = ztpresets::findUserPresets();
    if (! userPresets.isEmpty())
        presets.addSeparator();
    for (const auto& file : userPresets)
        presets.addItem (ztpresets::presetName (file), true, false, [load = actions.loadPreset, file]
                         { load (file); });

    juce::PopupMenu sizes;
    for (const auto& choice : sizeChoices)
        sizes.addItem (choice.text, true, std::abs (currentScale - choice.scale) < 0.01f,
                       [choose = actions.chooseSize, s = choice.scale]
                       { choose (s); });

    juce::PopupMenu menu;
    menu.addSectionHeader (headerText);
    menu.addSeparator();
    menu.addSubMenu ("Presets", presets);
    menu.addSeparator();
    menu.addSubMenu ("Size", sizes);
    menu.addSeparator();
    menu.addItem ("Manual...", true, false, actions.openManual);
    return menu;
}
} // namespace ztmenu
