/*
 * Answers what a path names and whether it may be written over. The Windows branch uses only
 * juce::File queries. The POSIX branch asks the system directly through stat, lstat, readlink,
 * realpath and faccessat. On POSIX, kindOf follows links with stat and maps the mode bits to a
 * TargetKind. sameFile compares two names through identify: existing files by device and inode,
 * and names not yet created by following their links to the final name and resolving its folder.
 * describe turns a TargetKind into a phrase for messages.
 */
#include "plugin/FileTargets.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <climits>
 #include <cstdlib>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace ztfiles
{
juce::String describe (TargetKind kind)
{
    switch (kind)
    {
        case TargetKind::missing: return "no file";
        case TargetKind::regularFile: return "a file";
        case TargetKind::folder: return "a folder";
        case TargetKind::namedPipe: return "a named pipe";
        case TargetKind::characterDevice: return "a character device";
        case TargetKind::blockDevice: return "a block device";
        case TargetKind::socket: return "a socket";
        // other falls through to the shared "not a file" return, which also covers any value
        // outside the enum.
        case TargetKind::other: break;
    }
    return "not a file";
}

#if JUCE_WINDOWS
TargetKind kindOf (const juce::File& file)
{
    // On Windows only three kinds are reported; anything that is neither a folder nor a file reads
    // as missing.
    return file.isDirectory() ? TargetKind::folder : file.existsAsFile() ? TargetKind::regularFile : TargetKind::missing;
}

juce::Result checkMayOverwrite (const juce::File& file)
{
    if (file.existsAsFile() && ! file.hasWriteAccess())
        return juce::Result::fail ("Permission denied");
    return juce::Result::ok();
}

bool isNamedPipe (const juce::File&)
{
    return false;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b;
}

#else

TargetKind kindOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return TargetKind::missing;
    if (S_ISREG (info.st_mode))
        return TargetKind::regularFile;
    if (S_ISDIR (info.st_mode))
        return TargetKind::folder;
    if (S_ISFIFO (info.st_mode))
        return TargetKind::namedPipe;
    if (S_ISCHR (info.st_mode))
        return TargetKind::characterDevice;
    if (S_ISBLK (info.st_mode))
        return TargetKind::blockDevice;
    if (S_ISSOCK (info.st_mode))
        return TargetKind::socket;
    return TargetKind::other;
}

juce::Result checkMayOverwrite (const juce::File& file)
{
    // The effective IDs decide, as they do for an open.
    if (::faccessat (AT_FDCWD, file.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) == 0 || errno == ENOENT)
        return juce::Result::ok();
    // ENOENT counts as success because a missing file may be created; this also holds when a
    // folder on the path is missing. Any other errno becomes the failure text through strerror.
    return juce::Result::fail (std::strerror (errno));
}

namespace paths
{
std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    // Examples: "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
    return slash == std::string::npos ? std::string (".") : slash == 0 ? std::string ("/") : path.substr (0, slash);
}

std::string followLinks (std::string path, bool& loop)
{
    loop = false;
    // Each hop reads one link; a relative target is joined to the link's own folder. The walk
    // stops at the first name that is not a link or cannot be read. After 40 links, loop is set
    // and the last path reached is returned.
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return path;
        // readlink returns a byte count and writes no terminator, so the buffer is sized to
        // PATH_MAX and then trimmed to that length.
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
} // namespace paths

namespace
{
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
    // stat follows links, so two names that lead to one existing file share a device and inode
    // number.
    if (::stat (path.c_str(), &info) == 0)
    {
        identity.exists = true;
        identity.characterDevice = S_ISCHR (info.st_mode);
        identity.device = info.st_dev;
        identity.number = info.st_ino;
        return identity;
    }
    // For a name that does not exist, its dangling links are followed to the final name, and
    // realpath resolves that name's folder. If the folder cannot be resolved, its unresolved text
    // is used. realpath's buffer is released with free.
    bool loop = false;
    const auto final = paths::followLinks (path, loop);
    char* folder = ::realpath (paths::folderOf (final).c_str(), nullptr);
    identity.path = (folder != nullptr ? std::string (folder) : paths::folderOf (final)) + "/" + final.substr (final.find_last_of ('/') + 1);
    std::free (folder);
    return identity;
}
} // namespace

bool sameFile (const juce::File& a, const juce::File& b)
{
    const auto first = identify (a), second = identify (b);
    // An existing file and a name not yet created never match.
    if (first.exists != second.exists)
        return false;
    if (first.exists)
        return first.device == second.device && first.number == second.number && ! first.characterDevice;
    return first.path == second.path;
}

bool isNamedPipe (const juce::File& file)
{
    return kindOf (file) == TargetKind::namedPipe;
}
#endif
} // namespace ztfiles
