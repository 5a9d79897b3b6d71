#include "plugin/SafeFileWrite.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdlib>
 #include <cstring>
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <vector>
#endif

namespace ztfiles
{
juce::String hiddenName (const char* prefix)
{
    juce::Random random;
    return juce::String (prefix) + juce::String::toHexString (random.nextInt64()) + ".tmp";
}

juce::Result replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes, const StopRequest& stop)
{
    FileWriter writer (target, stop);
    writer.write (bytes.getData(), bytes.getSize());
    return writer.commit();
}

FileWriter::FileWriter (const juce::File& targetIn, StopRequest stopIn)
    : target (targetIn), stop (std::move (stopIn))
{
    open();
}

void FileWriter::fail (const juce::String& reason)
{
    if (status.wasOk())
        status = juce::Result::fail ("\"" + target.getFullPathName() + "\" could not be written: "
                                     + (reason.isNotEmpty() ? reason : juce::String ("unknown error")) + ".");
}

juce::Result FileWriter::commit()
{
    return commitTogether ({ this });
}

#if ! JUCE_WINDOWS
namespace
{
// The system's reason, as the framework's streams give it: "No space left on device".
juce::String systemReason (int error)
{
    return juce::String (std::strerror (error));
}

// Errors of a file system that keeps no modes or owners (FAT through FUSE, some
// network shares): a plain overwrite would have succeeded there.
bool keepsNoModes (int error)
{
    return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

void syncFolder (const std::string& folder)
{
    const auto fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

FileWriter::~FileWriter()
{
    closeDescriptor();
    if (! committed && ! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
}

void FileWriter::open()
{
    const auto path = target.getFullPathName().toStdString();
    struct stat info {};
    bool existing = false;
    if (::stat (path.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return fail ("a folder of that name is in the way");
        if (S_ISSOCK (info.st_mode))
            return fail ("it is a socket, not a file");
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
                // ENXIO means no reader only for a pipe; for a device, no device.
                if ((errno != ENXIO || ! S_ISFIFO (info.st_mode)) && errno != EINTR)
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
        finalPath = paths::followLinks (path, loop);
        if (loop)
            return fail (systemReason (ELOOP));
    }
    else
        return fail (systemReason (errno));

    const auto folder = paths::folderOf (finalPath);
    for (int attempt = 0; fd < 0; ++attempt)
    {
        temporaryPath = folder + "/" + hiddenName (".zt-save-").toStdString();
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
        if ((info.st_uid != ::geteuid() || info.st_gid != ::getegid()) && ::fchown (fd, info.st_uid, info.st_gid) != 0)
            ::fchown (fd, static_cast<uid_t> (-1), info.st_gid);
        if (::fchmod (fd, info.st_mode & 07777) != 0 && ! keepsNoModes (errno))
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
        if (errno == EPIPE)
        {
            status = juce::Result::fail ("the reader of " + target.getFullPathName() + " closed it");
            return false;
        }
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

namespace
{
// One file of a group being put in place, and how its old file is kept.
struct Replacement
{
    FileWriter* writer;
    std::string temporary, final, kept;
    bool hadOld = false, keptByLink = false, replaced = false;
    bool onlyInKept = false; // the old contents could not be put back
};

// Puts back what r replaced; the old contents stay under the kept name when
// that fails too, and the message says so.
juce::String undo (Replacement& r)
{
    const bool restored = r.hadOld ? ::rename (r.kept.c_str(), r.final.c_str()) == 0 : ::unlink (r.final.c_str()) == 0;
    r.replaced = false;
    if (restored)
        return "\"" + juce::String (r.final) + (r.hadOld ? "\" was put back as it was" : "\" was removed again: it did not exist before");
    const auto reason = systemReason (errno);
    r.onlyInKept = r.hadOld;
    if (r.hadOld)
        return "\"" + juce::String (r.final) + "\" holds the new file; its old contents are in \"" + juce::String (r.kept)
               + "\" (" + reason + ")";
    return "\"" + juce::String (r.final) + "\" holds the new file and could not be removed (" + reason + ")";
}

void dropKept (Replacement& r)
{
    if (r.keptByLink && ! r.onlyInKept)
        ::unlink (r.kept.c_str());
}
} // namespace

juce::Result FileWriter::commitTogether (std::initializer_list<FileWriter*> writers)
{
    std::vector<Replacement> group;
    for (auto* w : writers)
    {
        if (w == nullptr || w->committed)
            continue;
        if (w->finish().failed())
            return w->status;
        if (! w->inPlace)
            group.push_back ({ w, w->temporaryPath, w->finalPath, {} });
    }

    // Only the target of a group of more than one is kept: a single file is
    // replaced by one rename, which the system does whole.
    const auto failWith = [&] (Replacement& failed, const juce::String& reason)
    {
        failed.writer->fail (reason);
        juce::String message = failed.writer->status.getErrorMessage();
        for (auto it = group.rbegin(); it != group.rend(); ++it)
            if (it->replaced)
                message << " " << undo (*it) << ".";
        for (auto& r : group)
            dropKept (r);
        failed.writer->status = juce::Result::fail (message);
        return failed.writer->status;
    };

    if (group.size() > 1)
        for (auto& r : group)
        {
            struct stat info {};
            if (::lstat (r.final.c_str(), &info) != 0)
            {
                if (errno == ENOENT)
                    continue;
                return failWith (r, systemReason (errno));
            }
            if (S_ISDIR (info.st_mode))
                return failWith (r, "a folder of that name is in the way");
            r.hadOld = true;
            r.kept = paths::folderOf (r.final) + "/" + hiddenName (".zt-old-").toStdString();
            // A second name for the old file costs nothing and leaves the
            // target in place; where links are not kept, the old file is moved
            // aside just before its replacement arrives.
            r.keptByLink = ::link (r.final.c_str(), r.kept.c_str()) == 0;
            if (! r.keptByLink && ! keepsNoModes (errno) && errno != EMLINK)
                return failWith (r, systemReason (errno));
        }

    for (auto& r : group)
    {
        if (r.hadOld && ! r.keptByLink && ::rename (r.final.c_str(), r.kept.c_str()) != 0)
            return failWith (r, systemReason (errno));
        if (::rename (r.temporary.c_str(), r.final.c_str()) != 0)
        {
            // The old file moved aside is put back with the others.
            r.replaced = r.hadOld && ! r.keptByLink;
            return failWith (r, systemReason (errno));
        }
        r.replaced = true;
    }

    for (auto& r : group)
    {
        if (r.hadOld)
            ::unlink (r.kept.c_str());
        // The new name reaches the disk with its folder.
        syncFolder (paths::folderOf (r.final));
    }
    for (auto* w : writers)
        if (w != nullptr)
            w->committed = true;
    return juce::Result::ok();
}
#endif
} // namespace ztfiles
