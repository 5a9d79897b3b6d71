#include "editor/SafeFileWrite.h"

namespace ztfiles
{
namespace
{
juce::Result failure (const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail ("\"" + target.getFullPathName() + "\" could not be written: " + (reason.isNotEmpty() ? reason : juce::String ("unknown error")) + ".");
}

// Writes everything or reports why not. A short write leaves the stream's
// status untouched, so the rest is written again until the system either takes
// it or names the error (a full disk, a file-size limit).
juce::Result writeAll (juce::FileOutputStream& out, const juce::MemoryBlock& bytes)
{
    auto* data = static_cast<const char*> (bytes.getData());
    auto left = bytes.getSize();
    while (left > 0)
    {
        const auto before = out.getPosition();
        if (out.write (data, left))
            break;
        if (out.getStatus().failed())
            return out.getStatus();
        const auto written = out.getPosition() - before;
        if (written <= 0)
            return juce::Result::fail ("nothing more could be written");
        data += written;
        left -= static_cast<size_t> (written);
    }
    out.flush(); // on POSIX this also syncs the data to the disk
    return out.getStatus();
}
} // namespace

juce::Result replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes)
{
    // A short name of its own, so that it fits wherever target's name fits; hidden
    // and without target's extension, so that one left by a crash is never listed.
    const auto folder = target.getParentDirectory();
    const juce::TemporaryFile temporary (target, folder.getNonexistentChildFile (".zt-save-" + juce::String::toHexString (juce::Random().nextInt()), ".tmp", false));

    juce::Result written = juce::Result::ok();
    {
        // Unbuffered: every write reaches the system, which answers for each.
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (out.failedToOpen())
            return failure (target, out.getStatus().getErrorMessage());
        written = writeAll (out, bytes);
    }
    if (written.failed())
        return failure (target, written.getErrorMessage());

    if (! temporary.getFile().replaceFileIn (target))
        return failure (target, target.isDirectory() ? "a folder of that name is in the way" : "the old file could not be replaced");
    return juce::Result::ok();
}
} // namespace ztfiles
