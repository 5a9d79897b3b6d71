#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kovzt
{
// On Windows the framework hands what components repaint to the system only
// when the display reports a vertical blank. Where none ever comes (the
// display's driver cannot wait for one; Wine never reports one) every window
// of the plug-in keeps its first frame: meters stand still, menus and fields
// do not show what they do. While the editor's display reports none for a
// while, this hands the pending repaints of the plug-in's windows to the
// system at about the display's rate; as soon as one arrives it stands aside.
// Elsewhere the framework times repaints itself, and this does nothing.
class VBlankFallback
{
public:
    explicit VBlankFallback (juce::Component& editor);
    ~VBlankFallback();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (VBlankFallback)
};
} // namespace kovzt
