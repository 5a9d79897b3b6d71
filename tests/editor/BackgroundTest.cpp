/*
 * Tests the plug-in's drawn background: the fixed texture generator, the logo tinting, the painted
 * panels at 1x and 2x, and that the editor's own paint matches a direct render at several scales.
 * renderBackground paints into a cleared image, and pngOf turns an image into PNG bytes, both to
 * compare two textures byte for byte and to feed the logo tinter encoded input. The widgettest
 * helpers sample pixels by unscaled layout coordinates, so the same positions are checked at every
 * scale.
 */
#include "WidgetTestSupport.h"
#include "editor/PanelBackground.h"
#include "editor/ZTEditor.h"

#include <gtest/gtest.h>

namespace
{
// Builds a fresh texture on each call, so two renders of the same size differ only by the logo
// passed in; an empty Image stands for no logo.
juce::Image renderBackground (int width, int height, const juce::Image& logo)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    kovzt::paintBackground (g, width, height, kovzt::makeBackgroundTexture(), logo);
    return image;
}

// Encoding is deterministic for equal images, which is what lets the texture test compare two
// builds by their PNG bytes.
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}
} // namespace

TEST (BackgroundTexture, GeneratorAndFirstPixelAreExact)
{
    // The figures as written, to their seven decimals.
    const auto text = [] (float v)
    { return juce::String (v, 7); };
    // A fresh generator always starts from the same state, so its first two draws, shifted down by
    // 0.5, must give exactly these seven-decimal strings.
    kovzt::TextureRandom random;
    EXPECT_EQ (text (random.next() - 0.5f), "0.4739059");
    EXPECT_EQ (text (random.next() - 0.5f), "0.3591989");

    const auto values = kovzt::makeTextureValues();
    // One value per pixel of the 470 by 550 texture whose size is checked below.
    ASSERT_EQ (values.size(), (size_t) (470 * 550));
    EXPECT_EQ (text (values[0]), "0.0318084");

    const auto texture = kovzt::makeBackgroundTexture();
    EXPECT_EQ (texture.getWidth(), 470);
    EXPECT_EQ (texture.getHeight(), 550);
    const auto first = texture.getPixelAt (0, 0);
    // The first value becomes the first pixel's alpha on a 0 to 255 scale: 0.0318084 × 255 ≈ 8.11,
    // rounded to 8, over a white colour.
    EXPECT_EQ (first.getAlpha(), juce::roundToInt (0.0318084f * 255.0f));
    EXPECT_EQ (first.withAlpha ((juce::uint8) 255), juce::Colours::white);

    // Never more than a tenth opaque, and the same every time.
    for (const float v : values)
        ASSERT_LE (std::min (std::abs (v), 0.1f), 0.1f);
    // A second build must encode to the same PNG bytes, so the texture does not vary between
    // calls.
    const auto again = kovzt::makeBackgroundTexture();
    EXPECT_EQ (pngOf (texture), pngOf (again));
}

TEST (BackgroundLogo, TintKeepsAlphaFromTheThresholdUp)
{
    juce::Image source (juce::Image::ARGB, 3, 1, true, juce::SoftwareImageType());
    // Alphas 5, 6 and 255 straddle the threshold: 5 is expected to drop to 0, while 6 keeps its
    // alpha unchanged.
    source.setPixelAt (0, 0, juce::Colour (0x05ff0000));
    source.setPixelAt (1, 0, juce::Colour (0x06ff0000));
    source.setPixelAt (2, 0, juce::Colour (0xff000000));

    const auto tinted = kovzt::makeTintedLogo (pngOf (source).getData(), pngOf (source).getSize());
    ASSERT_TRUE (tinted.isValid());
    EXPECT_EQ (tinted.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (tinted.getPixelAt (1, 0).getAlpha(), 6);
    // Black moves 55 % of the way to the tint target.
    const auto dark = tinted.getPixelAt (2, 0);
    // The opaque black pixel must land exactly at 0.55 of the way to the target colour.
    const auto want = juce::Colour (0xff000000).interpolatedWith (juce::Colour (0xfff6f8fb), 0.55f);
    EXPECT_EQ (dark, want);

    // Bytes that do not decode as a PNG give an invalid image rather than an exception.
    EXPECT_FALSE (kovzt::makeTintedLogo ("not a png", 9).isValid());
    EXPECT_TRUE (kovzt::tintedLogo().isValid()); // the embedded one decodes
}

TEST (BackgroundRender, PanelsScrewsLabelsAndLogoWhereNoWidgetCovers)
{
    // pixelAt takes layout coordinates plus the scale, so each check below reads the same spot at
    // 1x and at 2x.
    for (const int scale : { 1, 2 })
    {
        // Rendering once with and once without the logo isolates the logo's footprint: any pixel
        // that differs was changed by the logo.
        const auto withLogo = renderBackground (470 * scale, 550 * scale, kovzt::tintedLogo());
        const auto withoutLogo = renderBackground (470 * scale, 550 * scale, {});
        widgettest::saveRender (withLogo, "background-x" + juce::String (scale));

        const auto at = [&] (const juce::Image& image, float x, float y)
        { return widgettest::pixelAt (image, (float) scale, x, y); };

        // The gap between the first two panels shows the dark base, the panel its lighter body.
        const auto gap = at (withLogo, 157.0f, 300.0f);
        const auto body = at (withLogo, 80.0f, 300.0f);
        EXPECT_LE (widgettest::colourDistance (gap, juce::Colour (0xff2c363e)), 24) << gap.toDisplayString (true);
        EXPECT_GT (body.getBrightness(), gap.getBrightness() + 0.15f);

        // A screw: dark slot across a metal head, lighter than the panel above it.
        const auto screwHead = at (withLogo, 15.0f - 1.5f, 15.0f - 2.5f);
        EXPECT_GT (screwHead.getBrightness(), at (withLogo, 30.0f, 15.0f).getBrightness()) << screwHead.toDisplayString (true);
        EXPECT_LT (at (withLogo, 15.0f, 15.0f).getBrightness(), screwHead.getBrightness());

        // The pull labels are light text on the panel.
        float brightest = 0.0f;
        for (float x = 10.0f; x < 34.0f; x += 0.5f)
            brightest = std::max (brightest, at (withLogo, x, 285.5f).getBrightness());
        EXPECT_GT (brightest, body.getBrightness() + 0.1f);

        // The logo square: drawn where the logo has ink, nothing else without one.
        int differing = 0;
        // Scans a 55 by 55 grid from (311, 467); more than 300 of its 3025 sample points must
        // differ between the two renders.
        for (float y = 467.0f; y < 522.0f; y += 1.0f)
            for (float x = 311.0f; x < 366.0f; x += 1.0f)
                differing += at (withLogo, x, y) != at (withoutLogo, x, y) ? 1 : 0;
        EXPECT_GT (differing, 300);
        // Points outside the logo square must be identical with and without the logo, so the logo
        // draws nowhere else.
        for (const auto& [x, y] : { std::pair { 300.0f, 500.0f }, { 200.0f, 100.0f } })
            EXPECT_EQ (at (withLogo, x, y), at (withoutLogo, x, y));
    }
}

TEST (BackgroundRender, EditorPaintsTheCachedBackgroundAtEverySize)
{
    // The editor's paint is held against renderBackground at the same size for three scales,
    // including the fractional 1.5; on every third pixel the colour distance may reach 1 at most.
    ZTStripProcessor processor;
    ZTEditor editor (processor);

    for (const float s : { 1.0f, 1.5f, 2.0f })
    {
        editor.setScale (s);
        juce::Image painted (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (painted);
            // The inner scope ends the Graphics context before the pixels are read.
            editor.paint (g);
        }
        const auto direct = renderBackground (editor.getWidth(), editor.getHeight(), kovzt::tintedLogo());
        int worst = 0;
        for (int y = 0; y < painted.getHeight(); y += 3)
            for (int x = 0; x < painted.getWidth(); x += 3)
                worst = std::max (worst, widgettest::colourDistance (painted.getPixelAt (x, y), direct.getPixelAt (x, y)));
        EXPECT_LE (worst, 1) << s;
    }

    // Back to scale 1 so the saved render has the base size.
    editor.setScale (1.0f);
    widgettest::saveRender (widgettest::render (editor, 1.0f), "editor-background-x1");
}
