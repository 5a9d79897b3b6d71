#include "editor/DesignSettings.h"

#include <algorithm>
#include <cstdlib>

// Any content of the two layout files must give every element some rectangle:
// a stored one or the caller's default, the same on every lookup, never a crash.
namespace
{
// The input is split here into the per-user and the all-users file.
constexpr char separator[] = "\n--all-users--\n";

struct Fixture
{
    Fixture()
    {
        // Memory-backed where there is such a folder: every input is written twice.
        char pattern[] = "/dev/shm/zt-fuzz-layout-XXXXXX";
        char fallbackPattern[] = "/tmp/zt-fuzz-layout-XXXXXX";
        const char* made = mkdtemp (pattern);
        if (made == nullptr)
            made = mkdtemp (fallbackPattern);
        if (made == nullptr)
            std::abort();
        folder = juce::File (juce::String (made));
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
};

void write (const juce::File& file, const uint8_t* data, size_t size)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed() || ! out.write (data, size))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: tearing the framework down at exit is not what is tested.
    static auto* fixture = new Fixture();

    const kovsum::DesignSettings::FileLocations files { fixture->folder.getChildFile ("user.layout"),
                                                        fixture->folder.getChildFile ("all.layout") };

    const auto* end = data + size;
    const auto* split = std::search (data, end, separator, separator + sizeof (separator) - 1);
    write (files.perUser, data, (size_t) (split - data));
    const auto* second = split == end ? end : split + sizeof (separator) - 1;
    write (files.allUsers, second, (size_t) (end - second));

    // Without the built-in table every answer comes from the files or the default.
    kovsum::DesignSettings settings (files);

    // Both lookups read the same files, opened once: the answer never changes.
    const juce::Rectangle<int> fallback (1, 2, 3, 4);

    for (const char* id : { "zt_phase", "zt_capDyn", "", "zt_no_such_element" })
        if (settings.getBounds (id, fallback) != settings.getBounds (id, fallback))
            std::abort();

    return 0;
}
