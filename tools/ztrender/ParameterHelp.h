#pragma once

#include <juce_core/juce_core.h>

namespace ztrender
{

// One line per parameter of the plug-in's own layout, in host order: ID,
// range (or the choices) and unit, and its default; the meters are marked
// read-only.
juce::String parameterHelp();

} // namespace ztrender
