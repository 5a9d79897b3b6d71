/*
 * Draws a dB scale beside a fader, placing each entry of faderScaleMarks at the height the fader's
 * cap centre would have at that level. paint asks the fader for each mark's proportion of travel
 * and passes it to faderScaleMarkY together with the fader's and the scale's y, so the two
 * components must share a parent. It then draws a tick at the right edge and the text
 * right-aligned to its left. Without a fader nothing is drawn.
 */
#include "editor/FaderScale.h"

#include "editor/Fonts.h"

#include <algorithm>

namespace kovzt
{
const std::array<FaderScaleMark, 9> faderScaleMarks { {
    { 10.0f, "10" },
    { 5.0f, "5" },
    { 0.0f, "0" },
    { -5.0f, "5" },
    { -10.0f, "10" },
    { -20.0f, "20" },
    { -30.0f, "30" },
    { -40.0f, "40" },
    { -60.0f, "\xe2\x88\x9e" },
} };

float faderScaleMarkY (int faderY, int faderHeight, double proportion, int scaleY)
{
    const float fh = (float) faderHeight;
    const float capH = std::max (0.15f * fh, 55.0f);
    // The cap is 15% of the fader height but at least 55, and marks run over the travel left
    // between the two half-caps; e.g. faderY 100, height 300, proportion 0.5 and scaleY 90 give
    // cap 55 and 100 + 27.5 + 245 * 0.5 - 90 = 160.
    return (float) faderY + capH / 2.0f + (fh - capH) * (1.0f - (float) proportion) - (float) scaleY;
}

void FaderScale::paint (juce::Graphics& g)
{
    if (fader == nullptr)
        return;

    const auto normalFont = makeFont (9.5f, true);
    const float width = (float) getWidth(), height = (float) getHeight();
    g.setFont (normalFont);

    for (const auto& mark : faderScaleMarks)
    {
        const float y = faderScaleMarkY (fader->getY(), fader->getHeight(),
                                         fader->valueToProportionOfLength (mark.db), getY());

        const bool unity = mark.db == 0.0f;
        const float thickness = unity ? 1.8f : 1.4f;
        const float tickY = juce::jlimit (0.5f, height - 0.5f, y);
        g.setColour (juce::Colour (unity ? 0xffe6ebef : 0xffb6bbc0));
        g.fillRect (juce::Rectangle<float> (width - 5.0f, tickY - thickness / 2.0f, 5.0f, thickness));

        g.setColour (juce::Colour (mark.db > 0.0f ? 0xfff0e2bd : 0xffeef2f6));

        const bool infinity = mark.db <= -60.0f;
        if (infinity)
            g.setFont (makeFont (13.0f, true));

        const int top = (int) (y - 7.0f);
        // The 14-unit text box is centred on the mark, then pushed down to the top or up to the
        // bottom when it would overrun.
        const int textY = top < 0 ? 0 : std::min (top, getHeight() - 14);
        g.drawText (juce::String::fromUTF8 (mark.text), 0, textY, (int) (width - 7.0f), 14,
                    juce::Justification::centredRight, true);

        if (infinity)
            g.setFont (normalFont);
    }
}
} // namespace kovzt
