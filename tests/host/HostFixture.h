#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace zthosttest
{

// The bundle under test, from the environment CTest sets up.
juce::File bundle();
// The ztrender executable, from the environment CTest sets up.
juce::File renderTool();

// A fresh instance of the bundle's plug-in; fails the test when it does not load.
std::unique_ptr<zthost::HostedPlugin> loadPlugin();

// A folder of its own for one test, deleted with the object.
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File folder;
};

} // namespace zthosttest
