#include "HostFixture.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <windows.h>

#include <cstring>
#include <vector>

// The bundle's editor in a real Windows window, opened the way a DAW opens it.
// Under Wine this needs an X server; CTest runs it through
// tools/windows/wine-run-display.sh.
namespace
{
using zthosttest::runMessageLoopFor;
using zthosttest::runMessageLoopUntil;

// The pixels of area as the window last drew them: its own device context,
// not the screen, so nothing on top of it and no compositor is involved.
std::vector<DWORD> capture (HWND window, juce::Rectangle<int> area)
{
    std::vector<DWORD> pixels ((size_t) area.getWidth() * (size_t) area.getHeight());
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    HDC source = GetDC (window);
    HDC memory = CreateCompatibleDC (source);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr)
    {
        auto* previous = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), source, area.getX(), area.getY(), SRCCOPY);
        GdiFlush();
        std::memcpy (pixels.data(), bits, pixels.size() * sizeof (DWORD));
        SelectObject (memory, previous);
    }
    if (bitmap != nullptr)
        DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (window, source);
    return pixels;
}

bool isPainted (const std::vector<DWORD>& pixels)
{
    for (auto p : pixels)
        if ((p & 0xffffff) != (pixels.front() & 0xffffff))
            return true;
    return false;
}

// The plug-in's own window: the first child of the host's wrapper window.
HWND pluginWindow (juce::Component& hostEditor)
{
    auto* peer = hostEditor.getPeer();
    return peer != nullptr ? GetWindow ((HWND) peer->getNativeHandle(), GW_CHILD) : nullptr;
}

class HostedWindowsEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = zthosttest::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        editor.reset (plugin->getInstance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (300);
    }

    void TearDown() override
    {
        if (editor != nullptr)
        {
            editor->removeFromDesktop();
            runMessageLoopFor (50);
            editor.reset();
            runMessageLoopFor (50);
        }
        plugin.reset();
    }

    std::unique_ptr<zthost::HostedPlugin> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Windows draws what a component repaints only when the display reports a
// vertical blank; Wine's never does. The editor must keep drawing anyway.
TEST_F (HostedWindowsEditor, AParameterChangeFromTheHostIsDrawn)
{
    const auto window = pluginWindow (*editor);
    ASSERT_NE (window, nullptr);
    RECT client {};
    GetClientRect (window, &client);
    const auto scale = (float) client.right / 470.0f; // the editor's units to pixels
    const auto hpfButton = juce::Rectangle<float> (245, 30, 46, 17).transformedBy (juce::AffineTransform::scale (scale)).toNearestInt();

    // The switch as the editor shows it once its first updates are drawn: each
    // poll has the whole window drawn afresh, and the switch must look the same
    // on several polls in a row.
    std::vector<DWORD> before;
    int samePolls = 0;
    const auto settled = [&]
    {
        RedrawWindow (window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        auto now = capture (window, hpfButton);
        samePolls = isPainted (now) && now == before ? samePolls + 1 : 0;
        before = std::move (now);
        return samePolls >= 10;
    };
    ASSERT_TRUE (runMessageLoopUntil (settled, 60000)) << "the switch never settled";

    juce::String error;
    ASSERT_TRUE (plugin->setParameter ("hpfOn", 1.0, error)) << error.toStdString();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return capture (window, hpfButton) != before; }, 60000))
        << "the switch's new state never reached the window";
}
} // namespace
