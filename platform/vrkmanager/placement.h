// Where the batch manager's window opens. The main program that starts it fills the screen with its menu and
// tool bar at the top: a window opened over them would take the next click on the tool bar. The window
// opens where the user last left it while that place is still on the screen, else at the bottom of the
// screen, centred, clear of the top; and it keeps its place in its INI store as "Left", "Top", "Width" and
// "Height" of the section "Window".
#pragma once

#include <optional>
#include <string>

namespace quarvo {
class IniStore;
}

namespace vrkmanager {

// A rectangle in screen pixels, as the frame of a window or the screen's free area.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect &) const = default;
};

// The window's frame on opening. `screen`: the screen's area free of panels; `wanted`: the window's own
// size (its frame's); `remembered`: the frame the user last left it in. The remembered frame is taken, its
// size cut to the screen's, while its title bar (its top `titleHeight` pixels, and enough of its width to
// drag it by) lies on the screen; otherwise the window opens at the bottom of the screen, centred, as large
// as wanted and the screen allow.
ScreenRect openingFrame(const ScreenRect &screen, int width, int height,
                        const std::optional<ScreenRect> &remembered, int titleHeight);

// The frame kept in the store, when its four numbers are there and each reads whole as a number.
std::optional<ScreenRect> rememberedFrame(const quarvo::IniStore &store);
// Keeps the frame in the store; false when the file cannot be written.
bool rememberFrame(quarvo::IniStore &store, const ScreenRect &frame);

} // namespace vrkmanager
