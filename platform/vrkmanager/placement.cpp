/*
 * Works out the frame a window opens in and carries that frame to and from an INI store. A frame
 * read back is just a proposal: openingFrame tests it against the screen passed in and falls back
 * to a centred place at the bottom when it fails. No state is kept between calls, so the caller
 * supplies the screen and the store.
 */
#include "platform/vrkmanager/placement.h"

#include "platform/settings/inistore.h"

#include <algorithm>
#include <charconv>

namespace vrkmanager {

namespace {

constexpr const char *kSection = "Window";
constexpr const char *kLeft = "Left";
constexpr const char *kTop = "Top";
constexpr const char *kWidth = "Width";
constexpr const char *kHeight = "Height";
// The width of title bar that must be on the screen for the user to drag the window back.
constexpr int kGrip = 100;
// The gap kept between the window and the screen's bottom edge.
constexpr int kBottomGap = 8;

// from_chars takes a minus sign but no leading blank or plus. "12a" stops before the end and a
// number beyond int sets ec, so both give nothing.
std::optional<int> wholeNumber(const std::string &text) {
    int value = 0;
    const char *end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end || text.empty())
        return std::nullopt;
    return value;
}

// Cuts the frame's width to the part on the screen. A frame at x 1450, 900 wide, on a screen 1600
// wide leaves 1600 - 1450 = 150 pixels, enough for the grip of 100.
bool titleOnScreen(const ScreenRect &screen, const ScreenRect &frame, int titleHeight) {
    const int left = std::max(frame.x, screen.x),
              right = std::min(frame.x + frame.width, screen.x + screen.width);
    // A frame narrower than the grip must show its whole width, as it could not reach 100.
    const bool grip = right - left >= std::min(kGrip, frame.width);
    return grip && frame.y >= screen.y && frame.y + titleHeight <= screen.y + screen.height;
}

} // namespace

ScreenRect openingFrame(const ScreenRect &screen, int width, int height,
                        const std::optional<ScreenRect> &remembered, int titleHeight) {
    // The size is tested first because a frame of width 0 would pass the grip test with 0 >= 0.
    // Just the size is cut, not the corner, so a window left hanging over the right edge opens
    // there again.
    if (remembered && remembered->width > 0 && remembered->height > 0 &&
        titleOnScreen(screen, *remembered, titleHeight))
        return {remembered->x, remembered->y, std::min(remembered->width, screen.width),
                std::min(remembered->height, screen.height)};
    ScreenRect frame;
    frame.width = std::min(width, screen.width);
    frame.height = std::min(height, screen.height);
    frame.x = screen.x + (screen.width - frame.width) / 2;
    // On a screen 250 high a frame of 250 would start at 250 - 250 - 8 = -8; the max puts it at
    // the screen's top, so the title bar stays in reach.
    frame.y = std::max(screen.y, screen.y + screen.height - frame.height - kBottomGap);
    return frame;
}

std::optional<ScreenRect> rememberedFrame(const quarvo::IniStore &store) {
    // A missing key reads as "", which wholeNumber refuses like a damaged value.
    const auto left = wholeNumber(store.value(kSection, kLeft, "")),
               top = wholeNumber(store.value(kSection, kTop, "")),
               width = wholeNumber(store.value(kSection, kWidth, "")),
               height = wholeNumber(store.value(kSection, kHeight, ""));
    if (!left || !top || !width || !height)
        return std::nullopt;
    return ScreenRect{*left, *top, *width, *height};
}

bool rememberFrame(quarvo::IniStore &store, const ScreenRect &frame) {
    bool written = true;
    // setValue stands before "&& written", so the remaining keys are still written after one has
    // failed.
    for (const auto &[key, value] : {std::pair{kLeft, frame.x}, std::pair{kTop, frame.y},
                                     std::pair{kWidth, frame.width}, std::pair{kHeight, frame.height}})
        written = store.setValue(kSection, key, std::to_string(value)) && written;
    return written;
}

} // namespace vrkmanager
