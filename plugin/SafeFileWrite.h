#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

// The one way this system writes a file. A file appears whole or not at all:
// the bytes go to a hidden temporary file beside the target, every write and
// the close are checked, the data is flushed to the disk, and only then is the
// temporary renamed over the target. A device or a named pipe is written where
// it is, never replaced; a symbolic link is written through, and stays; a file
// that is replaced keeps its permissions (and its owner, where allowed).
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
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
#else
    int fd = -1;
    std::string finalPath, temporaryPath;
#endif

    JUCE_DECLARE_NON_COPYABLE (FileWriter)
};

// Writes target with exactly these bytes through a FileWriter.
juce::Result replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes, const StopRequest& stop = {});

// Whether file is a named pipe, which a FileWriter opens only once it has a reader.
bool isNamedPipe (const juce::File& file);

// Whether a and b name one file: the same file by two names or through a
// link, or two links to one file that does not exist yet. A character device
// (/dev/null, a terminal) keeps nothing and counts as no file.
bool sameFile (const juce::File& a, const juce::File& b);
} // namespace ztfiles
