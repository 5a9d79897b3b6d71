#include "editor/Presets.h"
#include "plugin/ZTStripProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// How long the threads run together: short by default, longer when the
// thread-sanitizer run asks for it.
double stressSeconds()
{
    if (const char* s = std::getenv ("ZT_STRESS_SECONDS"))
        return std::max (0.1, std::atof (s));
    return 1.0;
}

// Runs whatever the framework has posted to the message thread (the parameter
// state's timer, the editor's meter timer, attachment updates) for a while.
void runMessageLoopFor (double milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

struct Counters
{
    std::atomic<bool> stop { false };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> restores { 0 };
};

// The audio thread: stereo blocks of a tone, as a host's callback would send.
void audioThread (ZTStripProcessor& processor, Counters& c)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    while (! c.stop)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = (float) (0.5 * std::sin (phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, -s);
        }

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    c.nonFinite = true;

        ++c.blocks;
    }
}

// A host thread: automation gestures on random parameters, then the state
// saved and restored, over and over.
void hostThread (ZTStripProcessor& processor, Counters& c)
{
    juce::Random random (12);
    const auto& parameters = processor.getParameters();

    while (! c.stop)
    {
        for (int i = 0; i < 8; ++i)
        {
            auto* p = parameters[random.nextInt (parameters.size())];
            p->beginChangeGesture();
            p->setValueNotifyingHost (random.nextFloat());
            p->endChangeGesture();
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        ++c.restores;
    }
}

// The plug-in wrapper's order: the processor forgets the editor, then it goes.
void closeEditor (ZTStripProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// The message thread as a user drives it: the editor open with its timer
// feeding the meters, closed and opened again now and then, and presets
// loaded from the menu (a built-in one, or a file from the preset folder).
void messageThread (ZTStripProcessor& processor, double seconds)
{
    const auto presetFile = ztpresets::getPresetFolder().getChildFile (juce::String ("stress") + ztpresets::presetExtension);
    ASSERT_TRUE (ztpresets::writeStateDocument (processor, presetFile));

    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    for (int round = 0; juce::Time::getMillisecondCounterHiRes() < end; ++round)
    {
        runMessageLoopFor (25.0);

        if (round % 2 == 0)
            ztpresets::applyFactoryPreset (processor, ztpresets::factoryPresets()[(size_t) (round / 2) % ztpresets::numFactoryPresets]);
        else
            EXPECT_TRUE (ztpresets::loadPresetFile (processor, presetFile));

        if (round % 20 == 19)
        {
            closeEditor (processor, editor);
            runMessageLoopFor (5.0);
            editor.reset (processor.createEditorIfNeeded());
        }
    }

    closeEditor (processor, editor);
    presetFile.deleteFile();
}

TEST (ThreadStress, AudioHostAndMessageThreadsOnOneInstance)
{
    ZTStripProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    Counters counters;
    std::thread audio (audioThread, std::ref (processor), std::ref (counters));
    std::thread host (hostThread, std::ref (processor), std::ref (counters));

    messageThread (processor, stressSeconds());

    counters.stop = true;
    audio.join();
    host.join();

    std::cout << counters.blocks << " blocks, " << counters.restores << " state round trips\n";
    EXPECT_FALSE (counters.nonFinite);
    EXPECT_GT (counters.blocks.load(), 0);
    EXPECT_GT (counters.restores.load(), 0);
}
} // namespace
