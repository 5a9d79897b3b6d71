// Hostile documents through every reader of outside input: the host state
// block, a preset file, the startup default read at construction, the layout
// file, the editor settings file, named pipes in place of those files and the
// typed entry of a knob. Each kind is about 1 MiB (or far larger
// where the point is refusing it by its size) and must be refused or read in
// well under 50 ms. The second argument is the size in KiB, so smaller sizes
// can be compared with builds that take far longer.

#include "ProcessorHarness.h"

#include "editor/DesignSettings.h"
#include "editor/EditorSettings.h"
#include "editor/Presets.h"
#include "editor/ValueEntrySlider.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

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

// The framework's binary properties form: a count, then key and value
// strings each ending in a 0 byte; compressed behind "CPRP".
std::string propertiesBinary (int count, const std::string& pairs, bool compressed)
{
    juce::MemoryOutputStream body;
    body.writeInt (count);
    body.write (pairs.data(), pairs.size());

    juce::MemoryOutputStream file;
    file.write (compressed ? "CPRP" : "PROP", 4);
    if (compressed)
    {
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped << body.getMemoryBlock();
    }
    else
        file << body.getMemoryBlock();
    return { static_cast<const char*> (file.getData()), file.getDataSize() };
}

enum SettingsKind
{
    settingsPlain,
    settingsNested,
    settingsManyValues,
    settingsManyKeys,
    settingsBomb,
    numSettingsKinds
};

std::string settingsDocument (SettingsKind kind)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"defaultScale\" val=\"1.5\"/>\n";
    const std::string tail = "</PROPERTIES>\n";
    std::string s;
    switch (kind)
    {
        case settingsNested:
        {
            std::string nested;
            for (int i = 0; i < 50000; ++i)
                nested += "<a>";
            for (int i = 0; i < 50000; ++i)
                nested += "</a>";
            return head + "<VALUE name=\"x\">" + nested + "</VALUE>" + tail;
        }
        case settingsManyValues:
            for (int i = 0; i < 200000; ++i)
                s += "<VALUE name=\"key" + std::to_string (i) + "\" val=\"1\"/>\n";
            return head + s + tail;
        case settingsManyKeys:
            for (int i = 0; i < 200000; ++i)
                s += "key" + std::to_string (i) + std::string ("\0" "1\0", 3);
            return propertiesBinary (200000, s, false);
        case settingsBomb:
            return propertiesBinary (1, "defaultScale" + std::string (1, '\0') + std::string (64u << 20, '1'), true);
        case settingsPlain:
        case numSettingsKinds:
            break;
    }
    return head + tail;
}

// The editor settings as the editor reads them on first use.
void BM_SettingsFile (benchmark::State& state)
{
    const auto kind = (SettingsKind) state.range (0);
    const auto file = scratchFile ("bench.settings");
    const auto bytes = settingsDocument (kind);
    writeFile (file, bytes);

    for (auto _ : state)
    {
        EditorSettingsFile settings (file);
        benchmark::DoNotOptimize (settings.getDoubleValue ("defaultScale", 1.0));
    }
    const char* const names[] { "XML, one value", "XML nested 50,000 deep", "XML, 200,000 values", "binary, 200,000 keys", "compressed, unpacks to 64 MiB" };
    state.SetLabel (std::string (names[kind]) + ", " + std::to_string ((bytes.size() + 1023) / 1024) + " KiB on disk");
    file.deleteFile();
}

#if ! JUCE_WINDOWS
// A named pipe in place of a file, with no writer: each reader refuses it at
// once instead of waiting for one.
void BM_NamedPipe (benchmark::State& state)
{
    const auto which = state.range (0);
    const auto pipe = which == 0 ? scratchFile ("pipe.settings") : which == 1 ? getStartupDefaultFile() : scratchFile ("pipe.ztpreset");
    pipe.getParentDirectory().createDirectory();
    pipe.deleteFile();
    if (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) != 0)
    {
        state.SkipWithError ("no named pipe");
        return;
    }

    for (auto _ : state)
    {
        if (which == 0)
        {
            EditorSettingsFile settings (pipe);
            benchmark::DoNotOptimize (settings.getDoubleValue ("defaultScale", 1.0));
        }
        else if (which == 1)
            ZTStripProcessor p;
        else
            benchmark::DoNotOptimize (ztpresets::loadPresetFile (processor(), pipe));
    }
    const char* const names[] { "settings file (editor opening)", "startup default (instantiation)", "preset" };
    state.SetLabel (names[which]);
    pipe.deleteFile();
}
#endif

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
BENCHMARK (BM_SettingsFile)->DenseRange (0, numSettingsKinds - 1)->Unit (benchmark::kMillisecond);
#if ! JUCE_WINDOWS
BENCHMARK (BM_NamedPipe)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
#endif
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
