// The render tool on an unlucky machine: files that change under it, targets
// that turn into folders, signals, readers that go away, files it may not
// write, and an X server that ends while it renders.
#include "RenderToolSupport.h"
#include "TestSignals.h"

#if JUCE_LINUX
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/sysmacros.h>
 #include <sys/un.h>
 #include <unistd.h>

using namespace zthosttest;

namespace
{
// The old files a run must leave as they were when it fails.
void writeOldFiles (const juce::File& folder)
{
    folder.getChildFile ("out.wav").replaceWithText ("old output");
    folder.getChildFile ("s.state").replaceWithText ("old state");
}

void expectOldFilesKept (const juce::File& folder)
{
    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "old output");
    EXPECT_EQ (folder.getChildFile ("s.state").loadFileAsString(), "old state");
}
} // namespace

// The input (or side chain) is cut short while the tool reads it. The tool
// writes into a pipe this test opens but does not read, so that it stands
// still with its inputs open until the file has been cut: what it then reads
// is past the file's new end, never silence in its place.
TEST (RenderTool, AFileCutShortWhileItIsReadFailsTheRun)
{
    ToolFolder scratch;
    using namespace zthost::signals;
    ASSERT_EQ (mkfifo (scratch.folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0644), 0);
    writeOldFiles (scratch.folder);

    struct Case
    {
        const char* cut;
        int bytesPerFrame;
        const char* message;
    };
    for (const auto& c : { Case { "long.wav", 8, "input " }, Case { "longkey.wav", 4, "side chain " } })
    {
        SCOPED_TRACE (c.cut);
        writeWav (scratch.folder.getChildFile ("long.wav"), drums (48000.0, 1.0, 2), 48000.0);
        writeWav (scratch.folder.getChildFile ("longkey.wav"), sine (48000.0, 1.0, 1, 100.0, -6.0), 48000.0);
        const auto before = fileNames (scratch.folder);
        const juce::String script = "\"$0\" --plugin \"$1\" long.wav --sidechain longkey.wav -o pipe --save-state s.state 2> err.txt & pid=$!; "
                                    "exec 3< pipe; size=$(stat -c %s " + juce::String (c.cut) + "); "
                                    "truncate -s $((size - 24000 * " + juce::String (c.bytesPerFrame) + ")) " + c.cut + "; "
                                    "cat <&3 > /dev/null; wait $pid; echo rc=$?; cat err.txt; rm err.txt";
        const auto output = runToolScript (scratch.folder, script);
        EXPECT_TRUE (output.contains ("rc=1\n")) << output;
        EXPECT_TRUE (output.contains (c.message + scratch.folder.getChildFile (c.cut).getFullPathName()
                                      + " changed while it was read: 24000 of 48000 frames")) << output;
        expectOldFilesKept (scratch.folder);
        EXPECT_EQ (fileNames (scratch.folder), before);
    }
}

// Whatever ends the tool (a closed terminal, Ctrl-\, kill, a pipe's reader
// gone) ends it as Ctrl-C does: the temporaries go, the old files stay, and
// the status is the shell's for that signal.
TEST (RenderTool, EverySignalThatEndsTheToolLeavesTheOldFiles)
{
    ScratchFolder scratch;
    for (const auto& [name, status] : { std::pair { "HUP", 129 }, { "QUIT", 131 }, { "PIPE", 141 }, { "TERM", 143 } })
    {
        SCOPED_TRACE (name);
        writeOldFiles (scratch.folder);
        const juce::String script = "\"$0\" --plugin \"$1\" --generate drums --seconds 3600 -o out.wav --save-state s.state 2> err.txt & pid=$!; "
                                    + waitUntil ("[ $(ls -A | grep -c zt-save) -eq 2 ]") + "kill -" + name
                                    + " $pid; wait $pid; echo rc=$?; cat err.txt; rm err.txt";
        const auto output = runToolScript (scratch.folder, script);
        EXPECT_TRUE (output.contains ("rc=" + juce::String (status) + "\n")) << output;
        EXPECT_TRUE (output.contains ("interrupted")) << output;
        expectOldFilesKept (scratch.folder);
        EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "out.wav", "s.state" }));
    }
}

TEST (RenderTool, AReaderThatQuitsEndsTheRunNamingTheOutput)
{
    ScratchFolder scratch;
    ASSERT_EQ (mkfifo (scratch.folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0644), 0);
    struct Case
    {
        const char* output;
        const char* reader; // reads the first kilobyte, then quits
    };
    for (const auto& c : { Case { "/dev/stdout", "head -c 1000 > /dev/null" }, Case { "pipe", "head -c 1000 pipe > /dev/null &" } })
    {
        SCOPED_TRACE (c.output);
        scratch.folder.getChildFile ("s.state").replaceWithText ("old state");
        const juce::String render = "\"$0\" --plugin \"$1\" --generate drums --seconds 60 -o " + juce::String (c.output)
                                    + " --save-state s.state 2> err.txt; echo rc=$? > rc.txt";
        const juce::String script = juce::String (c.output) == "pipe" ? juce::String (c.reader) + " " + render + "; wait"
                                                                      : "{ " + render + "; } | " + c.reader;
        const auto output = runToolScript (scratch.folder, script + "; cat rc.txt err.txt; rm rc.txt err.txt");
        EXPECT_TRUE (output.contains ("rc=141\n")) << output;
        EXPECT_TRUE (output.contains ("the reader of " + (c.output[0] == '/' ? juce::String (c.output) : scratch.folder.getChildFile (c.output).getFullPathName())
                                      + " closed it")) << output;
        EXPECT_EQ (scratch.folder.getChildFile ("s.state").loadFileAsString(), "old state");
        EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "pipe", "s.state" }));
    }
}

// A device node whose driver is not there answers ENXIO, which for a named
// pipe means "no reader yet": the tool must not wait for one.
TEST (RenderTool, ADeviceThatIsNotThereFailsAtOnce)
{
    ScratchFolder scratch;
    const auto device = scratch.folder.getChildFile ("absent-device");
    // A block device of the experimental major number 240, which no driver here serves.
    if (mknod (device.getFullPathName().toRawUTF8(), S_IFBLK | 0600, makedev (240, 3)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here (needs root)";
    const auto result = runTool (scratch.folder, { "--generate", "sine", "--seconds", "0.5", "-o", "absent-device" }, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("absent-device\" could not be written: No such device or address")) << result.output;
}

// A file its user may not write is refused as a shell redirect or cp refuses
// it, though a rename (which asks only the folder) would have replaced it.
// Root may write it, and does.
TEST (RenderTool, AnOutputThisUserMayNotWriteIsRefusedBeforeRendering)
{
    ScratchFolder scratch;
    const auto out = scratch.folder.getChildFile ("out.wav");
    const bool root = ::geteuid() == 0;
    // As root, the unprivileged run is nobody's, in a folder it may write.
    const juce::String asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    ASSERT_EQ (chmod (scratch.folder.getFullPathName().toRawUTF8(), 0777), 0);
    const auto reachable = runToolScript (scratch.folder, asUser + "sh -c 'test -x \"$0\" && test -r \"$1/Contents/x86_64-linux/"
                                                              "KOV Audio Tessary Vedudod.so\" && echo reachable' \"$0\" \"$1\"");
    if (! reachable.contains ("reachable"))
        GTEST_SKIP() << "the tool or the bundle cannot be read as an unprivileged user here: " << reachable;

    for (const auto* target : { "out.wav", "s.state" })
    {
        SCOPED_TRACE (target);
        // The other file is anyone's to write, this one nobody's.
        writeOldFiles (scratch.folder);
        for (const auto* name : { "out.wav", "s.state" })
            ASSERT_EQ (chmod (scratch.folder.getChildFile (name).getFullPathName().toRawUTF8(), juce::String (name) == target ? 0444 : 0666), 0);
        const auto output = runToolScript (scratch.folder, "HOME=$PWD " + asUser + "\"$0\" --plugin \"$1\" --generate sine --seconds 0.5 "
                                                           "-o out.wav --save-state s.state 2>&1; echo rc=$?");
        EXPECT_TRUE (output.contains ("rc=1\n")) << output;
        EXPECT_TRUE (output.contains (scratch.folder.getChildFile (target).getFullPathName() + " cannot be written: Permission denied")) << output;
        EXPECT_FALSE (output.contains ("rendered")) << output;
        expectOldFilesKept (scratch.folder);
        EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "out.wav", "s.state" }));
    }

    if (root)
    {
        writeOldFiles (scratch.folder);
        ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), 0444), 0);
        const auto result = runTool (scratch.folder, { "--generate", "sine", "--seconds", "0.5", "-o", "out.wav" }, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (readWavInfo (out).length, 24000);
        struct stat info {};
        ASSERT_EQ (stat (out.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, 0444u);
    }
}

// Run without DISPLAY, the framework inside the tool and the plug-in would
// connect to ":0", whoever runs it, and die when that server ends (a user
// logs out, another test's server stops). The test owns ":0" for this.
TEST (RenderTool, ARunWithoutADisplaySurvivesTheEndOfAnXServerAtZero)
{
    if (juce::File ("/tmp/.X0-lock").exists() || juce::File ("/tmp/.X11-unix/X0").exists())
        GTEST_SKIP() << "display :0 is taken on this machine";
    ScratchFolder scratch;
    // The server names its display once it is ready, and never if another
    // server (one that takes no lock file) got ":0" first.
    const juce::String script = "Xvfb :0 -nolisten tcp -displayfd 3 3> ready > /dev/null 2>&1 & server=$!; "
                                + waitUntil ("[ -s ready ] || ! kill -0 $server 2> /dev/null")
                                + "[ -s ready ] || { echo no-server; exit; }; rm ready; "
                                  "env -u DISPLAY \"$0\" --plugin \"$1\" --generate drums --seconds 120 -o out.wav > /dev/null 2> err.txt & pid=$!; "
                                + waitUntil ("ls -A | grep -q zt-save")
                                + "kill $server; wait $server; wait $pid; echo rc=$?; cat err.txt; rm err.txt";
    const auto output = runToolScript (scratch.folder, script);
    if (output.contains ("no-server"))
        GTEST_SKIP() << "no X server could be started at :0";
    EXPECT_TRUE (output.contains ("rc=0\n")) << output;
    EXPECT_EQ (readWavInfo (scratch.folder.getChildFile ("out.wav")).length, 120 * 48000);
    EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "out.wav" }));
}
#endif
