#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kovzt
{
// The one place that builds fonts for the editor: the default sans-serif
// typeface at a height in editor units, plain or bold. Kept apart so the
// framework's font construction can change without touching the widgets.
juce::Font makeFont (float height, bool bold);
} // namespace kovzt
