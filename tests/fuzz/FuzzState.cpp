#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"

#include <cmath>
#include <cstdlib>

// Any byte string handed to setStateInformation must neither crash nor hang,
// must change nothing unless it is a parameter document, and must leave every
// parameter it sets reading exactly its stored position.
namespace
{
juce::MemoryBlock stateOf (ZTStripProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

struct Fixture
{
    Fixture()
    {
        setenv ("HOME", "/tmp/zt-fuzz-home", 1);
        setenv ("XDG_CONFIG_HOME", "/tmp/zt-fuzz-home/.config", 1);
        processor = std::make_unique<ZTStripProcessor>();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZTStripProcessor> processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: tearing the framework down at exit is not what is tested.
    static auto* fixture = new Fixture();
    auto& p = *fixture->processor;

    // The state after a refused block is the state before the next one, so it
    // is only serialised again after a block was taken.
    static juce::MemoryBlock before;
    static bool beforeIsCurrent = false;
    if (! beforeIsCurrent)
        before = stateOf (p);

    const auto restoredBefore = p.restoredGuiScale.load();
    const auto userSetBefore = p.guiScaleUserSet.load();

    p.setStateInformation (data, (int) size);

    const auto restored = p.restoredGuiScale.load();
    if (! (restored >= 1.0f && restored <= 2.0f))
        std::abort();

    const auto xml = ztstate::readStateBlock (data, (int) size);
    const auto tree = xml != nullptr ? ztstate::readParameterTree (*xml) : juce::ValueTree();
    beforeIsCurrent = ! tree.isValid();
    if (beforeIsCurrent)
        if (stateOf (p) != before || restored != restoredBefore || p.guiScaleUserSet.load() != userSetBefore)
            std::abort();

    // Switches and choices exactly at their steps; continuous values through
    // the range's float conversions, to a few ulps.
    for (const auto& entry : tree)
    {
        auto* parameter = p.valueTreeState.getParameter (entry.getProperty ("id").toString());
        if (parameter == nullptr)
            std::abort();
        const auto error = std::abs (parameter->getValue() - parameter->convertTo0to1 (entry.getProperty ("value")));
        if (error > (parameter->isDiscrete() ? 0.0f : 1e-5f))
            std::abort();
    }

    return 0;
}
