#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// How the 470 x 550 unit strip sits in a window of any size, and which window
// sizes the editor has to answer.
namespace ztscale
{
inline constexpr int baseWidth = 470;
inline constexpr int baseHeight = 550;
inline constexpr float maxScale = 2.0f;

// The strip drawn at `scale` pixels per unit, its top-left corner `offset`
// pixels into the window.
struct WindowFit
{
    float scale = 1.0f;
    juce::Point<float> offset;

    juce::AffineTransform unitsToPixels() const noexcept;
    juce::Point<float> toUnits (juce::Point<float> pixel) const noexcept;
};

// The largest scale at which the whole strip fits the window, never above
// 2.0, centred in whole pixels. A window of the strip's own shape (within a
// pixel) scales by its width alone, as every size the editor asks for does.
WindowFit fitToWindow (int width, int height) noexcept;

// A size no editor window really has: a host's placeholder while it maps the
// window (1 x 1) or nothing at all.
bool isDegenerateSize (int width, int height) noexcept;

// Widths the window was recently asked to take or was given. A host may hand
// one of them back once more, late, on its way to the newest size; that one
// repeat is an echo, not a new size imposed.
class RecentWidths
{
public:
    void remember (int width) noexcept;

    // True, once, for a width remembered and not yet echoed.
    bool takeEcho (int width, int tolerance) noexcept;

private:
    std::array<int, 4> widths {};
    size_t next = 0;
};
} // namespace ztscale
