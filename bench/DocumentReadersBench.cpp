// Hostile documents through every reader of outside input: the host state
// block, a preset file, the startup default read at construction, the layout
// file and the typed entry of a knob. Each kind is about 1 MiB (or far larger
// where the point is refusing it by its size) and must be refused or read in
// well under 50 ms. The second argument is the size in KiB, so smaller sizes
// can be compared with builds that take far longer.

#include "ProcessorHarness.h"

#include "editor/DesignSettings.h"
#include "editor/Presets.h"
#include "editor/ValueEntrySlider.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
using ztbench::HostEnvironment;

enum Kind
{
    longNumber,
    manyAttributes,
    deepNesting,
    manyEntries,
    manyEntities,
    hugeFile,
    numKinds
};

const char* const kindNames[] { "long number", "many attributes", "deep nesting", "many entries", "many entities", "huge file (32 MiB)" };

constexpr size_t hugeBytes = 32u << 20;

std::string repeated (const std::string& piece, size_t bytes)
{
    std::string s;
    s.reserve (bytes + piece.size());
    while (s.size() < bytes)
        s += piece;
    return s;
}

// Distinct names, as a hostile file would use to defeat any sharing.
std::string numbered (const std::string& before, const std::string& after, size_t bytes)
{
    std::string s;
    s.reserve (bytes + 64);
    for (size_t i = 0; s.size() < bytes; ++i)
        s += before + std::to_string (i) + after;
    return s;
}

// A parameter document of about the given size.
std::string parameterDocument (Kind kind, size_t bytes)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    switch (kind)
    {
        case longNumber:
            return head + "<PARAMS><PARAM id=\"compThr\" value=\"-" + std::string (bytes, '1') + "\"/></PARAMS>";
        case manyAttributes:
            return head + "<PARAMS" + numbered (" a", "=\"1\"", bytes) + "/>";
        case deepNesting:
            return head + "<PARAMS>" + repeated ("<a>", bytes / 2) + repeated ("</a>", bytes / 2) + "</PARAMS>";
        case manyEntries:
            return head + "<PARAMS>" + numbered ("<PARAM id=\"x", "\" value=\"1\"/>", bytes) + "</PARAMS>";
        case manyEntities:
            return head + "<PARAMS><PARAM id=\"compThr\" value=\"" + repeated ("&amp;", bytes) + "\"/></PARAMS>";
        case hugeFile:
        case numKinds:
            break;
    }
    return head + "<PARAMS>" + numbered ("<PARAM id=\"x", "\" value=\"1\"/>", hugeBytes) + "</PARAMS>";
}

// A layout file in the framework's XML form, of about the given size.
std::string layoutDocument (Kind kind, size_t bytes)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";
    const std::string tail = "</PROPERTIES>";
    switch (kind)
    {
        case longNumber:
            return head + "<VALUE name=\"layout_zt_fader\" val=\"1,2,3," + std::string (bytes, '4') + "\"/>" + tail;
        case manyAttributes:
            return head + "<VALUE name=\"layout_zt_fader\"" + numbered (" a", "=\"1\"", bytes) + "/>" + tail;
        case deepNesting:
            return head + "<VALUE name=\"layout_zt_fader\">" + repeated ("<a>", bytes / 2) + repeated ("</a>", bytes / 2) + "</VALUE>" + tail;
        case manyEntries:
            return head + numbered ("<VALUE name=\"layout_", "\" val=\"1,2,3,4\"/>", bytes) + tail;
        case manyEntities:
            return head + "<VALUE name=\"layout_zt_fader\" val=\"" + repeated ("&amp;", bytes) + "\"/>" + tail;
        case hugeFile:
        case numKinds:
            break;
    }
    return head + numbered ("<VALUE name=\"layout_", "\" val=\"1,2,3,4\"/>", hugeBytes) + tail;
}

// The hostile content, leaving room for the rest of the document within the
// size (so 1024 KiB stays within the limit the readers refuse above).
size_t sizeOf (const benchmark::State& state)
{
    return ((size_t) state.range (1) << 10) - 256;
}

void label (benchmark::State& state, Kind kind)
{
    state.SetLabel (kind == hugeFile ? kindNames[kind] : std::string (kindNames[kind]) + ", " + std::to_string (state.range (1)) + " KiB");
}

// Built in main, inside the framework's lifetime.
ZTStripProcessor* sharedProcessor = nullptr;

ZTStripProcessor& processor()
{
    return *sharedProcessor;
}

juce::File scratchFile (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}

void writeFile (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
}

void BM_StateBlock (benchmark::State& state)
{
    const auto kind = (Kind) state.range (0);
    const auto text = parameterDocument (kind, sizeOf (state));
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);

    for (auto _ : state)
        processor().setStateInformation (block.getData(), (int) block.getSize());
    label (state, kind);
}

void BM_PresetFile (benchmark::State& state)
{
    const auto kind = (Kind) state.range (0);
    const auto file = scratchFile ("bench.ztpreset");
    writeFile (file, parameterDocument (kind, sizeOf (state)));

    for (auto _ : state)
        benchmark::DoNotOptimize (ztpresets::loadPresetFile (processor(), file));
    label (state, kind);
    file.deleteFile();
}

// A whole construction, which reads the startup default; the plain
// construction without one is the first case, for reference.
void BM_StartupDefault (benchmark::State& state)
{
    const auto kind = (Kind) state.range (0);
    const auto file = getStartupDefaultFile();
    if (kind != numKinds)
        writeFile (file, parameterDocument (kind, sizeOf (state)));

    for (auto _ : state)
        ZTStripProcessor p;
    if (kind == numKinds)
        state.SetLabel ("no startup default");
    else
        label (state, kind);
    file.deleteFile();
}

void BM_LayoutFile (benchmark::State& state)
{
    const auto kind = (Kind) state.range (0);
    const auto folder = scratchFile ("bench-layout");
    const kovsum::DesignSettings::FileLocations locations { folder.getChildFile ("user.layout"), folder.getChildFile ("common.layout") };
    writeFile (locations.perUser, layoutDocument (kind, sizeOf (state)));

    for (auto _ : state)
    {
        kovsum::DesignSettings settings (locations);
        benchmark::DoNotOptimize (settings.getBounds ("zt_fader", {}));
    }
    label (state, kind);
    folder.deleteRecursively();
}

// The framework's binary form, plain and compressed: many entries, and a
// small compressed file that unpacks to 64 MiB.
void BM_LayoutFileBinary (benchmark::State& state)
{
    const bool bomb = state.range (0) != 0;
    juce::MemoryOutputStream entries;
    if (bomb)
    {
        entries.writeInt (1);
        entries << "layout_zt_fader";
        entries.writeByte (0);
        for (size_t i = 0; i < (64u << 20); i += 4096)
            entries.writeRepeatedByte ('1', 4096);
        entries.writeByte (0);
    }
    else
    {
        const auto body = numbered ("layout_", std::string ("\0" "1,2,3,4\0", 9), sizeOf (state));
        entries.writeInt (1 << 30);
        entries.write (body.data(), body.size());
    }

    juce::MemoryOutputStream file;
    file.write (bomb ? "CPRP" : "PROP", 4);
    if (bomb)
    {
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped.write (entries.getData(), entries.getDataSize());
    }
    else
        file << entries.getMemoryBlock();

    const auto folder = scratchFile ("bench-layout");
    const kovsum::DesignSettings::FileLocations locations { folder.getChildFile ("user.layout"), folder.getChildFile ("common.layout") };
    writeFile (locations.perUser, std::string (static_cast<const char*> (file.getData()), file.getDataSize()));

    for (auto _ : state)
    {
        kovsum::DesignSettings settings (locations);
        benchmark::DoNotOptimize (settings.getBounds ("zt_fader", {}));
    }
    state.SetLabel (bomb ? "compressed, unpacks to 64 MiB" : "binary, many entries, " + std::to_string (state.range (1)) + " KiB");
    folder.deleteRecursively();
}

// Typed into a knob's entry field: digits, engineering notation with a
// long fraction, and a long exponent before the k.
void BM_TypedEntry (benchmark::State& state)
{
    const auto bytes = sizeOf (state);
    const std::string texts[] { std::string (bytes, '7'), "1k" + std::string (bytes, '5'), "1e" + std::string (bytes, '9') + "k" };
    const auto text = juce::String (texts[state.range (0)]);

    for (auto _ : state)
        benchmark::DoNotOptimize (kovzt::parseTypedValue (text));
    const char* const names[] { "digits", "1k and digits", "long exponent before k" };
    state.SetLabel (std::string (names[state.range (0)]) + ", " + std::to_string (state.range (1)) + " KiB");
}

void documentKinds (benchmark::internal::Benchmark* b)
{
    for (const int kib : { 100, 1024 })
        for (int kind = 0; kind < numKinds; ++kind)
            if (kind != hugeFile || kib == 1024)
                b->Args ({ kind, kib });
}

BENCHMARK (BM_StateBlock)->Apply (documentKinds)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetFile)->Apply (documentKinds)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StartupDefault)->Args ({ numKinds, 0 })->Apply (documentKinds)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LayoutFile)->Apply (documentKinds)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LayoutFileBinary)->Args ({ 0, 100 })->Args ({ 0, 1024 })->Args ({ 1, 0 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TypedEntry)->ArgsProduct ({ { 0, 1, 2 }, { 100, 1024 } })->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    HostEnvironment host;
    auto p = std::make_unique<ZTStripProcessor>();
    sharedProcessor = p.get();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
