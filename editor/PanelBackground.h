#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

// The editor's background: base, textured panels with screws, vignette, the
// two pull labels and the tinted logo, in editor units (470 x 550).
namespace kovzt
{
// The texture's random source: a 48-bit linear congruential generator whose
// draws are floats in [0, 0.9999999].
class TextureRandom
{
public:
    explicit TextureRandom (std::uint64_t seed = 20260626)
        : state (seed)
    {
    }

    float next()
    {
        state = (state * 0x5DEECE66DULL + 0xBULL) & ((std::uint64_t { 1 } << 48) - 1);
        const auto bits = static_cast<std::uint32_t> (state >> 16);
        return std::min (0.9999999f, static_cast<float> (bits) * 2.3283064e-10f);
    }

private:
    std::uint64_t state;
};

inline constexpr int textureWidth = 470;
inline constexpr int textureHeight = 550;

// The signed grain value of every texture pixel, row by row: positive
// lightens, negative darkens.
std::vector<float> makeTextureValues();

// The grain as an ARGB image of 470 x 550 pixels: white or black, alpha at most 0.1.
juce::Image makeBackgroundTexture();

// The logo drawn towards the panel's near-white, keeping each pixel's alpha;
// almost transparent pixels become fully transparent. Null when the PNG data
// does not decode.
juce::Image makeTintedLogo (const void* pngData, size_t numBytes);

// The embedded logo, tinted once per process; null when it does not decode.
const juce::Image& tintedLogo();

void drawScrew (juce::Graphics& g, float x, float y);

// Everything behind the widgets, for a window of width x height pixels.
void paintBackground (juce::Graphics& g, int width, int height, const juce::Image& texture, const juce::Image& logo);

// The painted background of one window size, kept until the size (or the
// display's pixel density) changes, so that repaints only copy pixels.
class BackgroundCache
{
public:
    void draw (juce::Graphics& g, int width, int height, const juce::Image& texture, const juce::Image& logo);

private:
    juce::Image image;
    int cachedWidth = 0, cachedHeight = 0;
    float cachedPixelScale = 0.0f;
};
} // namespace kovzt
