/*
 * Checks the parameter conversions and the processor's parameter set. It covers table lookups
 * between breakpoints and normalised positions, and the mic-gain and centred ranges. It then
 * checks a constructed ZTStripProcessor's host order, IDs, defaults, meter parameters and value
 * texts. The helper param looks a parameter up by ID in the processor's value tree state and tags
 * any failure with that ID.
 */
#include "plugin/ParameterLayout.h"
#include "plugin/ParameterRanges.h"
#include "plugin/ZTStripProcessor.h"

#include <gtest/gtest.h>

using namespace ztranges;

namespace
{
// Six normalised positions, one per entry of a six-entry table; 0.5 falls halfway between the
// third and fourth, at 1/3 and 2/3.
const std::vector<float> p6 { 0.0f, 1.0f / 6.0f, 1.0f / 3.0f, 2.0f / 3.0f, 5.0f / 6.0f, 1.0f };

juce::RangedAudioParameter& param (ZTStripProcessor& p, const char* id)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}
} // namespace

TEST (ParameterRanges, TableConversionsFollowTheirBreakpoints)
{
    // Release breakpoints and their positions: the span from 300 to 3000 covers 0.5 to 0.95.
    // Worked: 2900 lies 2600/2700 of the way along it, so the result is 0.5 + 0.963 × 0.45 ≈
    // 0.933.
    const std::vector<float> compRel { 30.0f, 300.0f, 3000.0f, 3300.0f };
    const std::vector<float> compRelPos { 0.0f, 0.5f, 0.95f, 1.0f };

    // Single-precision arithmetic on a few operations: a couple of ulps at most.
    EXPECT_NEAR (tableConvertTo0to1 (compRel, compRelPos, 2900.0f), 0.5f + 2600.0f / 2700.0f * 0.45f, 1e-6f);
    EXPECT_FLOAT_EQ (tableConvertTo0to1 (compRel, compRelPos, 3000.0f), 0.95f);
    // Values past the last breakpoint clamp to 1, and positions past 1 clamp to the last value,
    // 3300.
    EXPECT_FLOAT_EQ (tableConvertTo0to1 (compRel, compRelPos, 4000.0f), 1.0f);
    // 0.5 lies halfway between 100 and 150 in this table, giving 125. In the next table it lies
    // halfway between 2 and 8, giving 5.
    EXPECT_FLOAT_EQ (tableConvertFrom0to1 ({ 33, 63, 100, 150, 240, 370 }, p6, 0.5f), 125.0f);
    EXPECT_FLOAT_EQ (tableConvertFrom0to1 ({ -10, -4, 2, 8, 14, 20 }, p6, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ (tableConvertFrom0to1 (compRel, compRelPos, 1.5f), 3300.0f);
}

TEST (ParameterRanges, MicGainBreakpoints)
{
    // Each pair is checked both ways; the reverse direction allows 1e-6 because positions such as
    // 0.33 are not exact in single precision.
    const std::pair<float, float> cases[] { { 0.0f, 20.0f }, { 0.33f, 30.0f }, { 0.55f, 40.0f }, { 0.82f, 50.0f }, { 1.0f, 70.0f } };
    for (auto [x, db] : cases)
    {
        EXPECT_FLOAT_EQ (micGainConvertFrom0to1 (x), db) << x;
        EXPECT_NEAR (micGainConvertTo0to1 (db), x, 1e-6f) << db;
    }
}

TEST (ParameterRanges, CentredRangesPutTheCentreHalfWay)
{
    struct Case
    {
        float start, end, centre, skew;
    };
    // Skews are the logarithm ratio in single precision; the table figures have three decimals.
    const Case cases[] { { 31.5f, 315.0f, 100.0f, 0.488f }, { 7500.0f, 18000.0f, 12000.0f, 0.818f }, { 0.5f, 9.0f, 2.0f, 0.3996f }, { -18.0f, 18.0f, 0.0f, 1.0f }, { 0.0f, 50.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        const auto range = makeCentredRange (c.start, c.end, c.centre);
        EXPECT_NEAR (range.skew, c.skew, 5e-4f) << c.start;
        // A centre equal to the start leaves no midpoint to check, and its relative tolerance
        // would be zero.
        if (c.centre > c.start)
        {
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centre, c.centre * 1e-5f) << c.start;
        }
    }
}

TEST (ParameterLayout, HostOrderKindsAndDefaults)
{
    ZTStripProcessor processor;
    const auto& params = processor.getParameters();
    // Stops on a count mismatch so the loop below never reads past the end of parameterIds.
    ASSERT_EQ (params.size(), ztparams::numParameters);

    for (int i = 0; i < ztparams::numParameters; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        // Host order must follow parameterIds position by position.
        EXPECT_EQ (withId->getParameterID(), juce::String (ztparams::parameterIds[(size_t) i]));
        EXPECT_EQ (withId->getVersionHint(), 1);
        EXPECT_TRUE (withId->getLabel().isEmpty());
    }

    struct Default
    {
        const char* id;
        float value;
    };
    // Raw values in parameter units, not normalised positions.
    const Default defaults[] { { "inGain", 20 }, { "hpfHz", 31.5f }, { "lpfHz", 18000 }, { "gateThr", -10 }, { "gateRange", 40 }, { "gateHyst", 2 }, { "compThr", 20 }, { "compRatio", 4 }, { "compRel", 300 }, { "compAuto", 1 }, { "eqOn", 1 }, { "loShelf", 1 }, { "hiShelf", 1 }, { "m1Q", 1 }, { "m2Freq", 3600 }, { "hiFreq", 7000 }, { "fader", 0 }, { "linkMode", 0 }, { "grComp", 0 } };
    for (const auto& d : defaults)
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue (d.id)->load(), d.value) << d.id;

    // The fader's default of 0 dB sits at 0.78 of its travel, with −60 dB at the bottom.
    EXPECT_FLOAT_EQ (param (processor, "fader").getDefaultValue(), 0.78f);
    EXPECT_FLOAT_EQ (param (processor, "fader").convertFrom0to1 (0.0f), -60.0f);
    EXPECT_EQ (param (processor, "gateMode").getNumSteps(), 3);

    // The gain-reduction meters are output only: they are neither automatable nor meta, and each
    // is tagged with the matching gain-reduction meter category.
    for (const char* meter : { "grComp", "grGate" })
    {
        EXPECT_FALSE (param (processor, meter).isAutomatable()) << meter;
        EXPECT_FALSE (param (processor, meter).isMetaParameter()) << meter;
    }
    EXPECT_EQ (param (processor, "grComp").getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    EXPECT_EQ (param (processor, "grGate").getCategory(), juce::AudioProcessorParameter::expanderGateGainReductionMeter);
}

TEST (ParameterLayout, ValueTexts)
{
    ZTStripProcessor processor;
    auto& lineGain = param (processor, "lineGain");
    // Float values print with two decimals, so −10 reads "-10.00"; the high-pass filter's centre
    // of 100 Hz lies at position 0.5.
    EXPECT_EQ (lineGain.getText (lineGain.convertTo0to1 (-10.0f), 100), "-10.00");
    auto& hpf = param (processor, "hpfHz");
    EXPECT_EQ (hpf.getText (0.5f, 100), "100.00");

    // Meter text: 0 reads 0.0 dB and 0.5 reads −6.0 dB; the top of the range and a value just
    // below it both read −99.0 dB.
    const std::pair<float, const char*> meterTexts[] { { 0.0f, "0.0 dB" }, { 0.5f, "-6.0 dB" }, { 0.9999f, "-99.0 dB" }, { 1.0f, "-99.0 dB" } };
    for (auto [v, text] : meterTexts)
        EXPECT_EQ (ztparams::gainReductionToText (v, 0), text) << v;
}
