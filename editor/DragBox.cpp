/*
 * Wraps one externally owned component and stretches it over the box on every resize.
 */
#include "editor/DragBox.h"

namespace kovzt
{
DragBox::DragBox (juce::Component* contentToShow)
    : content (contentToShow)
{
    // With no content, the box stays empty.
    if (content == nullptr)
        return;

    content->setVisible (true);
    addAndMakeVisible (content);
    content->setInterceptsMouseClicks (false, false);
}

void DragBox::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}
} // namespace kovzt
