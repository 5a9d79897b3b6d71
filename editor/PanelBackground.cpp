/*
 * Builds and paints the editor background in a fixed 470 x 550 unit space. makeTextureValues draws
 * grain from a TextureRandom with its default seed, so the texture is the same on every run, and
 * makeBackgroundTexture turns it into an image. tintedLogo decodes the embedded logo once.
 * paintBackground scales units to the window and draws the base, a top highlight, three panels, a
 * vignette, two labels and the logo. BackgroundCache renders that once per size and pixel scale
 * and copies it on later paints.
 */
#include "editor/PanelBackground.h"

#include "editor/Fonts.h"
#include "editor/WindowScale.h"

#include <BinaryData.h>

#include <array>
#include <cmath>

namespace kovzt
{
namespace
{
constexpr int gridColumns = 17;
constexpr int gridRows = 21;

constexpr float panelTop = 4.0f;
constexpr float panelHeight = 538.0f;
constexpr float panelWidth = 150.0f;
constexpr float cornerRadius = 5.0f;
constexpr std::array<float, 3> panelLefts { 4.0f, 160.0f, 316.0f };

const juce::Colour baseColour { 0xff2c363e };
const juce::Colour bodyTop { 0xff758893 };
const juce::Colour bodyBottom { 0xff5c6e78 };
const juce::Colour labelColour { 0xffbfc4c9 };
const juce::Colour logoTintTarget { 0xfff6f8fb };

// Order matters: shadow, body gradient, texture and edge shading clipped to the outline, then
// bevel, outline and screws on top.
void drawPanel (juce::Graphics& g, float x0, const juce::Image& texture)
{
    const float w = panelWidth;
    const float cx = x0 + w / 2.0f;
    const float bottom = panelTop + panelHeight;
    const juce::Rectangle<float> area { x0, panelTop, w, panelHeight };

    juce::Path outline;
    outline.addRoundedRectangle (area, cornerRadius);

    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), 15, { 1, 6 }).drawForPath (g, outline);

    g.setGradientFill ({ bodyTop, cx, panelTop, bodyBottom, cx, bottom, false });
    g.fillRoundedRectangle (area, cornerRadius);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        // The texture is drawn at the origin, not at x0, so each panel shows the part of the one
        // editor-sized texture lying under it; the draw is skipped when the panel is outside the
        // clip.
        if (! g.getClipBounds().isEmpty())
            g.drawImageAt (texture, 0, 0);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        g.setGradientFill ({ juce::Colours::white.withAlpha ((juce::uint8) 0x1c), cx, panelTop,
                             juce::Colour (0x00ffffff), cx, panelTop + 18.0f, false });
        g.fillRect (juce::Rectangle<float> { x0, panelTop, w, 18.0f });
        g.setGradientFill ({ juce::Colour (0x00000000), cx, bottom - 18.0f,
                             juce::Colours::black.withAlpha ((juce::uint8) 0x29), cx, bottom, false });
        g.fillRect (juce::Rectangle<float> { x0, bottom - 18.0f, w, 18.0f });
    }

    juce::ColourGradient bevel { juce::Colours::white.withAlpha ((juce::uint8) 0x4c), cx, panelTop,
                                 juce::Colours::black.withAlpha ((juce::uint8) 0x6b), cx, bottom, false };
    bevel.addColour (0.5, juce::Colour (0x00000000));
    g.setGradientFill (bevel);
    g.drawRoundedRectangle (x0 + 0.8f, panelTop + 0.8f, std::max (w - 1.6f, 0.0f), panelHeight - 1.6f, cornerRadius, 1.4f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x9e));
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);

    // Screws sit 11 units in from each side, 11 below the panel top (4 + 11 = 15) and 11 above its
    // bottom (542 - 11 = 531).
    for (const auto& [sx, sy] : { std::pair { x0 + 11.0f, 15.0f }, { x0 + w - 11.0f, 15.0f }, { x0 + 11.0f, 531.0f }, { x0 + w - 11.0f, 531.0f } })
        drawScrew (g, sx, sy);
}
} // namespace

std::vector<float> makeTextureValues()
{
    TextureRandom random;

    // All grid draws come before any per-pixel draw, so reordering either loop changes the whole
    // texture.
    std::array<float, gridColumns * gridRows> grid {};
    for (auto& g : grid)
        g = random.next() - 0.5f;

    const auto at = [&grid] (int row, int column)
    {
        return grid[(size_t) (juce::jlimit (0, gridRows - 1, row) * gridColumns + juce::jlimit (0, gridColumns - 1, column))];
    };

    std::vector<float> values;
    values.reserve ((size_t) (textureWidth * textureHeight));
    for (int y = 0; y < textureHeight; ++y)
    {
        const float fy = ((float) y / 550.0f) * 20.0f;
        const int iy = (int) fy;
        const float ty = fy - (float) iy;

        for (int x = 0; x < textureWidth; ++x)
        {
            // Columns span 16 grid cells and rows span 20, blended bilinearly; x 100 gives fx =
            // 100 / 470 * 16 ≈ 3.40, so tx ≈ 0.40 between columns 3 and 4.
            const float fx = ((float) x / 470.0f) * 16.0f;
            const int ix = (int) fx;
            const float tx = fx - (float) ix;

            const float top = tx * at (iy, ix + 1) + (1.0f - tx) * at (iy, ix);
            const float bottom = tx * at (iy + 1, ix + 1) + (1.0f - tx) * at (iy + 1, ix);
            const float smooth = ((1.0f - ty) * top + ty * bottom) * 0.075f;
            // The smooth part lies within ±0.0375 and the fine noise within ±0.014, one draw per
            // pixel in row order.
            values.push_back ((random.next() - 0.5f) * 0.028f + smooth);
        }
    }
    return values;
}

juce::Image makeBackgroundTexture()
{
    juce::Image image (juce::Image::ARGB, textureWidth, textureHeight, true, juce::NativeImageType());
    const auto values = makeTextureValues();

    for (int y = 0; y < textureHeight; ++y)
        for (int x = 0; x < textureWidth; ++x)
        {
            const float v = values[(size_t) (y * textureWidth + x)];
            // The sign picks white or black, and the magnitude, capped at 0.1, becomes alpha.
            const float level = v > 0.0f ? 1.0f : 0.0f;
            image.setPixelAt (x, y, juce::Colour::fromFloatRGBA (level, level, level, std::min (std::abs (v), 0.1f)));
        }
    return image;
}

juce::Image makeTintedLogo (const void* pngData, size_t numBytes)
{
    const auto source = juce::ImageFileFormat::loadFrom (pngData, numBytes);
    if (! source.isValid())
        return {};

    juce::Image tinted (juce::Image::ARGB, source.getWidth(), source.getHeight(), true, juce::NativeImageType());
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
        {
            const auto c = source.getPixelAt (x, y);
            const float a = (float) c.getAlpha() / 255.0f;
            // Pixels under 0.02 alpha keep the cleared image's transparent value; the rest move
            // 55% of the way to the tint target.
            if (a >= 0.02f)
                tinted.setPixelAt (x, y, c.interpolatedWith (logoTintTarget, 0.55f).withAlpha (a));
        }
    return tinted;
}

const juce::Image& tintedLogo()
{
    // A function-local static, so decoding happens on the first call and initialisation is
    // thread-safe under C++11 rules.
    static const juce::Image logo = makeTintedLogo (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize);
    return logo;
}

void drawScrew (juce::Graphics& g, float x, float y)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (x - 4.0f, y - 4.0f, 9.0f, 9.0f);

    g.setGradientFill ({ juce::Colour (0xff9aa6b0), x, y - 3.0f, juce::Colour (0xff4d555d), x, y + 3.0f, false });
    g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    g.drawEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f, 0.7f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.drawLine (x - 2.0f, y - 1.5f, x + 2.0f, y + 1.5f, 1.0f);
}

void paintBackground (juce::Graphics& g, int width, int height, const juce::Image& texture, const juce::Image& logo)
{
    // The base colour also fills whatever the strip leaves of the window.
    g.addTransform (ztscale::fitToWindow (width, height).unitsToPixels());

    g.fillAll (baseColour);

    g.setGradientFill ({ juce::Colours::white.withAlpha (0.05f), 0.0f, 0.0f, juce::Colour (0x00ffffff), 0.0f, 275.0f, false });
    g.fillRect (0, 0, 470, 275);

    for (const float x0 : panelLefts)
        drawPanel (g, x0, texture);

    // A radial vignette centred at (235, 275) with radius 235, clear in the middle and darkening
    // towards the sides, over the whole unit area.
    g.setGradientFill ({ juce::Colour (0x00000000), 235.0f, 275.0f, juce::Colours::black.withAlpha ((juce::uint8) 0x2e), 0.0f, 275.0f, true });
    g.fillRect (0, 0, 470, 550);

    g.setFont (makeFont (7.0f, true));
    g.setColour (labelColour);
    g.drawText ("pull -30", juce::Rectangle<float> { 4.0f, 281.0f, 35.0f, 9.0f }, juce::Justification::centred, true);
    g.drawText ("pull -20", juce::Rectangle<float> { 119.0f, 293.0f, 31.0f, 9.0f }, juce::Justification::centred, true);

    if (logo.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The logo is scaled to 55 x 55 units whatever its pixel size and placed at (311, 467).
        g.drawImageTransformed (logo, juce::AffineTransform::scale (55.0f / (float) logo.getWidth(), 55.0f / (float) logo.getHeight())
                                          .translated (311.0f, 467.0f));
    }
}

void BackgroundCache::draw (juce::Graphics& g, int width, int height, const juce::Image& texture, const juce::Image& logo)
{
    if (width <= 0 || height <= 0)
        return;

    // Painted at the display's own pixel density, so a scaled display gets
    // the same sharpness as painting directly.
    const float pixelScale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // An invalid image forces the first paint to render; after that, any change of size or scale
    // rebuilds it. At 470 x 550 on a 2.0 display the image is 940 x 1100 pixels.
    if (width != cachedWidth || height != cachedHeight || pixelScale != cachedPixelScale || ! image.isValid())
    {
        const int w = juce::roundToInt ((float) width * pixelScale);
        const int h = juce::roundToInt ((float) height * pixelScale);
        // An opaque RGB image suffices because paintBackground fills every pixel with the base
        // colour first.
        image = juce::Image (juce::Image::RGB, w, h, false, juce::NativeImageType());
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::scale (pixelScale));
        paintBackground (ig, width, height, texture, logo);
        cachedWidth = width;
        cachedHeight = height;
        cachedPixelScale = pixelScale;
    }

    // Drawn back at 1 / pixelScale so the image covers width x height in g's units.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / pixelScale));
}
} // namespace kovzt
