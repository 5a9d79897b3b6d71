#pragma once

#include "HostFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Running ztrender as a separate process, and the files it reads and writes.
namespace zthosttest
{

struct RunResult
{
    int exitCode = -1;
    juce::String output; // the streams asked for
};

// Starts ztrender with the bundle under test, in folder, capturing the
// streams named by juce::ChildProcess's flags; null when it did not start.
std::unique_ptr<juce::ChildProcess> startTool (const juce::File& folder, juce::StringArray args, int streams);

// Waits for a started tool to end, up to two minutes, and reads what it printed.
RunResult finishTool (juce::ChildProcess& process);

// Runs ztrender with the bundle under test, in folder; captures the streams
// named by juce::ChildProcess's flags.
RunResult runTool (const juce::File& folder, juce::StringArray args, int streams);

// Runs a /bin/sh script in folder, with $0 the tool and $1 the bundle under
// test, for what needs the shell (pipes, signals); returns what it printed.
juce::String runToolScript (const juce::File& folder, const juce::String& script);

// A shell loop for runToolScript that waits, up to a minute, until the shell
// condition holds.
juce::String waitUntil (const juce::String& condition);

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);

struct WavInfo
{
    double rate = 0.0;
    int channels = 0;
    juce::int64 length = 0;
    int bits = 0;
    bool floatingPoint = false;
};

WavInfo readWavInfo (const juce::File& file);

// A scratch folder holding the tool's usual inputs, half a second long:
// in.wav (stereo drums), key.wav (mono key), key44k.wav (the key at 44.1 kHz),
// surround.wav (six channels), text.wav (not audio) and folder.wav (a folder).
struct ToolFolder : ScratchFolder
{
    ToolFolder();
};

// The names in folder, sorted.
juce::StringArray fileNames (const juce::File& folder);

} // namespace zthosttest
