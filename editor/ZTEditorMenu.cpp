#include "editor/ZTEditor.h"

void ZTEditor::showContextMenu (juce::Point<int>)
{
}

void ZTEditor::showSavePresetDialog()
{
}
