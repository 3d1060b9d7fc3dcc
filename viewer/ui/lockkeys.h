// The lock keys of the status bar: whether Caps Lock, Num Lock and Scroll Lock are on, read from the
// X server's keyboard indicators. Without an X display every key reads as off.
#pragma once

struct LockKeyState {
    bool caps = false, num = false, scroll = false;
};

LockKeyState readLockKeys();
