/*
 * Opens input files so that only a regular file is ever read, and reads each against the length it
 * had when opened. On POSIX the path is opened without blocking, its kind is taken from the open
 * descriptor with fstat, and the descriptor is wrapped in a DescriptorInputStream. On Windows a
 * FileInputStream is used after an existence check. Either stream is wrapped in a
 * RegularFileStream, which limits reads to the opening size and records the first position where
 * the file gave less than asked; readRegularFile turns that record into a refusal.
 */
#include "InputFile.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace ztrender
{
namespace
{
#if ! JUCE_WINDOWS
// Names the kind of a file that is not regular, for the refusal message; a mode that matches none
// of these tests gives "not a file".
juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a folder";
    if (S_ISFIFO (mode))
        return "a pipe";
    if (S_ISCHR (mode))
        return "a character device";
    if (S_ISBLK (mode))
        return "a block device";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a file";
}

// Reads the descriptor it owns.
class DescriptorInputStream : public juce::InputStream
{
public:
    explicit DescriptorInputStream (int fdIn) : fd (fdIn) {}
    ~DescriptorInputStream() override { ::close (fd); }

    // This stream cannot tell its length (-1) and never reports that it is exhausted; the
    // RegularFileStream around it supplies both from the size read at opening.
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return false; }
    juce::int64 getPosition() override { return position; }

    // The descriptor itself is moved, so position changes only when lseek succeeds.
    bool setPosition (juce::int64 newPosition) override
    {
        if (::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    // Keeps reading until maxBytes have arrived or read returns 0 (end of file) or an error, and
    // retries a read cut short by a signal (EINTR). A short total therefore means end or failure,
    // never just a partial read.
    int read (void* destination, int maxBytes) override
    {
        int done = 0;
        while (done < maxBytes)
        {
            const auto n = ::read (fd, static_cast<char*> (destination) + done, static_cast<size_t> (maxBytes - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<int> (n);
        }
        position += done;
        return done;
    }

private:
    int fd;
    juce::int64 position = 0;
};
#endif
} // namespace

RegularFileStream::RegularFileStream (std::unique_ptr<juce::InputStream> fileIn, juce::int64 sizeIn)
    : file (std::move (fileIn)), size (sizeIn)
{
}

// Clamps the target to 0..size, so a seek past the opening length lands at its end instead of
// failing: 5000 on a 4096-byte file seeks to 4096.
bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    newPosition = juce::jlimit<juce::int64> (0, size, newPosition);
    if (! file->setPosition (newPosition))
        return false;
    position = newPosition;
    return true;
}

int RegularFileStream::read (void* destination, int maxBytes)
{
    // Asks for no more than what remains of the opening length: with size 1000, position 900 and
    // maxBytes 512, wanted is 100. At or past size, wanted is 0 and nothing is read. A negative
    // result from the inner read counts as 0.
    const auto wanted = static_cast<int> (juce::jlimit<juce::int64> (0, maxBytes, size - position));
    const auto got = wanted > 0 ? juce::jmax (0, file->read (destination, wanted)) : 0;
    // Only the first shortfall is kept. For example, if wanted is 100 at position 900 but 40
    // arrive, 940 is recorded and later short reads leave it unchanged.
    if (got < wanted && shortfallAt < 0)
        shortfallAt = position + got;
    position += got;
    return got;
}

std::unique_ptr<RegularFileStream> openRegularFile (const juce::File& file, const juce::String& name, juce::String& error)
{
#if JUCE_WINDOWS
    // On Windows only an existing file is accepted; a folder is reported as a folder, anything
    // else as missing.
    if (! file.existsAsFile())
    {
        error = name + (file.isDirectory() ? " is a folder" : " does not exist");
        return nullptr;
    }
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot read " + name + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }
    // The size is taken once here, and it fixes the length the RegularFileStream will deliver.
    const auto size = stream->getTotalLength();
    return std::make_unique<RegularFileStream> (std::move (stream), size);
#else
    // The kind is read from the open descriptor, so it is the file that is read.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // errno is saved at once so that building the message cannot overwrite it; every failure
    // except a missing file carries the system's reason text.
    if (fd < 0)
    {
        const auto reason = errno;
        error = reason == ENOENT ? name + " does not exist" : "cannot read " + name + ": " + juce::String (std::strerror (reason));
        return nullptr;
    }
    struct stat info {};
    // A failed fstat is refused in the same way as a file that is not regular. The descriptor is
    // closed on this path because no stream owns it yet.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = name + " is not a regular file (" + kindOf (info.st_mode) + "): give a file";
        ::close (fd);
        return nullptr;
    }
    // A regular file never blocks; the flag goes so that reads are ordinary ones.
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    // From here on the DescriptorInputStream owns fd and closes it; st_size at this moment becomes
    // the fixed length of the stream.
    return std::make_unique<RegularFileStream> (std::make_unique<DescriptorInputStream> (fd), static_cast<juce::int64> (info.st_size));
#endif
}

bool readRegularFile (const juce::File& file, const juce::String& name, size_t maxBytes, juce::MemoryBlock& bytes,
                      juce::String& error)
{
    auto stream = openRegularFile (file, name, error);
    if (stream == nullptr)
        return false;
    const auto tooLarge = [&]
    {
        error = name + " is larger than " + juce::String (static_cast<juce::int64> (maxBytes)) + " bytes, the most read from it";
        return false;
    };
    // Checked against the opening size before any byte is read, so an oversized file is refused
    // without being read.
    if (stream->getTotalLength() > static_cast<juce::int64> (maxBytes))
        return tooLarge();
    // What it held when opened, and no more: a file that grows meanwhile is
    // read as it was, one that shrinks is refused.
    juce::MemoryOutputStream out;
    // Copies exactly the opening length. If the file ends early, the read comes up short and
    // RegularFileStream records where it ran out.
    out.writeFromInputStream (*stream, stream->getTotalLength());
    // For example, a 10000-byte file cut to 6000 bytes during the copy is refused with "6000 of
    // 10000 bytes".
    if (stream->getShortfallPosition() >= 0)
    {
        error = name + " changed while it was read: " + juce::String (stream->getShortfallPosition()) + " of "
                + juce::String (stream->getTotalLength()) + " bytes";
        return false;
    }
    bytes = out.getMemoryBlock();
    return true;
}

} // namespace ztrender
