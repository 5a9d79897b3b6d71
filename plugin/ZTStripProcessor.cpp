#include "plugin/ZTStripProcessor.h"

#include "plugin/ParameterLayout.h"
#include "plugin/StateDocument.h"

#include <cmath>

namespace
{

float clampRestoredScale (float s)
{
    // NaN fails every comparison, so test for the usable range positively.
    if (! std::isfinite (s) || s < 1.0f)
        return 1.0f;
    return std::min (s, 2.0f);
}
} // namespace

juce::File getStartupDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KOV Audio")
        .getChildFile ("ZO Revarov")
        .getChildFile ("startup-default.xml");
}

ZTStripProcessor::ZTStripProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::mono(), false))
    , valueTreeState (*this, nullptr, "PARAMS", createParameterLayout())
{
    grCompParameter = dynamic_cast<juce::AudioParameterFloat*> (valueTreeState.getParameter ("grComp"));
    grGateParameter = dynamic_cast<juce::AudioParameterFloat*> (valueTreeState.getParameter ("grGate"));

    const auto startupDefault = getStartupDefaultFile();
    if (startupDefault.existsAsFile())
        if (auto xml = ztstate::parseStateFile (startupDefault))
            replaceParameterTree (juce::ValueTree::fromXml (*xml));
}

ZTStripProcessor::~ZTStripProcessor() = default;

const juce::String ZTStripProcessor::getName() const
{
    return "KOV ZT Strip";
}

void ZTStripProcessor::prepareToPlay (double, int)
{
}

void ZTStripProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
}

juce::AudioProcessorEditor* ZTStripProcessor::createEditor()
{
    return nullptr;
}

bool ZTStripProcessor::hasEditor() const
{
    return false;
}

void ZTStripProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = valueTreeState.copyState();
    state.setProperty ("guiScale", static_cast<double> (guiScale.load()), nullptr);
    state.setProperty ("guiScaleUserSet", guiScaleUserSet.load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZTStripProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = ztstate::readStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    const auto scale = static_cast<float> (static_cast<double> (tree.getProperty ("guiScale", 1.0)));
    restoredGuiScale = clampRestoredScale (scale);
    guiScaleUserSet = static_cast<bool> (tree.getProperty ("guiScaleUserSet", false));

    replaceParameterTree (tree);
}

void ZTStripProcessor::replaceParameterTree (juce::ValueTree tree)
{
    // The framework would reset a parameter that the new tree does not name to
    // its default; a partial document must leave such a parameter as it is.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || tree.getChildWithProperty ("id", ranged->paramID).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ranged->paramID, nullptr);
        child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        tree.appendChild (child, nullptr);
    }

    valueTreeState.replaceState (tree);
}

bool ZTStripProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZTStripProcessor();
}
