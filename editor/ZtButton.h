#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovzt
{
// The editor's push and toggle button; its look-and-feel gives it the key and LED.
class ZtButton : public juce::TextButton
{
public:
    ZtButton()
        : juce::TextButton (juce::String())
    {
    }
};
} // namespace kovzt
