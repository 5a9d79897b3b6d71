/*
 * Turns the command line into a RenderOptions and builds the usage text. parseArguments walks the
 * arguments once: any option on its value list takes the next argument as its value, numbers are
 * checked as they are read, and the one argument that is not an option becomes the input file.
 * After the loop it requires exactly one of an input file or --generate, unless help was asked
 * for. Relative file arguments are resolved against the current working directory.
 */
#include "RenderOptions.h"

#include "ParameterHelp.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ztrender
{
namespace
{
// The whole text must be a finite number: "3dB" or "" is an error, not 3 or 0.
bool parseNumber (const juce::String& text, double& value)
{
    // Trimming both ends lets " 3 " pass, while "3dB" still fails the end check below.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // errno is cleared first so a stale value cannot fail the check; strtod sets ERANGE on
    // overflow, so "1e999" is refused.
    errno = 0;
    value = std::strtod (utf8.c_str(), &end);
    // end must reach the last byte, so "3dB" stops at 'd' and fails. isfinite refuses "inf" and
    // "nan", which strtod accepts.
    return errno == 0 && end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

bool parseInteger (const juce::String& text, int lowest, int highest, int& value)
{
    double number = 0.0;
    // Only whole values pass: "512", "512.0" and "5.12e2" do, "512.5" does not. The range check
    // comes before the cast, so the cast always fits in an int.
    if (! parseNumber (text, number) || number != std::floor (number) || number < lowest || number > highest)
        return false;
    value = static_cast<int> (number);
    return true;
}

juce::File fileArgument (const juce::String& text)
{
    // getChildFile resolves relative text against the working directory; an absolute path stands
    // as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}
} // namespace

// Resolved under the home folder of the user running the tool, at the time of the call.
juce::File defaultPluginBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3")
        .getChildFile ("KOV Audio Tessary Vedudod.vst3");
}

// The limits come from the shared constants, so the text matches what parseArguments checks. The
// parameter list at the end comes from parameterHelp and so follows the plug-in's layout.
juce::String usage()
{
    return "usage: ztrender (INPUT | --generate drums|sine) [options]\n"
           "  INPUT                an audio file: WAV (PCM or 32-bit float), AIFF, or what else the build reads\n"
           "  --plugin BUNDLE      the .vst3 bundle (default: ~/.vst3/KOV Audio Tessary Vedudod.vst3,\n"
           "                       the installed copy, not the one in the build folder)\n"
           "  -o, --output OUT.wav write the result as 32-bit float WAV (nothing is written without it)\n"
           "  --block N            block size, 1 to 65536 (default 512)\n"
           "  --set ID=VALUE       a parameter in its own units (below); repeatable\n"
           "  --state FILE         restore a host state block before the --set values\n"
           "  --save-state FILE    save the state after rendering\n"
           "  --sidechain KEY      feed the side-chain bus (same rate as the input; shorter is padded\n"
           "                       with silence, longer is cut)\n"
           "  --seconds S          length of a generated signal, above 0 and at most " + juce::String (longestGenerated) + " (default 4)\n"
           "  --rate HZ            its rate, a whole number from " + juce::String (lowestRate) + " to " + juce::String (highestRate) + " (default 48000)\n"
           "  --channels 1|2       its channels (default 2)\n"
           "Input rates from " + juce::String (lowestRate) + " to " + juce::String (highestRate) + " Hz. The output and state files appear whole, both or neither.\n"
           "\n"
           "Parameters (ID, range in parameter units, default):\n"
           + parameterHelp();
}

bool parseArguments (const juce::StringArray& args, RenderOptions& options, juce::String& error)
{
    // Set before parsing so that a later --plugin replaces it.
    options.plugin = defaultPluginBundle();

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Each of these options takes the next argument even if it begins with '-': "--output
        // --block" writes to a file named --block.
        static const juce::StringArray valueOptions { "--plugin", "--generate", "--output", "-o", "--block", "--set", "--state",
                                                      "--save-state", "--sidechain", "--seconds", "--rate", "--channels" };
        const bool takesValue = valueOptions.contains (arg);
        // A value option given as the last argument is an error, rather than taking an empty
        // value.
        if (takesValue && i + 1 >= args.size())
        {
            error = "option " + arg + " needs a value";
            return false;
        }
        const auto value = takesValue ? args[i + 1] : juce::String();
        if (takesValue)
            ++i;

        // --help is only recorded and parsing continues, so a bad option after it still fails;
        // only the input checks after the loop are skipped.
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--plugin")
            options.plugin = fileArgument (value);
        else if (arg == "--generate")
        {
            if (value != "drums" && value != "sine")
            {
                error = "unknown signal \"" + value + "\" for --generate (drums or sine)";
                return false;
            }
            options.generate = value;
        }
        else if (arg == "--output" || arg == "-o")
            options.output = fileArgument (value);
        else if (arg == "--block")
        {
            if (! parseInteger (value, 1, 65536, options.blockSize))
            {
                error = "block size \"" + value + "\" is not an integer from 1 to 65536";
                return false;
            }
        }
        else if (arg == "--set")
        {
            // Splits at the first '=': "gateThr=-5" gives ID gateThr and the value -5, while
            // "a=b=1" fails because "b=1" is not a number. The ID is not matched against the
            // layout here.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            double number = 0.0;
            if (! value.contains ("=") || id.isEmpty() || ! parseNumber (value.fromFirstOccurrenceOf ("=", false, false), number))
            {
                error = "--set takes ID=VALUE with a number, not \"" + value + "\"";
                return false;
            }
            // Duplicates are kept and the pairs are stored in command-line order.
            options.settings.emplace_back (id, number);
        }
        else if (arg == "--state")
            options.state = fileArgument (value);
        else if (arg == "--save-state")
            options.saveState = fileArgument (value);
        else if (arg == "--sidechain")
            options.sideChain = fileArgument (value);
        else if (arg == "--seconds")
        {
            // The range check runs after parseNumber has already stored the value, but the error
            // return ends parsing.
            if (! parseNumber (value, options.seconds) || options.seconds <= 0.0 || options.seconds > longestGenerated)
            {
                error = "--seconds \"" + value + "\" is not a length above 0 and at most " + juce::String (longestGenerated);
                return false;
            }
        }
        else if (arg == "--rate")
        {
            // Read as an int and then stored as a double, so only whole rates reach sampleRate.
            int rate = 0;
            if (! parseInteger (value, lowestRate, highestRate, rate))
            {
                error = "--rate \"" + value + "\" is not an integer rate from " + juce::String (lowestRate) + " to " + juce::String (highestRate);
                return false;
            }
            options.sampleRate = rate;
        }
        else if (arg == "--channels")
        {
            if (! parseInteger (value, 1, 2, options.channels))
            {
                error = "--channels takes 1 or 2, not \"" + value + "\"";
                return false;
            }
        }
        else if (arg.startsWith ("-"))
        {
            error = "unknown option " + arg;
            return false;
        }
        else if (options.input != juce::File())
        {
            error = "more than one input file: " + arg;
            return false;
        }
        else
            options.input = fileArgument (arg);
    }

    // Help skips the input checks, so --help on its own succeeds.
    if (options.help)
        return true;
    if (options.input == juce::File() && options.generate.isEmpty())
    {
        error = "no input: give a WAV file or --generate drums";
        return false;
    }
    if (options.input != juce::File() && options.generate.isNotEmpty())
    {
        error = "give either an input file or --generate, not both";
        return false;
    }
    return true;
}

} // namespace ztrender
