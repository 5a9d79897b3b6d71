#include "editor/VBlankFallback.h"

namespace kovzt
{
#if JUCE_WINDOWS
namespace
{
// A display blanks every 4 to 40 ms; this long without one means none comes.
constexpr juce::uint32 silenceMs = 250;
constexpr int periodMs = 16;
} // namespace

struct VBlankFallback::Watch : private juce::Timer
{
    explicit Watch (juce::Component& c)
        : editor (c), vblank (&c, [this] { lastVBlankMs = juce::Time::getMillisecondCounter(); })
    {
        startTimer (periodMs);
    }

    ~Watch() override { stopTimer(); }

    void timerCallback() override
    {
        if (! editor.isShowing() || juce::Time::getMillisecondCounter() - lastVBlankMs <= silenceMs)
            return;

        // Painting lets the system deliver messages sent from other threads,
        // so a window, or this editor, may be gone after any step.
        const juce::Component::SafePointer<juce::Component> alive (&editor);
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0 && alive != nullptr;)
            if (i < juce::ComponentPeer::getNumPeers())
                if (auto* peer = juce::ComponentPeer::getPeer (i))
                    peer->performAnyPendingRepaintsNow();
    }

    juce::Component& editor;
    juce::uint32 lastVBlankMs = juce::Time::getMillisecondCounter();
    juce::VBlankAttachment vblank;
};

VBlankFallback::VBlankFallback (juce::Component& editor) : watch (std::make_unique<Watch> (editor)) {}
#else
struct VBlankFallback::Watch
{
};

VBlankFallback::VBlankFallback (juce::Component&) {}
#endif

VBlankFallback::~VBlankFallback() = default;
} // namespace kovzt
