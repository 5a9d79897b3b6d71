#include "plugin/SafeFileWrite.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdlib>
 #include <cstring>
 #include <climits>
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace ztfiles
{
namespace
{
juce::String describeFailure (const juce::File& target, const juce::String& reason)
{
    return "\"" + target.getFullPathName() + "\" could not be written: " + (reason.isNotEmpty() ? reason : juce::String ("unknown error")) + ".";
}

// A short name of its own, so that it fits wherever the target's name fits;
// hidden and without the target's extension, so that one left by a crash is
// never listed.
juce::String temporaryName()
{
    juce::Random random;
    return ".zt-save-" + juce::String::toHexString (random.nextInt64()) + ".tmp";
}

#if ! JUCE_WINDOWS
// The system's reason, as the framework's streams give it: "No space left on device".
juce::String systemReason (int error)
{
    return juce::String (std::strerror (error));
}

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
}

// Where a path that does not exist yet leads: through every symbolic link to
// the name that is to be created. errno is set when the links go round.
std::string followLinks (std::string path, bool& loop)
{
    loop = false;
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return path;
        std::string link (PATH_MAX, '\0');
        const auto length = ::readlink (path.c_str(), link.data(), link.size());
        if (length <= 0)
            return path;
        link.resize (static_cast<size_t> (length));
        path = link[0] == '/' ? link : folderOf (path) + "/" + link;
    }
    loop = true;
    return path;
}

// The file a path names, for comparing names: an existing file by device and
// number, a new one by its resolved folder and its name.
struct Identity
{
    bool exists = false, characterDevice = false;
    dev_t device {};
    ino_t number {};
    std::string path;
};

Identity identify (const juce::File& file)
{
    Identity identity;
    const auto path = file.getFullPathName().toStdString();
    struct stat info {};
    if (::stat (path.c_str(), &info) == 0)
    {
        identity.exists = true;
        identity.characterDevice = S_ISCHR (info.st_mode);
        identity.device = info.st_dev;
        identity.number = info.st_ino;
        return identity;
    }
    bool loop = false;
    const auto final = followLinks (path, loop);
    char* folder = ::realpath (folderOf (final).c_str(), nullptr);
    identity.path = (folder != nullptr ? std::string (folder) : folderOf (final)) + "/" + final.substr (final.find_last_of ('/') + 1);
    std::free (folder);
    return identity;
}
#endif
} // namespace

FileWriter::FileWriter (const juce::File& targetIn, StopRequest stopIn)
    : target (targetIn), stop (std::move (stopIn))
{
    open();
}

FileWriter::~FileWriter()
{
#if JUCE_WINDOWS
    stream.reset();
    temporary.reset(); // deletes the file unless it was moved over the target
#else
    closeDescriptor();
    if (! committed && ! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
#endif
}

void FileWriter::fail (const juce::String& reason)
{
    if (status.wasOk())
        status = juce::Result::fail (describeFailure (target, reason));
}

#if JUCE_WINDOWS
void FileWriter::open()
{
    if (target.isDirectory())
        return fail ("a folder of that name is in the way");
    // Windows would first refuse a name it cannot hold at the rename, after
    // everything was written (and another file perhaps already moved into
    // place): such a name fails here instead.
    constexpr int longestName = 255, longestPath = 259;
    if (target.getFileName().length() > longestName || target.getFullPathName().length() > longestPath)
        return fail ("File name too long");
    temporary = std::make_unique<juce::TemporaryFile> (target, target.getParentDirectory().getChildFile (temporaryName()));
    // Unbuffered: every write reaches the system, which answers for each.
    stream = std::make_unique<juce::FileOutputStream> (temporary->getFile(), 0);
    if (stream->failedToOpen())
        fail (stream->getStatus().getErrorMessage());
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

juce::Result FileWriter::commit()
{
    if (finish().failed() || committed)
        return status;
    if (! temporary->overwriteTargetFileWithTemporary())
        fail (target.isDirectory() ? "a folder of that name is in the way" : "the old file could not be replaced");
    committed = status.wasOk();
    return status;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b;
}

bool isNamedPipe (const juce::File&)
{
    return false;
}

#else

void FileWriter::open()
{
    const auto path = target.getFullPathName().toStdString();
    struct stat info {};
    bool existing = false;
    if (::stat (path.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return fail ("a folder of that name is in the way");
        if (! S_ISREG (info.st_mode))
        {
            // A device or pipe: replacing it would destroy it, so it is written
            // where it is. Without blocking: a pipe nobody reads yet is polled,
            // so that a stop request is heard while it waits.
            inPlace = true;
            for (;;)
            {
                fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
                if (fd >= 0)
                    return;
                if (errno != ENXIO && errno != EINTR)
                    return fail (systemReason (errno));
                // With nothing to end the wait (the plug-in's message thread),
                // a pipe nobody reads is an error, not a wait.
                if (! stop)
                    return fail ("no program reads this named pipe");
                if (stop())
                    return fail ("interrupted");
                ::poll (nullptr, 0, 50);
            }
        }
        // A link is written through: its target is replaced, and it stays.
        char* real = ::realpath (path.c_str(), nullptr);
        if (real == nullptr)
            return fail (systemReason (errno));
        finalPath = real;
        std::free (real);
        existing = true;
    }
    else if (errno == ENOENT)
    {
        bool loop = false;
        finalPath = followLinks (path, loop);
        if (loop)
            return fail (systemReason (ELOOP));
    }
    else
        return fail (systemReason (errno));

    const auto folder = folderOf (finalPath);
    for (int attempt = 0; fd < 0; ++attempt)
    {
        temporaryPath = folder + "/" + temporaryName().toStdString();
        // The system applies the umask to a new file's permissions.
        fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
        {
            const auto error = errno;
            temporaryPath.clear();
            return fail (systemReason (error));
        }
    }
    if (existing)
    {
        // The owner first: changing it may clear the set-ID bits the mode restores.
        // Without the right to, the new file stays ours, with the old permissions.
        if ((info.st_uid != ::geteuid() || info.st_gid != ::getegid()) && ::fchown (fd, info.st_uid, info.st_gid) != 0
            && ::fchown (fd, static_cast<uid_t> (-1), info.st_gid) != 0)
            errno = 0;
        if (::fchmod (fd, info.st_mode & 07777) != 0)
            fail (systemReason (errno));
    }
}

void FileWriter::closeDescriptor()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

bool FileWriter::write (const void* data, size_t numBytes)
{
    if (status.failed() || finished)
        return false;
    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);
        if (written > 0)
        {
            bytes += written;
            numBytes -= static_cast<size_t> (written);
            position += written;
            continue;
        }
        if (written == 0)
            return fail ("nothing more could be written"), false;
        if (errno != EINTR && errno != EAGAIN)
            return fail (systemReason (errno)), false;
        if (errno == EAGAIN && ! stop)
            return fail ("the named pipe's reader takes no more"), false;
        if (stop && stop())
            return fail ("interrupted"), false;
        // A full pipe: wait for room a little at a time, listening for a stop.
        if (errno == EAGAIN)
        {
            pollfd room { fd, POLLOUT, 0 };
            ::poll (&room, 1, 100);
        }
    }
    return true;
}

bool FileWriter::setPosition (juce::int64 newPosition)
{
    if (status.failed() || finished)
        return false;
    if (inPlace || ::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) < 0)
        return newPosition == position;
    position = newPosition;
    return true;
}

juce::Result FileWriter::finish()
{
    if (status.wasOk() && ! finished)
    {
        // A device or pipe may have no disk behind it to sync.
        if (::fsync (fd) != 0 && ! (inPlace && (errno == EINVAL || errno == EROFS || errno == ENOTSUP)))
            fail (systemReason (errno));
        // Some file systems report a failed write only here.
        const auto closed = ::close (fd);
        fd = -1;
        if (closed != 0 && errno != EINTR)
            fail (systemReason (errno));
        finished = true;
    }
    return status;
}

juce::Result FileWriter::commit()
{
    if (finish().failed() || committed)
        return status;
    if (! inPlace)
    {
        if (::rename (temporaryPath.c_str(), finalPath.c_str()) != 0)
            return fail (systemReason (errno)), status;
        // The new name reaches the disk with its folder.
        const auto folder = ::open (folderOf (finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0)
        {
            ::fsync (folder);
            ::close (folder);
        }
    }
    committed = true;
    return status;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    const auto first = identify (a), second = identify (b);
    if (first.exists != second.exists)
        return false;
    if (first.exists)
        return first.device == second.device && first.number == second.number && ! first.characterDevice;
    return first.path == second.path;
}

bool isNamedPipe (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}
#endif

juce::Result replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes, const StopRequest& stop)
{
    FileWriter writer (target, stop);
    writer.write (bytes.getData(), bytes.getSize());
    return writer.commit();
}
} // namespace ztfiles
