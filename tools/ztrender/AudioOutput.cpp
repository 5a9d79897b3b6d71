/*
 * Writes a render as a WAV file of interleaved little-endian 32-bit floats. It writes a fixed-size
 * header for the expected length first, then each block as it comes, and finally checks that
 * exactly that many samples arrived. The header switches to RF64 once the data reaches 4 GiB but
 * keeps the same size, so the samples start at the same byte whatever the length.
 */
#include "AudioOutput.h"

namespace ztrender
{
namespace
{
void writeChunkName (juce::MemoryOutputStream& out, const char* name)
{
    out.write (name, 4);
}
} // namespace

juce::MemoryBlock AudioOutput::header (double sampleRate, int channels, juce::int64 length)
{
    // The framework's layout: a fixed size whatever the length, with a JUNK
    // chunk that becomes the RF64 size chunk once the samples pass 4 GiB.
    const auto bytesPerFrame = static_cast<juce::int64> (channels) * 4;
    // Example: stereo with 48000 samples gives 8 bytes per frame, 384000 data bytes and a riffSize
    // of 384096.
    const auto dataBytes = bytesPerFrame * length;
    const bool rf64 = dataBytes >= 0x100000000LL;
    // In RF64 terms this counts WAVE 4, fmt 8 + 40, the data header 8 and ds64 8 + 28. The plain
    // layout's JUNK 60 and fmt 24 add up to the same 84.
    const auto riffSize = 4 + 8 + 40 + 8 + dataBytes + 8 + 28;

    juce::MemoryOutputStream out;
    writeChunkName (out, rf64 ? "RF64" : "RIFF");
    // An RF64 file carries -1 here and in the data size, and the real sizes go in ds64.
    out.writeInt (rf64 ? -1 : static_cast<int> (riffSize));
    writeChunkName (out, "WAVE");
    if (rf64)
    {
        writeChunkName (out, "ds64");
        out.writeInt (28);
        out.writeInt64 (riffSize);
        out.writeInt64 (dataBytes);
        // The remaining 12 bytes of the 28-byte ds64 body are zero.
        out.writeRepeatedByte (0, 12);
        writeChunkName (out, "fmt ");
        out.writeInt (40);
        // 0xfffe selects the extensible format, whose extra fields follow the common ones below.
        out.writeShort (static_cast<short> (0xfffe));
    }
    else
    {
        writeChunkName (out, "JUNK");
        out.writeInt (52);
        // 8 + 52 bytes equals ds64's 36 plus fmt's extra 24, so both layouts put the samples at
        // byte 104.
        out.writeRepeatedByte (0, 52);
        writeChunkName (out, "fmt ");
        out.writeInt (16);
        out.writeShort (3); // IEEE float
    }
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (sampleRate));
    // Byte rate is frame size times rate, for example 8 x 48000 = 384000.
    out.writeInt (static_cast<int> (static_cast<double> (bytesPerFrame) * sampleRate));
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (32);
    if (rf64)
    {
        // Extension size 22, then 32 valid bits, the channel mask and the 16-byte subformat.
        out.writeShort (22);
        out.writeShort (32);
        out.writeInt (0); // no channel mask for mono and stereo
        const unsigned char floatFormat[] { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.write (floatFormat, sizeof (floatFormat));
    }
    writeChunkName (out, "data");
    out.writeInt (rf64 ? -1 : static_cast<int> (dataBytes));
    return out.getMemoryBlock();
}

AudioOutput::AudioOutput (const juce::File& target, double sampleRate, int channelsIn, juce::int64 lengthIn, ztfiles::StopRequest stop)
    : file (target, std::move (stop)), channels (channelsIn), length (lengthIn)
{
    if (file.openedOk())
    {
        const auto bytes = header (sampleRate, channels, length);
        file.write (bytes.getData(), bytes.getSize());
    }
}

bool AudioOutput::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (! file.openedOk())
        return false;
    if (numSamples > interleavedSize)
    {
        // Grows only when a block is larger than any before it; interleavedSize is the capacity in
        // frames.
        interleaved.realloc (static_cast<size_t> (numSamples * channels));
        interleavedSize = numSamples;
    }
    // Frame i of channel ch goes to index i * channels + ch, and floats are stored little-endian
    // whatever the host's byte order.
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = block.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            interleaved[i * channels + ch] = juce::ByteOrder::swapIfBigEndian (in[i]);
    }
    if (! file.write (interleaved.get(), static_cast<size_t> (numSamples * channels) * sizeof (float)))
        return false;
    // Counted only after the bytes were written.
    written += numSamples;
    return true;
}

juce::Result AudioOutput::finish()
{
    // A render that stopped early or ran long is reported instead of finishing the file.
    if (file.openedOk() && written != length)
        return juce::Result::fail ("the render ended after " + juce::String (written) + " of " + juce::String (length) + " samples");
    return file.finish();
}

} // namespace ztrender
