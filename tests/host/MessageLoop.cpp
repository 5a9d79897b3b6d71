#include "MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own message-loop step: runs posted messages and whatever
// reaches the windows (on Linux through the file-descriptor callbacks by which
// the plug-in's copy of the framework receives its X events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zthosttest
{
void runMessageLoopFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        runMessageLoopFor (20);
    }
    return true;
}
} // namespace zthosttest
