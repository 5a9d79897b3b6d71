#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#ifndef _WIN32
 #include "tools/vst3host/NoImplicitDisplay.h"
#endif

#ifdef _WIN32
#include "ShutdownReport.h"

#include <windows.h>

#include <cstring>

namespace
{
// On Windows the framework's debug output (its leak reports and assertions)
// goes to OutputDebugString, which no one reads under a test runner: copied to
// stderr, as on Linux, it reaches CTest's check of the output.
LONG CALLBACK copyDebugStringToStderr (EXCEPTION_POINTERS* info)
{
    const auto& record = *info->ExceptionRecord;
    if (record.ExceptionCode != DBG_PRINTEXCEPTION_C || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const auto* text = reinterpret_cast<const char*> (record.ExceptionInformation[1]);
    DWORD written = 0;
    WriteFile (GetStdHandle (STD_ERROR_HANDLE), text, (DWORD) std::strlen (text), &written, nullptr);
    return EXCEPTION_CONTINUE_EXECUTION;
}
} // namespace
#endif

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
    // A test run without a display of its own runs without one, never on
    // whatever server holds ":0".
    zthost::avoidImplicitDisplay();
#else
    AddVectoredExceptionHandler (1, copyDebugStringToStderr);
#endif

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int result = RUN_ALL_TESTS();

#ifndef _WIN32
    if (const char* home = std::getenv ("HOME"))
        juce::File (home).deleteRecursively();
#else
    zttest::reportStatusAfterShutdown (result);
#endif

    return result;
}
