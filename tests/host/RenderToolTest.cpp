/*
 * Runs the render tool end to end as a separate process and checks what it prints and what it
 * leaves on disk. Bad arguments must fail with one stderr line and no new files. A generated
 * render must be a 32-bit float WAV whose bytes match the framework's own writer, and output must
 * land in place through links, named pipes and standard output. The reported meters must reflect
 * the compressor, and a saved state must reproduce a render. Each test works in its own scratch
 * folder and compares the folder's sorted listing, so a leftover temporary or partial output fails
 * it.
 */
#include "RenderToolSupport.h"
#include "TestSignals.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace zthosttest;

TEST (RenderTool, BadInputFailsWithOneLineAndWritesNothing)
{
    ToolFolder scratch;
    // Every failing case must leave exactly this listing: no out.wav, no out.state, no
    // temporaries.
    const auto before = fileNames (scratch.folder);

    struct Case
    {
        const char* what;
        juce::StringArray args;
    };
    // Each case gets one thing wrong; the parameter cases rest on the plug-in's ranges and kinds
    // (bounded value, switch, choice, read-only meter).
    const Case cases[] {
        { "missing input", { "missing.wav" } },
        { "input is a folder", { "folder.wav" } },
        { "input is not WAV", { "text.wav" } },
        { "six channels", { "surround.wav" } },
        { "unknown parameter", { "in.wav", "--set", "noSuchId=1" } },
        { "value above the range", { "in.wav", "--set", "compThr=25" } },
        { "value below the range", { "in.wav", "--set", "fader=-61" } },
        { "switch neither 0 nor 1", { "in.wav", "--set", "compOn=2" } },
        { "choice index out of range", { "in.wav", "--set", "gateMode=3" } },
        { "meter is read-only", { "in.wav", "--set", "grComp=0.5" } },
        { "value not a number", { "in.wav", "--set", "compThr=loud" } },
        { "side chain at another rate", { "in.wav", "--sidechain", "key44k.wav" } },
        { "side chain missing", { "in.wav", "--sidechain", "nokey.wav" } },
        { "side chain not WAV", { "in.wav", "--sidechain", "text.wav" } },
        { "state file missing", { "in.wav", "--state", "none.state" } },
        { "state file not a state", { "in.wav", "--state", "text.wav" } },
        { "no such bundle", { "in.wav", "--plugin", "nowhere.vst3" } },
        { "bundle holds no plug-in", { "in.wav", "--plugin", "folder.wav" } },
        { "block size 0", { "in.wav", "--block", "0" } },
        { "unknown option", { "in.wav", "--louder" } },
        { "option without its value", { "in.wav", "--block" } },
        { "no input", { "--block", "64" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto args = c.args;
        // Both outputs are requested in every case, so the listing check shows the tool wrote
        // neither, not merely that it refused.
        args.addArray ({ "--output", "out.wav", "--save-state", "out.state" });
        const auto result = runTool (scratch.folder, args, juce::ChildProcess::wantStdErr);

        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.startsWith ("ztrender: ")) << result.output;
        // trimEnd drops the final newline, so a single message counts as one line.
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()).size(), 1) << result.output;
        EXPECT_EQ (fileNames (scratch.folder), before);
    }

    // An output whose folder does not exist is refused before any rendering.
    const auto result = runTool (scratch.folder, { "in.wav", "--output", "no/such/folder/out.wav" }, juce::ChildProcess::wantStdErr);
    EXPECT_NE (result.exitCode, 0);
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()).size(), 1) << result.output;
    EXPECT_EQ (fileNames (scratch.folder), before);
}

TEST (RenderTool, AGeneratedRenderWritesAFloatWavOfTheRightLength)
{
    ScratchFolder scratch;
    // 1.5 s at 44100 Hz is 66150 frames, and 66150 / 100 is 661.5 blocks, so the last half block
    // must still reach the file.
    const auto result = runTool (scratch.folder,
                                 { "--generate", "drums", "--seconds", "1.5", "--rate", "44100", "--block", "100", "--output", "drums.wav" },
                                 juce::ChildProcess::wantStdOut);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto info = readWavInfo (scratch.folder.getChildFile ("drums.wav"));
    EXPECT_EQ (info.rate, 44100.0);
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.length, 66150);
    EXPECT_EQ (info.bits, 32);
    EXPECT_TRUE (info.floatingPoint);
    for (const auto* line : { "output peak: ", "grComp: ", "grGate: " })
        EXPECT_TRUE (result.output.contains (line)) << result.output;
    // Only the output is left, so the write removed any temporary it used.
    EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "drums.wav" }));

    // The header is written first, yet it is the one the framework's writer
    // leaves once it knows the length: the same bytes, sample for sample.
    juce::AudioBuffer<float> samples (2, 66150);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (scratch.folder.getChildFile ("drums.wav")), true));
        ASSERT_NE (reader, nullptr);
        // Both channels are read back as float samples from frame 0.
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    }
    // Writing the same samples through writeWav gives the framework's bytes for comparison.
    writeWav (scratch.folder.getChildFile ("framework.wav"), samples, 44100.0);
    juce::MemoryBlock ours, framework;
    ASSERT_TRUE (scratch.folder.getChildFile ("drums.wav").loadFileAsData (ours));
    ASSERT_TRUE (scratch.folder.getChildFile ("framework.wav").loadFileAsData (framework));
    // Byte equality covers the header as well as the samples.
    EXPECT_TRUE (ours == framework);
}

#if ! JUCE_WINDOWS
TEST (RenderTool, WritesThroughLinksKeepsPermissionsAndWritesPipesInPlace)
{
    ScratchFolder scratch;
    const auto target = scratch.folder.getChildFile ("target.wav");
    target.replaceWithText ("the old file");
    // An unusual mode on the old file lets the check below tell whether the tool kept it.
    ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    // link.wav points at target.wav; writing to the link must change target.wav and leave link.wav
    // a link.
    ASSERT_TRUE (target.createSymbolicLink (scratch.folder.getChildFile ("link.wav"), true));
    ASSERT_EQ (mkfifo (scratch.folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0644), 0);

    // The same render into a file, through a link, into a named pipe and into
    // standard output when that is a pipe: the report must stay out of it.
    const juce::String render = "\"$0\" --plugin \"$1\" --generate sine --seconds 0.5";
    // cat starts reading the pipe in the background before the render opens it, and wait lets it
    // finish; the && chain means "done" is printed only when every step succeeded.
    const juce::String script = render + " -o file.wav > /dev/null && " + render + " -o link.wav > /dev/null && "
                                + "{ cat pipe > from-pipe.wav & } && " + render + " -o pipe > /dev/null && wait && "
                                + render + " -o /dev/stdout 2> /dev/null | cat > from-stdout.wav && echo done";
    const auto output = runToolScript (scratch.folder, script);
    ASSERT_TRUE (output.contains ("done")) << output;

    juce::MemoryBlock expected;
    ASSERT_TRUE (scratch.folder.getChildFile ("file.wav").loadFileAsData (expected));
    // 0.5 s gives 24000 frames, so the default rate is 48000 Hz.
    EXPECT_EQ (readWavInfo (scratch.folder.getChildFile ("file.wav")).length, 24000);
    // Every other route must yield exactly the plain file's bytes.
    for (const auto* name : { "target.wav", "from-pipe.wav", "from-stdout.wav" })
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (scratch.folder.getChildFile (name).loadFileAsData (bytes) && bytes == expected) << name;
    }
    EXPECT_TRUE (scratch.folder.getChildFile ("link.wav").isSymbolicLink());
    struct stat info {};
    ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps the permission bits and drops the file-type bits.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    ASSERT_EQ (stat (scratch.folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    // The pipe is still a FIFO and no temporary remains.
    EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "file.wav", "from-pipe.wav", "from-stdout.wav", "link.wav", "pipe", "target.wav" }));
}
#endif

namespace
{
// The text after name on its line of the report; trimEnd: Windows ends lines with CR LF.
juce::String reportLine (const juce::String& output, const char* name)
{
    // A missing name gives an empty string, whose float value of 0 fails the checks that use it.
    return output.fromFirstOccurrenceOf (name, false, false).upToFirstOccurrenceOf ("\n", false, false).trimEnd();
}
} // namespace

TEST (RenderTool, PrintsTheMetersThePlugInReported)
{
    // A -12 dBFS tone into a -18 dBFS threshold at 20:1 is compressed by about 5 dB.
    ScratchFolder scratch;
    const auto result = runTool (scratch.folder,
                                 { "--generate", "sine", "--seconds", "0.5", "--set", "compOn=1", "--set", "compThr=2", "--set", "compRatio=20" },
                                 juce::ChildProcess::wantStdOut);
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto comp = reportLine (result.output, "grComp: ");
    // getFloatValue reads the leading reduction value, which must exceed 0.25; the bracketed dB
    // text must be present and non-zero.
    EXPECT_GT (comp.getFloatValue(), 0.25f) << result.output;
    EXPECT_TRUE (comp.endsWith (" dB)") && ! comp.contains ("(0.0 dB)")) << result.output;
    // No gate setting is passed, so its meter must read exactly zero.
    EXPECT_EQ (reportLine (result.output, "grGate: "), "0.0000 (0.0 dB)") << result.output;
    // The report names the bundle that was loaded.
    EXPECT_TRUE (reportLine (result.output, "plug-in: ").endsWith (".vst3")) << result.output;

    // The setup demo: the loop's last hit dies away before its end, so the
    // last block's meter reads no reduction although the compressor worked.
    const auto demo = runTool (scratch.folder,
                               { "--generate", "drums", "--seconds", "4", "--set", "compOn=1", "--set", "compThr=-4", "--set", "compRatio=5" },
                               juce::ChildProcess::wantStdOut);
    ASSERT_EQ (demo.exitCode, 0) << demo.output;
    // The "largest" lines track the peak over the whole run, not the last block's value.
    EXPECT_GT (reportLine (demo.output, "largest grComp: ").getFloatValue(), 0.25f) << demo.output;
    EXPECT_EQ (reportLine (demo.output, "largest grGate: "), "0.0000 (0.0 dB)") << demo.output;
}

TEST (RenderTool, ASavedStateRendersTheSameFileAgain)
{
    ToolFolder scratch;
    // The first run sets everything on the command line and saves the state; the second gets only
    // the state, so any setting the state does not carry would change its bytes.
    const auto first = runTool (scratch.folder,
                                { "in.wav", "--sidechain", "key.wav", "--set", "compOn=1", "--set", "compThr=-4", "--set",
                                  "gateMode=2", "--set", "gateKey=1", "--output", "first.wav", "--save-state", "saved.state" },
                                juce::ChildProcess::wantStdOut);
    ASSERT_EQ (first.exitCode, 0) << first.output;

    const auto second = runTool (scratch.folder,
                                 { "in.wav", "--sidechain", "key.wav", "--state", "saved.state", "--output", "second.wav" }, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (second.exitCode, 0) << second.output;

    juce::MemoryBlock a, b;
    ASSERT_TRUE (scratch.folder.getChildFile ("first.wav").loadFileAsData (a));
    ASSERT_TRUE (scratch.folder.getChildFile ("second.wav").loadFileAsData (b));
    // 0.5 s of in.wav at 48 kHz is 24000 frames.
    EXPECT_EQ (readWavInfo (scratch.folder.getChildFile ("first.wav")).length, 24000);
    EXPECT_TRUE (a == b);

    // The state is the one a DAW stores: it loads back with the tool's settings.
    juce::MemoryBlock state;
    ASSERT_TRUE (scratch.folder.getChildFile ("saved.state").loadFileAsData (state));
    // The tree's children are read as parameters with id and value attributes.
    const auto tree = zthost::HostedPlugin::extractPluginState (state);
    ASSERT_NE (tree, nullptr);
    for (auto* param : tree->getChildIterator())
        if (param->getStringAttribute ("id") == "compThr")
        {
            // The value is stored in the same units as given on the command line.
            EXPECT_DOUBLE_EQ (param->getDoubleAttribute ("value"), -4.0);
        }
}

// The state's target turns into a folder while the output is rendered: the
// output, ready first, must not replace its old file alone.
TEST (RenderTool, AStateThatCannotBePutInPlaceKeepsTheOldOutputToo)
{
    ScratchFolder scratch;
    const auto out = scratch.folder.getChildFile ("out.wav"), state = scratch.folder.getChildFile ("s.state");
    // Both targets hold old text, so any replacement of either shows.
    out.replaceWithText ("old output");
    state.replaceWithText ("old state");
    // 180 seconds keeps the render running long enough to swap the state's target for a folder.
    auto tool = startTool (scratch.folder, { "--generate", "drums", "--seconds", "180", "-o", "out.wav", "--save-state", "s.state" },
                           juce::ChildProcess::wantStdErr);
    ASSERT_NE (tool, nullptr);
    // Both new files are open beside their targets before the plug-in loads;
    // the render then takes seconds.
    const auto temporaries = [&] { return scratch.folder.findChildFiles (juce::File::findFiles, false, ".zt-save-*").size(); };
    // Polls up to 1200 × 50 ms = 60 s for the two temporaries, stopping early if the tool has
    // already ended.
    for (int i = 0; i < 1200 && temporaries() < 2 && tool->isRunning(); ++i)
        juce::Thread::sleep (50);
    ASSERT_EQ (temporaries(), 2);
    // The state target becomes a folder while the render is still under way.
    ASSERT_TRUE (state.deleteFile());
    ASSERT_TRUE (state.createDirectory());

    const auto result = finishTool (*tool);
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("s.state\" could not be written: a folder of that name is in the way")) << result.output;
    // The output need not be mentioned, but if it is, it must be as restored.
    EXPECT_TRUE (result.output.contains ("out.wav\" was put back as it was") || ! result.output.contains ("out.wav\"")) << result.output;
    EXPECT_EQ (out.loadFileAsString(), "old output");
    EXPECT_TRUE (state.isDirectory());
    // The listing shows both temporaries removed and nothing else written.
    EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "out.wav", "s.state" }));
}
