#include "HostFixture.h"

#include <vector>

using zthosttest::loadPlugin;

namespace
{
// A value away from the parameter's default: the other end for switches and
// choices, a point off the default for continuous ranges.
float awayFromDefault (const juce::AudioProcessorParameter& parameter)
{
    const auto d = parameter.getDefaultValue();
    if (parameter.isDiscrete())
        return d < 0.5f ? 1.0f : 0.0f;
    return std::abs (d - 0.37f) > 0.05f ? 0.37f : 0.81f;
}
} // namespace

TEST (HostedState, AFreshInstanceRestoresEveryParameter)
{
    auto source = loadPlugin();
    ASSERT_NE (source, nullptr);
    auto& parameters = source->getInstance().getParameters();
    for (auto* parameter : parameters)
        if (parameter->isAutomatable() && parameter != source->getInstance().getBypassParameter())
            parameter->setValueNotifyingHost (awayFromDefault (*parameter));

    const auto state = source->getState();

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    juce::String error;
    ASSERT_TRUE (restored->setState (state, error)) << error;

    auto& restoredParameters = restored->getInstance().getParameters();
    ASSERT_EQ (restoredParameters.size(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        SCOPED_TRACE (parameters[i]->getName (100));
        // Values travel as parameter units in text and come back through the
        // range's float conversions: a few float ulps of the normalised value.
        EXPECT_NEAR (restoredParameters[i]->getValue(), parameters[i]->getValue(), 1e-5f);
        if (parameters[i]->isAutomatable() && parameters[i] != source->getInstance().getBypassParameter())
        {
            EXPECT_NE (restoredParameters[i]->getValue(), parameters[i]->getDefaultValue());
        }
    }
}

// What a host's state check does: set every parameter somewhere, save, move
// every parameter off its steps, restore, and read every parameter back.
TEST (HostedState, ARestoreBringsBackTheExactPositionsTheHostRead)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& parameters = plugin->getInstance().getParameters();
    const auto* bypass = plugin->getInstance().getBypassParameter();
    std::vector<juce::AudioProcessorParameter*> settable;
    for (auto* parameter : parameters)
        if (parameter->isAutomatable() && parameter != bypass)
            settable.push_back (parameter);

    for (size_t i = 0; i < settable.size(); ++i)
        settable[i]->setValueNotifyingHost (i % 2 == 0 ? 1.0f : (settable[i]->isDiscrete() ? 0.0f : 0.37f));
    std::vector<float> saved;
    for (auto* parameter : settable)
        saved.push_back (parameter->getValue());
    const auto state = plugin->getState();

    for (size_t i = 0; i < settable.size(); ++i)
        settable[i]->setValueNotifyingHost (i % 2 == 0 ? 0.724f : 0.276f);
    juce::String error;
    ASSERT_TRUE (plugin->setState (state, error)) << error;

    for (size_t i = 0; i < settable.size(); ++i)
    {
        SCOPED_TRACE (settable[i]->getName (100));
        if (settable[i]->isDiscrete())
            EXPECT_EQ (settable[i]->getValue(), saved[i]);
        else // values travel as parameter units in text: a few float ulps
            EXPECT_NEAR (settable[i]->getValue(), saved[i], 1e-5f);
    }
}

TEST (HostedState, TheHostBlockCarriesThePluginTreeWithItsScale)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto tree = zthost::HostedPlugin::extractPluginState (plugin->getState());
    ASSERT_NE (tree, nullptr);
    EXPECT_TRUE (tree->hasTagName ("PARAMS"));
    EXPECT_EQ (tree->getNumChildElements(), 48);
    EXPECT_DOUBLE_EQ (tree->getDoubleAttribute ("guiScale"), 1.0);
    EXPECT_EQ (tree->getStringAttribute ("guiScaleUserSet"), "0");
}

TEST (HostedState, APluginBlockWithUserScaleRestoresInAFreshInstance)
{
    auto source = loadPlugin();
    ASSERT_NE (source, nullptr);
    auto tree = zthost::HostedPlugin::extractPluginState (source->getState());
    ASSERT_NE (tree, nullptr);

    // What a session saved with an open editor at 150 % holds.
    tree->setAttribute ("guiScale", 1.5);
    tree->setAttribute ("guiScaleUserSet", true);
    for (auto* param : tree->getChildIterator())
        if (param->getStringAttribute ("id") == "compThr")
            param->setAttribute ("value", 8.0);

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    juce::String error;
    ASSERT_TRUE (restored->setState (zthost::HostedPlugin::makeHostState (*tree), error)) << error;

    // The host's parameter objects follow the restored tree.
    EXPECT_NEAR (restored->getParameterValue ("compThr"), 8.0, 0.005);

    const auto resaved = zthost::HostedPlugin::extractPluginState (restored->getState());
    ASSERT_NE (resaved, nullptr);
    EXPECT_EQ (resaved->getStringAttribute ("guiScaleUserSet"), "1");
    // The restored scale itself reaches only the editor, which this instance
    // never opened; a save writes the editor's current scale.
    EXPECT_TRUE (resaved->hasAttribute ("guiScale"));
}

TEST (HostedState, ABlockThatIsNotStateIsRefusedAndChangesNothing)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    ASSERT_TRUE (plugin->setParameter ("compThr", 2.0, error)) << error;

    const char garbage[] = "not a state block at all";
    EXPECT_FALSE (plugin->setState (juce::MemoryBlock (garbage, sizeof (garbage)), error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_NEAR (plugin->getParameterValue ("compThr"), 2.0, 0.005);
}
