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
// such a width back late, once or twice, on its way to the newest size (Ardour
// does, from the window it has not resized yet); those repeats are echoes, not
// new sizes imposed. A host that goes on imposing one width runs out of echoes.
class RecentWidths
{
public:
    static constexpr int echoesPerWidth = 2;

    void remember (int width) noexcept;

    // True for a remembered width with echoes left, using one up.
    bool takeEcho (int width, int tolerance) noexcept;

private:
    struct Entry
    {
        int width = 0;
        int echoesLeft = 0;
    };
    std::array<Entry, 4> entries {};
    size_t next = 0;
};
} // namespace ztscale
