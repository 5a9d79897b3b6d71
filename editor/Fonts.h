#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kovzt
{

// The one place that builds the editor's fonts (height in editor units,
// juce::Font style flags), so a framework change touches only this line.
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
    return juce::Font (height, styleFlags);
}

} // namespace kovzt
