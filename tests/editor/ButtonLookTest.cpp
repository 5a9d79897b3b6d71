#include "WidgetTestSupport.h"

#include "editor/ZtButton.h"
#include "editor/ZtLookAndFeel.h"
#include "editor/ZtSwitchLnf.h"

#include <gtest/gtest.h>

namespace
{
// Single-precision sums of a few tenths; 1e-4 is far below a pixel.
constexpr float tol = 1e-4f;

void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tol) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), tol) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tol) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tol) << what;
}

TEST (PushButtonGeometry, KeyLedAndTextAreas)
{
    struct Case
    {
        int width, height;
        float ledShare;
        juce::Rectangle<float> key, led;
        juce::Rectangle<int> text;
        float fontHeight;
    };
    const Case cases[] = {
        // The editor's buttons: 0.22 W = 9.68 is limited to 9.
        { 46, 17, 9.0f, { 1, 1, 34.2f, 15 }, { 36.4f, 1, 8.2f, 15 }, { 1, 1, 34, 15 }, 9.9f },
        // Narrow: the share never drops below 4.5.
        { 20, 17, 4.5f, { 1, 1, 12.7f, 15 }, { 14.9f, 1, 3.7f, 15 }, { 1, 1, 13, 15 }, 9.9f },
        // W below 4.5: the LED takes all of it, no key is left.
        { 5, 30, 3.0f, { 1, 1, 0.0f, 28 }, { 1.4f, 1, 2.2f, 28 }, { 1, 1, 0, 28 }, 11.5f },
        // W - L of 0.8 or less leaves no key either.
        { 7, 17, 4.5f, { 1, 1, 0.0f, 15 }, { 1.9f, 1, 3.7f, 15 }, { 1, 1, 0, 15 }, 9.9f },
    };
    for (const auto& c : cases)
    {
        const auto b = kovzt::pushButtonGeometry (c.width, c.height);
        const auto what = juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_NEAR (b.ledShare, c.ledShare, tol) << what;
        expectRect (b.key, c.key, what.toRawUTF8());
        expectRect (b.led, c.led, what.toRawUTF8());
        EXPECT_EQ (b.textArea, c.text) << what;
        EXPECT_NEAR (b.fontHeight, c.fontHeight, tol) << what;
    }
}

TEST (PullSwitchGeometry, LensAndGlow)
{
    const auto s = kovzt::pullSwitchGeometry (11, 11);
    EXPECT_FLOAT_EQ (s.d, 10.0f);
    expectRect (s.square, { 0.5f, 0.5f, 10.0f, 10.0f }, "square");
    expectRect (s.glow, { -8.0f, -8.0f, 27.0f, 27.0f }, "glow");

    const auto wide = kovzt::pullSwitchGeometry (21, 11); // the smaller side sets the size, centred
    expectRect (wide.square, { 5.5f, 0.5f, 10.0f, 10.0f }, "wide square");
}

// ---------------------------------------------------------------------------

template <typename LookAndFeel>
struct ButtonRender
{
    ButtonRender (int w, int h, juce::uint32 onColour, const juce::String& text)
    {
        button.setButtonText (text);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
        button.setLookAndFeel (&lnf);
        button.setBounds (0, 0, w, h);
    }
    ~ButtonRender() { button.setLookAndFeel (nullptr); }

    juce::Image draw (bool on, bool highlighted, bool down)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) button.getWidth() * scale),
                           juce::roundToInt ((float) button.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (widgettest::panel);
        g.addTransform (juce::AffineTransform::scale (scale));
        // The button's own paint with the states a pointer would give it.
        lnf.drawButtonBackground (g, button, {}, highlighted, down);
        lnf.drawButtonText (g, button, highlighted, down);
        return image;
    }

    juce::Colour at (const juce::Image& image, float x, float y) const { return widgettest::pixelAt (image, scale, x, y); }

    static constexpr float scale = 8.0f;
    LookAndFeel lnf;
    kovzt::ZtButton button;
};

TEST (PushButtonRendering, KeyLabelAndLedLitOrDimmed)
{
    ButtonRender<kovzt::ZtLookAndFeel> r (46, 17, 0xff3fb84a, "EQ");
    const auto off = r.draw (false, false, false);
    const auto on = r.draw (true, false, false);
    const auto hover = r.draw (false, true, false);
    const auto down = r.draw (false, false, true);
    widgettest::saveRender (off, "button_off");
    widgettest::saveRender (on, "button_on");
    widgettest::saveRender (down, "button_down");
    const auto geometry = kovzt::pushButtonGeometry (46, 17);
    const float ledX = geometry.ledCentreX, ledY = 9.0f;

    // The key is light plastic, a shade darker while pressed, barely different while hovered.
    const auto key = r.at (off, 4.0f, 12.0f);
    EXPECT_GT (key.getPerceivedBrightness(), 0.7f);
    EXPECT_LT (r.at (down, 4.0f, 12.0f).getPerceivedBrightness(), key.getPerceivedBrightness() - 0.05f);
    EXPECT_LE (widgettest::colourDistance (r.at (hover, 4.0f, 12.0f), key), 4);
    EXPECT_NE (r.at (hover, 4.0f, 12.0f), key);

    // The label is dark, on the key, left of the LED, in every state.
    auto darkestOnKey = [&r] (const juce::Image& image)
    {
        float darkest = 1.0f;
        for (float y = 3.0f; y < 14.0f; y += 0.125f)
            for (float x = 8.0f; x < 28.0f; x += 0.125f)
                darkest = std::min (darkest, r.at (image, x, y).getPerceivedBrightness());
        return darkest;
    };
    EXPECT_LT (darkestOnKey (off), 0.25f);
    EXPECT_LT (darkestOnKey (on), 0.25f);

    // Unlit: the LED still shows its green, dimmed. Lit: bright green, with a glow beside it.
    const auto dim = r.at (off, ledX, ledY), lit = r.at (on, ledX, ledY);
    EXPECT_GT (dim.getGreen(), dim.getRed());
    EXPECT_LT (dim.getPerceivedBrightness(), 0.3f);
    EXPECT_GT (lit.getPerceivedBrightness(), 0.6f);
    EXPECT_GT (lit.getGreen(), lit.getRed() + 30);
    EXPECT_EQ (r.at (on, 4.0f, 12.0f), key) << "lighting the LED leaves the key alone";
}

TEST (PullSwitchRendering, LitLensGlowsDarkLensShowsItsColour)
{
    ButtonRender<kovzt::ZtSwitchLnf> r (11, 11, 0xffd2372a, "ignored");
    const auto off = r.draw (false, false, false);
    const auto on = r.draw (true, false, false);
    const auto hover = r.draw (false, true, false);
    widgettest::saveRender (off, "switch_off");
    widgettest::saveRender (on, "switch_on");

    const auto centreOff = r.at (off, 5.5f, 7.0f), centreOn = r.at (on, 5.5f, 7.0f);
    EXPECT_LT (centreOff.getPerceivedBrightness(), 0.3f);
    EXPECT_GT (centreOn.getPerceivedBrightness(), 0.45f);
    EXPECT_GT (centreOn.getRed(), centreOn.getGreen() + 60);
    EXPECT_GE (centreOff.getRed(), centreOff.getBlue()) << "the dark lens keeps a trace of its red";

    // The glow tints the corner outside the lens; unlit, the corner is untouched.
    EXPECT_EQ (r.at (off, 0.2f, 0.2f), widgettest::panel);
    EXPECT_GT (r.at (on, 0.2f, 0.2f).getRed(), widgettest::panel.getRed() + 10);

    // Hover washes only the unlit lens with its colour.
    EXPECT_GT (r.at (hover, 5.5f, 7.0f).getRed(), centreOff.getRed() + 10);
}
} // namespace
