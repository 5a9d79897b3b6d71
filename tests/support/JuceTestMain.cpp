#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// gtest entry for tests that use the framework: the message manager and the
// font and graphics subsystems must exist before any component or parameter.
// HOME and the XDG folders point at a fresh temporary folder first, so that no
// test can read or write the real user's settings, presets or startup default.
// Windows keeps those in its known folders, not under HOME: the Windows tests
// run under Wine with a Wine prefix inside the build tree instead.
int main (int argc, char** argv)
{
#ifndef _WIN32
    char pattern[] = "/tmp/zt-test-home-XXXXXX";
    if (const char* home = mkdtemp (pattern))
    {
        setenv ("HOME", home, 1);
        setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (std::string (home) + "/.local/share").c_str(), 1);
    }
#endif

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int result = RUN_ALL_TESTS();

#ifndef _WIN32
    if (const char* home = std::getenv ("HOME"))
        juce::File (home).deleteRecursively();
#endif

    return result;
}
