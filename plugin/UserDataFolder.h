#pragma once

#include <juce_core/juce_core.h>

namespace ztstate
{
// The per-user folder that holds the presets, the startup default and the
// editor's settings: the framework's application-data folder, found by the
// framework's own rule. On Linux that rule reads ~/.config/user-dirs.dirs,
// which the framework opens with a blocking read of any size; here it is read
// like every other outside file, so a pipe or a huge file in its place cannot
// hold up instantiation.
juce::File userDataFolder();
} // namespace ztstate
