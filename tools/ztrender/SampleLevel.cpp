/*
 * Measures the peak of a buffer's channels while counting infinite and NaN samples apart, and
 * turns the result into a line of text. measure first checks each channel's bits for any
 * non-finite sample. A channel with none takes the framework's magnitude search, and any other
 * channel is walked sample by sample. Peak and counts only ever grow, so repeated calls build one
 * level over many blocks, and describe then reads that total.
 */
#include "SampleLevel.h"

#include "TestSignals.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ztrender
{
namespace
{
// True when any sample has the all-ones exponent of an infinity or NaN. On
// the bits, so that it vectorises and holds whatever the floating-point mode.
bool anyNonFinite (const float* samples, int numSamples)
{
    std::uint32_t exponents = 0;
    // Every sample is tested, with no early exit, so that the loop has no branch to stop it
    // vectorising.
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        // An infinity's bits are exactly 0x7f800000 under the mask, and a NaN has the same
        // exponent with some mantissa bits set; finite values and denormals never fill the
        // exponent field.
        exponents |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }
    return exponents != 0;
}

juce::String dbfs (float magnitude)
{
    const auto db = zthost::signals::toDb (magnitude);
    // Any non-finite dB value prints as "-inf dBFS" rather than as a number.
    return (std::isfinite (db) ? juce::String (db, 2) : juce::String ("-inf")) + " dBFS";
}
} // namespace

void SampleLevel::measure (const juce::AudioBuffer<float>& audio, int channels, int numSamples)
{
    // Nothing is reset here, so a SampleLevel measured block after block holds the largest peak
    // and the total counts over all of them.
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* samples = audio.getReadPointer (ch);
        if (! anyNonFinite (samples, numSamples))
        {
            // jmax keeps the larger of this channel and everything measured before.
            peak = juce::jmax (peak, audio.getMagnitude (ch, 0, numSamples));
            continue;
        }
        // The vector peak search is undefined with NaNs: sample by sample.
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            if (std::isnan (x))
                ++notANumber;
            else if (std::isinf (x))
                ++(x > 0.0f ? positiveInfinities : negativeInfinities);
            else
                peak = juce::jmax (peak, std::abs (x));
        }
    }
}

juce::String describe (const SampleLevel& level)
{
    if (level.allFinite())
        return dbfs (level.peak);

    juce::StringArray counts;
    if (level.positiveInfinities > 0)
        counts.add (juce::String (level.positiveInfinities) + " +inf");
    if (level.negativeInfinities > 0)
        counts.add (juce::String (level.negativeInfinities) + " -inf");
    if (level.notANumber > 0)
        counts.add (juce::String (level.notANumber) + " nan");
    const auto total = level.positiveInfinities + level.negativeInfinities + level.notANumber;
    // With 1 +inf and 2 nan the total is 3, giving "1 +inf, 2 nan samples"; a lone bad sample
    // gives "sample".
    return "not finite: " + counts.joinIntoString (", ") + (total == 1 ? " sample" : " samples")
           + "; the finite ones peak at " + dbfs (level.peak);
}

} // namespace ztrender
