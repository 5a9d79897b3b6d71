#include "plugin/SafeFileWrite.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <atomic>
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <string>
 #include <utility>
 #include <vector>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <unistd.h>

// The seam: this program's own fchmod, link and rename stand in front of the
// C library's for everything linked into it, the writer included. Each fails
// as a file system would when told to, and passes the call on otherwise.
namespace
{
std::atomic<int> modeChangeError { 0 }, linkError { 0 };
// Renames from a hidden name of the writer's beginning with the first text
// (".zt-save-" for a new file, ".zt-old-" for an old one going back) onto the
// second path fail with EXDEV.
std::vector<std::pair<std::string, std::string>> failingRenames;
} // namespace

extern "C" int fchmod (int fd, mode_t mode)
{
    if (const int error = modeChangeError.load())
        return errno = error, -1;
    return static_cast<int> (::syscall (SYS_fchmod, fd, mode));
}

extern "C" int link (const char* from, const char* to)
{
    if (const int error = linkError.load())
        return errno = error, -1;
    return static_cast<int> (::syscall (SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}

extern "C" int rename (const char* from, const char* to)
{
    for (const auto& [prefix, onto] : failingRenames)
        if (onto == to && std::strstr (from, ("/" + prefix).c_str()) != nullptr)
            return errno = EXDEV, -1;
    return static_cast<int> (::syscall (SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

namespace
{
struct SafeFileWriteTest : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zt-write", "");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override
    {
        modeChangeError = 0;
        linkError = 0;
        failingRenames.clear();
        folder.deleteRecursively();
    }

    juce::File file (const char* name, const char* text = nullptr) const
    {
        const auto f = folder.getChildFile (name);
        if (text != nullptr)
            f.replaceWithText (text);
        return f;
    }

    juce::StringArray names() const
    {
        juce::StringArray all;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            all.add (f.getFileName());
        all.sort (false);
        return all;
    }

    static juce::Result writeTogether (const juce::File& a, const juce::File& b)
    {
        ztfiles::FileWriter first (a), second (b);
        first.write ("new a", 5);
        second.write ("new b", 5);
        return ztfiles::FileWriter::commitTogether ({ &first, &second });
    }
};

// A file system that keeps no modes (FAT through FUSE, some shares) refuses
// fchmod; a plain overwrite succeeds there, so the writer must too. Any other
// failure still fails the write.
TEST_F (SafeFileWriteTest, AFileSystemThatRefusesModeChangesStillTakesTheFile)
{
    struct Case
    {
        int error;
        bool written;
    };
    for (const auto& c : { Case { ENOSYS, true }, Case { EPERM, true }, Case { ENOTSUP, true }, Case { EIO, false } })
    {
        SCOPED_TRACE (std::strerror (c.error));
        const auto target = file ("preset.ztpreset", "old");
        modeChangeError = c.error;
        const auto result = ztfiles::replaceFileWith (target, juce::MemoryBlock ("new", 3));
        modeChangeError = 0;
        EXPECT_EQ (result.wasOk(), c.written) << result.getErrorMessage();
        EXPECT_EQ (target.loadFileAsString(), c.written ? "new" : "old");
        EXPECT_EQ (names(), juce::StringArray ({ "preset.ztpreset" }));
    }
}

TEST_F (SafeFileWriteTest, TwoFilesAreReplacedBothOrNeither)
{
    using Renames = std::vector<std::pair<const char*, const char*>>; // hidden prefix, target that refuses it
    struct Case
    {
        const char* what;
        bool oldA;       // whether "a" had a file before ("b" always has)
        int linkFailure; // link() fails so: the old files are moved aside instead
        Renames failing;
        const char* message; // "" when both are written
        const char* afterA;  // what "a" holds at the end; nullptr: no file
    };
    const Case cases[] {
        { "both replaced", true, 0, {}, "", "new a" },
        { "both replaced where links are refused", true, EPERM, {}, "", "new a" },
        { "the second fails: the first is put back", true, 0, { { ".zt-save-", "b" } }, "/a\" was put back as it was", "old a" },
        { "the same where links are refused", true, EPERM, { { ".zt-save-", "b" } }, "/a\" was put back as it was", "old a" },
        { "the second fails: a new first is removed", false, 0, { { ".zt-save-", "b" } }, "/a\" was removed again", nullptr },
        { "the first fails: nothing moves", true, 0, { { ".zt-save-", "a" } }, "/a\" could not be written", "old a" },
        { "the first cannot be put back either", true, 0, { { ".zt-save-", "b" }, { ".zt-old-", "a" } },
          "/a\" holds the new file; its old contents are in", "new a" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        const auto a = c.oldA ? file ("a", "old a") : file ("a"), b = file ("b", "old b");
        linkError = c.linkFailure;
        for (const auto& [prefix, name] : c.failing)
            failingRenames.emplace_back (prefix, folder.getChildFile (name).getFullPathName().toStdString());
        const auto result = writeTogether (a, b);
        failingRenames.clear();
        linkError = 0;

        const juce::String message (c.message);
        EXPECT_EQ (result.wasOk(), message.isEmpty()) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (message)) << result.getErrorMessage();
        EXPECT_EQ (b.loadFileAsString(), message.isEmpty() ? "new b" : "old b");
        EXPECT_EQ (a.existsAsFile(), c.afterA != nullptr);
        if (c.afterA != nullptr)
        {
            EXPECT_EQ (a.loadFileAsString(), c.afterA);
        }
        // Nothing hidden is left, but for the one copy of an old file that
        // could not go back, which the message names.
        auto expected = juce::StringArray ({ "a", "b" });
        if (c.afterA == nullptr)
            expected.remove (0);
        const auto left = names();
        if (message.contains ("old contents"))
        {
            ASSERT_EQ (left.size(), 3) << left.joinIntoString (" ");
            EXPECT_TRUE (left[0].startsWith (".zt-old-") && result.getErrorMessage().contains (left[0])) << result.getErrorMessage();
            EXPECT_EQ (folder.getChildFile (left[0]).loadFileAsString(), "old a");
        }
        else
            EXPECT_EQ (left, expected);
    }
}
} // namespace
#endif
