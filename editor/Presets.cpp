#include "editor/Presets.h"
#include "editor/SafeFileWrite.h"

#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"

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
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("KOV Audio")
                            .getChildFile ("ZO Revarov")
                            .getChildFile ("Presets");
    folder.createDirectory();
    return folder;
}

juce::Array<juce::File> findUserPresets()
{
    auto files = getPresetFolder().findChildFiles (juce::File::findFiles, false,
                                                   juce::String ("*") + presetExtension);
    // The folder listing's order differs between systems; the menu should not.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return presetName (a).compareNatural (presetName (b)) < 0; });
    return files;
}

juce::String presetName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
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
    const auto file = getStartupDefaultFile();
    file.getParentDirectory().createDirectory();
    return writeStateDocument (processor, file);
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
