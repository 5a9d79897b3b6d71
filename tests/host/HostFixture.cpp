/*
 * Finds the bundle and render tool through environment variables, loads fresh instances from the
 * bundle, and gives a test a temporary folder removed with it.
 */
#include "HostFixture.h"

#include <cstdlib>

namespace zthosttest
{
namespace
{
juce::File fileFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    // An unset variable gives a default File rather than a path built from null.
    return value != nullptr ? juce::File (juce::String::fromUTF8 (value)) : juce::File();
}
} // namespace

juce::File bundle()
{
    return fileFromEnvironment ("ZT_VST3_BUNDLE");
}

juce::File renderTool()
{
    return fileFromEnvironment ("ZT_RENDER_TOOL");
}

std::unique_ptr<zthost::HostedPlugin> loadPlugin()
{
    juce::String error;
    auto plugin = zthost::HostedPlugin::load (bundle(), error);
    // EXPECT rather than ASSERT, so the caller still receives the null pointer and decides what to
    // do.
    EXPECT_NE (plugin, nullptr) << error << " (ZT_VST3_BUNDLE names the bundle)";
    return plugin;
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zt-host-test", {}))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    // Removes the folder together with everything the test left in it.
    folder.deleteRecursively();
}

} // namespace zthosttest
