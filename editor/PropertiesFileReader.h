#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

// Reading a file in any of the forms the framework's properties files take
// (its XML, its binary "PROP" form and the compressed "CPRP" form) without
// handing the file to the framework's reader, which trusts it: read as a
// regular file of bounded size (ztstate::readSmallFile), unpacked no further
// than that size, and held to the same element, nesting and entry limits as
// every other outside document.
namespace kovsum
{
using StoredProperties = std::map<juce::String, juce::String>;

// The entries whose key isWanted accepts, as the framework would read them;
// nothing at all when the file is missing, unreadable, not a regular file or
// refused by those limits.
StoredProperties readPropertiesFile (const juce::File& file, const std::function<bool (const juce::String& key)>& isWanted);
} // namespace kovsum
