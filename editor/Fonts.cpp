/*
 * Builds every editor font from a height and a bold flag.
 */
#include "editor/Fonts.h"

namespace kovzt
{
juce::Font makeFont (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace kovzt
