#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <windows.h>

// Programs that end badly on purpose, one case at a time, for
// runner_exit_test.sh: what tools/windows/wine-run.sh and CTest must make of
// them. Never run as tests of their own.
namespace
{
struct LeakedOnPurpose
{
    JUCE_LEAK_DETECTOR (LeakedOnPurpose)
};

struct HangsWhenDestroyed
{
    ~HangsWhenDestroyed()
    {
        for (;;)
            Sleep (1000);
    }
};
} // namespace

TEST (AtExit, EndsCleanly) {}

TEST (AtExit, FailsACheck)
{
    ADD_FAILURE() << "failed on purpose";
}

// The framework reports it once the program's static objects are destroyed.
TEST (AtExit, LeaksAFrameworkObject)
{
    new LeakedOnPurpose();
}

TEST (AtExit, HangsWhileEnding)
{
    static HangsWhenDestroyed hang;
}
