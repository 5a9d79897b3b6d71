#include "editor/DesignSettings.h"
#include "plugin/StateDocument.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A stored layout value is read the same way as a plain byte-level reading of
// it: split at every comma, each of exactly four tokens read like atoi with
// saturation at the int range.
namespace
{
int referenceInt (const std::string& token)
{
    size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || (token[i] >= '\t' && token[i] <= '\r')))
        ++i;

    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+'))
        negative = token[i++] == '-';

    long long magnitude = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        magnitude = std::min (magnitude * 10 + (token[i] - '0'), (long long) INT_MAX + 1);

    const long long value = negative ? -magnitude : magnitude;
    return (int) std::max ((long long) INT_MIN, std::min ((long long) INT_MAX, value));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Stored values reach the reader only from files that passed the UTF-8 check.
    if (! ztstate::isWellFormedUtf8 (data, size) || std::memchr (data, 0, size) != nullptr)
        return 0;

    const auto parsed = kovsum::parseLayoutValue (juce::String::fromUTF8 ((const char*) data, (int) size));
    const std::string bytes ((const char*) data, size);
    std::vector<std::string> tokens (1);
    for (char c : bytes)
    {
        if (c == ',')
            tokens.emplace_back();
        else
            tokens.back() += c;
    }

    const bool expectRect = ! bytes.empty() && tokens.size() == 4;
    if (parsed.has_value() != expectRect)
        std::abort();

    if (expectRect && (parsed->getX() != referenceInt (tokens[0]) || parsed->getY() != referenceInt (tokens[1]) || parsed->getWidth() != referenceInt (tokens[2]) || parsed->getHeight() != referenceInt (tokens[3])))
        std::abort();

    return 0;
}
