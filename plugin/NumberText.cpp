#include "plugin/NumberText.h"

#include <cmath>

namespace ztstate
{
namespace
{
using Chars = juce::String::CharPointerType;

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

void skipSign (Chars& p)
{
    if (*p == '-' || *p == '+')
        ++p;
}

// Digits with at most one point; true when there was at least one digit.
bool skipMantissa (Chars& p)
{
    bool digits = false;
    for (bool point = false;; ++p)
    {
        if (isDigit (*p))
            digits = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            return digits;
    }
}
} // namespace

juce::String withBoundedExponent (const juce::String& text)
{
    // The framework's own reader takes any number of points; so does this.
    auto p = text.getCharPointer().findEndOfWhitespace();
    skipSign (p);
    bool digits = false;
    for (; isDigit (*p) || *p == '.'; ++p)
        digits = digits || isDigit (*p);

    if (! digits || (*p != 'e' && *p != 'E'))
        return text;

    ++p;
    skipSign (p);
    while (*p == '0')
        ++p;

    auto end = p;
    int count = 0;
    while (isDigit (*end))
    {
        ++end;
        ++count;
    }

    if (count <= 4)
        return text;
    return juce::String (text.getCharPointer(), p) + "9999" + juce::String (end);
}

std::optional<float> readStoredNumber (const juce::String& text)
{
    const auto start = text.getCharPointer();
    auto p = start;
    skipSign (p);
    if (! skipMantissa (p))
        return std::nullopt;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        skipSign (p);
        if (! isDigit (*p))
            return std::nullopt;
        while (isDigit (*p))
            ++p;
    }

    // Counted in bytes, which bounds the characters too; every accepted
    // character is a single byte.
    if (! p.isEmpty() || p.getAddress() - start.getAddress() > maxStoredNumberLength)
        return std::nullopt;

    // Read as the framework reads it, with an exponent it can take.
    const auto value = static_cast<float> (withBoundedExponent (text).getDoubleValue());
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace ztstate
