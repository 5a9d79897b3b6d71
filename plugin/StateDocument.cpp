#include "plugin/StateDocument.h"

#include "plugin/NumberText.h"
#include "plugin/ParameterLayout.h"

#include <algorithm>
#include <array>
#include <optional>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxDocumentBytes))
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
#else
    // Opened without waiting: a blocking open of a named pipe waits for a
    // writer that may never come, on whatever thread asked. What was opened is
    // then checked, not the name, which may have been replaced meanwhile.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0
        || static_cast<juce::uint64> (info.st_size) > maxDocumentBytes)
        return false;

    // The file may have grown since its size was read, or report none at all:
    // the buffer grows as needed, and never more than one byte past the limit
    // is read.
    constexpr size_t capacityLimit = maxDocumentBytes + 1;
    juce::MemoryBlock buffer (static_cast<size_t> (info.st_size) + 1);
    size_t total = 0;
    for (;;)
    {
        if (total == buffer.getSize())
        {
            if (total == capacityLimit)
                break;
            buffer.setSize (std::min (capacityLimit, 2 * total));
        }
        const auto got = ::read (fd, static_cast<char*> (buffer.getData()) + total, buffer.getSize() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += static_cast<size_t> (got);
    }
    if (total > maxDocumentBytes)
        return false;

    buffer.setSize (total);
    bytes.swapWith (buffer);
    return true;
#endif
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
