// The preset menu with many user presets: listing a folder of N presets,
// building the menu (the listing included), and opening the Presets submenu's
// window, which needs a display (run under xvfb-run).

#include "ProcessorHarness.h"

#include "BareXServer.h"

#include "editor/ContextMenu.h"
#include "editor/Presets.h"
#include "editor/ZTEditor.h"

#include <benchmark/benchmark.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void fillPresetFolder (int count)
{
    const auto folder = ztpresets::getPresetFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    for (int i = 1; i <= count; ++i)
        folder.getChildFile ("Take " + juce::String (i) + ztpresets::presetExtension).create();
}

// The folder's listing alone: names and their order.
void BM_ListUserPresets (benchmark::State& state)
{
    fillPresetFolder ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (ztpresets::findUserPresets().size());
}
BENCHMARK (BM_ListUserPresets)->Arg (5000)->Arg (50000)->Unit (benchmark::kMillisecond);

void BM_BuildPresetMenu (benchmark::State& state)
{
    fillPresetFolder ((int) state.range (0));
    const ztmenu::Actions actions;
    for (auto _ : state)
    {
        auto menu = ztmenu::build (1.0f, actions);
        benchmark::DoNotOptimize (menu.getNumItems());
    }
}
BENCHMARK (BM_BuildPresetMenu)->Arg (5)->Arg (5000)->Arg (50000)->Unit (benchmark::kMillisecond);

// From the right click to the Presets submenu's window on the screen.
void BM_OpenPresetSubmenu (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }
    fillPresetFolder ((int) state.range (0));
    ZTStripProcessor processor;
    ZTEditor editor (processor);
    auto& desktop = juce::Desktop::getInstance();

    for (auto _ : state)
    {
        const int before = desktop.getNumComponents();
        editor.showContextMenu ({ 200, 200 });
        auto* menu = desktop.getComponent (before);
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        benchmark::DoNotOptimize (desktop.getNumComponents());

        state.PauseTiming();
        juce::PopupMenu::dismissAllActiveMenus();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenPresetSubmenu)->Arg (5)->Arg (5000)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    ztx::prepareBareXServer();
    ztbench::HostEnvironment host;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
