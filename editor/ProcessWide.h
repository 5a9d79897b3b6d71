#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace kovsum
{

// One object shared by every instance in the process, built on first use and
// deleted by the framework's shutdown. In a plug-in that shutdown runs when the
// host has released the last instance and view, so the object outlives every
// processor and editor yet is gone before the library unloads and the
// framework's leak counters check; a later use builds it afresh. A function
// static would be destroyed only at unload, after those counters. Message
// thread only.
template <typename T>
class ProcessWide final : private juce::DeletedAtShutdown
{
public:
    template <typename Make>
    static T& get (Make&& make)
    {
        if (holder == nullptr)
            holder = new ProcessWide (make());

        return *holder->object;
    }

private:
    explicit ProcessWide (std::unique_ptr<T> made) : object (std::move (made)) {}
    ~ProcessWide() override { holder = nullptr; }

    std::unique_ptr<T> object;
    static inline ProcessWide* holder = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ProcessWide)
};

} // namespace kovsum
