#include "NoImplicitDisplay.h"
#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <iostream>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// The first signal that asked the tool to end, or 0. Read by the render
// between blocks and by the writer while it waits, on whatever thread.
std::atomic<int> stopSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

// Only a flag: the render stops at its next check and cleans up itself, so
// that whatever ends the tool leaves no temporary file and the old files as
// they were.
extern "C" void requestStop (int signalNumber)
{
    int none = 0;
    stopSignal.compare_exchange_strong (none, signalNumber);
#if JUCE_WINDOWS
    // Windows puts back the default before calling: a second Ctrl-C would
    // otherwise end the tool on the spot.
    std::signal (signalNumber, requestStop);
#endif
}

void installStopHandlers()
{
#if JUCE_WINDOWS
    for (const int signalNumber : { SIGINT, SIGTERM, SIGBREAK })
        std::signal (signalNumber, requestStop);
#else
    // Every signal that ends a process by default and that users or the
    // system send: Ctrl-C and Ctrl-\, kill, a closed terminal or ssh session,
    // a reader that went away, timers and the resource limits. Without
    // SA_RESTART, a call that waits returns at the signal instead of waiting
    // on; a write to a pipe whose reader left fails with EPIPE, which names
    // the output.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;
    for (const int signalNumber : { SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM })
        sigaction (signalNumber, &action, nullptr);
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

// The arguments after the program's name. Windows hands main() its
// arguments in the ANSI code page, where a name with characters beyond it
// (emoji, most scripts) arrives as question marks: they are read as the
// UTF-16 the system keeps instead.
juce::StringArray arguments (int argc, char** argv)
{
    juce::StringArray args;
#if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            args.add (juce::String (wide[i]));
        LocalFree (wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
#endif
    return args;
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = arguments (argc, argv);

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
    zthost::avoidImplicitDisplay();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    ztrender::RenderReport report;
    ztrender::RenderCallbacks callbacks;
    callbacks.progress = [] (int percent)
    { std::cerr << "ztrender: " << percent << " %" << std::endl; };
    callbacks.warning = [] (const juce::String& warning)
    { std::cerr << "ztrender: warning: " << warning << std::endl; };
    callbacks.interrupted = []
    { return stopSignal.load() != 0; };

    // Ended by a signal, the tool says so with the shell's status for it.
    const auto status = [] (int otherwise)
    { return stopSignal.load() != 0 ? 128 + stopSignal.load() : otherwise; };

    const bool ok = ztrender::render (options, report, error, callbacks);
    if (! ok)
    {
        std::cerr << "ztrender: " << error << std::endl;
        return status (1);
    }

    const bool quietStdout = writesToStandardOutput (options.output) || writesToStandardOutput (options.saveState);
    auto& out = quietStdout ? std::cerr : std::cout;
    out << ztrender::formatReport (options, report) << std::flush;
    if (! out)
    {
        std::cerr << "ztrender: the report could not be written";
#ifdef SIGPIPE
        if (stopSignal.load() == SIGPIPE)
            std::cerr << ": the reader of standard output closed it";
#endif
        std::cerr << std::endl;
        return status (1);
    }
    return 0;
}
