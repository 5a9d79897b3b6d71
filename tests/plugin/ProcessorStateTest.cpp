/*
 * Tests how ZTStripProcessor saves and restores its state. A block holds a four-byte marker, a
 * little-endian text length, the XML text and a zero byte. The tests cover round trips, how the
 * GUI scale is held and clamped, and number texts with very long exponents. They also check that
 * malformed or randomly damaged blocks leave everything as it was, which bus layouts are accepted,
 * and how the startup default file is loaded at construction. Blocks are built from text through
 * zttest::stateBlock. Each before-and-after comparison goes through snapshotOf.
 */
#include "plugin/NumberText.h"
#include "plugin/ParameterLayout.h"
#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using zttest::raw;

// lengthAdjust is added to the length field written before the text. For the nine characters of
// "<PARAMS/>", −9 gives a zero length, −100 a negative one and +1000 a length beyond the data.
juce::MemoryBlock stateBlockFromText (const juce::String& xmlText, int lengthAdjust = 0)
{
    const auto utf8 = xmlText.toRawUTF8();
    return zttest::stateBlock (utf8, std::strlen (utf8), lengthAdjust);
}

juce::MemoryBlock stateWithScale (const juce::String& scaleAttribute)
{
    // Every such document also sets guiScaleUserSet and lineGain = 3.5, so a test can check that
    // the rest of the state was applied whatever happened to the scale.
    return stateBlockFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS " + scaleAttribute + " guiScaleUserSet=\"1\"><PARAM id=\"lineGain\" value=\"3.5\"/></PARAMS>");
}

juce::String snapshotOf (ZTStripProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    // Joins everything a restore can change: the saved bytes, the restored scale and the user-set
    // flag. Equal snapshots before and after therefore show that nothing moved.
    return block.toBase64Encoding() + juce::String (p.restoredGuiScale.load()) + (p.guiScaleUserSet ? "u" : "-");
}

class StartupDefaultFile : public ::testing::Test
{
protected:
    // Removes any leftover file first, because each processor loads it during construction.
    void SetUp() override { getStartupDefaultFile().deleteFile(); }
    // Removes the whole folder so that the next test starts with neither the file nor its
    // directory.
    void TearDown() override { getStartupDefaultFile().getParentDirectory().deleteRecursively(); }
};
} // namespace

TEST (ProcessorState, FreshInstanceStartsAtDefaults)
{
    ZTStripProcessor p;
    EXPECT_EQ (p.getName(), "KOV ZT Strip");
    EXPECT_FLOAT_EQ (p.guiScale, 1.0f);
    EXPECT_FLOAT_EQ (p.restoredGuiScale, 1.0f);
    EXPECT_FALSE (p.guiScaleUserSet);
    EXPECT_FLOAT_EQ (p.compGainReductionDb, 0.0f);
    EXPECT_FLOAT_EQ (p.gateGainReductionDb, 0.0f);
    // The output peak starts at its −100 dB floor, not at 0, so nothing reads as signal before any
    // audio has run.
    EXPECT_FLOAT_EQ (p.outputPeakDb, -100.0f);
    EXPECT_NE (p.grCompParameter, nullptr);
    EXPECT_NE (p.grGateParameter, nullptr);
}

TEST (ProcessorState, BlockLayoutIsMagicLengthTextAndTerminator)
{
    ZTStripProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // More than the nine bytes of marker, length and terminator, so at least one byte of text is
    // present.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // Worked: with n bytes of text the block is 4 + 4 + n + 1 bytes long, so n equals the size
    // minus 9 and the zero byte sits at offset 8 + n.
    const auto n = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (n, block.getSize() - 9);
    EXPECT_EQ (bytes[8 + n], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), (size_t) n);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS"));
    // The XML is written as a single line.
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 48);
    EXPECT_EQ (xml->getStringAttribute ("guiScale"), "1.0");
    EXPECT_EQ (xml->getStringAttribute ("guiScaleUserSet"), "0");
}

TEST (ProcessorState, RoundTripRestoresEveryParameterAndTheScale)
{
    ZTStripProcessor source;
    // Moving every parameter to the same normalised 0.7 before saving gives the comparison values
    // that come from a save rather than from construction.
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (0.7f);
    source.guiScale = 1.5f;
    source.guiScaleUserSet = true;

    juce::MemoryBlock block;
    source.getStateInformation (block);

    ZTStripProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    for (const char* id : ztparams::parameterIds)
    {
        EXPECT_FLOAT_EQ (raw (restored, id), raw (source, id)) << id;
    }
    EXPECT_FLOAT_EQ (restored.restoredGuiScale, 1.5f);
    EXPECT_TRUE (restored.guiScaleUserSet);
}

TEST (ProcessorState, ScaleSurvivesALoadAndSaveWithoutTheEditor)
{
    ZTStripProcessor first;
    first.guiScale = 1.75f;
    first.guiScaleUserSet = true;
    juce::MemoryBlock block;
    first.getStateInformation (block);

    ZTStripProcessor second;
    // The second processor never opens an editor, yet the scale it restored must still be written
    // back when it saves.
    second.setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock resaved;
    second.getStateInformation (resaved);

    const auto xml = ztstate::readStateBlock (resaved.getData(), (int) resaved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("guiScale"), 1.75);
    EXPECT_TRUE (xml->getBoolAttribute ("guiScaleUserSet"));
}

// The host's open editor keeps its size through a restore; once it is closed a
// restore sets the current scale again.
TEST (ProcessorState, RestoredScaleWaitsWhileTheHostHasTheEditorOpen)
{
    ZTStripProcessor p;
    const auto block = stateWithScale ("guiScale=\"1.5\"");

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // While an editor is open, a restore only records restoredGuiScale and leaves the live
    // guiScale as it is.
    const float openScale = p.guiScale;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.guiScale, openScale);
    EXPECT_FLOAT_EQ (p.restoredGuiScale, 1.5f);

    p.editorBeingDeleted (editor.get()); // as the plug-in wrapper does before deleting it
    editor.reset();
    // Reset first, so that the 1.5 checked below can only have come from this restore.
    p.guiScale = 1.0f;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.guiScale, 1.5f);
}

TEST (ProcessorState, RestoredScaleIsClampedToItsRange)
{
    // Accepted scales lie in 1 to 2. Values above the range clamp to 2, while 0.5, a missing
    // attribute and any non-finite or unreadable value all give 1.0.
    const std::pair<const char*, float> cases[] { { "", 1.0f }, { "guiScale=\"0.5\"", 1.0f }, { "guiScale=\"1.25\"", 1.25f }, { "guiScale=\"3\"", 2.0f }, { "guiScale=\"nan\"", 1.0f }, { "guiScale=\"inf\"", 1.0f }, { "guiScale=\"big\"", 1.0f }, { "guiScale=\"1e40\"", 1.0f } }; // narrowed to float first: infinite
    for (auto [attribute, expected] : cases)
    {
        ZTStripProcessor p;
        const auto block = stateWithScale (attribute);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (p.restoredGuiScale, expected) << attribute;
        // An unusable scale still lets the user-set flag and the parameters be applied.
        EXPECT_TRUE (p.guiScaleUserSet) << attribute;
        EXPECT_FLOAT_EQ (raw (p, "lineGain"), 3.5f) << attribute;
    }
}

TEST (NumberText, ExponentsBeyondFourDigitsAreBounded)
{
    // Exponents above 9999 are cut to 9999, keeping their sign, any leading zeros and any trailing
    // text. An exponent with no digit before the e or E is left alone, and so is text that is not
    // a number.
    const std::pair<const char*, const char*> cases[] { { "1e5", "1e5" }, { "2.5E-0000000000007", "2.5E-0000000000007" }, { " -2.5E+000012345678", " -2.5E+00009999" }, { "1e-123456", "1e-9999" }, { "7e12345xyz", "7e9999xyz" }, { "e123456", "e123456" }, { ".E123456", ".E123456" }, { "lineGain", "lineGain" }, { "", "" } };
    for (auto [text, expected] : cases)
        EXPECT_EQ (ztstate::withBoundedExponent (text), juce::String (expected)) << text;
}

// The framework's number reader overflows on such exponents; documents read
// them as the numbers they are, and skip those beyond a float.
TEST (ProcessorState, NumbersWithLongExponentsReadAsTheirValues)
{
    ZTStripProcessor p;
    // 1.5e0 is 1.5 and 35e-1 is 3.5. −1e-22222222222 is zero as a float, while −1e33333333333 lies
    // beyond a float and is skipped, so fader keeps its default of 0.
    const auto block = stateBlockFromText ("<PARAMS guiScale=\"1.5e0000000000000000\" guiScaleUserSet=\"1\">"
                                           "<PARAM id=\"lineGain\" value=\"35e-0000000000001\"/>"
                                           "<PARAM id=\"outTrim\" value=\"-1e-22222222222\"/>"
                                           "<PARAM id=\"fader\" value=\"-1e33333333333\"/></PARAMS>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (p.restoredGuiScale, 1.5f);
    EXPECT_FLOAT_EQ (raw (p, "lineGain"), 3.5f);
    EXPECT_FLOAT_EQ (raw (p, "outTrim"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "fader"), 0.0f);
}

TEST (ProcessorState, MalformedBlocksChangeNothing)
{
    const auto valid = stateWithScale ("guiScale=\"1.5\"");
    auto badMagic = valid;
    // Corrupts the first marker byte.
    static_cast<char*> (badMagic.getData())[0] = 'X';
    const auto zeroLength = stateBlockFromText ("<PARAMS/>", -9);
    const auto negativeLength = stateBlockFromText ("<PARAMS/>", -100);
    const auto notXml = stateBlockFromText ("this is not xml");
    // The framework's parser would never return on this one.
    auto overlongUtf8 = stateBlockFromText ("<PARAMS a=\"xx\"><PARAM id=\"phase\" value=\"1\"/></PARAMS>");
    // Text offset 8 + 11 and 8 + 12 are the two x characters inside a="xx", so the attribute value
    // now holds an overlong encoding of '"'.
    static_cast<unsigned char*> (overlongUtf8.getData())[8 + 11] = 0xc0; // an overlong form of '"'
    static_cast<unsigned char*> (overlongUtf8.getData())[8 + 12] = 0xa2;
    const auto unclosedEntity = stateBlockFromText ("<PARAMS><PARAM id=\"lineGain\" value=\"3\"/>&#xE");
    // A processing instruction followed by text inside the root element.
    const auto instructionBeforeText = stateBlockFromText ("<?xml version=\"1.0\"?> <PARAMS><?pi x?>text</PARAMS>");
    // The framework's entity reader steps over the character after a bad numeric entity.
    const auto strayEntity = stateBlockFromText ("<PARAMS><PARAM id=\"lineGain\" value=\"3\"/>&#xG</PARAMS>");
    // nbsp is not one of the five predefined XML entities.
    const auto unknownEntity = stateBlockFromText ("<PARAMS><PARAM id=\"lineGain\" value=\"3&nbsp;\"/></PARAMS>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // "eight bytes" holds the marker and length field with no text after them.
    const Case cases[] { { "empty", {} }, { "eight bytes", juce::MemoryBlock (valid.getData(), 8) }, { "wrong magic", badMagic }, { "zero length", zeroLength }, { "negative length", negativeLength }, { "not xml", notXml }, { "instruction before text", instructionBeforeText }, { "overlong utf-8", overlongUtf8 }, { "unclosed entity", unclosedEntity }, { "stray entity", strayEntity }, { "unknown entity", unknownEntity } };

    for (const auto& c : cases)
    {
        ZTStripProcessor p;
        // Moves one parameter off its default, so a restore that reset values would show in the
        // snapshot.
        p.getParameters()[1]->setValueNotifyingHost (0.25f);
        const auto before = snapshotOf (p);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (snapshotOf (p), before) << c.name;
    }
}

TEST (ProcessorState, EntitiesTheFrameworkWritesStillRead)
{
    ZTStripProcessor p;
    // Both the five predefined entities and the numeric forms &#45; and &#x2D; decode, and each of
    // the numeric forms yields the minus sign.
    const auto block = stateBlockFromText ("<PARAMS note=\"&amp;&lt;&gt;&quot;&apos;\"><PARAM id=\"outTrim\" value=\"&#45;4\"/><PARAM id=\"fader\" value=\"&#x2D;2\"/></PARAMS>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (raw (p, "outTrim"), -4.0f);
    EXPECT_FLOAT_EQ (raw (p, "fader"), -2.0f);
}

TEST (ProcessorState, LengthBeyondTheDataParsesOnlyWhatIsThere)
{
    ZTStripProcessor p;
    // The length field claims 1000 bytes more than the block holds, and the text that is present
    // still applies.
    const auto block = stateBlockFromText ("<PARAMS><PARAM id=\"outTrim\" value=\"-4\"/></PARAMS>", 1000);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (raw (p, "outTrim"), -4.0f);
}

TEST (ProcessorState, NonAsciiTextIsAccepted)
{
    ZTStripProcessor p;
    // Multi-byte UTF-8 characters in an attribute must not stop the parameters from being read.
    const auto block = stateBlockFromText (juce::String::fromUTF8 ("<PARAMS note=\"K\xc3\xb6ln \xe2\x82\xac\"><PARAM id=\"phase\" value=\"1\"/></PARAMS>"));
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (raw (p, "phase"), 1.0f);
}

TEST (ProcessorState, PartialTreeChangesOnlyTheParametersItNames)
{
    ZTStripProcessor p;
    // Moved off its default, so the check below proves that a tree without hpfHz leaves its
    // current value alone rather than resetting it.
    p.getParameters()[5]->setValueNotifyingHost (0.9f); // hpfHz
    const auto hpfBefore = raw (p, "hpfHz");
    const auto block = stateBlockFromText ("<PARAMS><PARAM id=\"compOn\" value=\"1\"/><PARAM id=\"fader\" value=\"-10\"/></PARAMS>");
    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (raw (p, "compOn"), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "fader"), -10.0f);
    EXPECT_FLOAT_EQ (raw (p, "hpfHz"), hpfBefore);
}

TEST (ProcessorLayouts, MainInputMustMatchAMonoOrStereoOutput)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, side;
        bool accepted;
    };
    // The main input must equal the output and be mono or stereo. The sidechain may be disabled,
    // mono or stereo with either width, and 5.1 is refused.
    const Case cases[] { { Set::mono(), Set::mono(), Set::disabled(), true }, { Set::stereo(), Set::stereo(), Set::mono(), true }, { Set::stereo(), Set::stereo(), Set::stereo(), true }, { Set::mono(), Set::mono(), Set::mono(), true }, { Set::mono(), Set::stereo(), Set::disabled(), false }, { Set::disabled(), Set::stereo(), Set::disabled(), false }, { Set::create5point1(), Set::create5point1(), Set::disabled(), false } };

    ZTStripProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (StartupDefaultFile, LivesUnderTheTemporaryHome)
{
    // The file lives under the user home directory that the test runs with, in a parent folder of
    // fixed name.
    EXPECT_TRUE (getStartupDefaultFile().isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
    EXPECT_EQ (getStartupDefaultFile().getFileName(), "startup-default.xml");
    EXPECT_EQ (getStartupDefaultFile().getParentDirectory().getFileName(), "ZO Revarov");
}

TEST_F (StartupDefaultFile, IsLoadedAtConstructionWithoutItsScale)
{
    const auto file = getStartupDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::XmlElement root ("PARAMS");
    root.setAttribute ("guiScale", 1.75);
    root.setAttribute ("guiScaleUserSet", true);
    auto* child = root.createNewChildElement ("PARAM");
    child->setAttribute ("id", "compThr");
    child->setAttribute ("value", -4.0);
    // The file sets a scale and the user-set flag as well as compThr −4; construction must take
    // the parameter but neither of the other two.
    ASSERT_TRUE (root.writeTo (file));

    ZTStripProcessor p;
    EXPECT_FLOAT_EQ (raw (p, "compThr"), -4.0f);
    EXPECT_FLOAT_EQ (p.restoredGuiScale, 1.0f);
    EXPECT_FALSE (p.guiScaleUserSet);
}

TEST_F (StartupDefaultFile, UnusableFilesLeaveTheDefaults)
{
    const auto file = getStartupDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // Each text is unusable for its own reason: not XML, a processing instruction in the root, the
    // wrong root tag, or a value that is nan, infinite or beyond a float. compThr must keep its
    // default of 20 each time.
    for (const char* text : { "not xml at all", "<PARAMS><?pi x?><PARAM id=\"compThr\" value=\"2\"/></PARAMS>",
                              "<STATE><PARAM id=\"compThr\" value=\"2\"/></STATE>", "<PARAMS><PARAM id=\"compThr\" value=\"nan\"/></PARAMS>",
                              "<PARAMS><PARAM id=\"compThr\" value=\"inf\"/></PARAMS>", "<PARAMS><PARAM id=\"compThr\" value=\"1e40\"/></PARAMS>" })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        ZTStripProcessor p;
        EXPECT_FLOAT_EQ (raw (p, "compThr"), 20.0f) << text;
    }

    ASSERT_TRUE (file.deleteFile());
    // A directory in the file's place must be ignored too.
    ASSERT_TRUE (file.createDirectory()); // a folder of that name
    ZTStripProcessor p;
    EXPECT_FLOAT_EQ (raw (p, "compThr"), 20.0f);
}

TEST (ProcessorState, DamagedBlocksNeverCrashAndOnlyValidOnesApply)
{
    ZTStripProcessor source;
    source.getParameters()[19]->setValueNotifyingHost (0.2f);
    juce::MemoryBlock valid;
    source.getStateInformation (valid);

    // A fixed seed keeps the damaged blocks the same on every run.
    juce::Random random (20261212);
    std::vector<juce::MemoryBlock> damaged;
    // Truncations every 7 bytes, from an empty block up to one byte short of the full one.
    for (size_t length = 0; length < valid.getSize(); length += 7)
        damaged.emplace_back (valid.getData(), length);
    for (int i = 0; i < 200; ++i)
    {
        auto copy = valid;
        auto* bytes = static_cast<juce::uint8*> (copy.getData());
        // 1 + nextInt (4) gives one to four flipped bits, each in a random byte.
        for (int flips = 1 + random.nextInt (4); --flips >= 0;)
            bytes[random.nextInt ((int) copy.getSize())] ^= (juce::uint8) (1u << random.nextInt (8));
        damaged.push_back (copy);
    }
    for (int i = 0; i < 50; ++i)
    {
        // Random noise blocks of 0 to 299 bytes.
        juce::MemoryBlock noise ((size_t) random.nextInt (300));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        damaged.push_back (noise);
    }

    ZTStripProcessor p;
    for (const auto& block : damaged)
    {
        const auto before = snapshotOf (p);
        p.setStateInformation (block.getData(), (int) block.getSize());
        // However a block is damaged, the restored scale stays within 1 to 2.
        EXPECT_GE (p.restoredGuiScale.load(), 1.0f);
        EXPECT_LE (p.restoredGuiScale.load(), 2.0f);
        // Only blocks that readStateBlock rejects must leave the snapshot unchanged; a block that
        // still parses may apply.
        if (ztstate::readStateBlock (block.getData(), (int) block.getSize()) == nullptr)
        {
            EXPECT_EQ (snapshotOf (p), before);
        }
    }
}
