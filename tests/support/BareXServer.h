#pragma once

// A virtual X server with no window manager (xvfb-run) lacks the window-manager
// atoms that the framework only looks up: it then names atom 0, which the
// server rejects, and Xlib's default error handler ends the process. A console
// program also gets no framework error handler. Call this before the framework
// opens its first window.

struct _XDisplay;

namespace ztx
{
// Interns the atoms and installs a quiet error handler that counts errors.
// Returns a connection of the caller's own that stays open for the process (a
// bare server forgets its atoms when the last client leaves), or null
// without a display.
_XDisplay* prepareBareXServer();

// X errors seen by the quiet handler so far.
int xErrorCount();
} // namespace ztx
