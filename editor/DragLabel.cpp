/*
 * Paints a single line of text in one of two styles, fixed at construction.
 */
#include "editor/DragLabel.h"

#include "editor/Fonts.h"

#include <algorithm>

namespace kovzt
{
DragLabel::DragLabel (const juce::String& textToShow, bool useCaptionStyle)
    : text (textToShow)
    , captionStyle (useCaptionStyle)
{
    setInterceptsMouseClicks (false, false);
}

void DragLabel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    // Caption style draws a translucent dark rounded band, then the text in dark one pixel lower
    // as a shadow, then the text in light on top. The font height is 78 % of the label height,
    // capped at 10, so a 10-high label gets 7.8.
    if (captionStyle)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 66));
        g.fillRoundedRectangle (area, 2.0f);
        g.setFont (makeFont (std::min (0.78f * area.getHeight(), 10.0f), true));
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
        g.drawText (text, area.translated (0.0f, 1.0f), juce::Justification::centred, true);
        g.setColour (juce::Colour (0xffeef3f5));
        g.drawText (text, area, juce::Justification::centred, true);
        return;
    }

    g.setFont (makeFont (fontHeight, true));
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, true);
}
} // namespace kovzt
