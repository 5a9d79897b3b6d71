#pragma once

#include "plugin/FileTargets.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>
#include <string>

// The one way this system writes a file. A file appears whole or not at all:
// the bytes go to a hidden temporary file beside the target, every write and
// the close are checked, the data is flushed to the disk, and only then is the
// temporary renamed over the target. A device or a named pipe is written where
// it is, never replaced; a symbolic link is written through, and stays; a file
// that is replaced keeps its permissions (and its owner, where allowed; a
// file system that keeps no modes or owners leaves the new file as created).
// Failures name the file and the system's reason.
namespace ztfiles
{
// Asked while a write waits (for a named pipe's reader, or for room in the
// pipe); true gives the write up. Without one, nothing waits: a pipe with no
// reader, or one that takes no more, fails the write at once.
using StopRequest = std::function<bool()>;

class FileWriter : public juce::OutputStream
{
public:
    explicit FileWriter (const juce::File& target, StopRequest stop = {});
    // Without a commit, the temporary file is removed and the target is left
    // as it was.
    ~FileWriter() override;

    // Ok while every step so far succeeded; else the first failure.
    const juce::Result& getStatus() const { return status; }
    bool openedOk() const { return status.wasOk(); }

    // True for a device or named pipe, written in place: it cannot seek, and
    // what was written stays written whatever happens next.
    bool writesInPlace() const { return inPlace; }

    // Flushes the data to the disk and closes the file, checking both.
    juce::Result finish();
    // finish(), then moves the temporary file over the target.
    juce::Result commit();
    // Commits every writer given, or none: each is finished first, and the
    // old targets are kept under hidden names until every new file is in
    // place, then put back should one of them fail. Null entries are skipped.
    // A device or pipe was written in place as it went and cannot be undone.
    // Should putting an old file back fail too, the message says where its
    // contents are.
    static juce::Result commitTogether (std::initializer_list<FileWriter*> writers);

    bool write (const void* data, size_t numBytes) override;
    juce::int64 getPosition() override { return position; }
    // Only a replaced file can seek; in place only the current position is accepted.
    bool setPosition (juce::int64 newPosition) override;
    // Every write goes straight to the system; the disk is reached in finish().
    void flush() override {}

private:
    void open();
    void fail (const juce::String& reason);
    void closeDescriptor();

    juce::File target;
    StopRequest stop;
    juce::Result status = juce::Result::ok();
    juce::int64 position = 0;
    bool inPlace = false, finished = false, committed = false;
#if JUCE_WINDOWS
    juce::File temporaryFile;
    std::unique_ptr<juce::FileOutputStream> stream;
#else
    int fd = -1;
    std::string finalPath, temporaryPath;
#endif

    JUCE_DECLARE_NON_COPYABLE (FileWriter)
};

// Writes target with exactly these bytes through a FileWriter.
juce::Result replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes, const StopRequest& stop = {});

// A hidden name beside target's, for a file this writer keeps for a moment:
// prefix ".zt-save-" for new contents, ".zt-old-" for an old file kept while
// files are replaced together. Short, so that it fits wherever the target's
// name fits; without the target's extension, so that one left by a crash is
// never listed as a preset.
juce::String hiddenName (const char* prefix);
} // namespace ztfiles
