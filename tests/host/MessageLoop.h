#pragma once

#include <functional>

// The host's message loop, run by hand in a test: it also drives the plug-in's
// windows, timers and posted callbacks.
namespace zthosttest
{
// Runs the loop for ms.
void runMessageLoopFor (int ms);
// Runs it until done() holds or timeoutMs pass; false on the timeout. A
// loaded machine may be slow.
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs);
} // namespace zthosttest
