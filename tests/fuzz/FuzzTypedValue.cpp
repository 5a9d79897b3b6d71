#include "editor/ValueTexts.h"
#include "editor/ZtFader.h"
#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"

#include <cmath>
#include <cstdlib>

// Whatever the user types into a value entry (the fader's plain one, or a
// knob's that reads its own units), the slider and its parameter end up at a
// finite value inside the parameter's range.
namespace
{
struct Control
{
    Control (juce::AudioProcessorValueTreeState& state, const char* id, kovzt::ValueFromEntry entry)
        : parameterId (id)
    {
        slider.readEntry = std::move (entry);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);
    }

    const char* parameterId;
    kovzt::ZtFader slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

struct Fixture
{
    Fixture()
    {
        setenv ("HOME", "/tmp/zt-fuzz-home", 1);
        setenv ("XDG_CONFIG_HOME", "/tmp/zt-fuzz-home/.config", 1);
        processor = std::make_unique<ZTStripProcessor>();
        auto& state = processor->valueTreeState;
        controls.push_back (std::make_unique<Control> (state, "fader", nullptr));
        controls.push_back (std::make_unique<Control> (state, "compThr", kovzt::compThrEntry (state)));
        controls.push_back (std::make_unique<Control> (state, "gateThr", kovzt::gateThrEntry (state)));
        controls.push_back (std::make_unique<Control> (state, "compRel", kovzt::compRelEntry()));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZTStripProcessor> processor;
    std::vector<std::unique_ptr<Control>> controls;
};

bool inRange (double v, const juce::NormalisableRange<float>& range)
{
    return std::isfinite (v) && v >= range.start && v <= range.end;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: tearing the framework down at exit is not what is tested.
    static auto* fixture = new Fixture();

    // A text field only ever holds well-formed text.
    if (! ztstate::isWellFormedUtf8 (data, size))
        return 0;

    const auto text = juce::String::fromUTF8 ((const char*) data, (int) size);
    auto& state = fixture->processor->valueTreeState;

    for (auto& control : fixture->controls)
    {
        // What committing an entry does with the field's text (the field itself
        // is the framework's and costs a thousand times more than the rest).
        auto& slider = control->slider;
        if (slider.readEntry == nullptr)
            slider.setValue (kovzt::parseTypedValue (text), juce::sendNotificationSync);
        else if (const auto value = slider.readEntry (text))
            slider.setValue (*value, juce::sendNotificationSync);

        const auto& range = state.getParameterRange (control->parameterId);
        if (! inRange (slider.getValue(), range) || ! inRange (state.getRawParameterValue (control->parameterId)->load(), range))
            std::abort();
    }

    return 0;
}
