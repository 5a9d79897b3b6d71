#include "editor/Presets.h"

#include "plugin/SafeFileWrite.h"
#include "plugin/StateDocument.h"
#include "plugin/UserDataFolder.h"
#include "plugin/ZTStripProcessor.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace ztpresets
{
const std::array<FactoryPreset, numFactoryPresets>& factoryPresets()
{
    static const std::array<FactoryPreset, numFactoryPresets> presets { {
        { "Init (Flat)", {} },
        { "Vocal", { { "hpfOn", 1.0f }, { "hpfHz", 100.0f }, { "compOn", 1.0f }, { "compThr", -5.0f }, { "compRatio", 3.0f }, { "hiGain", 4.0f }, { "m2Gain", 2.0f } } },
        { "Drums Punch", { { "hpfOn", 1.0f }, { "hpfHz", 63.0f }, { "compOn", 1.0f }, { "compThr", -2.0f }, { "compRatio", 5.0f }, { "m2Freq", 5600.0f }, { "m2Gain", 3.0f } } },
        { "Bass", { { "loFreq", 100.0f }, { "loGain", 3.0f }, { "m1Freq", 580.0f }, { "m1Gain", -2.0f }, { "compOn", 1.0f }, { "compThr", -3.0f }, { "compRatio", 3.0f } } },
        { "Mix Glue", { { "compOn", 1.0f }, { "compThr", -4.0f }, { "compRatio", 2.0f }, { "compRel", 3300.0f } } },
    } };
    return presets;
}

juce::File getPresetFolder()
{
    const auto folder = ztstate::userDataFolder()
                            .getChildFile ("KOV Audio")
                            .getChildFile ("ZO Revarov")
                            .getChildFile ("Presets");
    folder.createDirectory();
    return folder;
}

namespace
{
// Compared byte by byte: the name need not be UTF-8, and decoding a malformed
// sequence could swallow the dot that follows it.
bool hasPresetExtension (const juce::String& fileName)
{
    const std::string name (fileName.toRawUTF8());
    const std::string extension (presetExtension);
    if (name.size() < extension.size())
        return false;
    const auto ending = name.substr (name.size() - extension.size());
    if (juce::File::areFileNamesCaseSensitive())
        return ending == extension;
    return std::equal (ending.begin(), ending.end(), extension.begin(), [] (char a, char b)
                       { return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b); });
}
} // namespace

juce::Array<juce::File> findUserPresets (bool* stoppedAtBound)
{
    struct Listed
    {
        juce::File file;
        juce::String name;
    };
    std::vector<Listed> listed;

    // Every entry counts towards the limit, also those that are not presets:
    // the iterator's own filters would pass over any number of them unseen.
    int looked = 0;
    bool stopped = false;
    for (const auto& entry : juce::RangedDirectoryIterator (getPresetFolder(), false, "*", juce::File::findFilesAndDirectories))
    {
        if (++looked > maxListedEntries)
        {
            stopped = true;
            break;
        }
        const auto& file = entry.getFile();
        if (entry.isDirectory() || entry.isHidden() || file.getFileName().startsWithChar ('.') // hidden here, and wherever the folder is copied to
            || ! hasPresetExtension (file.getFileName()))
            continue;
        listed.push_back ({ file, presetName (file) });
    }
    if (stoppedAtBound != nullptr)
        *stoppedAtBound = stopped;

    // The folder listing's order differs between systems; the menu's must not,
    // even for names that differ only in case or in what the menu cannot show.
    std::sort (listed.begin(), listed.end(), [] (const Listed& a, const Listed& b)
               {
                   if (const auto c = a.name.compareNatural (b.name, false); c != 0)
                       return c < 0;
                   if (const auto c = a.name.compare (b.name); c != 0)
                       return c < 0;
                   return a.file.getFileName().compare (b.file.getFileName()) < 0; });

    juce::Array<juce::File> files;
    for (const auto& l : listed)
        files.add (l.file);
    return files;
}

namespace
{
size_t utf8SequenceLength (unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0)
        return 2;
    if ((lead & 0xf0) == 0xe0)
        return 3;
    if ((lead & 0xf8) == 0xf0)
        return 4;
    return 0;
}

// Characters that would break the menu's one line or draw nothing at all.
bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029;
}
} // namespace

juce::String presetName (const juce::File& file)
{
    // A file name is whatever bytes the folder holds: each malformed byte shows
    // as U+FFFD, and every run of control characters as one blank.
    const std::string fileName (file.getFileName().toRawUTF8());
    const auto dot = fileName.find_last_of ('.');
    const auto bytes = fileName.substr (0, dot != std::string::npos && dot > 0 ? dot : fileName.size());

    std::string shown;
    bool gap = false;
    for (size_t i = 0; i < bytes.size();)
    {
        const auto* at = bytes.data() + i;
        auto length = utf8SequenceLength (static_cast<unsigned char> (*at));
        const bool valid = length > 0 && i + length <= bytes.size() && ztstate::isWellFormedUtf8 (at, length);
        if (! valid)
            length = 1;

        if (valid && isControl (*juce::CharPointer_UTF8 (at)))
            gap = true;
        else
        {
            if (gap && ! shown.empty())
                shown += ' ';
            gap = false;
            shown.append (valid ? std::string (at, length) : std::string ("\xef\xbf\xbd"));
        }
        i += length;
    }

    auto name = juce::String::fromUTF8 (shown.data(), static_cast<int> (shown.size())).trim();
    if (name.isEmpty())
        return "(no name)";

    // Long names are cut in the middle: their ends tell takes and versions apart.
    if (name.length() > maxShownNameLength)
    {
        const int head = (maxShownNameLength - 1) / 2;
        const int tail = maxShownNameLength - 1 - head;
        name = name.substring (0, head).trimEnd() + juce::String::charToString (0x2026) + name.substring (name.length() - tail).trimStart();
    }
    return name;
}

std::optional<juce::File> presetFileForName (const juce::String& typedName)
{
    // A name is a file name and nothing more: no separators, no control
    // characters, no leading dots (hidden files, ".."), no trailing dots or
    // blanks (which some file systems drop silently).
    juce::String name;
    for (auto c : juce::File::createLegalFileName (typedName.trim()))
        if (c >= 0x20 && c != 0x7f)
            name += c;
    name = name.trimCharactersAtStart (". ").trimCharactersAtEnd (". ");
    if (name.isEmpty())
        return std::nullopt;

    // Windows opens a device instead of a file by these names, whatever the
    // extension; presets travel between systems, so they are avoided everywhere.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false);
    const auto device = stem.trimEnd().toUpperCase();
    if (juce::StringArray { "CON", "PRN", "AUX", "NUL" }.contains (device) || ((device.startsWith ("COM") || device.startsWith ("LPT")) && device.length() == 4 && juce::CharacterFunctions::isDigit (device[3])))
        name = stem + "_" + name.substring (stem.length());

    const auto folder = getPresetFolder();
    const auto file = folder.getChildFile (name + presetExtension);
    if (file.getParentDirectory() != folder)
        return std::nullopt;
    return file;
}

juce::Result writeStateDocument (ZTStripProcessor& processor, const juce::File& file)
{
    auto state = processor.valueTreeState.copyState();
    // The root's properties are whatever the last host state brought (its window
    // scale): stale by now, and never read back from a document.
    state.removeAllProperties (nullptr);

    const auto xml = state.createXml();
    if (xml == nullptr)
        return juce::Result::fail ("The settings could not be put into a document.");

    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());
    return ztfiles::replaceFileWith (file, text.getMemoryBlock());
}

juce::Result savePresetFile (ZTStripProcessor& processor, const juce::File& file)
{
    // Without this, a folder that cannot be made shows only as the write's own
    // failure ("No such file or directory"), which hides why.
    const auto folder = file.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
    {
        const auto reason = made.getErrorMessage().isNotEmpty() ? made.getErrorMessage() : juce::String ("unknown error");
        return juce::Result::fail ("Could not create the folder \"" + folder.getFullPathName() + "\": " + reason + ".");
    }
    return writeStateDocument (processor, file);
}

bool loadPresetFile (ZTStripProcessor& processor, const juce::File& file)
{
    auto tree = ztstate::readParameterDocument (file);
    if (! tree.isValid())
        return false;
    processor.replaceParameterTree (tree);
    return true;
}

void applyFactoryPreset (ZTStripProcessor& processor, const FactoryPreset& preset)
{
    // Final values first, so that no parameter passes through its default on
    // the way to the preset's value: the host and the audio see one change.
    struct Target
    {
        juce::RangedAudioParameter* parameter;
        float value;
    };
    std::vector<Target> targets;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr || ranged == processor.grCompParameter || ranged == processor.grGateParameter)
            continue; // the meters belong to the audio thread
        targets.push_back ({ ranged, ranged->getDefaultValue() });
    }

    for (const auto& [id, value] : preset.values)
        for (auto& t : targets)
            if (t.parameter->paramID == id)
                t.value = juce::jlimit (0.0f, 1.0f, t.parameter->convertTo0to1 (value));

    for (const auto& t : targets)
        if (t.parameter->getValue() != t.value)
            t.parameter->setValueNotifyingHost (t.value);
}

juce::Result saveStartupDefault (ZTStripProcessor& processor)
{
    return savePresetFile (processor, getStartupDefaultFile());
}

void clearStartupDefault()
{
    getStartupDefaultFile().deleteFile();
}

bool hasStartupDefault()
{
    return getStartupDefaultFile().existsAsFile();
}
} // namespace ztpresets
