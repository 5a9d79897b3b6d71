// The editor's cost on the message thread: one whole paint with the software
// renderer at 100 % and 200 %, and the steady state while the meters move, as
// the share of one core the message thread spends per second of wall time.
// The steady-state case needs a display (run under xvfb-run); without one it
// reports an error and the paint cases still run.

#include "ProcessorHarness.h"

#include "BareXServer.h"
#include "editor/ZTEditor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

void BM_PaintWholeEditor (benchmark::State& state)
{
    ZTStripProcessor processor;
    ZTEditor editor (processor);
    editor.stopTimer();
    editor.setScale ((float) state.range (0) / 100.0f);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.SetLabel ((juce::String (editor.getWidth()) + " x " + juce::String (editor.getHeight())).toStdString());
}
BENCHMARK (BM_PaintWholeEditor)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// What one meter tick repaints: the output bargraph's box, editor background included.
void BM_PaintBargraphArea (benchmark::State& state)
{
    ZTStripProcessor processor;
    ZTEditor editor (processor);
    editor.stopTimer();
    const auto area = editor.getOutputMeterBox().getBounds();
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.setOrigin (-area.getPosition());
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}
BENCHMARK (BM_PaintBargraphArea)->Unit (benchmark::kMicrosecond);

// A shown editor at 100 % for one second per iteration, its timers feeding the
// meters from a steady output level with the compressor and gate reducing;
// the bargraph repaints every tick, as it does in use.
void BM_MeteringSteadyState (benchmark::State& state)
{
    if (ztx::prepareBareXServer() == nullptr)
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }

    ZTStripProcessor processor;
    ztbench::setParameters (processor, { { "compOn", 1.0f }, { "gateMode", 1.0f } });
    processor.outputPeakDb = -12.0f;
    processor.compGainReductionDb = -6.0f;
    processor.gateGainReductionDb = -10.0f;

    juce::Component window;
    auto editor = std::make_unique<ZTEditor> (processor);
    window.setSize (editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);

    auto runFor = [] (double seconds)
    {
        const double end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        // Blocks until the next message, as a host's loop does; the meters'
        // timers post one at least every 41 ms.
        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    };
    runFor (3.5); // past the startup checks and the first full paints

    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpu0 = threadCpuSeconds(), wall0 = juce::Time::getMillisecondCounterHiRes();
        runFor (1.0);
        const double spent = threadCpuSeconds() - cpu0;
        state.SetIterationTime (spent);
        cpu += spent;
        wall += (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    }
    state.counters["core_percent"] = 100.0 * cpu / wall;

    editor.reset();
    window.removeFromDesktop();
}
BENCHMARK (BM_MeteringSteadyState)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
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
