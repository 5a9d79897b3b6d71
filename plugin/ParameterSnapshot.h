#pragma once

#include "strip/VedudodParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Reads one block's VedudodParams from the parameter state through pointers
// to the parameters' raw values, looked up by ID once, when the processor is
// made. A look-up by ID is a map search with string comparisons; at small
// blocks 46 of them cost the audio thread a noticeable share of its time.
// The pointers are the same atomics the look-up returns, so the values are
// exactly the same.
class ParameterSnapshot
{
public:
    static constexpr size_t numParameters = 46;

    explicit ParameterSnapshot (juce::AudioProcessorValueTreeState& state);

    VedudodParams read() const noexcept;

private:
    struct Source
    {
        const char* id = nullptr;
        const std::atomic<float>* value = nullptr;
    };
    std::array<Source, numParameters> sources {};
};
