#include "plugin/StateDocument.h"

#include "plugin/NumberText.h"
#include "plugin/ParameterLayout.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ztstate
{
std::unique_ptr<juce::XmlElement> parseStateXml (const char* utf8, size_t numBytes)
{
    utf8 = skipByteOrderMark (utf8, numBytes);
    if (! isSafeXmlText (utf8, numBytes))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (utf8, static_cast<int> (xmlTextLength (utf8, numBytes))));
}

bool readSmallFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();
    if (file.getSize() > static_cast<juce::int64> (maxDocumentBytes))
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    // The file may have grown since its size was read, or report none at all:
    // never more than one byte past the limit is read.
    juce::MemoryOutputStream out;
    out.writeFromInputStream (in, static_cast<juce::int64> (maxDocumentBytes) + 1);
    if (out.getDataSize() > maxDocumentBytes)
        return false;

    bytes = out.getMemoryBlock();
    return true;
}

std::unique_ptr<juce::XmlElement> parseStateFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! readSmallFile (file, bytes))
        return nullptr;
    return parseStateXml (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

juce::ValueTree readParameterTree (const juce::XmlElement& document)
{
    if (! document.hasTagName ("PARAMS"))
        return {};

    std::array<std::optional<float>, ztparams::numParameters> values;
    for (const auto* entry : document.getChildWithTagNameIterator ("PARAM"))
    {
        const auto& id = entry->getStringAttribute ("id");
        const auto known = std::find_if (ztparams::parameterIds.begin(), ztparams::parameterIds.end(),
                                         [&id] (const char* p) { return id == p; });
        if (known == ztparams::parameterIds.end())
            continue;
        if (const auto value = readStoredNumber (entry->getStringAttribute ("value")))
            values[static_cast<size_t> (known - ztparams::parameterIds.begin())] = value;
    }

    juce::ValueTree tree ("PARAMS");
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (! values[i])
            continue;
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ztparams::parameterIds[i], nullptr);
        child.setProperty ("value", static_cast<double> (*values[i]), nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

juce::ValueTree readParameterDocument (const juce::File& file)
{
    const auto xml = parseStateFile (file);
    return xml != nullptr ? readParameterTree (*xml) : juce::ValueTree();
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return nullptr;

    const auto textBytes = static_cast<size_t> (std::min (sizeInBytes - 8, length));
    if (textBytes > maxDocumentBytes)
        return nullptr;

    return parseStateXml (static_cast<const char*> (data) + 8, textBytes);
}
} // namespace ztstate
