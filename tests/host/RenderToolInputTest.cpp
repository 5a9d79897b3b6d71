/*
 * Runs the render tool on WAV, AIFF and state files built byte by byte, on odd side chains and on
 * special files, and checks what it prints, its exit code, the frames it writes and that the
 * scratch folder holds nothing new afterwards. WavFields and AiffFields are value builders whose
 * chained methods each return a changed copy, so one default instance serves every case; wavBytes
 * and aiffBytes turn them into file bytes. stateBlock and hostState wrap text in the two layers of
 * a state file. Other tests check help text, interrupted runs on Linux, and that the signal
 * generators give the same samples in blocks as whole.
 */
#include "RenderToolSupport.h"
#include "TestSignals.h"

#include "plugin/ParameterLayout.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
 #include <unistd.h>
#endif

using namespace zthosttest;

namespace
{
// A WAV file written field by field, as damaged and hostile files come.
struct WavFields
{
    // The format tag written to fmt; wavBytes treats 0xfffe as extensible and then also writes
    // subTag.
    int tag = 1; // 1 PCM, 3 float, 6 A-law, 0xfffe extensible ...
    int channels = 2;
    juce::uint32 rate = 48000;
    int bits = 16;
    // Together with blockAlign this sets the data bytes actually written: frames times bytes per
    // frame.
    int frames = 4800;          // frames of samples actually present
    // Written as a 32-bit unsigned field, so values up to 0xffffffff fit; a claim larger than the
    // bytes present describes a cut file.
    juce::int64 claimed = -1;   // data size the header gives, in bytes; -1: the true size
    int subTag = 0;             // the extensible format's sub-format
    // Only 16 zero bytes follow the chunk header whatever size it claims.
    juce::int64 bextClaim = -1; // a metadata chunk before the format, claiming this size
    int blockAlign = -1;        // the format's block align, and the frame size written; -1: the true one
    bool secondData = false;    // a second data chunk after the first
    std::vector<float> floats;  // the samples of a 32-bit float file, in place of random bytes

    WavFields format (int t, int b, int sub = 0) const { auto s = *this; s.tag = t; s.bits = b; s.subTag = sub; return s; }
    WavFields at (juce::uint32 r) const { auto s = *this; s.rate = r; return s; }
    WavFields holding (int f) const { auto s = *this; s.frames = f; return s; }
    WavFields claiming (juce::int64 bytes) const { auto s = *this; s.claimed = bytes; return s; }
    WavFields withMetadataClaiming (juce::int64 bytes) const { auto s = *this; s.bextClaim = bytes; return s; }
    WavFields aligned (int bytes) const { auto s = *this; s.blockAlign = bytes; return s; }
    WavFields withSecondData() const { auto s = *this; s.secondData = true; return s; }
    // Replaces the random data with these samples and derives frames from them: six floats in
    // stereo make 3 frames.
    WavFields holdingFloats (std::vector<float> samples) const
    {
        auto s = format (3, 32);
        s.frames = static_cast<int> (samples.size()) / s.channels;
        s.floats = std::move (samples);
        return s;
    }
};

// With the defaults the layout is the 12-byte RIFF header, a 24-byte fmt chunk and an 8-byte data
// header, so samples start at byte 44 and 4800 frames of 4 bytes end at byte 19244, where a second
// data chunk begins.
juce::MemoryBlock wavBytes (const WavFields& fields)
{
    // A given blockAlign also sets how many bytes each frame takes in the file, so a mismatch
    // between header and samples is never written.
    const int bytesPerFrame = fields.blockAlign >= 0 ? fields.blockAlign : fields.channels * fields.bits / 8;
    const auto dataBytes = static_cast<juce::int64> (fields.frames) * bytesPerFrame;
    const bool extensible = fields.tag == 0xfffe;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size is a fixed large value, not the true length; the cases rest on the chunk sizes
    // instead.
    out.writeInt (0x7fffffff);
    out.write ("WAVE", 4);
    if (fields.bextClaim >= 0)
    {
        out.write ("bext", 4);
        out.writeInt (static_cast<int> (static_cast<juce::uint32> (fields.bextClaim)));
        out.writeRepeatedByte (0, 16);
    }
    out.write ("fmt ", 4);
    // The extensible fmt body is 40 bytes: the usual 16 plus a 2-byte extension size and the 22
    // bytes it announces.
    out.writeInt (extensible ? 40 : 16);
    out.writeShort (static_cast<short> (fields.tag));
    out.writeShort (static_cast<short> (fields.channels));
    out.writeInt (static_cast<int> (fields.rate));
    // The byte rate: at 100000000 Hz with 4-byte frames this is 400000000, still within 32 bits.
    out.writeInt (static_cast<int> (fields.rate * static_cast<juce::uint32> (bytesPerFrame)));
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (static_cast<short> (fields.bits));
    if (extensible)
    {
        out.writeShort (22);
        out.writeShort (static_cast<short> (fields.bits));
        // The channel mask, chosen by channel count only.
        out.writeInt (fields.channels == 2 ? 3 : 4);
        // The sub-format GUID: the format tag, then the fixed WAVE suffix.
        const unsigned char suffix[] { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.writeShort (static_cast<short> (fields.subTag));
        out.write (suffix, sizeof (suffix));
    }
    out.write ("data", 4);
    // The size field is the claim when one is set, otherwise the true data size.
    out.writeInt (static_cast<int> (static_cast<juce::uint32> (fields.claimed >= 0 ? fields.claimed : dataBytes)));
    // A fixed seed, so every run writes the same sample bytes.
    juce::Random random (1);
    if (! fields.floats.empty())
        out.write (fields.floats.data(), fields.floats.size() * sizeof (float));
    else
        for (juce::int64 i = 0; i < dataBytes; ++i)
            out.writeByte (static_cast<char> (random.nextInt (256)));
    // The second chunk holds zeros, as many bytes as the first one truly holds.
    if (fields.secondData)
    {
        out.write ("data", 4);
        out.writeInt (static_cast<int> (dataBytes));
        out.writeRepeatedByte (0, static_cast<size_t> (dataBytes));
    }
    return out.getMemoryBlock();
}

// An AIFF or AIFC file written field by field. Its samples peak at exactly
// half of full scale, -6.02 dBFS, in every encoding.
struct AiffFields
{
    int bits = 16;                     // the sample size COMM gives
    const char* compression = nullptr; // an AIFC compression type; plain AIFF without
    bool sound = true;                 // an SSND chunk
    bool secondSound = false;          // a second SSND chunk after the first

    AiffFields sized (int b) const { auto s = *this; s.bits = b; return s; }
    AiffFields compressed (const char* c, int b) const { auto s = *this; s.compression = c; s.bits = b; return s; }
    AiffFields withoutSound() const { auto s = *this; s.sound = false; return s; }
    AiffFields withSecondSound() const { auto s = *this; s.secondSound = true; return s; }
};

// Every encoding gets 4800 stereo frames of a seven-step ramp from -0.5 to 0.5, so a reader that
// decodes correctly reports a peak of exactly half scale.
juce::MemoryBlock aiffBytes (const AiffFields& fields)
{
    constexpr int channels = 2, frames = 4800;
    const bool floating = fields.compression != nullptr && juce::String (fields.compression) == "fl32";
    const bool littleEndian = fields.compression != nullptr && juce::String (fields.compression) == "sowt";
    // Samples fill whole bytes, left-justified; float samples take four whatever COMM says.
    const int bytesPerSample = floating ? 4 : (fields.bits + 7) / 8;

    juce::MemoryOutputStream sound;
    for (int i = 0; i < frames * channels; ++i)
    {
        // Each frame's step (frame index mod 7, minus 3) over 3, times 0.5: -0.5, -1/3, ..., 0.5,
        // the same on both channels.
        const double value = 0.5 * ((i / channels) % 7 - 3) / 3.0;
        juce::uint64 word = 0;
        if (floating)
        {
            const auto f = static_cast<float> (value);
            juce::uint32 bits;
            std::memcpy (&bits, &f, sizeof (bits));
            word = bits;
        }
        else
            word = static_cast<juce::uint64> (static_cast<juce::int64> (std::round (std::ldexp (value, 8 * bytesPerSample - 1))));
        for (int b = 0; b < bytesPerSample; ++b)
        {
            // Big-endian byte order unless the compression is sowt, which stores the low byte
            // first.
            const int shift = 8 * (littleEndian ? b : bytesPerSample - 1 - b);
            sound.writeByte (static_cast<char> ((word >> shift) & 0xff));
        }
    }

    juce::MemoryOutputStream body;
    body.write (fields.compression != nullptr ? "AIFC" : "AIFF", 4);
    body.write ("COMM", 4);
    // COMM is 18 bytes, plus the 4-byte compression type and the 2-byte empty name for AIFC.
    body.writeIntBigEndian (fields.compression != nullptr ? 24 : 18);
    body.writeShortBigEndian (channels);
    body.writeIntBigEndian (frames);
    body.writeShortBigEndian (static_cast<short> (fields.bits));
    const unsigned char rate48k[10] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    body.write (rate48k, sizeof (rate48k));
    if (fields.compression != nullptr)
    {
        body.write (fields.compression, 4);
        body.writeShortBigEndian (0);
    }
    // Writes zero, one or two identical SSND chunks. With the header of 12 bytes, COMM of 26 and
    // the 16 bytes of SSND header and fields, the samples of the first end at byte 19254, where
    // the second starts.
    for (int n = fields.sound ? (fields.secondSound ? 2 : 1) : 0; n > 0; --n)
    {
        body.write ("SSND", 4);
        // The chunk size counts the 8 bytes of offset and block size ahead of the samples.
        body.writeIntBigEndian (static_cast<int> (8 + sound.getDataSize()));
        body.writeIntBigEndian (0);
        body.writeIntBigEndian (0);
        body << sound.getMemoryBlock();
    }

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // FORM's size is the true length of everything after it, unlike the WAV builder's fixed RIFF
    // size.
    out.writeIntBigEndian (static_cast<int> (body.getDataSize()));
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

// The first numBytes of an AIFF file of 4800 stereo frames.
juce::MemoryBlock cutAiff (const juce::File& scratch, int numBytes)
{
    const auto file = scratch.getChildFile ("whole.aiff");
    {
        juce::AudioBuffer<float> audio (2, 4800);
        audio.clear();
        juce::AiffAudioFormat aiff;
        // Written by the framework's own AIFF writer, silent 16-bit stereo; the inner scope closes
        // the writer before the file is read back.
        std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    file.deleteFile();
    // Truncates the whole file; the 10054 bytes used below are expected to leave 2500 complete
    // frames, 10000 bytes of 16-bit stereo samples.
    bytes.setSize (static_cast<size_t> (numBytes));
    return bytes;
}

// A marker and a 32-bit size ahead of the text, with no terminating zero after it.
juce::MemoryBlock stateBlock (const void* text, size_t size)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    return out.getMemoryBlock();
}

// A host state block whose plug-in part is the given bytes.
juce::MemoryBlock hostState (const juce::MemoryBlock& pluginPart)
{
    juce::XmlElement head ("VST3PluginState");
    // The plug-in part is stored as base64 text, which makes the host block about a third larger
    // than the plug-in part.
    head.createNewChildElement ("IComponent")->addTextElement (pluginPart.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (head, block);
    return block;
}

// A name longer than one file system entry may take.
juce::String tooLongName (const char* extension)
{
    // Always 256 characters: one more than a single directory entry may hold on common file
    // systems.
    return juce::String::repeatedString ("n", 256 - static_cast<int> (strlen (extension))) + extension;
}
} // namespace

TEST (RenderTool, DamagedAndHostileInputFailOrRenderWhatIsThereAndLeaveNothingBehind)
{
    ToolFolder scratch;
    // renderedLength for cases in which the tool must fail and write nothing.
    constexpr juce::int64 noOutput = -1;
    struct Case
    {
        const char* what;
        juce::MemoryBlock input;    // written as case.wav
        juce::StringArray args;     // after the input; "-o out.wav" is added
        juce::int64 renderedLength; // frames in out.wav, or noOutput: the tool fails
        // An empty message matches any output.
        const char* message;        // a part of what it prints, on either stream
        // The name passed to the tool; the pipe case reads from the FIFO instead of the case.wav
        // still written.
        const char* inputName = "case.wav";
    };
    // Twelve bytes ending in a UTF-8 lead byte with nothing after it; 8 bytes of header plus these
    // 12 make the 20 written to cut.state.
    const char cutCharacter[] = "<PARAMS x=\"\xc3";
    const char notParams[] = "<OTHER/>";
    const WavFields wav;
    const AiffFields aiff;
    // The default WAV: 4800 frames of 16-bit stereo at 48000 Hz, the input of every state and
    // output case.
    const auto plain = wavBytes (wav);
    const auto inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // One +inf and one NaN among six floats, 3 stereo frames; the largest finite magnitude, 0.5,
    // is the -6.02 dBFS the case expects.
    const std::vector<float> nonFinite { 0.25f, inf, nan, -0.5f, 0.0f, 0.125f };
    // In cut short, 8000000 claimed bytes over 4-byte frames are the 2000000 in the message; the
    // tool renders the 25000 frames present.
    const Case cases[] {
        { "cut short", wavBytes (wav.holding (25000).claiming (8000000)), {}, 25000,
          "header says 2000000 samples, the file holds 25000" },
        { "header claims 4 GB", wavBytes (wav.claiming (0xfffffff0)), {}, 4800, "the file holds 4800" },
        { "AIFF cut short", cutAiff (scratch.folder, 10054), {}, 2500, "header says 4800 samples, the file holds 2500" },
        { "header only", wavBytes (wav.holding (0)), {}, noOutput, "holds no audio" },
        { "header only, claiming samples", wavBytes (wav.holding (0).claiming (1000000)), {}, noOutput, "holds no audio" },
        { "metadata claims 4 GB", wavBytes (wav.withMetadataClaiming (0xfffffff0)), {}, noOutput, "damaged" },
        { "A-law", wavBytes (wav.format (6, 8)), {}, noOutput, "unsupported encoding (A-law)" },
        { "mu-law", wavBytes (wav.format (7, 8)), {}, noOutput, "unsupported encoding (mu-law)" },
        { "IMA-ADPCM", wavBytes (wav.format (0x11, 4)), {}, noOutput, "unsupported encoding (IMA-ADPCM)" },
        { "MS-ADPCM", wavBytes (wav.format (2, 4)), {}, noOutput, "unsupported encoding (MS-ADPCM)" },
        { "64-bit float", wavBytes (wav.format (3, 64)), {}, noOutput, "unsupported encoding (64-bit float)" },
        { "extensible A-law", wavBytes (wav.format (0xfffe, 8, 6)), {}, noOutput, "unsupported encoding (A-law)" },
        { "extensible 24-bit PCM", wavBytes (wav.format (0xfffe, 24, 1)), {}, 4800, "" },
        { "1 Hz", wavBytes (wav.at (1)), {}, noOutput, "runs at 1 Hz; rates from 8000 to 384000 Hz" },
        { "100 MHz", wavBytes (wav.at (100000000)), {}, noOutput, "runs at 100000000 Hz; rates from 8000" },
        { "block align of 8 with 8-byte frames, for 16-bit stereo", wavBytes (wav.aligned (8)), {}, noOutput,
          "block align is 8 bytes, but 2 channels of 16-bit samples take 4" },
        { "a second data chunk", wavBytes (wav.withSecondData()), {}, 4800, "a second data chunk, at byte 19244, is not read" },
        { "infinite and NaN samples", wavBytes (wav.holdingFloats (nonFinite)), {}, 3,
          "input peak: not finite: 1 +inf, 1 nan samples; the finite ones peak at -6.02 dBFS" },
        { "AIFF 8-bit", aiffBytes (aiff.sized (8)), {}, 4800, "input peak: -6.02 dBFS" },
        { "AIFF 24-bit", aiffBytes (aiff.sized (24)), {}, 4800, "input peak: -6.02 dBFS" },
        { "AIFC little-endian 16-bit", aiffBytes (aiff.compressed ("sowt", 16)), {}, 4800, "input peak: -6.02 dBFS" },
        { "AIFC 32-bit float", aiffBytes (aiff.compressed ("fl32", 32)), {}, 4800, "input peak: -6.02 dBFS" },
        { "AIFF 12-bit", aiffBytes (aiff.sized (12)), {}, noOutput, "AIFF sample size 12 is not supported" },
        { "AIFF 64-bit", aiffBytes (aiff.sized (64)), {}, noOutput, "AIFF sample size 64 is not supported" },
        { "AIFC float claiming 16 bits", aiffBytes (aiff.compressed ("fl32", 16)), {}, noOutput,
          "AIFC float (fl32) sample size 16 is not supported" },
        { "AIFC mu-law", aiffBytes (aiff.compressed ("ulaw", 16)), {}, noOutput, "AIFC compression 'ulaw' is not supported" },
        { "AIFF without SSND", aiffBytes (aiff.withoutSound()), {}, noOutput, "no sound data (SSND) chunk" },
        { "AIFF with a second SSND", aiffBytes (aiff.withSecondSound()), {}, 4800, "a second SSND chunk, at byte 19254, is not read" },
        { "state cut inside a character", plain, { "--state", "cut.state" }, noOutput, "not a JUCE binary state block" },
        { "state with garbage for the plug-in", plain, { "--state", "garbage.state" }, noOutput, "the plug-in refused the state" },
        { "state of another kind", plain, { "--state", "other.state" }, noOutput, "the plug-in refused the state" },
        { "output name too long", plain, { "-o", tooLongName (".wav") }, noOutput, "File name too long" },
        { "state name too long", plain, { "--save-state", tooLongName (".state") }, noOutput, "File name too long" },
        // 126 characters, but 252 UTF-16 units for Windows and 504 bytes for Linux before the extension.
        { "output name of emoji too long", plain, { "-o", juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5"), 126) + ".wav" },
          noOutput, "File name too long" },
        { "output and state are one file", plain, { "--save-state", "out.wav" }, noOutput, "name the same file" },
        { "state whose document is 900 KiB", plain, { "--state", "large.state" }, 4800, "" },
        { "state larger than any the plug-in reads", plain, { "--state", "huge.state" }, noOutput, "is larger than" },
#if ! JUCE_WINDOWS
        { "state is a link to the output", plain, { "--save-state", "alias.state" }, noOutput, "name the same file" },
        { "output on a full disk", plain, { "-o", "/dev/full" }, noOutput, "\"/dev/full\" could not be written: No space left on device" },
        { "state on a full disk", plain, { "--save-state", "/dev/full" }, noOutput, "could not be written: No space left on device" },
        { "state without end", plain, { "--state", "/dev/zero" }, noOutput, "/dev/zero is not a regular file (a character device)" },
        { "input from a pipe without a writer", {}, {}, noOutput, "pipe is not a regular file (a pipe)", "pipe" },
        { "side chain from a pipe without a writer", plain, { "--sidechain", "pipe" }, noOutput, "pipe is not a regular file (a pipe)" },
        { "state from a pipe without a writer", plain, { "--state", "pipe" }, noOutput, "pipe is not a regular file (a pipe)" },
        { "output is a socket", plain, { "-o", "sock" }, noOutput, "sock is a socket" },
        { "state output is a socket", plain, { "--save-state", "sock" }, noOutput, "sock is a socket" },
#endif
    };
    // The header inside promises all of the text and the 20 bytes hold all of it, yet the text
    // stops inside a character.
    scratch.folder.getChildFile ("cut.state").replaceWithData (stateBlock (cutCharacter, strlen (cutCharacter)).getData(), 20);
    const char notXml[] = "\x01\x02 no XML here <<<";
    // The host layer is sound, but the plug-in part inside it is not XML.
    const auto garbage = hostState (stateBlock (notXml, strlen (notXml)));
    scratch.folder.getChildFile ("garbage.state").replaceWithData (garbage.getData(), garbage.getSize());
    // Well-formed XML whose root is not PARAMS.
    const auto other = hostState (stateBlock (notParams, strlen (notParams)));
    scratch.folder.getChildFile ("other.state").replaceWithData (other.getData(), other.getSize());
    // A plug-in document far larger than the plug-in writes, yet within what
    // it reads: the host block around it is larger than the document limit.
    const auto largeText = "<PARAMS><!--" + std::string (900 * 1024, ' ') + "--></PARAMS>";
    const auto large = hostState (stateBlock (largeText.data(), largeText.size()));
    EXPECT_GT (large.getSize(), ztstate::maxDocumentBytes);
    scratch.folder.getChildFile ("large.state").replaceWithData (large.getData(), large.getSize());
    // All zeros, one byte above the host limit, so the size alone is what must be refused.
    juce::MemoryBlock huge (zthost::HostedPlugin::maxHostStateBytes + 1, true);
    scratch.folder.getChildFile ("huge.state").replaceWithData (huge.getData(), huge.getSize());
#if ! JUCE_WINDOWS
    // alias.state points at out.wav, though out.wav itself does not exist between cases.
    ASSERT_TRUE (scratch.folder.getChildFile ("out.wav").createSymbolicLink (scratch.folder.getChildFile ("alias.state"), true));
    // A FIFO that no process writes to or reads from.
    ASSERT_EQ (mkfifo (scratch.folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0644), 0);
    const int listener = socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto socketPath = scratch.folder.getChildFile ("sock").getFullPathName();
    // sun_path is a fixed array; a longer path would be cut or overflow in strcpy.
    ASSERT_LT (socketPath.getNumBytesAsUTF8(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.toRawUTF8());
    // Binding creates the socket file; closing the descriptor leaves that file in the folder for
    // the socket cases.
    ASSERT_EQ (bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    close (listener);
#endif
    // The folder with all fixtures in place; after every case it must list exactly these names
    // again, with any output and temporary files gone.
    const auto withStates = fileNames (scratch.folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto input = scratch.folder.getChildFile ("case.wav");
        // Rewritten for each case and deleted after it, so it never shows in the comparison.
        input.replaceWithData (c.input.getData(), c.input.getSize());
        juce::StringArray args { c.inputName };
        args.addArray (c.args);
        // Cases that name their own output keep it; the rest write out.wav.
        if (! c.args.contains ("-o"))
            args.addArray ({ "-o", "out.wav" });
        const auto result = runTool (scratch.folder, args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        input.deleteFile();

        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        const auto out = scratch.folder.getChildFile ("out.wav");
        if (c.renderedLength == noOutput)
        {
            EXPECT_NE (result.exitCode, 0) << result.output;
            // A failed run must not leave an output, a partial state or any other file behind.
            EXPECT_EQ (fileNames (scratch.folder), withStates);
        }
        else
        {
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_EQ (readWavInfo (out).length, c.renderedLength);
            // Removed before the listing so that a successful case compares against the same names
            // as a failed one.
            out.deleteFile();
            EXPECT_EQ (fileNames (scratch.folder), withStates);
        }
    }
}

TEST (RenderTool, SaysWhatItDidWithAnOddSideChain)
{
    ToolFolder scratch;
    using namespace zthost::signals;
    // 0.25 s at 48000 Hz, 12000 samples, mono; keyLong is 1 s, 48000 samples, stereo.
    writeWav (scratch.folder.getChildFile ("keyShort.wav"), sine (48000.0, 0.25, 1, 100.0, -6.0), 48000.0);
    writeWav (scratch.folder.getChildFile ("keyLong.wav"), sine (48000.0, 1.0, 2, 100.0, -6.0), 48000.0);

    struct Case
    {
        juce::StringArray args;
        bool renders;
        const char* message;
    };
    const Case cases[] {
        { { "--sidechain", "keyShort.wav" }, true, "side chain has 12000 samples, the input 24000: the rest is keyed by silence" },
        { { "--sidechain", "keyLong.wav" }, true, "side chain has 48000 samples, the input 24000: its last 24000 are not used" },
        { { "--set", "gateKey=1" }, true, "gateKey=1 without --sidechain" },
        { { "--sidechain", "key44k.wav" }, false, "side chain runs at 44100 Hz, the input at 48000 Hz" },
    };
    for (const auto& c : cases)
    {
        // The arguments name the case, since none carries a description.
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto args = c.args;
        // The input always comes first, ahead of the case's options.
        args.insert (0, "in.wav");
        const auto result = runTool (scratch.folder, args, juce::ChildProcess::wantStdErr);
        // Compares success with the expectation in both directions: an unexpected failure fails
        // the case as much as an unexpected render.
        EXPECT_EQ (result.exitCode == 0, c.renders) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
    }
}

TEST (RenderTool, HelpListsEveryParameterWithItsRange)
{
    ScratchFolder scratch;
    const auto result = runTool (scratch.folder, { "--help" }, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (result.exitCode, 0);

    EXPECT_TRUE (result.output.contains ("-o, --output")) << result.output;
    // The limits an option's value is refused by are told before they refuse it.
    for (const auto* limit : { "1 to 65536", "at most 3600", "from 8000 to 384000" })
        EXPECT_TRUE (result.output.contains (limit)) << limit;
    const auto lines = juce::StringArray::fromLines (result.output);
    for (const auto* id : ztparams::parameterIds)
    {
        // A parameter's line starts with two spaces, its id and a space, so an id that is a prefix
        // of another is not counted twice.
        const auto prefix = "  " + juce::String (id) + " ";
        int found = 0;
        for (const auto& line : lines)
            found += line.startsWith (prefix) ? 1 : 0;
        // Exactly one line per id: none missing, none listed twice.
        EXPECT_EQ (found, 1) << id;
    }
    // Whole lines, so the column layout, units, ranges and defaults must match character for
    // character.
    for (const auto* line : { "  compThr      -10 .. 20 (threshold = value - 20 dBFS), default 20",
                              "  gateRel      30 .. 3000 ms, default 300", "  gateMode     0 Off, 1 Expander, 2 Gate; default 0",
                              "  compAuto     0 or 1 (off/on), default 1" })
        EXPECT_TRUE (lines.contains (line)) << line;
}

#if JUCE_LINUX
TEST (RenderTool, AnInterruptedRenderLeavesNoFile)
{
    ScratchFolder scratch;
    // The shell starts a long render, waits for its temporary file and
    // interrupts it as Ctrl-C would.
    const juce::String script = "\"$0\" --plugin \"$1\" --generate drums --seconds 3600 -o out.wav 2> /dev/null & pid=$!; "
                                + waitUntil ("ls -A | grep -q zt-save") + "kill -INT $pid; wait $pid; echo rc=$?";
    const auto output = runToolScript (scratch.folder, script);
    // 130 is the shell's status for a process ended by signal 2, SIGINT: 128 plus 2.
    EXPECT_TRUE (output.contains ("rc=130")) << output;
    // Neither the temporary file nor out.wav may remain.
    EXPECT_EQ (fileNames (scratch.folder), juce::StringArray());
}

TEST (RenderTool, AnInterruptWhileWaitingForAPipesReaderEndsTheRun)
{
    ScratchFolder scratch;
    ASSERT_EQ (mkfifo (scratch.folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0644), 0);
    // Nobody ever reads the pipe: the tool says it waits, and is interrupted there.
    const juce::String script = "\"$0\" --plugin \"$1\" --generate drums -o pipe --save-state pipe.state 2> err.txt & pid=$!; "
                                + waitUntil ("grep -q 'waiting for its reader' err.txt") + "kill -INT $pid; wait $pid; echo rc=$?; cat err.txt; rm err.txt";
    const auto output = runToolScript (scratch.folder, script);
    EXPECT_TRUE (output.contains ("rc=130")) << output;
    EXPECT_TRUE (output.contains ("could not be written: interrupted")) << output;
    // Only the FIFO the test made may remain: no state file and no error file.
    EXPECT_EQ (fileNames (scratch.folder), juce::StringArray ({ "pipe" }));
}
#endif

TEST (GeneratedSignals, BlocksJoinToTheWholeSignal)
{
    using namespace zthost::signals;
    // 1.3 s at 44100 Hz is 57330 samples; with blocks of 333 the last holds 57330 - 172 * 333 = 54
    // samples.
    const double rate = 44100.0, seconds = 1.3;
    const auto wholeDrums = drums (rate, seconds, 2);
    const auto wholeSine = sine (rate, seconds, 2, 440.0, -6.0);

    for (const int blockSize : { 1, 333, 4096 })
    {
        SCOPED_TRACE (blockSize);
        for (const auto* whole : { &wholeDrums, &wholeSine })
        {
            // A fresh generator for each block size, so every run starts from its first sample.
            auto generator = whole == &wholeDrums ? makeDrums (rate, seconds) : makeSine (rate, seconds, 440.0, -6.0);
            ASSERT_EQ (generator->getLength(), whole->getNumSamples());
            juce::AudioBuffer<float> block (2, blockSize);
            bool same = true;
            for (int start = 0; start < whole->getNumSamples(); start += blockSize)
            {
                // Asks for a full block even at the end; only the first n samples are compared.
                generator->next (block, blockSize);
                const int n = juce::jmin (blockSize, whole->getNumSamples() - start);
                for (int ch = 0; ch < 2; ++ch)
                    same = same && std::memcmp (block.getReadPointer (ch), whole->getReadPointer (ch, start), sizeof (float) * static_cast<size_t> (n)) == 0;
            }
            EXPECT_TRUE (same);
        }
    }
}
