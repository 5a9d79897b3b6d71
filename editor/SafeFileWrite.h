#pragma once

#include <juce_core/juce_core.h>

namespace ztfiles
{
// Replaces target with exactly these bytes, or leaves it as it was: the bytes
// go to a hidden temporary file in target's folder, which is renamed over
// target only once all of it is on disk. On failure the temporary is removed
// and the message names the file and the system's reason.
juce::Result replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes);
} // namespace ztfiles
