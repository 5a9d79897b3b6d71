#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace kovzt
{
// Reads a typed value: "1k5" is 1500, "2,5" is 2.5, "-3.5 dB" is -3.5; text
// holding no number reads as 0.
double parseTypedValue (const juce::String& text);

// The slider of every knob and of the fader: a double-click opens a typed
// entry, an alt-click can toggle to a default and back, and the vertical
// mouse direction and the wheel can be mirrored for knobs that turn backwards.
class ValueEntrySlider : public juce::Slider
{
public:
    // Commits an open entry when the user presses anywhere outside its field.
    struct DismissListener : public juce::MouseListener
    {
        explicit DismissListener (ValueEntrySlider* ownerToUse)
            : owner (ownerToUse)
        {
        }
        void mouseDown (const juce::MouseEvent&) override;

        ValueEntrySlider* owner = nullptr;
    };

    ValueEntrySlider() = default;
    ~ValueEntrySlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // Ends an open entry; with commit the field's text becomes the value.
    void finishEntry (bool commit);
    void removeDismissListener();

    juce::TextEditor* getEntryField() const noexcept { return entryField.get(); }
    bool isShowingDefault() const noexcept { return showingDefault; }

    bool flipY = false;
    bool altClickDefault = false;
    double defaultValue = 0.0;

    // A knob that shows its value in other units than its parameter's reads a
    // typed entry back in those units; nothing leaves the value as it was.
    // Unset, parseTypedValue reads the text. With a text-from-value function,
    // the field opens on the text the knob shows.
    std::function<std::optional<double> (const juce::String&)> readEntry;

private:
    juce::MouseEvent mirrored (const juce::MouseEvent&) const;
    void cancelEntry();

    bool showingDefault = false;
    double valueBeforeDefault = 0.0;
    std::unique_ptr<juce::TextEditor> entryField;
    std::unique_ptr<DismissListener> dismissListener;
    juce::WeakReference<juce::Component> entryTopLevel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntrySlider)
};
} // namespace kovzt
