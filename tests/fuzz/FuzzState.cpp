#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"

#include <cstdlib>

// Any byte string handed to setStateInformation must neither crash nor change
// the processor unless the framework accepts it as a state block.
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

    beforeIsCurrent = ztstate::readStateBlock (data, (int) size) == nullptr;
    if (beforeIsCurrent)
        if (stateOf (p) != before || restored != restoredBefore || p.guiScaleUserSet.load() != userSetBefore)
            std::abort();

    return 0;
}
