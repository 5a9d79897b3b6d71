#include "RenderOptions.h"
#include "Renderer.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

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

    // The hosted plug-in needs the message manager of this, the host's, thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    ztrender::RenderReport report;
    const bool ok = ztrender::render (options, report, error, [] (int percent)
                                      { std::cerr << "ztrender: " << percent << " %" << std::endl; });
    if (! ok)
    {
        std::cerr << "ztrender: " << error << std::endl;
        return 1;
    }

    std::cout << ztrender::formatReport (options, report);
    return 0;
}
