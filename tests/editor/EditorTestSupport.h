#pragma once

#include "editor/ZTEditor.h"
#include "plugin/ZTStripProcessor.h"

#include <memory>

namespace editortest
{
// A processor with its editor, optionally placed in a parent window on the
// desktop as a host places it. The editor's own timer is stopped so that
// tests run its ticks one at a time.
struct EditorHarness
{
    EditorHarness();
    ~EditorHarness();

    void open();
    void openInWindow();
    void close();

    // The host imposing a width (the height follows the aspect ratio), or any size.
    void hostSetsWidth (int width);
    void hostSetsSize (int width, int height);

    ZTStripProcessor processor;
    juce::Component window;
    std::unique_ptr<ZTEditor> editor;
};

// Sets a parameter in its own units, through the host notification.
void setParameter (ZTStripProcessor& processor, const juce::String& id, float value);
float parameterValue (ZTStripProcessor& processor, const juce::String& id);

// "defaultScale" in the shared settings file: a number, a text, or removed.
void setDefaultScale (const juce::var& value);
} // namespace editortest
