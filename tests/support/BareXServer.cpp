/*
 * Opens one X display, named by the DISPLAY variable, for the whole test run and hands the same
 * pointer back on every call. It installs an error handler that counts X errors in place of Xlib's
 * default handler, which would end the process, and xErrorCount reads that count. It also interns
 * a fixed list of window-manager atoms, creating any that are missing. When DISPLAY is unset or
 * empty, or the display fails to open, every call returns null.
 */
#include "BareXServer.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace ztx
{
namespace
{
std::atomic<int> errors { 0 };

int countError (Display*, XErrorEvent* e)
{
    // ZT_XERRORS=1 lists them, for finding out which request fails.
    if (std::getenv ("ZT_XERRORS") != nullptr)
        std::fprintf (stderr, "X error %d on request %d.%d, resource %lx\n", e->error_code, e->request_code,
                      e->minor_code, e->resourceid);
    ++errors;
    return 0;
}
} // namespace

_XDisplay* prepareBareXServer()
{
    // The static lambda runs only on the first call, so every later call returns the same display,
    // or the same null.
    static Display* display = []
    {
        const char* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            return static_cast<Display*> (nullptr);

        // The handler is installed before the display opens, so errors from the very first
        // requests are counted too.
        XSetErrorHandler (countError);
        auto* opened = XOpenDisplay (nullptr);
        if (opened != nullptr)
            for (const char* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                      "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_FRAME_EXTENTS",
                                      "_NET_WORKAREA", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
                XInternAtom (opened, atom, False);
        return opened;
    }();
    return display;
}

int xErrorCount()
{
    return errors.load();
}
} // namespace ztx
