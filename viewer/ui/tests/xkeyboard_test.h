// Test help: sets the X server's Caps Lock; false where there is no X display to set it on.
#pragma once

bool setCapsLock(bool on);
