#pragma once

// Windows only. Wine ends a program by closing its connection to Wine's server
// and then running the Linux side of exit; the server kills (SIGKILL, status
// 137) a process still there about half a second after that connection
// closed, which on a loaded machine can hit a program that has finished. So a
// test program tells its runner (tools/windows/wine-run.sh) its status once
// its shutdown is over: written to the file ZT_SHUTDOWN_REPORT names, after
// every other static object of the program has been destroyed, the
// framework's leak counters among them. The runner takes a 137 for that
// status only when it has the report: without it, the program died, or was
// killed, before its shutdown was over.
namespace zttest
{
// Records main's result; call it just before main returns it.
void reportStatusAfterShutdown (int status);
} // namespace zttest
