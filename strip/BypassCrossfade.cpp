#include "strip/BypassCrossfade.h"

#include <algorithm>
#include <cmath>

void BypassCrossfade::prepare (double sampleRate) noexcept
{
    const double samples = std::round (fadeSeconds * sampleRate);
    length = std::isfinite (samples) ? static_cast<int> (std::clamp (samples, 1.0, 1.0e6)) : 1;
    placed = false;
}

void BypassCrossfade::setBypassed (bool shouldBypass) noexcept
{
    bypassed = shouldBypass;
    if (! placed)
    {
        position = bypassed ? 0 : length;
        placed = true;
    }
}

void BypassCrossfade::apply (float* const* wet, const float* const* dry, int channels, int n) noexcept
{
    const int step = bypassed ? -1 : 1;
    const int end = bypassed ? 0 : length;
    const float perSample = 1.0f / static_cast<float> (length);

    int i = 0;
    for (; i < n && position != end; ++i)
    {
        position += step;
        // The fade's last step lands on one signal alone, which is taken as
        // it is below: a mix would turn -0 into +0 and an infinite input
        // into not-a-number.
        if (position == end)
            break;
        const float g = static_cast<float> (position) * perSample;
        for (int c = 0; c < channels; ++c)
            wet[c][i] = wet[c][i] * g + dry[c][i] * (1.0f - g);
    }

    // Past the fade's end: the strips' output as it is, or the input.
    if (bypassed)
        for (int c = 0; c < channels; ++c)
            std::copy (dry[c] + i, dry[c] + n, wet[c] + i);
}
