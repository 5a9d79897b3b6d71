#include "HostedPlugin.h"

#include "plugin/StateDocument.h"

#include <climits>
#include <cmath>

namespace zthost
{
namespace
{
constexpr auto hostStateTag = "VST3PluginState";
constexpr auto componentStateTag = "IComponent";
constexpr auto pluginStateTag = "PARAMS";

// JUCE's VST3 client numbers a parameter by the hash of its ID, kept
// positive for hosts that read the number as signed.
juce::String vst3ParameterNumber (const juce::String& id)
{
    return juce::String (static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu);
}

// The framework's Windows VST3 hosting opens the module itself, not the
// bundle folder around it: a bundle is taken to the DLL inside.
juce::File moduleToScan (const juce::File& bundle)
{
#if JUCE_WINDOWS
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
#endif
    return bundle;
}

// A block in the host's state format: the plug-in's block as base64 text,
// longer than the plug-in reads its own, but checked the same way.
std::unique_ptr<juce::XmlElement> readHostStateBlock (const void* data, size_t size)
{
    if (data == nullptr || size <= 8 || size > HostedPlugin::maxHostStateBytes || juce::ByteOrder::littleEndianInt (data) != 0x21324356) // "VC2!"
        return nullptr;
    const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    auto textBytes = std::min (size - 8, length);
    const auto* text = ztstate::skipByteOrderMark (static_cast<const char*> (data) + 8, textBytes);
    if (length == 0 || length > HostedPlugin::maxHostStateBytes || ! ztstate::isSafeXmlText (text, textBytes, HostedPlugin::maxHostStateBytes))
        return nullptr;
    auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (ztstate::xmlTextLength (text, textBytes))));
    return xml != nullptr && xml->hasTagName (hostStateTag) ? std::move (xml) : nullptr;
}

// The plug-in's own block as the plug-in reads it, or a host block around one.
std::unique_ptr<juce::XmlElement> readAnyStateBlock (const juce::MemoryBlock& data)
{
    if (auto xml = ztstate::readStateBlock (data.getData(), static_cast<int> (juce::jmin<size_t> (data.getSize(), INT_MAX))))
        return xml;
    return readHostStateBlock (data.getData(), data.getSize());
}
} // namespace

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, moduleToScan (bundle).getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "the plug-in in " + bundle.getFullPathName() + " could not be created";
        return nullptr;
    }

    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance), *types[0]));
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instanceIn, juce::PluginDescription descriptionIn)
    : instance (std::move (instanceIn))
    , description (std::move (descriptionIn))
{
}

HostedPlugin::~HostedPlugin()
{
    release();
}

juce::AudioProcessor::BusesLayout HostedPlugin::makeLayout (int mainChannels, bool sideChain)
{
    const auto main = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sideChain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (main);
    return layout;
}

bool HostedPlugin::setLayout (int mainChannels, bool sideChain)
{
    return setLayout (makeLayout (mainChannels, sideChain));
}

bool HostedPlugin::setLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    jassert (! prepared);
    return instance->setBusesLayout (layout);
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& id) const
{
    const auto number = vst3ParameterNumber (id);
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == number)
                return parameter;
    return nullptr;
}

ParameterRange HostedPlugin::getRange (const juce::AudioProcessorParameter& parameter) const
{
    ParameterRange range;
    range.discrete = parameter.isDiscrete();
    if (range.discrete)
    {
        range.steps = parameter.getNumSteps();
        range.minimum = 0.0;
        range.maximum = range.steps - 1;
    }
    else
    {
        // The plug-in's texts are its values in parameter units.
        range.minimum = parameter.getText (0.0f, 64).getDoubleValue();
        range.maximum = parameter.getText (1.0f, 64).getDoubleValue();
    }
    return range;
}

bool HostedPlugin::setParameter (const juce::String& id, double value, juce::String& error)
{
    auto* parameter = findParameter (id);
    if (parameter == nullptr)
    {
        error = "unknown parameter ID \"" + id + "\"";
        return false;
    }
    if (! parameter->isAutomatable())
    {
        error = "parameter \"" + id + "\" is a read-only meter";
        return false;
    }
    if (! std::isfinite (value))
    {
        error = "value for \"" + id + "\" is not a number";
        return false;
    }

    const auto range = getRange (*parameter);
    float normalised = 0.0f;
    if (range.discrete)
    {
        if (value != std::floor (value) || value < range.minimum || value > range.maximum)
        {
            error = "value " + juce::String (value) + " for \"" + id + "\" is not one of 0 .. " + juce::String (range.steps - 1);
            return false;
        }
        normalised = range.steps > 1 ? static_cast<float> (value / (range.steps - 1)) : 0.0f;
    }
    else
    {
        // The range ends come from two-decimal texts: allow their rounding.
        constexpr double textRounding = 0.005;
        if (value < range.minimum - textRounding || value > range.maximum + textRounding)
        {
            error = "value " + juce::String (value) + " for \"" + id + "\" is outside " + juce::String (range.minimum, 2) + " .. " + juce::String (range.maximum, 2);
            return false;
        }
        normalised = parameter->getValueForText (juce::String (value, 9));
    }

    parameter->setValueNotifyingHost (normalised);
    return true;
}

double HostedPlugin::getParameterValue (const juce::String& id) const
{
    auto* parameter = findParameter (id);
    if (parameter == nullptr)
        return 0.0;
    const auto range = getRange (*parameter);
    if (range.discrete)
        return std::round (parameter->getValue() * (range.steps - 1));
    return parameter->getCurrentValueAsText().getDoubleValue();
}

bool HostedPlugin::setBypassed (bool bypassed)
{
    auto* bypass = instance->getBypassParameter();
    if (bypass == nullptr)
        return false;
    bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
    return true;
}

void HostedPlugin::prepare (double sampleRate, int blockSize)
{
    release();
    maxBlockSize = blockSize;
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    blockBuffer.setSize (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
    prepared = true;
}

void HostedPlugin::release()
{
    if (prepared)
        instance->releaseResources();
    prepared = false;
}

void HostedPlugin::process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* key,
                            const std::function<void (int)>& progress)
{
    jassert (prepared);
    const int mainChannels = instance->getMainBusNumInputChannels();
    const int inputs = instance->getTotalNumInputChannels();
    const bool keyBus = inputs > mainChannels;
    jassert (main.getNumChannels() == mainChannels);

    for (int start = 0; start < main.getNumSamples(); start += maxBlockSize)
    {
        const int n = juce::jmin (maxBlockSize, main.getNumSamples() - start);
        juce::AudioBuffer<float> block (blockBuffer.getArrayOfWritePointers(), blockBuffer.getNumChannels(), n);
        block.clear();

        for (int ch = 0; ch < mainChannels; ++ch)
            block.copyFrom (ch, 0, main, ch, start, n);
        if (keyBus && key != nullptr)
            block.copyFrom (mainChannels, 0, *key, 0, start, n);

        midi.clear();
        instance->processBlock (block, midi);

        for (int ch = 0; ch < mainChannels; ++ch)
            main.copyFrom (ch, start, block, ch, 0, n);

        if (progress)
            progress (start + n);
    }
}

void HostedPlugin::refreshParameterValues()
{
    // The hosting passes the values the plug-in reports while processing to
    // the plug-in's edit controller, not to its own parameter objects; those
    // read the controller again only when a component state is restored. An
    // empty component state is one the plug-in's VST3 layer refuses before
    // the plug-in sees it, so restoring it re-reads the values and leaves the
    // plug-in as it was: nothing is saved, parsed or applied.
    static const auto noComponentState = []
    {
        juce::XmlElement head (hostStateTag);
        head.createNewChildElement (componentStateTag)->addTextElement (juce::MemoryBlock().toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (head, block);
        return block;
    }();
    instance->setStateInformation (noComponentState.getData(), static_cast<int> (noComponentState.getSize()));
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock block;
    instance->getStateInformation (block);
    return block;
}

juce::MemoryBlock HostedPlugin::checkedState (const juce::MemoryBlock& data, juce::String& error)
{
    // The framework's hosting would parse the block with its unguarded XML
    // reader. The plug-in's own reader checks it first, and the hosting gets
    // the block again as the framework writes it.
    const auto xml = readAnyStateBlock (data);
    if (xml == nullptr)
    {
        error = "not a JUCE binary state block";
        return {};
    }

    const bool hostBlock = xml->hasTagName (hostStateTag);
    if (hostBlock && xml->getChildByName (componentStateTag) == nullptr)
    {
        error = "host state block without the plug-in's state";
        return {};
    }

    // The plug-in ignores a block it cannot read without a word to the host.
    const auto pluginState = hostBlock ? extractPluginState (*xml) : std::make_unique<juce::XmlElement> (*xml);
    if (pluginState == nullptr || ! pluginState->hasTagName (pluginStateTag))
    {
        error = "the plug-in refused the state";
        return {};
    }

    if (! hostBlock)
        return makeHostState (*pluginState);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

bool HostedPlugin::setState (const juce::MemoryBlock& data, juce::String& error)
{
    const auto block = checkedState (data, error);
    if (block.isEmpty())
        return false;
    instance->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    return true;
}

std::unique_ptr<juce::XmlElement> HostedPlugin::extractPluginState (const juce::MemoryBlock& hostState)
{
    const auto xml = readHostStateBlock (hostState.getData(), hostState.getSize());
    if (xml == nullptr)
        return nullptr;
    return extractPluginState (*xml);
}

std::unique_ptr<juce::XmlElement> HostedPlugin::extractPluginState (const juce::XmlElement& hostState)
{
    auto* component = hostState.getChildByName (componentStateTag);
    if (component == nullptr)
        return nullptr;

    juce::MemoryBlock componentState;
    if (! componentState.fromBase64Encoding (component->getAllSubText()))
        return nullptr;

    // The plug-in's block comes first; JUCE's client appends its private data.
    return ztstate::readStateBlock (componentState.getData(), static_cast<int> (componentState.getSize()));
}

juce::MemoryBlock HostedPlugin::makeHostState (const juce::XmlElement& pluginState)
{
    juce::MemoryBlock componentState;
    juce::AudioProcessor::copyXmlToBinary (pluginState, componentState);

    juce::XmlElement head (hostStateTag);
    head.createNewChildElement (componentStateTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (head, block);
    return block;
}

} // namespace zthost
