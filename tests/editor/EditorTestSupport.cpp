/*
 * Builds a processor's editor for tests, either bare or inside a parent window on the desktop, and
 * adds helpers that set and read parameters and edit the shared settings file. The editor pointer
 * exists only between open (or openInWindow, which calls it) and close, so the hostSets calls need
 * it opened first. The destructor closes the editor and then removes "defaultScale", so a value
 * one test sets does not reach the next.
 */
#include "EditorTestSupport.h"

#include "WidgetTestSupport.h"

namespace editortest
{
EditorHarness::EditorHarness() = default;

EditorHarness::~EditorHarness()
{
    close();
    setDefaultScale ({});
}

void EditorHarness::open()
{
    editor = std::make_unique<ZTEditor> (processor);
    editor->stopTimer();
}

void EditorHarness::openInWindow()
{
    open();
    window.setSize (2 * ZTEditor::baseWidth, 2 * ZTEditor::baseHeight);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    widgettest::pumpMessages();
}

void EditorHarness::close()
{
    editor.reset();
    window.removeFromDesktop();
}

void EditorHarness::hostSetsWidth (int width)
{
    // The height keeps the 470 by 550 proportion, rounded: 470 gives 550, 940 gives 1100, and 500
    // gives 585.1, which rounds to 585.
    hostSetsSize (width, juce::roundToInt (width * 550.0 / 470.0));
}

void EditorHarness::hostSetsSize (int width, int height)
{
    editor->setSize (width, height);
}

void setParameter (ZTStripProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    // The parameter takes a normalised value, so a value in the parameter's own units, such as
    // decibels, is first mapped onto 0 to 1 by its range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float parameterValue (ZTStripProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

void setDefaultScale (const juce::var& value)
{
    auto& settings = getSettingsFile();
    // A void var means the key is removed rather than written as an empty value.
    if (value.isVoid())
        settings.removeValue ("defaultScale");
    else
        settings.setValue ("defaultScale", value);

    // Nothing left to write when the process ends: by then the temporary home
    // is gone, and a late save would make it again.
    settings.saveIfNeeded();
}
} // namespace editortest
