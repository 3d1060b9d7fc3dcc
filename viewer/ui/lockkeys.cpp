#include "viewer/ui/lockkeys.h"

#include <QGuiApplication>

#ifdef QUARVO_HAS_X11
#include <memory>

#include <X11/XKBlib.h>
#endif

LockKeyState readLockKeys() {
    LockKeyState state;
#ifdef QUARVO_HAS_X11
    if (QGuiApplication::platformName() != "xcb")
        return state;
    // A connection of our own, opened once, so that the toolkit's stays untouched.
    static const std::unique_ptr<Display, int (*)(Display *)> kDisplay(XOpenDisplay(nullptr), XCloseDisplay);
    if (!kDisplay)
        return state;
    const auto on = [](Display *d, const char *name) {
        Bool lit = False;
        return XkbGetNamedIndicator(d, XInternAtom(d, name, False), nullptr, &lit, nullptr, nullptr) && lit;
    };
    state.caps = on(kDisplay.get(), "Caps Lock");
    state.num = on(kDisplay.get(), "Num Lock");
    state.scroll = on(kDisplay.get(), "Scroll Lock");
#endif
    return state;
}
