/*
 * Switches the lock through a display connection opened and closed within each call.
 */
#include "viewer/ui/tests/xkeyboard_test.h"

#ifdef QUARVO_HAS_X11
#include <X11/XKBlib.h>
#endif

bool setCapsLock([[maybe_unused]] bool on) {
#ifdef QUARVO_HAS_X11
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The first LockMask limits the change to Caps Lock; Num Lock keeps its state.
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
#else
    return false;
#endif
}
