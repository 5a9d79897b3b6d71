#pragma once

#include "plugin/XmlTextCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace zthost
{

// A parameter's values as the host can learn them: discrete parameters take
// the integers 0 .. steps - 1, continuous ones the closed range minimum .. maximum.
struct ParameterRange
{
    bool discrete = false;
    int steps = 0;
    double minimum = 0.0;
    double maximum = 1.0;
};

// One instance of the bundle's plug-in, created through JUCE's VST3 hosting.
// Every call belongs on the message thread (the thread that holds the
// juce::ScopedJuceInitialiser_GUI); processing runs there too.
class HostedPlugin
{
public:
    // Scans the bundle and creates an instance of its first plug-in; null
    // with the reason in error when the bundle is missing or does not load.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error);

    ~HostedPlugin();

    const juce::PluginDescription& getDescription() const { return description; }
    juce::AudioPluginInstance& getInstance() { return *instance; }

    // Main input = main output = mainChannels (1 or 2), side chain mono or
    // disabled. False when the plug-in refuses; only while not prepared.
    bool setLayout (int mainChannels, bool sideChain);
    bool setLayout (const juce::AudioProcessor::BusesLayout& layout);
    static juce::AudioProcessor::BusesLayout makeLayout (int mainChannels, bool sideChain);

    // The host's parameter for a plug-in parameter ID ("compThr"): the
    // plug-in numbers its VST3 parameters by a hash of the ID.
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;
    ParameterRange getRange (const juce::AudioProcessorParameter& parameter) const;

    // Sets a parameter in its own units (dB, Hz, ms, 0/1, choice index).
    // False with a one-line reason for an unknown ID, a read-only parameter
    // or a value outside the parameter's range.
    bool setParameter (const juce::String& id, double value, juce::String& error);
    // The value in parameter units; continuous values come back through the
    // plug-in's text, so with its two decimals.
    double getParameterValue (const juce::String& id) const;

    // The host's bypass switch: the plug-in's designated bypass parameter,
    // which the framework's VST3 client adds. It takes effect from the next
    // block on. False when the plug-in has none.
    bool setBypassed (bool bypassed);

    void prepare (double sampleRate, int blockSize);
    void release();
    bool isPrepared() const { return prepared; }

    // Processes main in place in blocks of at most the prepared size. main has
    // the layout's main channel count; key (one channel, main's length) feeds
    // the side chain when it is enabled, silence otherwise. progress, when
    // set, gets the number of samples done after every block.
    void process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* key,
                  const std::function<void (int)>& progress = {});

    // Brings the host-side parameter objects up to date with the plug-in's own
    // values, the read-only meters included: JUCE 7's VST3 hosting hands the
    // meters the plug-in reports while processing to the plug-in's controller
    // only, so without this they keep the values they had when loaded. Cheap
    // enough to call between blocks; the plug-in's state is not touched.
    void refreshParameterValues();

    // The host's state block: what a JUCE-based DAW stores in its project.
    juce::MemoryBlock getState();
    // Accepts the host's block or the plug-in's own block (JUCE binary XML);
    // false with a reason when data is neither or holds a plug-in state the
    // plug-in cannot read. Nothing but the plug-in's own checked reader looks
    // at data before it is accepted.
    bool setState (const juce::MemoryBlock& data, juce::String& error);
    // What setState hands the plug-in for data: empty, with the reason, when
    // setState would refuse it.
    static juce::MemoryBlock checkedState (const juce::MemoryBlock& data, juce::String& error);

    // The largest host state block that can carry a plug-in state the plug-in
    // reads: its block (a document of at most ztstate::maxDocumentBytes) grows
    // by a third in the host's base64 text, and the host's own XML and the
    // framework's data beside it stay far below the margin on top.
    static constexpr size_t maxHostStateBytes = ztstate::maxDocumentBytes / 3 * 4 + (size_t { 1 } << 18);

    // The plug-in's own state element inside a host state block (the
    // "PARAMS" tree with its scale properties), or null.
    static std::unique_ptr<juce::XmlElement> extractPluginState (const juce::MemoryBlock& hostState);
    static std::unique_ptr<juce::XmlElement> extractPluginState (const juce::XmlElement& hostState);
    // A host state block carrying element as the plug-in's own state.
    static juce::MemoryBlock makeHostState (const juce::XmlElement& pluginState);

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, juce::PluginDescription description);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::AudioBuffer<float> blockBuffer;
    juce::MidiBuffer midi;
    int maxBlockSize = 0;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};

} // namespace zthost
