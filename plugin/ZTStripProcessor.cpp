#include "plugin/ZTStripProcessor.h"

#include "editor/ZTEditor.h"

#include "plugin/NumberText.h"
#include "plugin/ParameterLayout.h"
#include "plugin/StateDocument.h"
#include "plugin/UserDataFolder.h"
#include "strip/StripPair.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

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
    return ztstate::userDataFolder()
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

    if (auto tree = ztstate::readParameterDocument (getStartupDefaultFile()); tree.isValid())
        replaceParameterTree (tree);
}

ZTStripProcessor::~ZTStripProcessor() = default;

const juce::String ZTStripProcessor::getName() const
{
    return "KOV ZT Strip";
}

float gainReductionToMeterValue (float gainReductionDb)
{
    const float v = 1.0f - std::pow (10.0f, std::min (gainReductionDb, 0.0f) / 20.0f);
    return std::clamp (v, 0.0f, 1.0f);
}

float peakToDb (float peak)
{
    return peak > 1e-6f ? 20.0f * std::log10 (peak) : -100.0f;
}

void ZTStripProcessor::prepareToPlay (double sampleRate, int)
{
    strips[0].prepare (sampleRate);
    strips[1].prepare (sampleRate);
    strips[0].partner = &strips[1];
    strips[1].partner = &strips[0];
    bypass.prepare (sampleRate);
    setLatencySamples (strips[0].latencySamples);
}

void ZTStripProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void ZTStripProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void ZTStripProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n == 0 || channels == 0)
        return;

    auto snapshot = parameterSnapshot.read();

    const int m = std::min (channels, getMainBusNumInputChannels());
    if (m < 1)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = m >= 2 ? buffer.getWritePointer (1) : nullptr;
    if (right == nullptr)
        snapshot.linkMode = 0;

    strips[0].setParameters (snapshot);
    strips[1].setParameters (snapshot);

    const float* key = channels > m ? buffer.getReadPointer (m) : nullptr;
    const int outputs = right != nullptr ? 2 : 1;

    bypass.setBypassed (bypassed);
    for (int start = 0; start < n;)
    {
        const auto* keyPiece = key != nullptr ? key + start : nullptr;
        if (bypass.settledProcessed())
        {
            runStrips (left + start, right != nullptr ? right + start : nullptr, keyPiece, n - start);
            break;
        }

        const int piece = std::min (dryPieceSamples, n - start);
        float* wet[2] { left + start, right != nullptr ? right + start : nullptr };
        const float* input[2] { dry[0].data(), dry[1].data() };
        for (int c = 0; c < outputs; ++c)
            std::copy (wet[c], wet[c] + piece, dry[(size_t) c].data());

        // Bypassed, the strips run on a copy and their output is dropped:
        // they follow the music, so the way back in is clean.
        if (bypass.settledDry())
            runStrips (dry[0].data(), right != nullptr ? dry[1].data() : nullptr, keyPiece, piece);
        else
        {
            runStrips (wet[0], wet[1], keyPiece, piece);
            bypass.apply (wet, input, outputs, piece);
        }
        start += piece;
    }

    // The strips' output is always finite, a bypassed host's input need not
    // be: the peak is taken over the finite samples.
    float peak = 0.0f;
    for (int c = 0; c < outputs; ++c)
    {
        const float* out = buffer.getReadPointer (c);
        for (int i = 0; i < n; ++i)
        {
            const float a = std::abs (out[i]);
            if (a > peak && a <= std::numeric_limits<float>::max())
                peak = a;
        }
    }

    // The meters show what is heard: while bypassed, nothing is reduced.
    const bool heard = ! bypass.settledDry();
    compGainReductionDb = heard ? std::min (strips[0].activeCompGainDb(), strips[1].activeCompGainDb()) : 0.0f;
    gateGainReductionDb = heard ? std::min (strips[0].activeGateGainDb(), strips[1].activeGateGainDb()) : 0.0f;
    outputPeakDb = peakToDb (peak);

    publishMeters();
}

void ZTStripProcessor::runStrips (float* left, float* right, const float* key, int n)
{
    if (right == nullptr)
    {
        for (int i = 0; i < n; ++i)
            left[i] = strips[0].processSample (left[i], key != nullptr ? key[i] : 0.0f);
    }
    else if (StripPair::canPair (strips[0], strips[1]))
    {
        // Both channels at once, their amplifiers and filters side by side in
        // lanes; the left strip's dynamics still run before the right one's,
        // so the link sees what it would if each sample ran left, then right,
        // in one go.
        StripPair pair;
        pair.load (strips[0], strips[1]);
        pair.process (left, right, key, n);
        pair.store();
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float k = key != nullptr ? key[i] : 0.0f;
            left[i] = strips[0].processSample (left[i], k);
            right[i] = strips[1].processSample (right[i], k);
        }
    }
}

void ZTStripProcessor::publishMeters()
{
    if (grCompParameter != nullptr)
        grCompParameter->setValueNotifyingHost (gainReductionToMeterValue (compGainReductionDb));
    if (grGateParameter != nullptr)
        grGateParameter->setValueNotifyingHost (gainReductionToMeterValue (gateGainReductionDb));
}

juce::AudioProcessorEditor* ZTStripProcessor::createEditor()
{
    return new ZTEditor (*this);
}

bool ZTStripProcessor::hasEditor() const
{
    return true;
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
    // A document of any other kind changes nothing, the scale included.
    const auto xml = ztstate::readStateBlock (data, sizeInBytes);
    const auto tree = xml != nullptr ? ztstate::readParameterTree (*xml) : juce::ValueTree();
    if (! tree.isValid())
        return;

    const auto scale = ztstate::readStoredNumber (xml->getStringAttribute ("guiScale"));
    restoredGuiScale = clampRestoredScale (scale.value_or (1.0f));
    guiScaleUserSet = ztstate::readStoredNumber (xml->getStringAttribute ("guiScaleUserSet")).value_or (0.0f) != 0.0f;

    // An open editor keeps its size until it next applies its startup scale.
    // With none open, the restored scale is the current one: a project loaded
    // and saved again without the editor must not lose the user's size.
    if (getActiveEditor() == nullptr)
        guiScale = restoredGuiScale.load();

    replaceParameterTree (tree);
}

void ZTStripProcessor::replaceParameterTree (const juce::ValueTree& values)
{
    // A fresh tree of this plug-in's own parameters only, whatever the
    // document held: a parameter it does not name keeps its current value
    // (the framework would reset it to its default).
    juce::ValueTree tree ("PARAMS");
    std::vector<std::pair<juce::RangedAudioParameter*, float>> named;

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto given = values.getChildWithProperty ("id", ranged->paramID);
        const auto value = given.isValid() ? static_cast<float> (given.getProperty ("value"))
                                           : ranged->convertFrom0to1 (ranged->getValue());
        if (given.isValid())
            named.emplace_back (ranged, value);

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", ranged->paramID, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }

    valueTreeState.replaceState (tree);

    // The framework leaves a parameter alone when its value in parameter units
    // already matches, so a switch the host set to 0.724 would still read
    // 0.724 after a state that has it on. The host must read back exactly the
    // stored value's position.
    for (const auto& [parameter, value] : named)
    {
        const auto position = parameter->convertTo0to1 (value);
        if (parameter->getValue() != position)
            parameter->setValueNotifyingHost (position);
    }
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
