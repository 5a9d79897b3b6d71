/*
 * Maps the fixed unit strip onto a window and keeps a small ring of recent widths so that late
 * repeats can be recognised. fitToWindow picks the scale and a centring offset in whole pixels,
 * and WindowFit converts between units and pixels. RecentWidths::remember fills four slots in
 * turn, and takeEcho spends one echo from a matching slot.
 */
#include "editor/WindowScale.h"

#include <algorithm>
#include <cmath>

namespace ztscale
{
juce::AffineTransform WindowFit::unitsToPixels() const noexcept
{
    return juce::AffineTransform::scale (scale).translated (offset);
}

juce::Point<float> WindowFit::toUnits (juce::Point<float> pixel) const noexcept
{
    return (pixel - offset) / scale;
}

WindowFit fitToWindow (int width, int height) noexcept
{
    // Zero or negative sizes give the default fit: scale 1 at the origin.
    if (width <= 0 || height <= 0)
        return {};

    const float byWidth = static_cast<float> (width) / static_cast<float> (baseWidth);
    const float byHeight = static_cast<float> (height) / static_cast<float> (baseHeight);

    // The editor's own sizes are rounded to whole pixels, so their two ratios
    // differ by a hair; scaling those by width keeps them exactly as drawn
    // before any host got involved.
    const bool ownShape = std::abs (static_cast<float> (height) - byWidth * static_cast<float> (baseHeight)) <= 1.0f;
    // 940 x 1100 is the strip's own shape, so scale 2.0. In 705 x 600 the height 825 would not
    // fit, so byHeight wins and the scale is about 1.0909.
    const float scale = std::min (maxScale, ownShape ? byWidth : std::min (byWidth, byHeight));

    // Half the leftover pixels, rounded and never negative: 705 wide at 1.0909 leaves about 192.3,
    // giving 96.
    const auto margin = [scale] (int pixels, int units)
    { return static_cast<float> (std::max (0, juce::roundToInt ((static_cast<float> (pixels) - scale * static_cast<float> (units)) * 0.5f))); };

    return { scale, { margin (width, baseWidth), margin (height, baseHeight) } };
}

bool isDegenerateSize (int width, int height) noexcept
{
    return width <= 1 || height <= 1;
}

void RecentWidths::remember (int width) noexcept
{
    // A width that still has echoes is not added again, so remembering it does not refill its
    // count.
    if (std::any_of (entries.begin(), entries.end(), [width] (const Entry& e)
                     { return e.echoesLeft > 0 && e.width == width; }))
        return;

    // Overwrites the oldest slot; each new width gets two echoes.
    entries[next] = { width, echoesPerWidth };
    next = (next + 1) % entries.size();
}

bool RecentWidths::takeEcho (int width, int tolerance) noexcept
{
    for (auto& e : entries)
    {
        // The first slot within tolerance is used. Each call spends one echo, so a width that
        // keeps coming back stops counting as an echo.
        if (e.echoesLeft > 0 && std::abs (width - e.width) <= tolerance)
        {
            --e.echoesLeft;
            return true;
        }
    }
    return false;
}
} // namespace ztscale
