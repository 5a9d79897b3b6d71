#pragma once

// The host's bypass as a short linear crossfade between the strip's output and
// its dry input, in either direction. A hard switch between the two clicks
// wherever they differ, and the strip's output differs from its input in level,
// shape and phase. The strips keep running underneath while bypassed, so once
// the fade back is over the output is exactly what a strip never bypassed
// gives.
//
// The fade's gains sum to one: the two signals are mostly the same sound, so
// an equal-power law would swell in the middle. A switch in the middle of a
// fade turns it round from where it stands.
class BypassCrossfade
{
public:
    static constexpr double fadeSeconds = 0.01;

    // Sets the fade's length for the rate. The next block starts wherever it
    // asks to be, without a fade: after a preparation there is nothing to
    // fade from.
    void prepare (double sampleRate) noexcept;

    // At the start of every block: whether the host bypasses this one.
    void setBypassed (bool bypassed) noexcept;

    // The output is the strips' alone, or the input alone, until the next
    // setBypassed.
    bool settledProcessed() const noexcept { return ! bypassed && position == length; }
    bool settledDry() const noexcept { return bypassed && position == 0; }

    // n samples of the given channels: wet holds the strips' output and is
    // turned into the output in place, dry holds the input. Both ends of the
    // fade are exact: the output is the strips' bit for bit once the fade in
    // is over, and the input once the fade out is.
    void apply (float* const* wet, const float* const* dry, int channels, int n) noexcept;

    int lengthInSamples() const noexcept { return length; }

private:
    int length = 480;
    int position = 480; // samples of the fade towards the strips' output done, 0 to length
    bool bypassed = false;
    bool placed = false;
};
