/*
 * Feeds malformed and oversized documents to every reader of the parameter state and to the
 * editor's settings reader. Each state document, if accepted, sets lineGain to 3.5 and the root's
 * scale attributes, while its own content aims at compThr, which must never change. After any
 * read, saving must still give a PARAMS tree of exactly 48 PARAM entries with two attributes each.
 * Further tests pin the grammar of stored numbers, that each reader restores exact normalized
 * positions, and that a refused settings file reads as empty and stays unchanged on disk. The
 * fixture deletes the startup default's folder after each test.
 */
#include "editor/EditorSettings.h"
#include "editor/Presets.h"
#include "plugin/NumberText.h"
#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Documents from outside through every reader of the parameter state (the
// host state block, a preset file and the startup default) and through the
// reader of the editor's settings file.
namespace
{
using zttest::raw;
using zttest::setRaw;

juce::MemoryBlock stateBlock (const std::string& text)
{
    // Wraps the text in the host state block format through zttest::stateBlock.
    return zttest::stateBlock (text.data(), text.size());
}

std::string repeated (const std::string& piece, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

// numbered ("a", "b", 3) gives "a0ba1ba2b".
std::string numbered (const std::string& before, const std::string& after, size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += before + std::to_string (i) + after;
    return s;
}

// Sets lineGain to 3.5 when the document is taken; the case's own content
// aims at compThr and must never change it.
std::string document (const std::string& body, const std::string& root = "PARAMS")
{
    // CRLF line endings; the root carries guiScale 1.5 and guiScaleUserSet 1, and the lineGain
    // entry comes before the case's body.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root + " guiScale=\"1.5\" guiScaleUserSet=\"1\">"
         + "<PARAM id=\"lineGain\" value=\"3.5\"/>" + body + "</" + root + ">\r\n";
}

std::string compThrEntry (const std::string& value)
{
    return "<PARAM id=\"compThr\" value=\"" + value + "\"/>";
}

struct Case
{
    std::string name;
    std::string text;
    // Whether the reader must accept the document, applying its lineGain entry.
    bool taken;
};

std::vector<Case> hostileDocuments()
{
    std::vector<Case> cases {
        { "long number", document (compThrEntry ("-" + std::string (100000, '1'))), true },
        { "400 digits", document (compThrEntry (std::string (400, '9'))), true },
        { "2000 digits", document (compThrEntry (std::string (2000, '9'))), true },
        { "unknown entries and attributes", document (numbered ("<PARAM id=\"noSuch", "\" value=\"1\"/>", 2000) + "<OTHER id=\"compThr\" value=\"-1\"/><PARAM id=\"phase\" value=\"0\" extra=\"x\">text<PARAM id=\"compThr\" value=\"-1\"/></PARAM>"), true },
        { "too many entries", document (numbered ("<PARAM id=\"noSuch", "\" value=\"1\"/>", 5000)), false },
        { "foreign root", document (compThrEntry ("-1"), "FOO"), false },
        { "byte-order mark", "\xef\xbb\xbf" + document (""), true },
        { "over the size limit", document ("<!--" + std::string (ztstate::maxDocumentBytes, ' ') + "-->"), false },
        { "deep nesting", document (repeated ("<a>", 100) + repeated ("</a>", 100)), false },
        { "many attribute names", document ("<a" + numbered (" n", "=\"\"", 100) + "/>"), false },
        { "attribute names behind comments", document ("<a" + numbered (" n", "<!---->=\"\"", 100) + "/>"), false },
        { "many entities", document ("<a b=\"" + repeated ("&amp;", 100) + "\"/>"), false },
        { "document type", "<!DOCTYPE PARAMS>" + document (""), false },
    };
    // Each malformed compThr value leaves the document taken but must not reach compThr.
    for (const char* value : { "abc", "-4 dB", "", " -4", "-4 ", "nan", "inf", "1e40", "0x10", "1e", "--4", "4.0.0" })
        cases.push_back ({ std::string ("value \"") + value + "\"", document (compThrEntry (value)), true });
    return cases;
}

// The framework's binary properties form after its tag: a count, then key and
// value strings, each ending in a 0 byte; compressed behind "CPRP".
juce::MemoryBlock propertiesBinary (int count, const std::string& pairs, bool compressed)
{
    juce::MemoryOutputStream body;
    // A 32-bit count; the key and value strings follow as raw bytes.
    body.writeInt (count);
    body.write (pairs.data(), pairs.size());

    juce::MemoryOutputStream file;
    // A four-byte tag; the compressed form gzips the body at level 9 after it.
    file.write (compressed ? "CPRP" : "PROP", 4);
    if (! compressed)
        file << body.getMemoryBlock();
    else
    {
        // The gzip stream flushes into file when it is destroyed at the closing brace, so file
        // holds the whole compressed body by the return.
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped << body.getMemoryBlock();
    }
    return file.getMemoryBlock();
}

juce::MemoryBlock bytesOf (const std::string& text)
{
    return { text.data(), text.size() };
}

struct SettingsCase
{
    std::string name;
    juce::MemoryBlock bytes;
    double defaultScale; // -1 for none: the editor's defaults
};

// Each holds defaultScale 1.5 where it is read at all.
std::vector<SettingsCase> hostileSettingsFiles()
{
    const std::string xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"defaultScale\" val=\"1.5\"/>\n";
    const std::string xmlTail = "</PROPERTIES>\n";
    // 17 bytes: the 12-character key, a zero byte, the 3-character value and another zero byte.
    const std::string scalePair ("defaultScale\0" "1.5\0", 17);
    // scalePair comes first and count - 1 "keyN" pairs follow, so the pairs match the given count.
    const auto binaryPairs = [&scalePair] (size_t count)
    { return scalePair + numbered ("key", std::string ("\0" "1\0", 3), count - 1); };

    // A small file that unpacks to 64 MiB.
    std::string bomb (64u << 20, '1');
    // The defaultScale pair sits at the start of 64 MiB of the same byte, which compresses to a
    // small file.
    bomb.replace (0, scalePair.size(), scalePair);

    // Only the first three plain forms read as defaultScale 1.5; every oversized one must be
    // refused whole, even though its first entry is valid.
    return {
        { "XML", bytesOf (xmlHead + xmlTail), 1.5 },
        { "binary", propertiesBinary (1, scalePair, false), 1.5 },
        { "compressed", propertiesBinary (1, scalePair, true), 1.5 },
        { "XML nested 50,000 deep", bytesOf (xmlHead + "<VALUE name=\"x\">" + repeated ("<a>", 50000) + repeated ("</a>", 50000) + "</VALUE>" + xmlTail), -1.0 },
        { "XML with 200,000 values", bytesOf (xmlHead + numbered ("<VALUE name=\"key", "\" val=\"1\"/>\n", 200000) + xmlTail), -1.0 },
        { "binary with 200,000 keys", propertiesBinary (200000, binaryPairs (200000), false), -1.0 },
        { "binary with 5,000 keys, within the size", propertiesBinary (5000, binaryPairs (5000), false), -1.0 },
        { "compressed, unpacks to 64 MiB", propertiesBinary (2, bomb, true), -1.0 },
    };
}

// Every reader leaves a tree of the plug-in's own 48 parameters.
void expectOwnTreeOnly (ZTStripProcessor& p)
{
    // Saves the state and reads it back through the same block reader the host path uses.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = ztstate::readStateBlock (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumAttributes(), 2); // the scale, added on saving
    // 48 entries, matching the plug-in's parameter count, and nothing more.
    EXPECT_EQ (xml->getNumChildElements(), 48);
    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getNumChildElements(), 0);
    }
}

class HostileDocuments : public ::testing::Test
{
protected:
    // Removes the startup default file's folder, so a written default cannot reach the next test.
    void TearDown() override { getStartupDefaultFile().getParentDirectory().deleteRecursively(); }

    static juce::File writeFile (const juce::File& file, const std::string& text)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (text.data(), text.size()));
        return file;
    }
};
} // namespace

TEST (StoredNumbers, OnlyWholeFiniteDecimalNumbersOfBoundedLength)
{
    // Exactly maxStoredNumberLength characters, "-0." followed by fives; one more five must be
    // refused.
    const std::string longest = "-0." + std::string (ztstate::maxStoredNumberLength - 3, '5');
    const std::vector<std::pair<std::string, std::optional<float>>> cases {
        { "20", 20.0f }, { "-4", -4.0f }, { "+3.5", 3.5f }, { ".5", 0.5f }, { "5.", 5.0f }, { "1e3", 1000.0f }, { "2.5E-1", 0.25f },
        { "35e-0000000000001", 3.5f }, { "-1e-22222222222", -0.0f }, { "0.7200000286102295", 0.72f }, { longest, -0.5555555555f },
        { longest + "5", std::nullopt }, { std::string (400, '9'), std::nullopt }, { std::string (2000, '9'), std::nullopt },
        { "1e40", std::nullopt }, { "-1e33333333333", std::nullopt }, { "", std::nullopt }, { "abc", std::nullopt }, { "-4 dB", std::nullopt },
        { " 3", std::nullopt }, { "3 ", std::nullopt }, { "nan", std::nullopt }, { "inf", std::nullopt }, { "0x10", std::nullopt },
        { "1e", std::nullopt }, { "e5", std::nullopt }, { ".", std::nullopt }, { "-", std::nullopt }, { "1.2.3", std::nullopt }, { "1e+-3", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
    {
        const auto value = ztstate::readStoredNumber (juce::String (text));
        ASSERT_EQ (value.has_value(), expected.has_value()) << text;
        if (expected)
        {
            // EXPECT_FLOAT_EQ allows 4 ULPs, so "0.7200000286102295" must land on 0.72f.
            EXPECT_FLOAT_EQ (*value, *expected) << text;
        }
    }
}

TEST_F (HostileDocuments, HostStateTakesOnlyItsOwnParameters)
{
    for (const auto& c : hostileDocuments())
    {
        SCOPED_TRACE (c.name);
        ZTStripProcessor p;
        // Set before the read; every case must leave it at -7.
        setRaw (p, "compThr", -7.0f);
        const auto block = stateBlock (c.text);
        p.setStateInformation (block.getData(), (int) block.getSize());

        // A refused document leaves lineGain at 0 and the scale at 1.0 with guiScaleUserSet off; a
        // taken one applies 3.5 and the root's 1.5 scale.
        EXPECT_FLOAT_EQ (raw (p, "lineGain"), c.taken ? 3.5f : 0.0f);
        EXPECT_FLOAT_EQ (raw (p, "compThr"), -7.0f);
        EXPECT_FLOAT_EQ (p.restoredGuiScale, c.taken ? 1.5f : 1.0f);
        EXPECT_EQ (p.guiScaleUserSet.load(), c.taken);
        expectOwnTreeOnly (p);
    }
}

TEST_F (HostileDocuments, PresetsTakeOnlyTheirOwnParameters)
{
    const auto file = ztpresets::getPresetFolder().getChildFile ("hostile.ztpreset");
    for (const auto& c : hostileDocuments())
    {
        SCOPED_TRACE (c.name);
        ZTStripProcessor p;
        setRaw (p, "compThr", -7.0f);
        writeFile (file, c.text);

        // loadPresetFile reports acceptance, and a preset never changes the restored scale.
        EXPECT_EQ (ztpresets::loadPresetFile (p, file), c.taken);
        EXPECT_FLOAT_EQ (raw (p, "lineGain"), c.taken ? 3.5f : 0.0f);
        EXPECT_FLOAT_EQ (raw (p, "compThr"), -7.0f);
        EXPECT_FLOAT_EQ (p.restoredGuiScale, 1.0f);
        expectOwnTreeOnly (p);
    }
}

TEST_F (HostileDocuments, StartupDefaultTakesOnlyItsOwnParameters)
{
    for (const auto& c : hostileDocuments())
    {
        SCOPED_TRACE (c.name);
        // Written before construction, so the constructor's own read of the startup default sees
        // it.
        writeFile (getStartupDefaultFile(), c.text);
        ZTStripProcessor p;

        EXPECT_FLOAT_EQ (raw (p, "lineGain"), c.taken ? 3.5f : 0.0f);
        // The startup default's own entries never set compThr, so the test expects 20 there.
        EXPECT_FLOAT_EQ (raw (p, "compThr"), 20.0f);
        EXPECT_FLOAT_EQ (p.restoredGuiScale, 1.0f);
        expectOwnTreeOnly (p);
    }
}

// The framework skips a parameter whose value in its own units already
// matches, which leaves a switch the host set between its steps where it was.
TEST_F (HostileDocuments, EveryReaderLeavesTheHostReadingTheStoredPositions)
{
    ZTStripProcessor source;
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (parameter->getParameterIndex() % 2 == 0 ? 1.0f : 0.0f);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    const auto preset = ztpresets::getPresetFolder().getChildFile ("positions.ztpreset");
    ASSERT_TRUE (ztpresets::writeStateDocument (source, preset));

    const std::vector<std::pair<const char*, std::function<void (ZTStripProcessor&)>>> readers {
        { "host state", [&] (ZTStripProcessor& p) { p.setStateInformation (block.getData(), (int) block.getSize()); } },
        { "preset", [&] (ZTStripProcessor& p) { ztpresets::loadPresetFile (p, preset); } },
    };
    for (const auto& [name, read] : readers)
    {
        SCOPED_TRACE (name);
        ZTStripProcessor p;
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (parameter->getParameterIndex() % 2 == 0 ? 0.724f : 0.276f);
        read (p);

        for (int i = 0; i < p.getParameters().size(); ++i)
            EXPECT_EQ (p.getParameters()[i]->getValue(), source.getParameters()[i]->getValue()) << p.getParameters()[i]->getName (100);
    }
}

// A refused settings file reads as no settings, and is left as it is.
TEST_F (HostileDocuments, SettingsFileRefusedInEveryFormLeavesTheDefaults)
{
    // Each case overwrites the real settings file location with its bytes.
    const auto file = getSettingsFileLocation();
    for (const auto& c : hostileSettingsFiles())
    {
        SCOPED_TRACE (c.name);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        auto& settings = getSettingsFile();
        settings.reload();
        // -1 is returned when defaultScale is absent, so refused files must give -1.
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("defaultScale", -1.0), c.defaultScale);
        // An accepted file holds only its one defaultScale property.
        EXPECT_EQ (settings.getAllProperties().size(), c.defaultScale > 0 ? 1 : 0);
        // A refused file must not be marked for saving; its bytes on disk are checked below.
        EXPECT_FALSE (settings.needsToBeSaved());

        juce::MemoryBlock onDisk;
        EXPECT_TRUE (file.loadFileAsData (onDisk));
        EXPECT_EQ (onDisk, c.bytes);
    }
    // Deletes the file and reloads, so later code sees no settings.
    file.deleteFile();
    getSettingsFile().reload();
}
