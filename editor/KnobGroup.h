#pragma once

#include "editor/DragLabel.h"
#include "editor/ValueEntrySlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace kovzt
{
struct ScaleMark
{
    float value; // parameter units
    const char* text;
};

struct MarkPosition
{
    float x = 0, y = 0; // group coordinates
    juce::String text;
};

// Where a group of w x h puts its knob; the marks sit 3 units outside radius.
struct KnobGroupLayout
{
    juce::Rectangle<int> knobBounds;
    float centreX = 0, centreY = 0;
    float knobRadius = 1.0f;
};

KnobGroupLayout knobGroupLayout (int width, int height);

// The rotary angle of a value: its place in the range between the two angles,
// values outside the range taking the nearer end.
float markAngle (const juce::NormalisableRange<float>& range, float value, float startAngle, float endAngle);

// One knob with its name label and the value labels printed around it. It
// tells the knob's look-and-feel where the marks are through "scaleN".
class KnobGroup : public juce::Component
{
public:
    using BoundsLookup = std::function<juce::Rectangle<int> (const juce::String& layoutId,
                                                             juce::Rectangle<int> defaultBounds)>;

    KnobGroup (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
               const juce::String& name, std::vector<ScaleMark> scaleMarks, float rotaryStart, float rotaryEnd);
    ~KnobGroup() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    const std::vector<MarkPosition>& getMarkPositions() const noexcept { return markPositions; }

    ValueEntrySlider knob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    DragLabel nameLabel;
    juce::NormalisableRange<float> range;
    std::vector<ScaleMark> marks;
    float startAngle = 0, endAngle = 0;
    float centreX = 0, centreY = 0;
    float knobRadius = 1.0f;
    juce::String layoutId;

    // Answers the name label's rectangle by layout id ("<layoutId>_n"), falling
    // back to the default it is given; unset, the layout settings answer.
    BoundsLookup boundsLookup;

private:
    std::vector<MarkPosition> markPositions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobGroup)
};
} // namespace kovzt
