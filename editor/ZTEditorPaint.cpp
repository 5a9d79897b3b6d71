#include "editor/ZTEditor.h"

void ZTEditor::paint (juce::Graphics& g)
{
    if (backgroundTexture.getWidth() != kovzt::textureWidth || backgroundTexture.getHeight() != kovzt::textureHeight)
        backgroundTexture = kovzt::makeBackgroundTexture();

    // Panels, screws, labels and logo change only with the window size; a
    // meter's repaint then costs one clipped image copy.
    backgroundCache.draw (g, getWidth(), getHeight(), backgroundTexture, kovzt::tintedLogo());
}
