#pragma once

#include <cstdlib>

// Without DISPLAY the framework connects to the X server ":0.0", whoever runs
// it: a program started without a display would then depend on another
// user's session, or another test's server, and die with it when it ends.
// Called before the framework starts (and before any plug-in is loaded, whose
// copy of the framework reads the same variable), this names a display that
// cannot be opened instead, so that the framework runs without one. A
// DISPLAY that is set is left as it is.
namespace zthost
{
inline void avoidImplicitDisplay()
{
#if ! defined(_WIN32)
    const char* display = std::getenv ("DISPLAY");
    // Without a colon there is no display number to connect to: Xlib refuses
    // the name before trying any server.
    if (display == nullptr || *display == '\0')
        ::setenv ("DISPLAY", "none", 1);
#endif
}
} // namespace zthost
