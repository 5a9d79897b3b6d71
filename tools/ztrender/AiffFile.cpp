/*
 * Reads the chunk list of an AIFF or AIFC file into an AiffLayout without trusting its sizes, then
 * rebuilds a minimal AIFC header for the framework's reader. scanAiff walks the chunks from byte
 * 12 to the end of the file and records COMM's format and where SSND's samples start. It then
 * checks the encoding and cuts the frame count to what both the chunks and the file size allow.
 * cleanAiffStream expects a layout that scanAiff accepted, with an empty problem. It writes that
 * layout's channels, bits, rate, encoding and available frames into a fixed 60-byte header placed
 * before the file's data range.
 */
#include "AiffFile.h"

#include "JoinedStream.h"

#include <cmath>
#include <cstring>

namespace ztrender
{
namespace
{
constexpr juce::int64 largestFrameCount = 0x7fffffff; // the reader counts frames in a signed 32-bit field

juce::uint32 bigEndian32 (const unsigned char* p)
{
    return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | juce::uint32 (p[3]);
}

// The 80-bit extended float COMM gives the rate in; 0 for a negative one.
double extendedToDouble (const unsigned char* p)
{
    // The exponent is 15 bits with a bias of 16383, and the sign bit is tested separately. The
    // 64-bit mantissa carries its integer bit, hence the extra 63. Example: 44100 is stored as
    // exponent 16398 with mantissa 44100 * 2^48, so the result is 44100 * 2^48 * 2^(16398 - 16383
    // - 63) = 44100.
    const int exponent = ((p[0] & 0x7f) << 8) | p[1];
    const auto mantissa = (static_cast<juce::uint64> (bigEndian32 (p + 2)) << 32) | bigEndian32 (p + 6);
    if ((p[0] & 0x80) != 0 || mantissa == 0)
        return 0.0;
    return std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
}

void writeExtended (juce::OutputStream& out, double value)
{
    int exponent = 0;
    const double fraction = std::frexp (value, &exponent); // value = fraction * 2^exponent, fraction in [0.5, 1)
    // Scaling the fraction by 2^64 puts its leading 1 in the top bit, the explicit integer bit, so
    // the stored exponent is one less. Example: 44100 = 0.673 * 2^16 is written as exponent 16398
    // and mantissa 44100 * 2^48, which is what extendedToDouble reads back.
    const auto mantissa = static_cast<juce::uint64> (std::ldexp (fraction, 64));
    out.writeShortBigEndian (static_cast<short> (16383 + exponent - 1));
    out.writeInt64BigEndian (static_cast<juce::int64> (mantissa));
}

juce::String chunkName (const char* id)
{
    juce::String name;
    for (int i = 0; i < 4; ++i)
    {
        const auto c = static_cast<unsigned char> (id[i]);
        // Printable ASCII is shown as it is and any other byte as \xNN, so a damaged id still
        // prints on one line.
        name << (c >= 0x20 && c < 0x7f ? juce::String::charToString (static_cast<juce::juce_wchar> (c))
                                       : "\\x" + juce::String::toHexString (c).paddedLeft ('0', 2));
    }
    return "'" + name + "'";
}

// The sample formats the framework's AIFF reader decodes: 8, 16, 24 and
// 32-bit integers either way round, and 32-bit big-endian floats.
juce::String checkEncoding (AiffLayout& layout, const juce::String& form, const char* compression)
{
    const auto is = [&] (const char* code) { return std::memcmp (compression, code, 4) == 0; };
    // fl32 fixes the sample size at 32. sowt marks little-endian integers, while NONE and twos are
    // big-endian integers. Any other code is refused.
    if (is ("fl32") || is ("FL32"))
    {
        layout.floatingPoint = true;
        if (layout.bits != 32)
            return form + " float (fl32) sample size " + juce::String (layout.bits) + " is not supported: its samples are 32 bits";
    }
    else if (is ("sowt"))
        layout.littleEndian = true;
    else if (! is ("NONE") && ! is ("twos"))
        return form + " compression " + chunkName (compression) + " is not supported";

    // fl32 reaches this only with 32 bits, so in practice this check applies to the integer
    // encodings.
    if (layout.bits != 8 && layout.bits != 16 && layout.bits != 24 && layout.bits != 32)
        return form + " sample size " + juce::String (layout.bits) + " is not supported (8, 16, 24 and 32 are)";
    // An empty string means the encoding is accepted.
    return {};
}
} // namespace

AiffLayout scanAiff (juce::InputStream& stream)
{
    AiffLayout layout;
    const auto fileSize = stream.getTotalLength();
    stream.setPosition (0);
    char head[12] {};
    // Not a FORM file of type AIFF or AIFC: isAiff stays false and problem stays empty, leaving
    // the caller to try other readers.
    if (stream.read (head, 12) != 12 || std::memcmp (head, "FORM", 4) != 0
        || (std::memcmp (head + 8, "AIFF", 4) != 0 && std::memcmp (head + 8, "AIFC", 4) != 0))
        return layout;

    layout.isAiff = true;
    const bool aifc = std::memcmp (head + 8, "AIFC", 4) == 0;
    const juce::String form = aifc ? "AIFC" : "AIFF";
    bool haveCommon = false;
    juce::int64 commonFrames = 0, soundBytes = -1;
    // Kept when the file is plain AIFF or its AIFC COMM is too short to hold a compression type.
    char compression[4] = { 'N', 'O', 'N', 'E' };
    juce::String overrun;

    // Every chunk takes at least eight bytes of the file, so this ends. The
    // FORM size is not trusted: writers that stream leave it wrong.
    for (juce::int64 at = 12; at + 8 <= fileSize;)
    {
        // Each chunk is read from its own offset, so a short read in one chunk cannot shift the
        // next.
        stream.setPosition (at);
        unsigned char chunk[8] {};
        stream.read (chunk, 8);
        const auto* id = reinterpret_cast<const char*> (chunk);
        const auto length = static_cast<juce::int64> (bigEndian32 (chunk + 4));
        const auto bodyStart = at + 8;
        const auto is = [&] (const char* tag) { return std::memcmp (id, tag, 4) == 0; };

        if (is ("COMM"))
        {
            if (haveCommon)
            {
                layout.problem = "damaged: more than one COMM chunk";
                return layout;
            }
            unsigned char body[22] {};
            // An AIFC COMM of 22 bytes or more gives channels, frames, bits, the 10-byte rate and
            // the compression type. A shorter one, or plain AIFF, gives only the first 18 bytes.
            const int wanted = aifc && length >= 22 ? 22 : 18;
            if (length < 18 || stream.read (body, wanted) != wanted)
            {
                layout.problem = "damaged: its COMM chunk is too short";
                return layout;
            }
            haveCommon = true;
            // Channels and bits are read as signed 16-bit values, so a count with the top bit set
            // comes out negative. Non-positive channels are refused below, and such bits are
            // refused by checkEncoding.
            layout.channels = static_cast<short> ((body[0] << 8) | body[1]);
            commonFrames = bigEndian32 (body + 2);
            layout.bits = static_cast<short> ((body[6] << 8) | body[7]);
            layout.sampleRate = extendedToDouble (body + 8);
            if (wanted == 22)
                std::memcpy (compression, body + 18, 4);
        }
        else if (is ("SSND") && layout.dataStart > 0)
        {
            // The reader would play one of them and drop the other unheard.
            if (layout.warning.isEmpty())
                layout.warning = "a second SSND chunk, at byte " + juce::String (at) + ", is not read: rendering the first";
        }
        else if (is ("SSND"))
        {
            // A file cut inside the offset field holds no samples: the
            // offset is then taken as 0 and the caller finds none.
            unsigned char body[8] {};
            const auto offset = stream.read (body, 8) == 8 ? static_cast<juce::int64> (bigEndian32 (body)) : 0;
            if (length < 8 || offset > length - 8)
            {
                layout.problem = "damaged: its SSND chunk's samples start past its end";
                return layout;
            }
            // Skips the offset and block-size fields and then the offset itself; soundBytes is
            // what SSND says remains. dataStart always lands past the 12-byte FORM header, so
            // dataStart > 0 marks that the first SSND has been taken.
            layout.dataStart = bodyStart + 8 + offset;
            soundBytes = length - 8 - offset;
        }
        // Chunks are padded to an even length: after a 17-byte chunk the next starts at bodyStart
        // + 18.
        const auto next = bodyStart + length + (length & 1);
        // Only the first overrun is kept, and it is reported only if COMM or SSND then turns out
        // missing. An SSND running past the end is handled instead by the frame count below.
        if (next > fileSize && overrun.isEmpty() && ! is ("SSND"))
            overrun = "damaged: its " + chunkName (id) + " chunk claims " + juce::String (length) + " bytes, more than the file holds";
        at = next;
    }

    if (! haveCommon || layout.dataStart == 0)
    {
        // An overrun explains why a chunk was not found, so it is named before the missing chunk
        // itself.
        layout.problem = overrun.isNotEmpty() ? overrun
                         : ! haveCommon       ? juce::String ("damaged: no COMM chunk")
                                              : juce::String ("no sound data (SSND) chunk");
        return layout;
    }
    if (layout.channels <= 0)
    {
        layout.problem = "damaged: its COMM chunk gives no channels";
        return layout;
    }
    // A plain AIFF file has big-endian integer samples whatever follows in COMM.
    layout.problem = checkEncoding (layout, form, aifc ? compression : "NONE");
    if (layout.problem.isNotEmpty())
        return layout;

    // Example: stereo 24-bit gives 6 bytes per frame. The value is positive here because channels
    // > 0 and bits is one of 8, 16, 24 or 32.
    layout.bytesPerFrame = layout.channels * layout.bits / 8;
    // Claimed frames are the smaller of COMM's count and what SSND's bytes hold, and available
    // frames are further cut to the bytes the file has past dataStart. Example for stereo 16-bit:
    // COMM gives 1000 frames, SSND 4000 sound bytes, and 2000 bytes lie on disk after dataStart.
    // That gives 1000 claimed and 500 available.
    layout.claimedFrames = juce::jmin (commonFrames, soundBytes / layout.bytesPerFrame);
    layout.availableFrames = juce::jmin (layout.claimedFrames, juce::jmax<juce::int64> (0, fileSize - layout.dataStart) / layout.bytesPerFrame);
    // The layout keeps its counts even when this problem is set.
    if (layout.availableFrames > largestFrameCount)
        layout.problem = "holds " + juce::String (layout.availableFrames) + " frames; at most " + juce::String (largestFrameCount)
                         + " are read";
    return layout;
}

std::unique_ptr<juce::InputStream> cleanAiffStream (const AiffLayout& layout, std::unique_ptr<juce::InputStream> file)
{
    // Only whole frames are passed on, so a partial last frame in the file is dropped.
    const auto dataBytes = layout.availableFrames * layout.bytesPerFrame;
    // twos is written as NONE, which means the same big-endian integers.
    const auto* compression = layout.floatingPoint ? "fl32" : layout.littleEndian ? "sowt" : "NONE";

    juce::MemoryOutputStream head;
    head.write ("FORM", 4);
    // The reader takes this size as signed and only as the end of its chunk walk.
    head.writeIntBigEndian (static_cast<int> (juce::jmin<juce::int64> (0x7fffffff, 52 + dataBytes)));
    head.write ("AIFC", 4);
    head.write ("COMM", 4);
    // 6 bytes of counts, 10 of rate, 4 of compression type and 2 for the empty name.
    head.writeIntBigEndian (24);
    head.writeShortBigEndian (static_cast<short> (layout.channels));
    // This fits the 32-bit field because scanAiff sets a problem once availableFrames exceeds
    // largestFrameCount.
    head.writeIntBigEndian (static_cast<int> (layout.availableFrames));
    head.writeShortBigEndian (static_cast<short> (layout.bits));
    writeExtended (head, layout.sampleRate);
    head.write (compression, 4);
    head.writeShortBigEndian (0); // an empty compression name, padded
    head.write ("SSND", 4);
    // 8 bytes for offset and block size plus the samples; only the size's low 32 bits are written.
    head.writeIntBigEndian (static_cast<int> (static_cast<juce::uint32> (8 + dataBytes)));
    // An offset of 0, so the samples follow this header directly, and a block size of 0.
    head.writeIntBigEndian (0);
    head.writeIntBigEndian (0);

    // 12 bytes of FORM header, 32 of COMM and 16 of SSND header.
    jassert (head.getDataSize() == 60);
    // The reader sees this header and the dataBytes bytes from dataStart given to JoinedStream,
    // never the file's own chunks.
    return std::make_unique<JoinedStream> (head.getMemoryBlock(), std::move (file), layout.dataStart, dataBytes);
}

} // namespace ztrender
