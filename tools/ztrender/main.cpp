#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <iostream>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

// Only a flag: the render checks it between blocks, and while it waits for a
// pipe, and cleans up itself.
extern "C" void requestStop (int)
{
    stopRequested = 1;
}

void installStopHandlers()
{
#if JUCE_WINDOWS
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);
#else
    // Without SA_RESTART: a call that waits returns at the signal instead of
    // waiting on.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
#endif
}

// Whether a file the tool writes is its standard output: the report then goes
// to standard error, so that it never lands inside the WAV or the state.
bool writesToStandardOutput (const juce::File& file)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (file);
    return false;
#else
    struct stat out {}, target {};
    return file != juce::File() && fstat (STDOUT_FILENO, &out) == 0 && stat (file.getFullPathName().toRawUTF8(), &target) == 0
           && out.st_dev == target.st_dev && out.st_ino == target.st_ino;
#endif
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    ztrender::RenderOptions options;
    juce::String error;
    if (! ztrender::parseArguments (args, options, error))
    {
        std::cerr << "ztrender: " << error << " (see --help)" << std::endl;
        return 2;
    }
    if (options.help)
    {
        std::cout << ztrender::usage();
        return 0;
    }

    installStopHandlers();

    // The hosted plug-in needs the message manager of this, the host's, thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    ztrender::RenderReport report;
    ztrender::RenderCallbacks callbacks;
    callbacks.progress = [] (int percent)
    { std::cerr << "ztrender: " << percent << " %" << std::endl; };
    callbacks.warning = [] (const juce::String& warning)
    { std::cerr << "ztrender: warning: " << warning << std::endl; };
    callbacks.interrupted = []
    { return stopRequested != 0; };

    const bool ok = ztrender::render (options, report, error, callbacks);
    if (! ok)
    {
        std::cerr << "ztrender: " << error << std::endl;
        return stopRequested != 0 ? 130 : 1;
    }

    const bool quietStdout = writesToStandardOutput (options.output) || writesToStandardOutput (options.saveState);
    (quietStdout ? std::cerr : std::cout) << ztrender::formatReport (options, report) << std::flush;
    return 0;
}
