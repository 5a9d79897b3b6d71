/*
 * Launches the render tool as a child process against the plug-in bundle under test, collects its
 * exit code and printed text, runs shell scripts for cases that need pipes or signals, and writes
 * and inspects WAV files. startTool and runToolScript switch the process-wide working directory to
 * the given folder only around the child's start, so the child inherits it, then restore it.
 * finishTool is meant for a process that startTool returned. ToolFolder fills a scratch folder
 * with the valid and invalid inputs the tests hand the tool.
 */
#include "RenderToolSupport.h"

#include "TestSignals.h"

namespace zthosttest
{

std::unique_ptr<juce::ChildProcess> startTool (const juce::File& folder, juce::StringArray args, int streams)
{
    // The tool's own path becomes the first argument, and --plugin is added only when the caller
    // gave none, so a test can name a missing or wrong bundle instead.
    args.insert (0, renderTool().getFullPathName());
    if (! args.contains ("--plugin"))
        args.addArray ({ "--plugin", bundle().getFullPathName() });

    // The working directory belongs to the whole test process; it is put back right after start,
    // whether or not the start succeeded.
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    auto process = std::make_unique<juce::ChildProcess>();
    const bool started = process->start (args, streams);
    previous.setAsCurrentWorkingDirectory();
    return started ? std::move (process) : nullptr;
}

RunResult finishTool (juce::ChildProcess& process)
{
    RunResult result;
    // Reading everything first keeps the child from stalling on a full pipe; the wait after it is
    // capped at 120000 ms.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    // On Windows the reader stops when it finds the pipe empty and the
    // process gone, which can happen just before the last write arrives.
    result.output += process.readAllProcessOutput();
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

RunResult runTool (const juce::File& folder, juce::StringArray args, int streams)
{
    auto process = startTool (folder, std::move (args), streams);
    // A tool that never started gives a default RunResult: exit code -1 and no output.
    return process != nullptr ? finishTool (*process) : RunResult();
}

juce::String runToolScript (const juce::File& folder, const juce::String& script)
{
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    juce::ChildProcess shell;
    // sh -c takes the words after the script as $0 and $1, so scripts reach the tool and bundle as
    // "$0" and "$1" without their paths being pasted into the script text.
    const bool started = shell.start (juce::StringArray { "/bin/sh", "-c", script, renderTool().getFullPathName(), bundle().getFullPathName() });
    previous.setAsCurrentWorkingDirectory();
    return started ? shell.readAllProcessOutput() : juce::String ("the shell did not start");
}

juce::String waitUntil (const juce::String& condition)
{
    // 1200 tries with 0.05 s sleeps bound the wait at about 60 s; when the condition never holds
    // the loop just ends, so later steps must check for themselves. The trailing "; " lets a
    // caller append the next command directly.
    return "for i in $(seq 1200); do " + condition + " && break; sleep 0.05; done; ";
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // The old file goes first because a JUCE FileOutputStream on an existing file writes at its
    // end.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer now owns the stream, so it is released only after the writer exists; the header
    // is completed when the writer is destroyed.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

WavInfo readWavInfo (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream; a file that is missing or not WAV gives a null reader and an
    // all-zero WavInfo.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    return { reader->sampleRate, static_cast<int> (reader->numChannels), reader->lengthInSamples,
             static_cast<int> (reader->bitsPerSample), reader->usesFloatingPointData };
}

ToolFolder::ToolFolder()
{
    using namespace zthost::signals;
    writeWav (folder.getChildFile ("in.wav"), drums (48000.0, 0.5, 2), 48000.0);
    writeWav (folder.getChildFile ("key.wav"), sine (48000.0, 0.5, 1, 100.0, -6.0), 48000.0);
    // 24000/44100 s at 44.1 kHz is 24000 frames, the count key.wav has at 48 kHz, so this key
    // differs from it only in rate.
    writeWav (folder.getChildFile ("key44k.wav"), sine (44100.0, 24000.0 / 44100.0, 1, 100.0, -6.0), 44100.0);
    writeWav (folder.getChildFile ("surround.wav"), drums (48000.0, 0.1, 6), 48000.0);
    // text.wav and folder.wav carry a .wav name but are a text file and a folder, for the
    // rejection cases.
    folder.getChildFile ("text.wav").replaceWithText ("RIFF? no, just text\n");
    folder.getChildFile ("folder.wav").createDirectory();
}

juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // A case-sensitive sort gives the fixed order the tests compare against.
    names.sort (false);
    return names;
}

} // namespace zthosttest
