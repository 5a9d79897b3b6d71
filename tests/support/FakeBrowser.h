#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace zttest
{
// Stands in for the web browser. The framework opens addresses on Linux
// through "xdg-open" found on the PATH, so a script of that name first on the
// PATH records each address instead of starting a browser.
class FakeBrowser
{
public:
    FakeBrowser()
    {
        bin.createDirectory();
        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
        script.setExecutePermission (true);
        oldPath = std::getenv ("PATH");
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        bin.deleteRecursively();
        log.deleteFile();
    }

    // The addresses opened so far, waiting up to two seconds for the first.
    juce::String opened() const
    {
        for (int i = 0; i < 100 && ! log.existsAsFile(); ++i)
            juce::Thread::sleep (20);
        juce::Thread::sleep (20);
        return log.loadFileAsString().trim();
    }

private:
    juce::File bin { juce::File::createTempFile ("zt-fake-browser") };
    juce::File log { bin.withFileExtension ("log") };
    juce::String oldPath;

    JUCE_DECLARE_NON_COPYABLE (FakeBrowser)
};
} // namespace zttest
