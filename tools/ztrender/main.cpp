#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <iostream>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

// Only a flag: the render checks it between blocks and cleans up itself.
extern "C" void requestStop (int)
{
    stopRequested = 1;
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

    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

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

    std::cout << ztrender::formatReport (options, report);
    return 0;
}
