/*
 * Implements the knob-travel conversions: a general breakpoint table, a fixed four-segment mic
 * gain curve, and a power skew for ranges with an inner centre. It also provides builders that
 * wrap each conversion in a juce::NormalisableRange. The table and mic ranges pass their own
 * conversion lambdas, and the table lambdas capture copies of the breakpoint lists. The range's
 * start and end then only bound the values; the lambdas ignore them.
 */
#include "plugin/ParameterRanges.h"

#include <cmath>

namespace ztranges
{
float tableConvertFrom0to1 (const std::vector<float>& values, const std::vector<float>& positions, float x)
{
    // Interpolates in the first segment whose upper position is at or above x. With p6 and the
    // gate threshold values, x = 0.5 falls in 1/3..2/3 and gives -10 + 0.5·10 = -5. An x below 0
    // extends the first segment; anything past the last breakpoint returns the last value.
    for (size_t i = 0; i + 1 < positions.size(); ++i)
        if (x <= positions[i + 1])
            return values[i] + (x - positions[i]) / (positions[i + 1] - positions[i]) * (values[i + 1] - values[i]);

    return values.back();
}

float tableConvertTo0to1 (const std::vector<float>& values, const std::vector<float>& positions, float y)
{
    for (size_t i = 0; i + 1 < values.size(); ++i)
        if (y <= values[i + 1])
            return positions[i] + (y - values[i]) / (values[i + 1] - values[i]) * (positions[i + 1] - positions[i]);

    // A value above the last breakpoint maps to full travel.
    return 1.0f;
}

float micGainConvertFrom0to1 (float x)
{
    // Example: x = 0.44 falls in the second segment, giving 30 + 10·0.11/0.22 = 35 dB.
    if (x < 0.33f)
        return 20.0f + 10.0f * x / 0.33f;
    if (x < 0.55f)
        return 30.0f + 10.0f * (x - 0.33f) / 0.22f;
    if (x < 0.82f)
        return 40.0f + 10.0f * (x - 0.55f) / 0.27f;
    return 50.0f + 20.0f * (x - 0.82f) / 0.18f;
}

float micGainConvertTo0to1 (float y)
{
    if (y < 30.0f)
        return 0.33f * (y - 20.0f) / 10.0f;
    if (y < 40.0f)
        return 0.33f + 0.22f * (y - 30.0f) / 10.0f;
    if (y < 50.0f)
        return 0.55f + 0.27f * (y - 40.0f) / 10.0f;
    return 0.82f + 0.18f * (y - 50.0f) / 20.0f;
}

juce::NormalisableRange<float> makeCentredRange (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);

    // The skew s solves ((centre - start) / (end - start))^s = 0.5. For HPF 31.5..315 with centre
    // 100, the ratio ≈ 0.2416 gives s ≈ 0.488. A centre on or outside either end leaves the
    // default skew of 1.
    if (start < centre && centre < end)
        range.skew = std::log (0.5f) / std::log ((centre - start) / (end - start));

    return range;
}

juce::NormalisableRange<float> makeTableRange (std::vector<float> values, std::vector<float> positions)
{
    const auto start = values.front();
    const auto end = values.back();

    return { start, end,
             [values, positions] (float, float, float x)
             { return tableConvertFrom0to1 (values, positions, x); },
             [values, positions] (float, float, float y)
             { return tableConvertTo0to1 (values, positions, y); } };
}

juce::NormalisableRange<float> makeMicGainRange()
{
    return { 20.0f, 70.0f,
             [] (float, float, float x)
             { return micGainConvertFrom0to1 (x); },
             [] (float, float, float y)
             { return micGainConvertTo0to1 (y); } };
}
} // namespace ztranges
