#pragma once

#include "plugin/ZTStripProcessor.h"

#include <cstddef>

// Reaching a processor's parameters and host state the way the tests need:
// values in parameter units, and state blocks built from raw document bytes.
namespace zttest
{
inline float raw (ZTStripProcessor& p, const char* id)
{
    return p.valueTreeState.getRawParameterValue (id)->load();
}

inline void setRaw (ZTStripProcessor& p, const char* id, float value)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// "VC2!", the little-endian length (off by lengthAdjust, to make it lie), the
// text and its terminating 0: the framework's binary XML chunk.
inline juce::MemoryBlock stateBlock (const void* text, size_t numBytes, int lengthAdjust = 0)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) ((int) numBytes + lengthAdjust));
    block.append (&length, 4);
    block.append (text, numBytes);
    block.append ("", 1);
    return block;
}
} // namespace zttest
