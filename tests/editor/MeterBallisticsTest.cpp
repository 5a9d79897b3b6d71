#include "editor/LampMeter.h"
#include "editor/LedBargraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The segments are evaluated in single precision; 1e-6 covers float rounding
// of values near 1.
constexpr float fractionTolerance = 1.0e-6f;

TEST (DbToMeterFraction, BreakpointsSegmentsAndBeyondTheTop)
{
    const std::pair<float, float> points[] = {
        { -120.0f, 0.0f },
        { -100.0f, 0.0f },
        { -70.0f, 0.1f },
        { -40.0f, 0.2f },
        { -30.0f, 0.3f },
        { -15.0f, 0.5f },
        { -10.0f, 0.6f },
        { -5.0f, 0.7f },
        { 0.0f, 0.8f },
        { 2.5f, 0.85f },
        { 5.0f, 0.9f },
        { 10.0f, 1.0f },
        { 20.0f, 1.2f },
    };

    for (const auto& [db, fraction] : points)
        EXPECT_NEAR (kovsum::dbToMeterFraction (db), fraction, fractionTolerance) << db << " dB";

    EXPECT_EQ (kovsum::dbToMeterFraction (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

void tick (kovsum::LedBargraph& meter, int count = 1)
{
    for (int i = 0; i < count; ++i)
        meter.timerCallback();
}

TEST (LedBargraphBallistics, InstantRiseAndGeometricFall)
{
    kovsum::LedBargraph meter;
    meter.targetDb = -6.0f;
    tick (meter);
    EXPECT_EQ (meter.getShownDb(), -6.0f);

    meter.targetDb = -100.0f;
    tick (meter);
    EXPECT_NEAR (meter.getShownDb(), -22.92f, 1.0e-4f); // float arithmetic on values near 20

    tick (meter, 9);
    EXPECT_NEAR (meter.getShownDb(), -100.0f + 94.0f * std::pow (0.82f, 10.0f), 1.0e-3f);
    EXPECT_GT (meter.getShownDb(), -100.0f);

    meter.targetDb = -50.0f; // any rise is shown at once, even mid-fall
    tick (meter);
    EXPECT_EQ (meter.getShownDb(), -50.0f);
}

TEST (LedBargraphBallistics, PeakHoldsFortyFiveTicksThenFallsAndRests)
{
    kovsum::LedBargraph meter;
    meter.targetDb = -3.0f;
    tick (meter);
    EXPECT_EQ (meter.getPeakDb(), -3.0f);
    EXPECT_EQ (meter.getPeakHoldTicks(), 45);

    meter.targetDb = -100.0f;
    tick (meter, 45);
    EXPECT_EQ (meter.getPeakDb(), -3.0f);
    EXPECT_EQ (meter.getPeakHoldTicks(), 0);

    tick (meter);
    EXPECT_NEAR (meter.getPeakDb(), -3.6f, 1.0e-5f);
    tick (meter, 9);
    EXPECT_NEAR (meter.getPeakDb(), -9.0f, 1.0e-4f); // ten falls of 0.6 dB, summed in float

    tick (meter, 200);
    EXPECT_EQ (meter.getPeakDb(), -100.0f);

    meter.targetDb = -80.0f; // a new level above the resting peak rises and holds again
    tick (meter);
    EXPECT_EQ (meter.getPeakDb(), -80.0f);
    EXPECT_EQ (meter.getPeakHoldTicks(), 45);

    meter.targetDb = -90.0f; // lower levels only count the hold down
    tick (meter, 3);
    EXPECT_EQ (meter.getPeakDb(), -80.0f);
    EXPECT_EQ (meter.getPeakHoldTicks(), 42);
}

TEST (LedBargraphBallistics, NonFiniteLevelReadsAsSilenceAndDoesNotStick)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        kovsum::LedBargraph meter;
        meter.targetDb = -6.0f;
        tick (meter);
        meter.targetDb = bad;
        tick (meter);
        EXPECT_NEAR (meter.getShownDb(), -22.92f, 1.0e-4f) << bad;
        EXPECT_EQ (meter.getPeakDb(), -6.0f) << bad;

        meter.targetDb = -12.0f;
        tick (meter);
        EXPECT_EQ (meter.getShownDb(), -12.0f) << bad;
    }
}

TEST (LampMeterValue, MagnitudeDeadZoneAndSmallChangesIgnored)
{
    struct Step
    {
        float input;
        float stored;
    };

    // Applied in order to one meter; each row is the value after the call.
    const Step steps[] = {
        { -3.0f, 3.0f },  // magnitude
        { 3.03f, 3.0f },  // 0.03 dB change: dropped
        { -2.97f, 3.0f }, // same the other way
        { 3.1f, 3.1f },   // more than 0.04 dB: stored
        { 0.3f, 0.0f },   // below 0.5 dB: nothing shown
        { 0.49f, 0.0f },
        { 0.5f, 0.5f },
        { 0.52f, 0.5f },
        { 0.0f, 0.0f },
        { 25.0f, 25.0f },
    };

    LampMeter lamp;
    EXPECT_EQ (lamp.getValue(), 0.0f);
    EXPECT_EQ (lamp.range, 20.0f);
    EXPECT_EQ (lamp.colour, juce::Colour (0xffe23a2e));
    EXPECT_EQ (lamp.getNumLamps(), 10);
    EXPECT_TRUE (lamp.label.isEmpty());

    for (const auto& s : steps)
    {
        lamp.setValue (s.input);
        EXPECT_EQ (lamp.getValue(), s.stored) << "after " << s.input;
    }
}
} // namespace

TEST (LedBargraphBallistics, RepaintsOnlyWhileWhatItDrawsMoves)
{
    kovsum::LedBargraph meter;
    EXPECT_FALSE (meter.advanceDisplay()); // silence at rest draws nothing new

    meter.targetDb = -12.0f;
    EXPECT_TRUE (meter.advanceDisplay()); // rise
    EXPECT_FALSE (meter.advanceDisplay()); // a steady level: same bar, peak only holding

    meter.targetDb = -40.0f;
    int moving = 0;
    while (meter.advanceDisplay() && moving < 10000)
        ++moving;

    // The fall and the peak's hold and fall all reach rest, and every tick
    // until then asked for a repaint.
    EXPECT_LT (moving, 10000);
    EXPECT_NEAR (meter.getShownDb(), -40.0f, 1.0e-4f); // rests where a step rounds to nothing
    EXPECT_EQ (meter.getPeakDb(), -40.0f);
    EXPECT_FALSE (meter.advanceDisplay());
}
