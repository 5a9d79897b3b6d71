#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovzt
{
// One centred line of text: a knob's name (plain) or a section caption on a
// dark band. Never takes mouse input.
class DragLabel : public juce::Component
{
public:
    DragLabel (const juce::String& textToShow, bool useCaptionStyle);

    void paint (juce::Graphics&) override;

    juce::String text;
    bool captionStyle = false;
    juce::Colour colour { 0xffeef3f5 };
    float fontHeight = 9.0f;
};
} // namespace kovzt
