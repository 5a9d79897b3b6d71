#pragma once

#include <juce_core/juce_core.h>

namespace ztstate
{
// The framework's number reader overflows an int on an exponent of many
// digits. Returns text whose leading number (after white space, a sign, digits
// and a point) has an exponent of at most four digits, leading zeros aside:
// beyond that every exponent reads the same, as infinity or zero. Any other
// text is returned as it is.
juce::String withBoundedExponent (const juce::String& text);
} // namespace ztstate
