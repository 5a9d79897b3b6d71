#include "plugin/SafeFileWrite.h"

#if JUCE_WINDOWS
 #include <windows.h>

 #include <vector>

namespace ztfiles
{
namespace
{
// Windows counts the lengths of names in UTF-16 units: a character beyond
// the first 65,536 (most emoji) takes two.
int utf16Length (const juce::String& text)
{
    int units = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        units += *p > 0xffff ? 2 : 1;
    return units;
}

// The system's reason for the last failure, as the framework's streams give it.
juce::String lastSystemError()
{
    wchar_t text[256] = {};
    FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(),
                    MAKELANGID (LANG_NEUTRAL, SUBLANG_DEFAULT), text, 255, nullptr);
    return juce::String (text).trimEnd().trimCharactersAtEnd (".");
}

const wchar_t* wide (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}
} // namespace

FileWriter::~FileWriter()
{
    stream.reset();
    if (! committed && temporaryFile != juce::File())
        temporaryFile.deleteFile();
}

void FileWriter::open()
{
    if (target.isDirectory())
        return fail ("a folder of that name is in the way");
    // Windows would first refuse a name it cannot hold at the rename, after
    // everything was written (and another file perhaps already moved into
    // place): such a name fails here instead.
    constexpr int longestName = 255, longestPath = 259;
    if (utf16Length (target.getFileName()) > longestName || utf16Length (target.getFullPathName()) > longestPath)
        return fail ("File name too long");
    temporaryFile = target.getParentDirectory().getChildFile (hiddenName (".zt-save-"));
    // Unbuffered: every write reaches the system, which answers for each.
    stream = std::make_unique<juce::FileOutputStream> (temporaryFile, 0);
    if (stream->failedToOpen())
    {
        fail (stream->getStatus().getErrorMessage());
        stream.reset();
        temporaryFile = juce::File();
    }
}

void FileWriter::closeDescriptor()
{
    stream.reset();
}

bool FileWriter::write (const void* data, size_t numBytes)
{
    if (status.failed() || finished)
        return false;
    // A short write leaves the stream's status untouched: the rest is written
    // again until the system either takes it or names the error.
    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto before = stream->getPosition();
        if (stream->write (bytes, numBytes))
            break;
        if (stream->getStatus().failed())
            return fail (stream->getStatus().getErrorMessage()), false;
        const auto written = stream->getPosition() - before;
        if (written <= 0)
            return fail ("nothing more could be written"), false;
        bytes += written;
        numBytes -= static_cast<size_t> (written);
    }
    position = stream->getPosition();
    return true;
}

bool FileWriter::setPosition (juce::int64 newPosition)
{
    if (status.failed() || finished || ! stream->setPosition (newPosition))
        return false;
    position = newPosition;
    return true;
}

juce::Result FileWriter::finish()
{
    if (status.wasOk() && ! finished)
    {
        stream->flush();
        if (stream->getStatus().failed())
            fail (stream->getStatus().getErrorMessage());
        stream.reset();
        finished = true;
    }
    return status;
}

juce::Result FileWriter::commitTogether (std::initializer_list<FileWriter*> writers)
{
    struct Replacement
    {
        FileWriter* writer;
        juce::File kept;
        bool hadOld = false;
    };
    std::vector<Replacement> done;
    for (auto* w : writers)
        if (w != nullptr && ! w->committed && w->finish().failed())
            return w->status;

    // ReplaceFile keeps the old file's attributes and security on the new
    // one, and the old contents under a hidden name until every file is in
    // place; a new target is moved in.
    const auto putBack = [&] (FileWriter& failed)
    {
        auto message = failed.status.getErrorMessage();
        for (auto it = done.rbegin(); it != done.rend(); ++it)
        {
            const auto& name = it->writer->target;
            const bool restored = it->hadOld ? MoveFileExW (wide (it->kept), wide (name), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
                                             : DeleteFileW (wide (name)) != 0;
            if (restored)
                message << " \"" << name.getFullPathName() << (it->hadOld ? "\" was put back as it was." : "\" was removed again: it did not exist before.");
            else if (it->hadOld)
                message << " \"" << name.getFullPathName() << "\" holds the new file; its old contents are in \""
                        << it->kept.getFullPathName() << "\" (" << lastSystemError() << ").";
            else
                message << " \"" << name.getFullPathName() << "\" holds the new file and could not be removed (" << lastSystemError() << ").";
        }
        failed.status = juce::Result::fail (message);
        return failed.status;
    };

    for (auto* w : writers)
    {
        if (w == nullptr || w->committed)
            continue;
        Replacement r { w, {}, w->target.existsAsFile() };
        bool moved = false;
        if (r.hadOld)
        {
            r.kept = w->target.getParentDirectory().getChildFile (hiddenName (".zt-old-"));
            moved = ReplaceFileW (wide (w->target), wide (w->temporaryFile), wide (r.kept), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        }
        else
            moved = MoveFileExW (wide (w->temporaryFile), wide (w->target), MOVEFILE_WRITE_THROUGH) != 0;
        if (! moved)
        {
            const auto reason = lastSystemError();
            w->fail (w->target.isDirectory() ? juce::String ("a folder of that name is in the way") : reason);
            return putBack (*w);
        }
        done.push_back (r);
    }

    for (auto& r : done)
        if (r.hadOld)
            r.kept.deleteFile();
    for (auto* w : writers)
        if (w != nullptr)
            w->committed = true;
    return juce::Result::ok();
}
} // namespace ztfiles
#endif
