#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ztstate
{
// The framework's number reader overflows an int on an exponent of many
// digits. Returns text whose leading number (after white space, a sign, digits
// and a point) has an exponent of at most four digits, leading zeros aside:
// beyond that every exponent reads the same, as infinity or zero. Any other
// text is returned as it is. Linear in the text's length.
juce::String withBoundedExponent (const juce::String& text);

// The longest number a document may hold; this system writes at most about 25
// characters.
inline constexpr int maxStoredNumberLength = 64;

// A number as documents store one: the whole text is a decimal number (an
// optional sign, digits with at most one point, an optional exponent of
// digits with an optional sign), no blanks, words or units, at most
// maxStoredNumberLength characters, finite as a float. Nothing for any other
// text. Every document reader reads its numbers through this.
std::optional<float> readStoredNumber (const juce::String& text);
} // namespace ztstate
