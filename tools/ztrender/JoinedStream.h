#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ztrender
{

// An in-memory header followed by part of another stream: how a checked file
// reaches the framework's readers, with a header written here in place of
// the file's own.
class JoinedStream : public juce::InputStream
{
public:
    JoinedStream (juce::MemoryBlock head, std::unique_ptr<juce::InputStream> body, juce::int64 bodyStart, juce::int64 bodyLength);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;
    int read (void* dest, int numBytes) override;

private:
    juce::MemoryBlock head;
    std::unique_ptr<juce::InputStream> body;
    juce::int64 bodyStart, bodyLength;
    juce::int64 position = 0;
};

} // namespace ztrender
