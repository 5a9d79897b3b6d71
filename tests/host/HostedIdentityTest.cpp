/*
 * Loads the built bundle through the host fixture and checks what a host is told: description,
 * parameter order and names, automation flags, ranges, setting by ID, and accepted bus layouts.
 * Most tests load a fresh plug-in, so earlier changes never carry over. The layout test loads a
 * fresh plug-in for each case. expectedParameters is the single source for the order and name
 * checks, and numExpected is its length.
 */
#include "HostFixture.h"

using zthosttest::loadPlugin;

namespace
{
// A parameter ID paired with the display name a host should show for it.
struct ExpectedParameter
{
    const char* id;
    const char* name;
};

// Host order, as a DAW lists and automates them.
const ExpectedParameter expectedParameters[] {
    { "inGain", "Mic Gain" },
    { "lineGain", "Line Gain" },
    { "phase", "Phase Invert" },
    { "inLine", "Mic/Line C/O" },
    { "inPad", "-15dB Pad" },
    { "hpfHz", "HPF" },
    { "hpfOn", "HPF On" },
    { "lpfHz", "LPF" },
    { "lpfOn", "LPF On" },
    { "gateMode", "Gate Mode" },
    { "gateThr", "Gate Thr" },
    { "gateRange", "Gate Range" },
    { "gateRel", "Gate Rel" },
    { "gateHyst", "Gate Hyst" },
    { "gateFast", "Gate Fast Atk" },
    { "gateInv", "Gate Invert/Duck" },
    { "gateKey", "Gate Ext Key" },
    { "gateThrPull", "Gate Thr Pull" },
    { "compOn", "Comp On" },
    { "compThr", "Comp Thr" },
    { "compRatio", "Comp Ratio" },
    { "compRel", "Comp Rel" },
    { "compFast", "Comp Fast Atk" },
    { "compAuto", "Comp Auto-Gain" },
    { "compThrPull", "Comp Thr Pull" },
    { "compMkp", "Comp Makeup" },
    { "eqOn", "EQ On" },
    { "eqSidechain", "EQ to Sidechain" },
    { "eqPreDyn", "EQ Pre-Dyn" },
    { "loFreq", "LF Freq" },
    { "loGain", "LF Gain" },
    { "loShelf", "LF Shelf" },
    { "loHiQ", "LF Hi-Q" },
    { "m1Freq", "LMF Freq" },
    { "m1Gain", "LMF Gain" },
    { "m1Q", "LMF Q" },
    { "m2Freq", "HMF Freq" },
    { "m2Gain", "HMF Gain" },
    { "m2Q", "HMF Q" },
    { "hiFreq", "HF Freq" },
    { "hiGain", "HF Gain" },
    { "hiShelf", "HF Shelf" },
    { "hiHiQ", "HF Hi-Q" },
    { "fader", "Fader" },
    { "outTrim", "Output Trim" },
    { "linkMode", "Stereo Mode" },
    { "grComp", "Comp Gain Reduction" },
    { "grGate", "Gate Gain Reduction" },
};
// Counts the table, which is 48 entries, so the host must see 49 parameters once the bypass is
// added.
constexpr int numExpected = static_cast<int> (std::size (expectedParameters));
} // namespace

// Checks the plug-in's description as the host reads it: format, name, maker, version, and that it
// is an effect.
TEST (HostedBundle, ReportsItsIdentityToTheHost)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto& d = plugin->getDescription();

    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "KOV Audio Tessary Vedudod");
    EXPECT_EQ (d.manufacturerName, "KOV Audio");
    EXPECT_EQ (d.version, "1.2.0");
    EXPECT_FALSE (d.isInstrument);
    // The category checks are substring tests, so the order of the tags and any extra tags don't
    // matter.
    for (const auto* category : { "Fx", "Dynamics", "EQ" })
        EXPECT_TRUE (d.category.contains (category)) << d.category;
    EXPECT_EQ (plugin->getInstance().getName(), "KOV Audio Tessary Vedudod");
}

// The table's order is the host's order, and the bypass must come right after it.
TEST (HostedBundle, ListsTheParametersInHostOrderThenTheBypass)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getInstance().getParameters();

    // 48 table entries plus the bypass gives 49.
    ASSERT_EQ (parameters.size(), numExpected + 1);
    for (int i = 0; i < numExpected; ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.id);
        // The host finds each ID at its place in the order, so IDs map one to one.
        EXPECT_EQ (plugin->findParameter (expected.id), parameters[i]);
        // A limit of 100 characters is long enough that no expected name is cut short.
        EXPECT_EQ (parameters[i]->getName (100), expected.name);
        // The two gain-reduction meters, IDs starting "gr", must be read-only to automation;
        // everything else must be automatable.
        const bool meter = juce::String (expected.id).startsWith ("gr");
        EXPECT_EQ (parameters[i]->isAutomatable(), ! meter);
    }

    // The bypass sits at index 48, after every table entry, and a host may automate it.
    EXPECT_EQ (parameters[numExpected], plugin->getInstance().getBypassParameter());
    EXPECT_TRUE (parameters[numExpected]->isAutomatable());
}

// Checks ranges in parameter units, not in the 0 to 1 normalised form.
TEST (HostedBundle, ParameterRangesAsTheHostSeesThem)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        const char* id;
        bool discrete;
        double minimum, maximum, defaultValue;
    };
    // A float of each range kind, a bool and both choices.
    const Case cases[] { { "inGain", false, 20, 70, 20 }, { "hpfHz", false, 31.5, 315, 31.5 }, { "compRel", false, 30, 3300, 300 }, { "fader", false, -60, 10, 0 }, { "compAuto", true, 0, 1, 1 }, { "gateMode", true, 0, 2, 0 }, { "linkMode", true, 0, 1, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = plugin->findParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // getRange gives the discrete flag and the minimum and maximum in parameter units.
        const auto range = plugin->getRange (*parameter);
        EXPECT_EQ (range.discrete, c.discrete);
        EXPECT_DOUBLE_EQ (range.minimum, c.minimum);
        EXPECT_DOUBLE_EQ (range.maximum, c.maximum);
        // Continuous values come back as the plug-in's two-decimal text.
        EXPECT_NEAR (plugin->getParameterValue (c.id), c.defaultValue, 0.005);
    }
}

// Each accepted value must read back the same within text rounding, including the range ends fader
// -60 and gateMode 2.
TEST (HostedBundle, SetsParametersByIdInParameterUnits)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const std::pair<const char*, double> accepted[] { { "compThr", -4.0 }, { "inGain", 45.0 }, { "hpfHz", 100.0 }, { "gateMode", 2.0 }, { "compOn", 1.0 }, { "fader", -60.0 } };
    for (const auto& [id, value] : accepted)
    {
        juce::String error;
        EXPECT_TRUE (plugin->setParameter (id, value, error)) << id << ": " << error;
        EXPECT_NEAR (plugin->getParameterValue (id), value, 0.005) << id;
    }
    // The centred range puts its centre half way.
    EXPECT_NEAR (plugin->findParameter ("hpfHz")->getValue(), 0.5f, 1e-4f);

    // Refused cases: an unknown ID, compThr just beyond each side of what the host will accept,
    // gateMode one above its maximum of 2, a bool halfway between its values, and a read-only
    // meter.
    const std::pair<const char*, double> refused[] { { "noSuchId", 0.0 }, { "compThr", 20.5 }, { "compThr", -10.1 }, { "gateMode", 3.0 }, { "compOn", 0.5 }, { "grComp", 0.5 } };
    for (const auto& [id, value] : refused)
    {
        juce::String error;
        EXPECT_FALSE (plugin->setParameter (id, value, error)) << id << " " << value;
        // Each refusal must explain itself in one non-empty line.
        EXPECT_TRUE (error.isNotEmpty() && ! error.containsChar ('\n')) << error;
    }
    // The refused writes must leave compThr at the -4 set earlier.
    EXPECT_NEAR (plugin->getParameterValue ("compThr"), -4.0, 0.005);
}

// Each case loads its own plug-in, so 'before' is always the layout of a fresh instance.
TEST (HostedBundle, AcceptsMatchingMainBusesWithOrWithoutTheSideChain)
{
    using Set = juce::AudioChannelSet;
    // The order matters: the main input, then the side chain as the second input bus, then the
    // main output.
    auto layout = [] (Set in, Set sideChain, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (sideChain);
        l.outputBuses.add (out);
        return l;
    };

    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    const Case cases[] {
        { "mono", layout (Set::mono(), Set::disabled(), Set::mono()), true },
        { "mono + side chain", layout (Set::mono(), Set::mono(), Set::mono()), true },
        { "stereo", layout (Set::stereo(), Set::disabled(), Set::stereo()), true },
        { "stereo + side chain", layout (Set::stereo(), Set::mono(), Set::stereo()), true },
        { "mono in, stereo out", layout (Set::mono(), Set::disabled(), Set::stereo()), false },
        // VST3 lets a host switch any bus off, and JUCE's client then keeps the
        // processor on a layout it accepts: the refusal shows only in-process.
        { "main input disabled", layout (Set::disabled(), Set::disabled(), Set::stereo()), true },
        { "5.1", layout (Set::create5point1(), Set::disabled(), Set::create5point1()), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        auto& instance = plugin->getInstance();
        const auto before = instance.getBusesLayout();

        EXPECT_EQ (plugin->setLayout (c.layout), c.accepted);
        // An accepted layout must be applied exactly; a refused one must leave the instance as it
        // was.
        EXPECT_TRUE (instance.getBusesLayout() == (c.accepted ? c.layout : before));
    }
}
