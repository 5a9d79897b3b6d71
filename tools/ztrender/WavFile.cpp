/*
 * Reads a WAV file's chunk list without trusting its sizes, then builds a minimal header for the
 * framework's reader. scanWav walks the chunks, keeps the format chunk's body and the position of
 * the first data chunk, and has checkFormat decode and validate the format fields into the layout.
 * It also clamps the frame count to what the file really holds. cleanWavStream relies on that
 * layout: it writes a fresh RF64 header around the same format body and passes the file on with
 * where its samples start and how many bytes of them to take.
 */
#include "WavFile.h"

#include "JoinedStream.h"

#include <cstring>

namespace ztrender
{
namespace
{
// WAVE_FORMAT_EXTENSIBLE, whose real encoding sits in the sub-format field further in.
constexpr int extensibleTag = 0xfffe;

juce::String encodingName (int tag, int bits)
{
    switch (tag)
    {
        case 1: return juce::String (bits) + "-bit PCM";
        case 2: return "MS-ADPCM";
        case 3: return juce::String (bits) + "-bit float";
        case 6: return "A-law";
        case 7: return "mu-law";
        case 0x11: return "IMA-ADPCM";
        case 0x31: return "GSM 6.10";
        case 0x50: return "MPEG";
        case 0x55: return "MP3";
        // Any other tag prints as four hex digits, so 0x161 gives "format tag 0x0161".
        default: return "format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
    }
}

// The encodings the framework's WAV reader decodes.
bool isDecodable (int tag, int bits)
{
    // Only integer PCM of 8, 16, 24 or 32 bits and 32-bit float pass; 64-bit float, for one, is
    // refused here.
    return (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || (tag == 3 && bits == 32);
}

juce::String checkFormat (WavLayout& layout)
{
    const auto size = layout.format.getSize();
    // The fixed fields end at byte 16: tag at 0, channels at 2, sample rate at 4, byte rate at 8,
    // block align at 12, bits at 14.
    if (size < 16)
        return "damaged: its format chunk is too short";
    const auto* f = static_cast<const char*> (layout.format.getData());
    int tag = juce::ByteOrder::littleEndianShort (f);
    layout.channels = juce::ByteOrder::littleEndianShort (f + 2);
    layout.sampleRate = static_cast<double> (juce::ByteOrder::littleEndianInt (f + 4));
    const int bits = juce::ByteOrder::littleEndianShort (f + 14);

    if (tag == extensibleTag)
    {
        // The extensible fields run from byte 16 to 40, with the sub-format GUID starting at byte
        // 24.
        if (size < 40)
            return "damaged: its extensible format chunk is too short";
        // The sub-format GUID begins with the plain format tag.
        tag = juce::ByteOrder::littleEndianShort (f + 24);
    }
    if (! isDecodable (tag, bits))
        return "unsupported encoding (" + encodingName (tag, bits) + ")";
    if (layout.channels <= 0)
        return "damaged: its format chunk gives no channels";
    // Two channels of 24-bit samples take 2 * 24 / 8 = 6 bytes a frame.
    layout.bytesPerFrame = layout.channels * bits / 8;
    // The reader steps through the samples by channels and sample size
    // alone; frames of any other size would be read out of step.
    const int blockAlign = juce::ByteOrder::littleEndianShort (f + 12);
    if (blockAlign != layout.bytesPerFrame)
        return "damaged: its block align is " + juce::String (blockAlign) + " bytes, but " + juce::String (layout.channels)
               + (layout.channels == 1 ? " channel" : " channels") + " of " + juce::String (bits) + "-bit samples take "
               + juce::String (layout.bytesPerFrame);
    return {};
}

} // namespace

WavLayout scanWav (juce::InputStream& stream)
{
    WavLayout layout;
    const auto fileSize = stream.getTotalLength();
    stream.setPosition (0);
    // RIFF and RF64 alike store the total-size field next, which is read past unused.
    const auto riff = stream.readInt();
    stream.readInt();
    const bool rf64 = riff == static_cast<int> (juce::ByteOrder::littleEndianInt ("RF64"));
    if ((riff != static_cast<int> (juce::ByteOrder::littleEndianInt ("RIFF")) && ! rf64)
        || stream.readInt() != static_cast<int> (juce::ByteOrder::littleEndianInt ("WAVE")))
        return layout;

    layout.isWav = true;
    // Stays -1 without a ds64 chunk; the data chunk's size then clamps it to 0.
    juce::int64 rf64DataSize = -1;
    // Every chunk takes at least eight bytes of the file, so this ends.
    for (auto at = stream.getPosition(); at + 8 <= fileSize; )
    {
        stream.setPosition (at);
        char name[4] {};
        stream.read (name, 4);
        // Unsigned, so a size near 4 GiB never turns negative; the step past it then lands beyond
        // the file's end and the loop stops.
        const auto length = static_cast<juce::uint32> (stream.readInt());
        const auto bodyStart = at + 8;
        const auto is = [&] (const char* tag) { return std::memcmp (name, tag, 4) == 0; };

        // A ds64 body holds the RIFF size, then the data size, then the sample count and a table
        // length, which is 28 bytes at least.
        if (is ("ds64") && rf64 && length >= 28)
        {
            stream.readInt64();
            rf64DataSize = stream.readInt64();
        }
        else if (is ("fmt ") && layout.dataStart == 0)
        {
            // Every encoding's format chunk fits in far less.
            if (length > 1024)
            {
                layout.problem = "damaged: its format chunk claims " + juce::String (length) + " bytes";
                return layout;
            }
            // A short read empties the block, so a truncated format chunk is treated as having no
            // format at all.
            layout.format.setSize (length, true);
            if (stream.read (layout.format.getData(), static_cast<int> (length)) != static_cast<int> (length))
                layout.format.setSize (0);
        }
        else if (is ("data"))
        {
            // The reader would play the first and drop the rest unheard.
            if (layout.dataStart > 0)
            {
                layout.warning = "a second data chunk, at byte " + juce::String (at) + ", is not read: rendering the first";
                // The first data chunk is already fully recorded, so returning here leaves a
                // layout that can still be rendered, with no problem set.
                return layout;
            }
            layout.dataStart = bodyStart;
            // RF64 marks a size too big for 32 bits as 0xffffffff and keeps the real one in ds64.
            const auto claimedBytes = rf64 && length == 0xffffffffu ? juce::jmax<juce::int64> (0, rf64DataSize)
                                                                     : static_cast<juce::int64> (length);
            if (layout.format.isEmpty())
            {
                layout.problem = "damaged: no format chunk before its samples";
                return layout;
            }
            layout.problem = checkFormat (layout);
            if (layout.problem.isNotEmpty())
                return layout;
            layout.claimedFrames = claimedBytes / layout.bytesPerFrame;
            // With 1,000,000 claimed bytes of 4-byte frames, claimedFrames is 250,000; if only
            // 400,000 bytes follow bodyStart, availableFrames is 100,000. A partial last frame is
            // dropped.
            layout.availableFrames = juce::jmin (layout.claimedFrames, (fileSize - bodyStart) / layout.bytesPerFrame);
            // The step uses the claimed size plus its pad byte, so chunks after the samples are
            // still visited; a claim beyond the file ends the loop.
            at = bodyStart + claimedBytes + (claimedBytes & 1);
            continue;
        }
        at = bodyStart + static_cast<juce::int64> (length) + (length & 1);
    }
    if (layout.dataStart > 0)
        return layout;

    // No samples at all: the caller finds none available.
    layout.problem = layout.format.isEmpty() ? "damaged: no format chunk" : checkFormat (layout);
    return layout;
}

std::unique_ptr<juce::InputStream> cleanWavStream (const WavLayout& layout, std::unique_ptr<juce::InputStream> file)
{
    // Whole available frames only, so the reader never meets a trailing partial frame or bytes
    // beyond the file.
    const auto dataBytes = layout.availableFrames * layout.bytesPerFrame;
    // Chunk bodies are padded to an even length, and the written size counts that pad byte.
    const auto formatSize = static_cast<int> (layout.format.getSize() + (layout.format.getSize() & 1));

    // RF64 always: the reader then takes the data size from the ds64 chunk.
    juce::MemoryOutputStream head;
    head.write ("RF64", 4);
    // The 32-bit RIFF size of 0xffffffff sends an RF64 reader to the ds64 chunk for the real
    // sizes.
    head.writeInt (-1);
    head.write ("WAVE", 4);
    head.write ("ds64", 4);
    head.writeInt (28);
    const juce::int64 headSize = 72 + formatSize;
    head.writeInt64 (headSize - 8 + dataBytes);
    head.writeInt64 (dataBytes);
    head.writeInt64 (layout.availableFrames);
    // A table length of zero: no other chunk sizes are given in ds64.
    head.writeInt (0);
    head.write ("fmt ", 4);
    head.writeInt (formatSize);
    head.write (layout.format.getData(), layout.format.getSize());
    if ((layout.format.getSize() & 1) != 0)
        head.writeByte (0);
    head.write ("data", 4);
    // The data size is likewise left to ds64's dataBytes.
    head.writeInt (-1);

    jassert (static_cast<juce::int64> (head.getDataSize()) == headSize);
    return std::make_unique<JoinedStream> (head.getMemoryBlock(), std::move (file), layout.dataStart, dataBytes);
}

} // namespace ztrender
