#include "editor/ZtFader.h"
#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"

#include <cmath>
#include <cstdlib>

// Whatever the user types into the fader's value entry, the fader and its
// parameter end up at a finite value inside the parameter's range.
namespace
{
struct Fixture
{
    Fixture()
    {
        setenv ("HOME", "/tmp/zt-fuzz-home", 1);
        setenv ("XDG_CONFIG_HOME", "/tmp/zt-fuzz-home/.config", 1);
        processor = std::make_unique<ZTStripProcessor>();
        fader.setSliderStyle (juce::Slider::LinearVertical);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor->valueTreeState,
                                                                                             "fader", fader);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZTStripProcessor> processor;
    kovzt::ZtFader fader;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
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
    auto& fader = fixture->fader;
    // A text field only ever holds well-formed text.
    if (! ztstate::isWellFormedUtf8 (data, size))
        return 0;

    const auto text = juce::String::fromUTF8 ((const char*) data, (int) size);

    // What committing an entry does with the field's text (the field itself is
    // the framework's and costs a thousand times more than the rest).
    fader.setValue (kovzt::parseTypedValue (text), juce::sendNotificationSync);

    const auto& range = fixture->processor->valueTreeState.getParameterRange ("fader");
    const double parameterValue = fixture->processor->valueTreeState.getRawParameterValue ("fader")->load();

    if (! inRange (fader.getValue(), range) || ! inRange (parameterValue, range))
        std::abort();

    return 0;
}
