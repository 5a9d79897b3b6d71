#include "editor/ZTEditor.h"

void ZTEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1e21));
}
