/*
 * Tests how a layout id resolves to bounds: a value in the per-user file, else one in the
 * all-users file, else the built-in table row that registerDefaultLayout adds, else the caller's
 * default. It also covers how a stored value splits into four integers, that the files are read
 * once and never written, and that damaged, oversized or deeply nested files count as missing. The
 * LayoutFiles fixture gives each test a fresh scratch folder holding both files; case loops empty
 * that folder on every round. The remaining tests check the default file locations, the table's
 * order and contents, and the shared instance.
 */
#include "editor/DesignSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;
using Entries = std::vector<std::pair<juce::String, juce::String>>;

// Two layout files in a scratch folder, written the way the framework stores them.
class LayoutFiles : public ::testing::Test
{
protected:
    // getNonexistentChildFile picks an unused name, so leftovers from earlier runs cannot supply
    // values.
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zt-layout", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Removes both subfolders and whatever a case wrote into them.
    void TearDown() override { folder.deleteRecursively(); }

    // Two paths in separate subfolders of the scratch folder; the cases reach them as perUser and
    // allUsers.
    kovsum::DesignSettings::FileLocations locations() const
    {
        return { folder.getChildFile ("user/KOVBrindle.layout"), folder.getChildFile ("common/KOVBrindle.layout") };
    }

    // Writes the XML form: a PROPERTIES root with one VALUE element per entry, carrying name and
    // val attributes.
    static void write (const juce::File& file, const Entries& entries)
    {
        juce::XmlElement root ("PROPERTIES");

        for (const auto& [key, value] : entries)
        {
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", value);
        }

        // A failed ASSERT inside this void helper returns only from write, so the calling test
        // goes on with a missing file.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (root.writeTo (file));
    }

    juce::File folder;
};

// Differs from every stored value and table row, so a result equal to it shows the caller's
// default answered.
const Rect someDefault { 1, 2, 3, 4 };
// The built-in row for zt_fader; the table test checks the same value.
const Rect faderRow { 353, 92, 74, 433 };

// An empty entry list means that file is not written at all.
struct BoundsCase
{
    const char* what;
    Entries perUser;
    Entries allUsers;
    const char* id;
    Rect expected;
};

TEST_F (LayoutFiles, StoredValueThenTableRowThenCallersDefault)
{
    // A stored value needs exactly four comma-separated tokens, or it is passed over;
    // "100,200,30,40," counts as five. Each token reads like this: leading blanks are skipped,
    // then an optional sign, then digits up to the first other character; no digits give 0, and
    // overflow saturates. So "\t12px,7.9,3e2, -0" gives 12, 7, 3, 0. Keys are "layout_" plus the
    // id, case-sensitive. An empty per-user value stops the all-users lookup and leaves the table
    // row or the default.
    const std::vector<BoundsCase> cases = {
        { "no file: table row", {}, {}, "zt_fader", faderRow },
        { "no file, no row: default", {}, {}, "zt_linkMode", someDefault },
        { "stored value overrides the row", { { "layout_zt_fader", "100,200,30,40" } }, {}, "zt_fader", { 100, 200, 30, 40 } },
        { "stored value for an id without a row", { { "layout_zt_linkMode", "9,8,7,6" } }, {}, "zt_linkMode", { 9, 8, 7, 6 } },
        { "three tokens ignored", { { "layout_zt_fader", "100,200,30" } }, {}, "zt_fader", faderRow },
        { "trailing comma makes five tokens", { { "layout_zt_fader", "100,200,30,40," } }, {}, "zt_fader", faderRow },
        { "five tokens ignored, default", { { "layout_zt_linkMode", "1,2,3,4,5" } }, {}, "zt_linkMode", someDefault },
        { "blank skipped, non-number reads 0", { { "layout_zt_fader", " 5,abc,7,8" } }, {}, "zt_fader", { 5, 0, 7, 8 } },
        { "empty token reads 0", { { "layout_zt_fader", "1,,3,4" } }, {}, "zt_fader", { 1, 0, 3, 4 } },
        { "digits up to the first other character", { { "layout_zt_fader", "\t12px,7.9,3e2, -0" } }, {}, "zt_fader", { 12, 7, 3, 0 } },
        { "signs; zero and negative sizes pass", { { "layout_zt_fader", "-5,+6,0,-2" } }, {}, "zt_fader", { -5, 6, 0, -2 } },
        { "blank after the sign stops the number", { { "layout_zt_fader", "- 5,6,7,8" } }, {}, "zt_fader", { 0, 6, 7, 8 } },
        { "too large saturates", { { "layout_zt_fader", "99999999999,-99999999999,1,1" } }, {}, "zt_fader", { INT_MAX, INT_MIN, 1, 1 } },
        { "very long number saturates", { { "layout_zt_fader", "1,2,3," + juce::String::repeatedString ("4", 100000) } }, {}, "zt_fader", { 1, 2, 3, INT_MAX } },
        { "many commas ignored", { { "layout_zt_fader", "1,2,3,4" + juce::String::repeatedString (",", 100000) } }, {}, "zt_fader", faderRow },
        { "key case matters", { { "Layout_zt_fader", "100,200,30,40" } }, {}, "zt_fader", faderRow },
        { "id case matters", { { "layout_zt_Fader", "100,200,30,40" } }, {}, "zt_fader", faderRow },
        { "all-users value as fallback", {}, { { "layout_zt_fader", "11,22,33,44" } }, "zt_fader", { 11, 22, 33, 44 } },
        { "per-user value wins", { { "layout_zt_fader", "1,1,1,1" } }, { { "layout_zt_fader", "11,22,33,44" } }, "zt_fader", { 1, 1, 1, 1 } },
        { "other per-user keys do not hide the fallback", { { "layout_zt_phase", "1,1,1,1" } }, { { "layout_zt_fader", "11,22,33,44" } }, "zt_fader", { 11, 22, 33, 44 } },
        { "empty per-user value hides the fallback: row", { { "layout_zt_fader", "" } }, { { "layout_zt_fader", "11,22,33,44" } }, "zt_fader", faderRow },
        { "empty per-user value hides the fallback: default", { { "layout_zt_linkMode", "" } }, { { "layout_zt_linkMode", "11,22,33,44" } }, "zt_linkMode", someDefault },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Emptied on every round, so files from the previous case cannot answer.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        if (! c.perUser.empty())
            write (locations().perUser, c.perUser);
        if (! c.allUsers.empty())
            write (locations().allUsers, c.allUsers);

        // The files are read at construction; registering afterwards still supplies the table
        // rows.
        kovsum::DesignSettings settings (locations());
        kovsum::registerDefaultLayout (settings);
        EXPECT_EQ (settings.getBounds (c.id, someDefault), c.expected);
    }
}

// Before registration the table is empty, so even an id with a built-in row gets the caller's
// default.
TEST_F (LayoutFiles, BeforeTheTableIsRegisteredOnlyTheFileAndDefaultsAnswer)
{
    kovsum::DesignSettings settings (locations());
    EXPECT_TRUE (settings.builtInLayout.empty());
    EXPECT_EQ (settings.getBounds ("zt_fader", someDefault), someDefault);
}

TEST_F (LayoutFiles, FilesAreReadOnceAndNeverWritten)
{
    // The file is written before construction, so the settings object sees 1,2,3,4.
    write (locations().perUser, { { "layout_zt_fader", "1,2,3,4" } });
    kovsum::DesignSettings settings (locations());
    kovsum::registerDefaultLayout (settings);
    ASSERT_EQ (settings.getBounds ("zt_fader", {}), Rect (1, 2, 3, 4));

    // Rewriting the file after the first lookup must not change the answer, so values come from
    // the earlier read and not from the file on disk at each lookup.
    write (locations().perUser, { { "layout_zt_fader", "5,6,7,8" } });
    const auto before = locations().perUser.loadFileAsString();
    EXPECT_EQ (settings.getBounds ("zt_fader", {}), Rect (1, 2, 3, 4));
    // Lookups create no all-users file and leave the per-user bytes untouched.
    EXPECT_FALSE (locations().allUsers.exists());
    EXPECT_EQ (locations().perUser.loadFileAsString(), before);
}

// Files the framework's readers cannot take safely (they overrun malformed
// UTF-8, and the XML reader never returns on a stray instruction) count as
// missing, in both stored forms; the all-users file still answers.
TEST_F (LayoutFiles, UnsafeFilesCountAsMissing)
{
    // Builds the binary property-file form: a four-byte tag chosen by compressed, then an int
    // entry count followed by NUL-terminated key and value strings. When compressed, only the body
    // after the tag is gzip-packed. The count can be set apart from the real number of entries.
    const auto binary = [] (const std::string& entries, bool compressed, int count = 1)
    {
        juce::MemoryOutputStream body;
        body.writeInt (count);
        body.write (entries.data(), entries.size());

        juce::MemoryOutputStream file;
        file.write (compressed ? "CPRP" : "PROP", 4);
        if (! compressed)
            file << body.getMemoryBlock();
        else
        {
            // The compressor flushes into file when it leaves this scope, before file's block is
            // taken.
            juce::GZIPCompressorOutputStream zipped (file);
            zipped << body.getMemoryBlock();
        }
        return file.getMemoryBlock();
    };
    const auto text = [] (const std::string& s)
    { return juce::MemoryBlock (s.data(), s.size()); };

    // The length is given because the literal holds NUL bytes: a 15-character key plus its NUL is
    // 16, and "1,2,3,4" plus its NUL is 8, making 24.
    const std::string entry ("layout_zt_fader\0"
                             "1,2,3,4\0",
                             24);
    // The same key, then "1,2," and two 0xff bytes (never valid in UTF-8) and a NUL: 16 + 4 + 2 +
    // 1 = 23.
    const std::string badEntry ("layout_zt_fader\0"
                                "1,2,\xff\xff\0",
                                23);
    // Left open inside the val attribute, so each case appends its own tail.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"layout_zt_fader\" val=\"1,2,3,4";
    // Adds count entries with distinct keys; together with the fader entry the limit lies between
    // 4001 and 5001 entries.
    const auto values = [] (int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += "<VALUE name=\"layout_" + std::to_string (i) + "\" val=\"9,9,9,9\"/>";
        return s;
    };
    // The binary counterpart: each entry is a key, a NUL, then the 9 bytes of a NUL, "9,9,9,9" and
    // a NUL.
    const auto binaryValues = [] (int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += "layout_" + std::to_string (i) + std::string ("\0" "9,9,9,9\0", 9);
        return s;
    };
    // 100 levels of nested elements for the depth case.
    std::string nested;
    for (int i = 0; i < 100; ++i)
        nested = "<a>" + nested + "</a>";
    // Beyond what any layout file needs: counted as missing before it is parsed or unpacked.
    const std::string padding (2u << 20, 'x');
    // A valid entry, then a key whose value is the padding; the count of 2 matches, so only the
    // size can make the file count as missing.
    const std::string padded = entry + std::string ("layout_pad\0", 11) + padding + std::string (1, '\0');

    // An expected 1,2,3,4 means the per-user file was read; 11,22,33,44 means it was taken as
    // missing and the all-users file answered.
    const std::vector<std::tuple<const char*, juce::MemoryBlock, Rect>> cases = {
        { "XML read", text (xml + "\"/></PROPERTIES>"), { 1, 2, 3, 4 } },
        { "empty file", text (""), { 11, 22, 33, 44 } },
        { "XML with malformed UTF-8", text (xml + "\xf9\"/></PROPERTIES>\xf2"), { 11, 22, 33, 44 } },
        { "XML with a later instruction", text (xml + "\"/><?x?>text</PROPERTIES>"), { 11, 22, 33, 44 } },
        { "XML value stored as an element", text (xml + "\"/><VALUE name=\"layout_zt_phase\"><a><b/></a></VALUE></PROPERTIES>"), { 1, 2, 3, 4 } },
        { "XML value with an element after text", text (xml + "\"/><VALUE name=\"layout_zt_phase\"><a>x<b><c/></b></a></VALUE></PROPERTIES>"), { 11, 22, 33, 44 } },
        { "XML value with attributes after text", text (xml + "\"/><VALUE name=\"layout_zt_phase\"><a>x<b c=\"1\" d=\"2\"/></a></VALUE></PROPERTIES>"), { 11, 22, 33, 44 } },
        // The reader can step over the 0 after an unfinished entity into what follows.
        { "XML with a 0 byte", text (xml + "\"/>&#x" + std::string (1, '\0') + "<?xm\xff\xff?>text</PROPERTIES>"), { 11, 22, 33, 44 } },
        { "binary read", binary (entry, false), { 1, 2, 3, 4 } },
        { "binary with malformed UTF-8", binary (badEntry, false), { 11, 22, 33, 44 } },
        { "compressed read", binary (entry, true), { 1, 2, 3, 4 } },
        { "compressed with malformed UTF-8", binary (badEntry, true), { 11, 22, 33, 44 } },
        // The reader counts entries down with signed overflow from the most negative count.
        { "binary with a negative count", binary (entry, false, std::numeric_limits<int>::min()), { 11, 22, 33, 44 } },
        { "compressed with a negative count", binary (entry, true, -1), { 11, 22, 33, 44 } },
        // The entity reader steps over the character after a bad numeric entity.
        { "XML with a stray numeric entity", text (xml + "&#xG\"/></PROPERTIES>"), { 11, 22, 33, 44 } },
        { "XML with entities the framework writes", text (xml + "&#x20;&amp;\"/></PROPERTIES>"), { 1, 2, 3, 4 } },
        { "XML with a byte-order mark", text ("\xef\xbb\xbf" + xml + "\"/></PROPERTIES>"), { 1, 2, 3, 4 } },
        { "XML with many entries", text (xml + "\"/>" + values (4000) + "</PROPERTIES>"), { 1, 2, 3, 4 } },
        { "XML with too many entries", text (xml + "\"/>" + values (5000) + "</PROPERTIES>"), { 11, 22, 33, 44 } },
        { "binary with many entries", binary (entry + binaryValues (4000), false, 4001), { 1, 2, 3, 4 } },
        { "binary with too many entries", binary (entry + binaryValues (5000), false, 5001), { 11, 22, 33, 44 } },
        { "XML beyond the size limit", text (xml + "\"/><!--" + padding + "--></PROPERTIES>"), { 11, 22, 33, 44 } },
        { "XML nested too deep", text (xml + "\"/><VALUE name=\"layout_zt_phase\">" + nested + "</VALUE></PROPERTIES>"), { 11, 22, 33, 44 } },
        { "binary beyond the size limit", binary (padded, false, 2), { 11, 22, 33, 44 } },
        { "compressed beyond the size limit", binary (padded, true, 2), { 11, 22, 33, 44 } },
    };

    // No table is registered here, so only the two files or the default can answer.
    for (const auto& [what, bytes, expected] : cases)
    {
        SCOPED_TRACE (what);
        folder.deleteRecursively();
        // The all-users file is rewritten every round after the folder is emptied.
        write (locations().allUsers, { { "layout_zt_fader", "11,22,33,44" } });
        ASSERT_TRUE (locations().perUser.getParentDirectory().createDirectory());
        ASSERT_TRUE (locations().perUser.replaceWithData (bytes.getData(), bytes.getSize()));

        kovsum::DesignSettings settings (locations());
        EXPECT_EQ (settings.getBounds ("zt_fader", someDefault), expected);
    }
}

TEST (LayoutFileLocations, FrameworkFoldersForTheStorageOptions)
{
    const auto where = kovsum::DesignSettings::defaultFileLocations();
    EXPECT_EQ (where.perUser.getFileName(), "KOVBrindle.layout");
    EXPECT_EQ (where.allUsers.getFileName(), "KOVBrindle.layout");
    EXPECT_EQ (where.perUser.getParentDirectory().getFileName(), "KOV Audio");
    EXPECT_EQ (where.allUsers.getParentDirectory().getFileName(), "KOV Audio");
    // Only the per-user file is tied to the home folder; the all-users one must merely be a
    // different file.
    EXPECT_TRUE (where.perUser.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    EXPECT_NE (where.perUser, where.allUsers);
}

TEST (DefaultLayoutTable, RowsSortedUniqueAndSpotValues)
{
    std::set<juce::String> ids;
    int valueRows = 0;

    for (int i = 0; i < kovsum::numDefaultLayoutEntries; ++i)
    {
        const juce::String id (kovsum::defaultLayoutTable[i].id);
        ids.insert (id);
        valueRows += id.endsWith ("_v") ? 1 : 0;

        if (i > 0)
        {
            // Strictly ascending by strcmp, which also rules out duplicate ids.
            EXPECT_LT (std::strcmp (kovsum::defaultLayoutTable[i - 1].id, kovsum::defaultLayoutTable[i].id), 0) << id;
        }
    }

    EXPECT_EQ (ids.size(), 95u);
    EXPECT_EQ (valueRows, 22);

    // Empty paths leave the table as the only source.
    kovsum::DesignSettings settings ({ {}, {} });
    kovsum::registerDefaultLayout (settings);
    // Registering twice still leaves 95 entries, so registration overwrites rather than appends.
    kovsum::registerDefaultLayout (settings); // a second editor rewrites the same values
    ASSERT_EQ (settings.builtInLayout.size(), 95u);

    const std::vector<std::pair<const char*, Rect>> spots = {
        { "zt_capDyn", { 14, 118, 130, 14 } },
        { "zt_compRel_n", { -22, 15, 86, 20 } },
        { "zt_fader", faderRow },
        { "zt_hiFreq", { 159, 134, 88, 84 } },
        { "zt_hpfHz_v", { -3, 63, 86, 12 } },
        { "zt_lcMeter", { 321, 132, 13, 458 } },
        { "zt_outMeter", { 430, 58, 30, 457 } },
        { "zt_phase", { 8, 98, 46, 17 } },
    };

    for (const auto& [id, r] : spots)
        EXPECT_EQ (settings.builtInLayout.at (id), r) << id;

    // Elements whose callers' defaults apply unless the layout file names them.
    for (const char* id : { "zt_capFilt", "zt_capInput", "zt_capOut", "zt_compThrPull", "zt_eqPreDyn", "zt_eqSidechain",
                            "zt_expMeter3", "zt_faderScale4", "zt_gateThrPull", "zt_hiGain_n", "zt_lcMeter3", "zt_linkMode" })
        EXPECT_EQ (settings.builtInLayout.count (id), 0u) << id;
}

TEST (DesignSettingsSingleton, OneInstanceThatTheRegistrationFills)
{
    // instance() must return the same object every time; the argument-free registerDefaultLayout
    // fills that shared object.
    auto& settings = kovsum::DesignSettings::instance();
    EXPECT_EQ (&settings, &kovsum::DesignSettings::instance());

    kovsum::registerDefaultLayout();
    kovsum::registerDefaultLayout();
    EXPECT_EQ (settings.builtInLayout.size(), 95u);
    EXPECT_EQ (settings.builtInLayout.at ("zt_fader"), faderRow);
}
} // namespace
