#include "editor/Presets.h"
#include "plugin/StateDocument.h"
#include "plugin/ZTStripProcessor.h"

#include <cmath>
#include <cstdlib>

// Any file chosen as a preset, or found as the startup default, must neither
// crash nor hang, must leave every parameter finite and in range, and must
// change nothing unless it is a parameter document.
namespace
{
struct Fixture
{
    Fixture()
    {
        setenv ("HOME", "/tmp/zt-fuzz-preset-home", 1);
        setenv ("XDG_CONFIG_HOME", "/tmp/zt-fuzz-preset-home/.config", 1);
        processor = std::make_unique<ZTStripProcessor>();
        file = juce::File ("/tmp/zt-fuzz-preset-home").getChildFile ("input.ztpreset");
        file.getParentDirectory().createDirectory();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ZTStripProcessor> processor;
    juce::File file;
};

std::vector<float> valuesOf (ZTStripProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void checkInRange (ZTStripProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (const float v = parameter->getValue(); ! (v >= 0.0f && v <= 1.0f))
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: tearing the framework down at exit is not what is tested.
    static auto* fixture = new Fixture();
    static int count = 0;
    auto& p = *fixture->processor;

    if (! fixture->file.replaceWithData (data, size))
        return 0;

    const auto before = valuesOf (p);
    const bool usable = ztstate::readParameterDocument (fixture->file).isValid();
    if (ztpresets::loadPresetFile (p, fixture->file) != usable)
        std::abort();
    if (! usable && valuesOf (p) != before)
        std::abort();
    checkInRange (p);

    // Now and then the same bytes as the startup default of a new instance.
    if (++count % 32 == 0)
    {
        const auto startupDefault = getStartupDefaultFile();
        startupDefault.getParentDirectory().createDirectory();
        fixture->file.copyFileTo (startupDefault);
        ZTStripProcessor fresh;
        checkInRange (fresh);
        startupDefault.deleteFile();
    }
    return 0;
}
