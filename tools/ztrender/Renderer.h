#pragma once

#include "RenderOptions.h"

#include <functional>

namespace ztrender
{

struct RenderReport
{
    int numSamples = 0;
    int channels = 0;
    double sampleRate = 0.0;
    bool sideChain = false;
    float inputPeakDb = 0.0f;
    float outputPeakDb = 0.0f;
    // The gain-reduction meters as the plug-in reported them after the last block.
    float grComp = 0.0f;
    float grGate = 0.0f;
    juce::String grCompText, grGateText;
};

// Renders as the options say. Every input is checked before anything is
// written; the output and state files appear complete or not at all. False
// with a one-line reason on any failure. progress gets 10, 20, ... 100 on
// inputs longer than ten seconds.
bool render (const RenderOptions& options, RenderReport& report, juce::String& error,
             const std::function<void (int percent)>& progress);

juce::String formatReport (const RenderOptions& options, const RenderReport& report);

// Writes a file through a temporary sibling that replaces target only when
// write succeeded, so a failure never leaves a half-written target.
// write gets the temporary file and reports whether it wrote it completely.
bool writeFileSafely (const juce::File& target, const std::function<bool (const juce::File&)>& write, juce::String& error);

} // namespace ztrender
