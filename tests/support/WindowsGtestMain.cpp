#include "ShutdownReport.h"

#include <gtest/gtest.h>

// gtest's own entry for the Windows build of the tests that do without the
// framework, with the status report the Windows runner reads once the program
// has ended.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    zttest::reportStatusAfterShutdown (result);
    return result;
}
