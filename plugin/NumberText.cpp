#include "plugin/NumberText.h"

namespace ztstate
{
juce::String withBoundedExponent (const juce::String& text)
{
    auto isDigit = [&text] (int i)
    { return juce::CharacterFunctions::isDigit (text[i]); };

    int i = 0;
    while (juce::CharacterFunctions::isWhitespace (text[i]))
        ++i;
    if (text[i] == '-' || text[i] == '+')
        ++i;
    bool digits = false;
    for (; isDigit (i) || text[i] == '.'; ++i)
        digits = digits || isDigit (i);

    if (! digits || (text[i] != 'e' && text[i] != 'E'))
        return text;

    ++i;
    if (text[i] == '-' || text[i] == '+')
        ++i;
    while (text[i] == '0')
        ++i;

    int end = i;
    while (isDigit (end))
        ++end;

    return end - i > 4 ? text.substring (0, i) + "9999" + text.substring (end) : text;
}
} // namespace ztstate
