/*
 * Presents head followed by bodyLength bytes of body, starting at bodyStart, as one seekable
 * stream. Positions are kept in joined terms, from 0 to head size plus bodyLength. A read copies
 * from head while the position lies inside it, then seeks body to the matching offset and reads
 * from there, so body is positioned again on every read.
 */
#include "JoinedStream.h"

#include <cstring>

namespace ztrender
{

JoinedStream::JoinedStream (juce::MemoryBlock headIn, std::unique_ptr<juce::InputStream> bodyIn, juce::int64 bodyStartIn,
                            juce::int64 bodyLengthIn)
    : head (std::move (headIn)), body (std::move (bodyIn)), bodyStart (bodyStartIn), bodyLength (bodyLengthIn)
{
}

juce::int64 JoinedStream::getTotalLength()
{
    return static_cast<juce::int64> (head.getSize()) + bodyLength;
}

bool JoinedStream::isExhausted()
{
    return position >= getTotalLength();
}

juce::int64 JoinedStream::getPosition()
{
    return position;
}

bool JoinedStream::setPosition (juce::int64 newPosition)
{
    // Always succeeds, because it only clamps the joined position; body is moved on the next read.
    position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
    return true;
}

int JoinedStream::read (void* dest, int numBytes)
{
    auto* out = static_cast<char*> (dest);
    int done = 0;
    const auto headSize = static_cast<juce::int64> (head.getSize());
    if (position < headSize && numBytes > 0)
    {
        const auto n = static_cast<int> (juce::jmin<juce::int64> (numBytes, headSize - position));
        std::memcpy (out, static_cast<const char*> (head.getData()) + position, static_cast<size_t> (n));
        position += n;
        done += n;
    }
    if (done < numBytes && position < getTotalLength())
    {
        // Limited to what remains of bodyLength, so bytes of body past the chosen range are never
        // handed on.
        const auto n = static_cast<int> (juce::jmin<juce::int64> (numBytes - done, getTotalLength() - position));
        // With a 44-byte head and bodyStart 100, joined position 50 maps to body offset 100 + 50 -
        // 44 = 106. If the seek fails, only the head bytes already copied are returned.
        if (! body->setPosition (bodyStart + position - headSize))
            return done;
        const auto got = juce::jmax (0, body->read (out + done, n));
        position += got;
        done += got;
    }
    return done;
}

} // namespace ztrender
