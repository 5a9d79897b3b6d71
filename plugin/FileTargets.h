#pragma once

#include <juce_core/juce_core.h>

#include <string>

// What a name that is about to be written names, asked of the system itself:
// the framework's isDirectory() tests one bit of the mode, which block
// devices and sockets share with folders.
namespace ztfiles
{
enum class TargetKind
{
    missing,
    regularFile,
    folder,
    namedPipe,
    characterDevice,
    blockDevice,
    socket,
    other
};

// The kind of what file names, through symbolic links.
TargetKind kindOf (const juce::File& file);

// "a folder", "a socket", ... for messages.
juce::String describe (TargetKind kind);

// Whether this user may write over file as a plain overwrite (a shell
// redirect, cp) would: a missing file may be created, an existing one must
// grant write permission (root passes, as the system lets it). Fails with the
// system's reason, "Permission denied". A rename needs only the folder's
// permission, so a writer that replaces files would otherwise write over a
// file its user was refused.
juce::Result checkMayOverwrite (const juce::File& file);

// Whether file is a named pipe, which a FileWriter opens only once it has a reader.
bool isNamedPipe (const juce::File& file);

// Whether a and b name one file: the same file by two names or through a
// link, or two links to one file that does not exist yet. A character device
// (/dev/null, a terminal) keeps nothing and counts as no file.
bool sameFile (const juce::File& a, const juce::File& b);

#if ! JUCE_WINDOWS
namespace paths
{
// The folder part of a path: "." for a bare name.
std::string folderOf (const std::string& path);

// Where a path that does not exist yet leads: through every symbolic link to
// the name that is to be created. loop is set when the links go round.
std::string followLinks (std::string path, bool& loop);
} // namespace paths
#endif
} // namespace ztfiles
