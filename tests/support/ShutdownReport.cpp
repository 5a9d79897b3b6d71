#include "ShutdownReport.h"

#include <windows.h>

#include <cstdio>

namespace
{
struct ShutdownReport
{
    ~ShutdownReport()
    {
        if (status < 0) // main never returned
            return;
        wchar_t path[MAX_PATH];
        const auto length = GetEnvironmentVariableW (L"ZT_SHUTDOWN_REPORT", path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return;
        std::fflush (nullptr); // all the program said comes first
        char text[16];
        const auto size = std::snprintf (text, sizeof (text), "%d\n", status);
        HANDLE file = CreateFileW (path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        DWORD written = 0;
        WriteFile (file, text, (DWORD) size, &written, nullptr);
        CloseHandle (file);
    }

    int status = -1;
};

// Built before any other static object, so destroyed after all of them: the
// framework's leak counters are function-local statics, destroyed in the
// reverse order of their construction.
__attribute__ ((init_priority (101))) ShutdownReport report;
} // namespace

namespace zttest
{
void reportStatusAfterShutdown (int status)
{
    report.status = status;
}
} // namespace zttest
