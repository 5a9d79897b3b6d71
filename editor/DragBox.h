#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kovzt
{
// A plain container whose single child always fills it. Presses over the
// content land on the box, which ignores them.
class DragBox : public juce::Component
{
public:
    explicit DragBox (juce::Component* contentToShow);

    void resized() override;
    void paint (juce::Graphics&) override {}

    juce::Component* content = nullptr; // owned elsewhere; outlives the box
};
} // namespace kovzt
