/*
 * Tests the preset menu, the listing of user preset files, and the saving and loading of presets,
 * the startup default and factory presets. Menus are built by ztmenu::build with Actions from
 * Recorder, whose callbacks log one line per choice, so tests can invoke items and compare the
 * logged calls. The PresetFiles fixture deletes the product folder above the preset folder before
 * and after each test, so each such test starts with no user presets and no startup default. This
 * matters for processors too, since a new ZTStripProcessor picks up a saved startup default. The
 * failure tests constrain the file system with POSIX calls, a file size limit and the SIGXFSZ
 * signal.
 */
#include "editor/Presets.h"
#include "editor/ContextMenu.h"
#include "plugin/ParameterLayout.h"
#include "plugin/ZTStripProcessor.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using zttest::raw;
using zttest::setRaw;

template <size_t N>
juce::MemoryBlock bytesOf (const char (&text)[N])
{
    // N - 1 leaves out the literal's terminating null, so embedded bytes are kept and bytesOf
    // ("ab") is two bytes.
    return { text, N - 1 };
}

// Items of one menu level, in order.
std::vector<const juce::PopupMenu::Item*> itemsOf (const juce::PopupMenu& menu)
{
    // The pointers point into menu and stay valid only while it exists unchanged.
    std::vector<const juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());
    return items;
}

juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto* item : itemsOf (menu))
        texts.add (item->isSeparator ? "--" : item->text);
    return texts;
}

const juce::PopupMenu::Item& itemNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    // Returns the first item with that text. A miss throws, which gtest reports as a failure of
    // the running test.
    for (const auto* item : itemsOf (menu))
        if (item->text == text)
            return *item;
    throw std::runtime_error (("no menu item " + text).toStdString());
}

const juce::PopupMenu& submenu (const juce::PopupMenu& menu, const juce::String& text)
{
    // Dereferenced without a check, so the named item must have a submenu.
    return *itemNamed (menu, text).subMenu;
}

// Menu actions that only record what was chosen.
struct Recorder
{
    juce::StringArray calls;

    ztmenu::Actions actions()
    {
        // Each lambda captures this, so the Actions must not outlive the Recorder. The braces fill
        // the members of ztmenu::Actions in declaration order, so this list must follow that
        // order.
        return { [this]
                 { calls.add ("save"); },
                 [this]
                 { calls.add ("saveDefault"); },
                 [this]
                 { calls.add ("clearDefault"); },
                 [this] (const ztpresets::FactoryPreset& p)
                 { calls.add (juce::String ("factory ") + p.name); },
                 [this] (const juce::File& f)
                 { calls.add ("load " + f.getFileName()); },
                 [this] (float s)
                 { calls.add ("size " + juce::String (s)); },
                 [this]
                 { calls.add ("manual"); } };
    }
};

class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    // Removes the product folder that holds the preset folder. If a test left a file where the
    // folder above it belongs, that file is deleted first, so later folder creation can succeed.
    static void clean()
    {
        const auto productFolder = ztpresets::getPresetFolder().getParentDirectory();
        if (productFolder.getParentDirectory().existsAsFile()) // put in the folders' way
            productFolder.getParentDirectory().deleteFile();
        productFolder.deleteRecursively();
    }

    // A file named by raw bytes, which need not be UTF-8.
    static void writePresetNamed (const std::string& fileName)
    {
        // Uses std::string and ::open instead of juce::File, so bytes that are not valid UTF-8
        // reach the file system unchanged.
        const auto path = std::string (ztpresets::getPresetFolder().getFullPathName().toRawUTF8()) + "/" + fileName;
        const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        // An ASSERT in a void helper returns only from the helper; the calling test keeps running.
        ASSERT_GE (fd, 0) << path;
        // Nine bytes: the text without its terminating null.
        ASSERT_EQ (::write (fd, "<PARAMS/>", 9), 9);
        ::close (fd);
    }

    static juce::File writePreset (const juce::String& fileName, const juce::String& text)
    {
        const auto file = ztpresets::getPresetFolder().getChildFile (fileName);
        // Creates the parent first, so a name with a slash writes into a subfolder.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }
};
} // namespace

TEST_F (PresetFiles, MenuHasHeaderPresetsSizeAndManualInOrder)
{
    Recorder recorder;
    const auto menu = ztmenu::build (1.0f, recorder.actions());

    // The first item is a section header rather than a choice.
    EXPECT_EQ (textsOf (menu), juce::StringArray ({ "Tessary Vedudod  v1.2.0", "--", "Presets", "--", "Size", "--", "Manual..." }));
    EXPECT_TRUE (itemsOf (menu)[0]->isSectionHeader);
    EXPECT_EQ (textsOf (submenu (menu, "Presets")),
               juce::StringArray ({ "Save Preset...", "--", "Save Current as Startup Default", "Clear Startup Default", "--",
                                    "Init (Flat)", "Vocal", "Drums Punch", "Bass", "Mix Glue" }));

    // Four Presets items and Manual are invoked in turn; their logged calls must come out in the
    // same order.
    for (const char* text : { "Save Preset...", "Save Current as Startup Default", "Vocal", "Mix Glue" })
        itemNamed (submenu (menu, "Presets"), text).action();
    itemNamed (menu, "Manual...").action();
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "save", "saveDefault", "factory Vocal", "factory Mix Glue", "manual" }));
}

TEST_F (PresetFiles, ClearStartupDefaultIsEnabledOnlyWhileTheFileExists)
{
    Recorder recorder;
    ZTStripProcessor processor;
    // The menu is rebuilt on each call, so the enabled state reflects the file as it is at that
    // moment.
    const auto clearItemEnabled = [&]
    { return itemNamed (submenu (ztmenu::build (1.0f, recorder.actions()), "Presets"), "Clear Startup Default").isEnabled; };

    EXPECT_FALSE (clearItemEnabled());

    // A threshold off its default makes the saved default visible in a new instance.
    setRaw (processor, "compThr", -7.0f);
    ASSERT_TRUE (ztpresets::saveStartupDefault (processor));
    EXPECT_TRUE (clearItemEnabled());

    const auto xml = juce::parseXML (getStartupDefaultFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    // The saved text starts with an XML declaration.
    EXPECT_TRUE (getStartupDefaultFile().loadFileAsString().startsWith ("<?xml"));

    ZTStripProcessor next; // a new instance starts from the saved default
    EXPECT_FLOAT_EQ (raw (next, "compThr"), -7.0f);

    ztpresets::clearStartupDefault();
    EXPECT_FALSE (clearItemEnabled());
    ztpresets::clearStartupDefault(); // already gone: nothing happens
    ZTStripProcessor fresh;
    // With the file gone, a new instance has the threshold back at 20.
    EXPECT_FLOAT_EQ (raw (fresh, "compThr"), 20.0f);
}

TEST_F (PresetFiles, UserPresetsFollowSortedByNameWithoutSubfolders)
{
    writePreset ("zeta.ztpreset", "<PARAMS/>");
    writePreset ("Alpha take.ztpreset", "<PARAMS/>");
    writePreset ("beta.v2.ztpreset", "<PARAMS/>");
    writePreset ("notes.txt", "<PARAMS/>");
    // The .txt file and the file inside a subfolder must not be listed.
    writePreset ("old/hidden away.ztpreset", "<PARAMS/>");

    Recorder recorder;
    const auto menu = ztmenu::build (1.0f, recorder.actions());
    const auto& presets = submenu (menu, "Presets");
    const auto texts = textsOf (presets);
    // 14 lines: ten fixed lines up to Mix Glue, a separator, and three presets.
    ASSERT_EQ (texts.size(), 14);
    EXPECT_EQ (texts[9], "Mix Glue");
    EXPECT_EQ (texts[10], "--");
    // Names lose only the final .ztpreset, which keeps beta.v2, and sort without regard to case.
    EXPECT_EQ (juce::StringArray (texts.begin() + 11, 3), juce::StringArray ({ "Alpha take", "beta.v2", "zeta" }));

    itemNamed (presets, "beta.v2").action();
    // The action gets the file itself, so the logged name keeps its extension.
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "load beta.v2.ztpreset" }));
}

TEST_F (PresetFiles, UserPresetsShowOnOneLineSortedWithoutCaseAndHiddenFilesLeftOut)
{
    // The sequence each invalid byte is expected to become in a shown name.
    const auto fffd = std::string ("\xef\xbf\xbd");
    const struct
    {
        std::string fileName;
        std::string shown; // empty: not listed
    } cases[] {
        { "zeta.ztpreset", "zeta" },
        { "Banana.ztpreset", "Banana" },
        { "apple.ztpreset", "apple" },
        { "Alpha take.ztpreset", "Alpha take" },
        { ".hidden.ztpreset", "" },
        { ".ztpreset", "" },
        { "two\nlines.ztpreset", "two lines" },
        { "\ttabbed \r\n.ztpreset", "tabbed" },
        { "bell\x07\x1b[31mred.ztpreset", "bell [31mred" },
        { "c1\xc2\x85next.ztpreset", "c1 next" },
        { "sep\xe2\x80\xa8line.ztpreset", "sep line" },
        { "bad\xff\xfe"
          "bytes.ztpreset",
          "bad" + fffd + fffd + "bytes" },
        { "cut\xe2\x82.ztpreset", "cut" + fffd + fffd },
        { "\xc3\x89mile.ztpreset", "\xc3\x89mile" },
        { "\n\x7f.ztpreset", "(no name)" },
        { "Long " + std::string (190, 'o') + " end.ztpreset", "Long " + std::string (24, 'o') + "\xe2\x80\xa6" + std::string (26, 'o') + " end" },
    };
    // writePresetNamed writes raw bytes, so each name reaches the folder exactly as written here.
    for (const auto& c : cases)
        writePresetNamed (c.fileName);

    juce::Array<juce::File> loaded;
    Recorder recorder;
    auto actions = recorder.actions();
    // Replacing loadPreset after the Actions are made collects the files that items load; the
    // Recorder's version is no longer called.
    actions.loadPreset = [&] (const juce::File& f)
    { loaded.add (f); };
    const auto menu = ztmenu::build (1.0f, actions);
    const auto texts = textsOf (submenu (menu, "Presets"));
    // Skips the ten fixed lines and the separator in front of the user presets.
    const juce::StringArray listed (texts.begin() + 11, texts.size() - 11);

    // Decodes the expected UTF-8 bytes into a juce::String so they compare with menu texts.
    const auto shown = [] (const std::string& s)
    { return juce::String::fromUTF8 (s.data(), (int) s.size()); };
    // Cases with bytes outside ASCII are taken by index: 11 holds bad bytes, 12 a cut sequence, 13
    // a name starting outside ASCII, and 15 the long name.
    juce::StringArray expected;
    // Natural order: punctuation and letters outside ASCII before ASCII letters.
    for (const auto& name : { std::string ("(no name)"), cases[13].shown, std::string ("Alpha take"), std::string ("apple"), cases[11].shown, std::string ("Banana"),
                              std::string ("bell [31mred"), std::string ("c1 next"), cases[12].shown, cases[15].shown, std::string ("sep line"),
                              std::string ("tabbed"), std::string ("two lines"), std::string ("zeta") })
        expected.add (shown (name));
    // Joined into one string so that a failure prints the whole list.
    EXPECT_EQ (listed.joinIntoString (" | "), expected.joinIntoString (" | "));
    // The long name is shortened in the middle, keeping both ends, to fit maxShownNameLength.
    for (const auto& text : listed)
        EXPECT_LE (text.length(), ztpresets::maxShownNameLength) << text;

    // Each item still loads its own file, whatever its name shows.
    for (const auto& c : cases)
    {
        // Unlisted cases have no item to invoke.
        if (c.shown.empty())
            continue;
        // itemNamed takes the first match, which is the right item only while shown names are
        // distinct, as they are here.
        itemNamed (submenu (menu, "Presets"), shown (c.shown)).action();
        ASSERT_FALSE (loaded.isEmpty());
        // Compared as raw bytes, so each item must load the file whose name was altered for
        // display.
        EXPECT_EQ (std::string (loaded.getLast().getFileName().toRawUTF8()), c.fileName);
    }
}

TEST_F (PresetFiles, LongListsAreGroupedInOrderIntoSubmenusNamedByTheirEnds)
{
    const auto folder = ztpresets::getPresetFolder();
    int written = 0;
    // Files pile up across rounds; written remembers how many already exist, so each round adds
    // only the new ones.
    for (const int count : { 40, 41, 1601, 5000 })
    {
        SCOPED_TRACE (count);
        while (written < count)
        {
            ++written;
            // create makes empty files, which is enough for the listing.
            ASSERT_TRUE (folder.getChildFile ("Take " + juce::String (written) + ".ztpreset").create());
        }

        Recorder recorder;
        const auto menu = ztmenu::build (1.0f, recorder.actions());
        const auto presets = itemsOf (submenu (menu, "Presets"));
        // Skips the fixed lines and the separator.
        const std::vector<const juce::PopupMenu::Item*> listed (presets.begin() + 11, presets.end());

        // Every preset once, in order, each loading its own file.
        juce::StringArray shown;
        std::vector<size_t> groupSizes;
        for (const auto* item : listed)
        {
            // An item without a submenu is a preset listed flat.
            if (item->subMenu == nullptr)
            {
                shown.add (item->text);
                item->action();
                continue;
            }
            const auto inGroup = itemsOf (*item->subMenu);
            ASSERT_FALSE (inGroup.empty());
            // A group's text joins its first and last preset names with a separator sequence
            // between spaces.
            EXPECT_EQ (item->text, inGroup.front()->text + juce::String::fromUTF8 (" \xe2\x80\x93 ") + inGroup.back()->text);
            groupSizes.push_back (inGroup.size());
            for (const auto* presetItem : inGroup)
            {
                EXPECT_EQ (presetItem->subMenu, nullptr);
                shown.add (presetItem->text);
                presetItem->action();
            }
        }
        // Names sort by their numbers, so Take 2 comes before Take 10.
        ASSERT_EQ (shown.size(), count);
        for (int i = 0; i < count; ++i)
        {
            ASSERT_EQ (shown[i], "Take " + juce::String (i + 1));
            // Each action logs as it is invoked, so the logged calls line up with shown.
            ASSERT_EQ (recorder.calls[i], "load Take " + juce::String (i + 1) + ".ztpreset");
        }

        // A short list stays flat; a long one has neither many groups nor
        // large ones, and no group much smaller than the others.
        const auto limit = (size_t) std::max (ztmenu::maxUngroupedPresets, (int) std::ceil (std::sqrt ((double) count)));
        // limit is the larger of maxUngroupedPresets and the rounded-up square root of count. For
        // 5000 the root is about 70.7, which gives 71 unless maxUngroupedPresets is larger.
        if (count <= ztmenu::maxUngroupedPresets)
        {
            EXPECT_TRUE (groupSizes.empty());
            continue;
        }
        // Once grouping starts, every listed item is a group, and no preset sits beside the
        // groups.
        EXPECT_EQ (groupSizes.size(), listed.size());
        EXPECT_LE (groupSizes.size(), limit);
        EXPECT_LE (*std::max_element (groupSizes.begin(), groupSizes.end()), limit);
        // Group sizes differ by at most one, so presets are spread evenly.
        EXPECT_LE (*std::max_element (groupSizes.begin(), groupSizes.end()) - *std::min_element (groupSizes.begin(), groupSizes.end()), 1u);
    }
}

TEST_F (PresetFiles, ListingLooksAtABoundedNumberOfFolderEntriesAndTheMenuSaysWhenItStopped)
{
    // Other entries count too: a folder of anything at all is read only so far.
    const auto folder = ztpresets::getPresetFolder();
    // The text files count toward maxListedEntries just as preset files do.
    const int others = 200;
    for (int i = 0; i < others; ++i)
        ASSERT_TRUE (folder.getChildFile ("notes " + juce::String (i) + ".txt").create());

    Recorder recorder;
    int written = 0;
    // The two rounds sit at exactly maxListedEntries entries and at one past it.
    for (const int takes : { ztpresets::maxListedEntries - others, ztpresets::maxListedEntries - others + 1 })
    {
        SCOPED_TRACE (others + takes);
        // written carries over, so the second round adds a single file.
        for (; written < takes; ++written)
            ASSERT_TRUE (folder.getChildFile ("Take " + juce::String (written) + ".ztpreset").create());
        const bool over = others + takes > ztpresets::maxListedEntries;

        // stopped starts at the opposite of the expected answer, so the check proves that
        // findUserPresets wrote it.
        bool stopped = ! over;
        const auto listed = ztpresets::findUserPresets (&stopped).size();
        EXPECT_EQ (stopped, over);
        // The listing never exceeds the limit, and it always includes at least as many presets as
        // the first round wrote.
        EXPECT_LE (listed, ztpresets::maxListedEntries);
        EXPECT_GE (listed, ztpresets::maxListedEntries - others);

        // The line comes after the user presets, and only when some were not looked at.
        const auto menu = ztmenu::build (1.0f, recorder.actions());
        const auto texts = textsOf (submenu (menu, "Presets"));
        // The cut line appears exactly when the folder holds more entries than the limit.
        EXPECT_EQ (texts.contains (ztmenu::listingCutText), over);
        if (over)
        {
            EXPECT_EQ (texts[texts.size() - 1], ztmenu::listingCutText);
            EXPECT_EQ (texts[texts.size() - 2], "--");
            // It is shown disabled, as a notice rather than a choice.
            EXPECT_FALSE (itemNamed (submenu (menu, "Presets"), ztmenu::listingCutText).isEnabled);
        }
    }
}

// 1.259 still ticks 125 % while 1.3 ticks nothing, so a size is matched within a tolerance between
// 0.009 and 0.05.
TEST_F (PresetFiles, SizeItemIsTickedOnlyNearItsScale)
{
    const struct
    {
        float scale;
        const char* ticked;
    } cases[] { { 1.0f, "100 %" }, { 1.25f, "125 %" }, { 1.259f, "125 %" }, { 1.3f, nullptr }, { 2.0f, "200 %" } };

    Recorder recorder;
    for (const auto& c : cases)
    {
        juce::StringArray ticked;
        const auto menu = ztmenu::build (c.scale, recorder.actions());
        for (const auto* item : itemsOf (submenu (menu, "Size")))
            if (item->isTicked)
                ticked.add (item->text);
        // A null ticked means no size item may be ticked.
        EXPECT_EQ (ticked, c.ticked != nullptr ? juce::StringArray (c.ticked) : juce::StringArray()) << c.scale;
    }

    const auto menu = ztmenu::build (1.0f, recorder.actions());
    itemNamed (submenu (menu, "Size"), "150 %").action();
    // The size action receives the factor: 1.5 for 150 %.
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "size 1.5" }));
}

TEST_F (PresetFiles, TypedNamesBecomeFilesInsideThePresetFolder)
{
    const struct
    {
        const char* typed;
        const char* fileName; // null: nothing is written
    } cases[] {
        { "  Vocal take  ", "Vocal take.ztpreset" },
        { "", nullptr },
        { "   ", nullptr },
        { ".", nullptr },
        { "..", nullptr },
        { "/", nullptr },
        { "../../escape", "escape.ztpreset" },
        { "a/../b", "a..b.ztpreset" },
        { "..\\up", "up.ztpreset" },
        { "C:\\Windows\\x", "CWindowsx.ztpreset" },
        { "what?*<>|\"", "what.ztpreset" },
        { ".hidden", "hidden.ztpreset" },
        { "tab\there", "tabhere.ztpreset" },
        { "con", "con_.ztpreset" },
        { "Lpt1.take", "Lpt1_.take.ztpreset" },
        { "COM10", "COM10.ztpreset" },
    };

    const auto folder = ztpresets::getPresetFolder();
    // As the cases show, surrounding spaces are trimmed. Path separators, the characters ?*<>|",
    // tabs and leading dots are removed. con and Lpt1 before a dot get an underscore, while COM10
    // does not.
    for (const auto& c : cases)
    {
        // An empty optional means no usable name is left after cleaning.
        const auto file = ztpresets::presetFileForName (juce::String::fromUTF8 (c.typed));
        if (c.fileName == nullptr)
        {
            EXPECT_FALSE (file.has_value()) << c.typed;
            continue;
        }
        ASSERT_TRUE (file.has_value()) << c.typed;
        EXPECT_EQ (file->getFileName(), c.fileName);
        // Every file lands directly in the preset folder, whatever path the typed name spelled.
        EXPECT_EQ (file->getParentDirectory(), folder) << c.typed;
    }
}

TEST_F (PresetFiles, SavingTwiceUnderOneNameKeepsTheSecondState)
{
    ZTStripProcessor processor;
    const auto file = *ztpresets::presetFileForName ("Twice");

    setRaw (processor, "compThr", -3.0f);
    ASSERT_TRUE (ztpresets::writeStateDocument (processor, file));
    setRaw (processor, "compThr", -9.0f);
    ASSERT_TRUE (ztpresets::writeStateDocument (processor, file));
    // The second write replaces the file instead of adding another one.
    EXPECT_EQ (ztpresets::findUserPresets().size(), 1);

    ZTStripProcessor other;
    ASSERT_TRUE (ztpresets::loadPresetFile (other, file));
    EXPECT_FLOAT_EQ (raw (other, "compThr"), -9.0f);
}

TEST_F (PresetFiles, SavedDocumentsCarryNoWindowScale)
{
    // A host state written at 100 % is restored while the editor shows 200 %.
    juce::MemoryBlock hostState;
    ZTStripProcessor().getStateInformation (hostState);
    ZTStripProcessor processor;
    processor.setStateInformation (hostState.getData(), (int) hostState.getSize());
    processor.guiScale = 2.0f;

    const auto preset = *ztpresets::presetFileForName ("After restore");
    ASSERT_TRUE (ztpresets::writeStateDocument (processor, preset));
    ASSERT_TRUE (ztpresets::saveStartupDefault (processor));
    for (const auto& file : { preset, getStartupDefaultFile() })
    {
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr) << file.getFullPathName();
        // The root has no attributes, so no guiScale is written.
        EXPECT_EQ (xml->getNumAttributes(), 0) << file.loadFileAsString();
        // One child per parameter id: the whole state.
        EXPECT_EQ (xml->getNumChildElements(), (int) ztparams::parameterIds.size());
    }
}

namespace
{
// Lets files grow to `bytes` at most, as a nearly full disk would; with the
// signal ignored a write past it fails instead of ending the process.
struct FileSizeLimit
{
    // Saves the current limit and the SIGXFSZ handler, then lowers only the soft limit; the
    // destructor restores both.
    explicit FileSizeLimit (rlim_t bytes, bool killAtLimit = false)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        // With killAtLimit, the default action stays in force, so passing the limit ends the
        // process.
        previousHandler = std::signal (SIGXFSZ, killAtLimit ? SIG_DFL : SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

// Sorted case-sensitively, so two listings compare equal when the same entries exist.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST_F (PresetFiles, FailedSavesSayWhyAndLeaveTheOldFileAndNoTemporary)
{
    ZTStripProcessor processor;
    const auto folder = ztpresets::getPresetFolder();
    // An existing preset whose bytes must survive each failed save.
    const auto old = writePreset ("Kept.ztpreset", "<PARAMS><PARAM id=\"compThr\" value=\"-4\"/></PARAMS>");
    const auto oldBytes = old.loadFileAsString();
    // Creates the folder Blocking, so a save to that path meets a directory.
    writePreset ("Blocking/inside.ztpreset", "<PARAMS/>");
    const auto plainFile = writePreset ("plain.txt", "not a folder");

    // The three failures are a parent that is a plain file, a 100-byte limit reached while
    // writing, and a target that is a folder. Each message must name the target path and the
    // reason.
    const struct
    {
        const char* name;
        juce::File target;
        rlim_t sizeLimit; // 0: none
        const char* reason;
    } cases[] {
        { "folder is a file", plainFile.getChildFile ("x.ztpreset"), 0, "Not a directory" },
        { "disk fills midway", old, 100, "File too large" },
        { "a folder in the way", folder.getChildFile ("Blocking"), 0, "folder" },
    };

    for (const auto& c : cases)
    {
        // The listing after the save must match this one, so no temporary file may remain.
        const auto before = namesIn (folder);
        juce::Result saved = juce::Result::ok();
        {
            // The limit exists only inside this block, so the checks after it run without it.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit > 0)
                limit.emplace (c.sizeLimit);
            saved = ztpresets::writeStateDocument (processor, c.target);
        }
        EXPECT_TRUE (saved.failed()) << c.name;
        EXPECT_TRUE (saved.getErrorMessage().contains (c.target.getFullPathName())) << saved.getErrorMessage();
        EXPECT_TRUE (saved.getErrorMessage().contains (c.reason)) << saved.getErrorMessage();
        EXPECT_EQ (namesIn (folder), before) << c.name;
        EXPECT_EQ (old.loadFileAsString(), oldBytes) << c.name;
    }
}

TEST_F (PresetFiles, SavesIntoAFolderThatCannotBeMadeNameItAndTheSystemsReason)
{
    // A file where a folder must be stops its creation, also for root, whom a
    // folder without write permission would not stop.
    const auto presetFolder = ztpresets::getPresetFolder();
    const auto productFolder = presetFolder.getParentDirectory();
    const auto makerFolder = productFolder.getParentDirectory();
    ZTStripProcessor processor;

    // In the first round the maker folder is a file; in the second, the product folder is.
    for (const auto& inTheWay : { makerFolder, productFolder })
    {
        SCOPED_TRACE (inTheWay.getFullPathName());
        // Each round starts with nothing above the preset folder.
        ASSERT_TRUE (makerFolder.deleteRecursively());
        ASSERT_TRUE (inTheWay.getParentDirectory().createDirectory());
        ASSERT_TRUE (inTheWay.replaceWithText ("in the way"));

        // Both saves run in the initializer, so both meet the same blocked path.
        const std::pair<juce::File, juce::Result> saves[] {
            { presetFolder, ztpresets::savePresetFile (processor, presetFolder.getChildFile ("Lead.ztpreset")) },
            { productFolder, ztpresets::saveStartupDefault (processor) },
        };
        for (const auto& [folder, saved] : saves)
        {
            const auto message = saved.getErrorMessage();
            EXPECT_TRUE (message.startsWith ("Could not create the folder \"" + folder.getFullPathName() + "\": ")) << message;
#if ! JUCE_WINDOWS
            // strerror (EEXIST) is the system's text for an entry that already exists; the check
            // is skipped on Windows.
            EXPECT_TRUE (message.contains (std::strerror (EEXIST))) << message;
#endif
        }
        EXPECT_EQ (inTheWay.loadFileAsString(), "in the way");
    }
}

TEST_F (PresetFiles, SaveCutShortByTheProcessEndingLeavesTheOldFileAndTheMenuAsTheyWere)
{
    ZTStripProcessor processor;
    const auto old = writePreset ("Kept.ztpreset", "<PARAMS><PARAM id=\"compThr\" value=\"-4\"/></PARAMS>");
    const auto oldBytes = old.loadFileAsString();

    // EXPECT_EXIT runs the block in a child process, which the default SIGXFSZ action ends once
    // the write passes 100 bytes.
    EXPECT_EXIT (
        {
            FileSizeLimit limit (100, true);
            (void) ztpresets::writeStateDocument (processor, old);
        },
        ::testing::KilledBySignal (SIGXFSZ), "");

    // After the child ends, the old bytes are unchanged and the listing holds only Kept, so
    // nothing the child left behind is listed.
    EXPECT_EQ (old.loadFileAsString(), oldBytes);
    EXPECT_EQ (ztpresets::findUserPresets(), juce::Array<juce::File> ({ old }));
}

TEST_F (PresetFiles, PartialPresetChangesOnlyWhatItNames)
{
    ZTStripProcessor processor;
    setRaw (processor, "hiGain", 5.0f);
    setRaw (processor, "compThr", -10.0f);

    // The file sets compThr, gives loGain and m1Gain values that are not finite, names an unknown
    // id and carries guiScale on its root.
    const auto file = writePreset ("part.ztpreset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                    "<PARAMS guiScale=\"2\"><PARAM id=\"compThr\" value=\"-4\"/>"
                                                    "<PARAM id=\"loGain\" value=\"nan\"/><PARAM id=\"m1Gain\" value=\"inf\"/>"
                                                    "<PARAM id=\"noSuchId\" value=\"1\"/></PARAMS>");
    // Set after the file is written so that any change to them would show.
    setRaw (processor, "loGain", 2.0f);
    setRaw (processor, "m1Gain", -1.0f);
    processor.guiScale = 1.25f;

    ASSERT_TRUE (ztpresets::loadPresetFile (processor, file));
    EXPECT_FLOAT_EQ (raw (processor, "compThr"), -4.0f);
    EXPECT_FLOAT_EQ (raw (processor, "hiGain"), 5.0f);
    EXPECT_FLOAT_EQ (raw (processor, "loGain"), 2.0f); // not finite: ignored
    EXPECT_FLOAT_EQ (raw (processor, "m1Gain"), -1.0f);
    // The root's guiScale is not applied, so the window scale stays at 1.25.
    EXPECT_FLOAT_EQ (processor.guiScale, 1.25f);
}

TEST_F (PresetFiles, UnusableFilesChangeNothing)
{
    const auto valid = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMS><PARAM id=\"compThr\" value=\"-4\"/></PARAMS>\r\n");
    // Each case is written as raw bytes. truncated drops the last 14 bytes of a valid document,
    // cutting into its PARAM element.
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "not xml", bytesOf ("compThr = -4") },
        { "truncated", juce::MemoryBlock (valid.toRawUTF8(), (size_t) valid.length() - 14) },
        { "non-UTF-8", bytesOf ("<PARAMS><PARAM id=\"compThr\" value=\"-4\" x=\"\xff\xfe\"/></PARAMS>") },
        { "instruction inside", bytesOf ("<PARAMS><?x y?><PARAM id=\"compThr\" value=\"-4\"/></PARAMS>") },
        { "wrong root", bytesOf ("<STATE><PARAM id=\"compThr\" value=\"-4\"/></STATE>") },
        { "empty", juce::MemoryBlock() },
    };

    ZTStripProcessor processor;
    setRaw (processor, "compThr", -8.0f);
    for (const auto& [name, bytes] : cases)
    {
        const auto file = ztpresets::getPresetFolder().getChildFile (juce::String (name) + ".ztpreset");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_FALSE (ztpresets::loadPresetFile (processor, file)) << name;
        // The threshold stays at -8 after every failed load.
        EXPECT_FLOAT_EQ (raw (processor, "compThr"), -8.0f) << name;
    }
    // A missing file fails as well.
    EXPECT_FALSE (ztpresets::loadPresetFile (processor, ztpresets::getPresetFolder().getChildFile ("gone.ztpreset")));
}

TEST (FactoryPresets, SetEveryUserParameterOnceFromAChangedState)
{
    // Counts value-change notifications per parameter index.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        std::map<int, int> changes;
        void parameterValueChanged (int index, float) override { ++changes[index]; }
        void parameterGestureChanged (int, bool) override {}
    };

    const std::map<juce::String, std::map<juce::String, float>> expected {
        { "Init (Flat)", {} },
        { "Mix Glue", { { "compOn", 1.0f }, { "compThr", -4.0f }, { "compRatio", 2.0f }, { "compRel", 3300.0f } } },
        { "Vocal", { { "hpfOn", 1.0f }, { "hpfHz", 100.0f }, { "compOn", 1.0f }, { "compThr", -5.0f }, { "compRatio", 3.0f }, { "hiGain", 4.0f }, { "m2Gain", 2.0f } } },
    };

    for (const auto& preset : ztpresets::factoryPresets())
    {
        if (expected.count (preset.name) == 0)
            continue;

        ZTStripProcessor processor;
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (0.77f); // every parameter away from its default, meters too
        Counter counter;
        // Listeners are added after the 0.77 setup, so only the preset's own changes are counted.
        for (auto* p : processor.getParameters())
            p->addListener (&counter);

        ztpresets::applyFactoryPreset (processor, preset);

        const auto& values = expected.at (preset.name);
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ASSERT_NE (ranged, nullptr);
            // The two gain reduction parameters keep 0.77. Every other parameter takes the
            // preset's value or its default.
            const bool meter = ranged == processor.grCompParameter || ranged == processor.grGateParameter;
            const float want = meter ? ranged->convertFrom0to1 (0.77f)
                                     : (values.count (ranged->paramID) ? values.at (ranged->paramID) : ranged->convertFrom0to1 (ranged->getDefaultValue()));
            // The tolerance is 0.1 % of the wanted value, with a floor of 1e-3; for compRel at
            // 3300 that allows 3.3.
            EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), want, 1e-3f * std::max (1.0f, std::abs (want))) << preset.name << " " << ranged->paramID;
            // Each parameter is notified at most once, and the meter parameters are never
            // notified.
            EXPECT_LE (counter.changes[p->getParameterIndex()], meter ? 0 : 1) << preset.name << " " << ranged->paramID;
        }
        for (auto* p : processor.getParameters())
            p->removeListener (&counter);
    }
}
