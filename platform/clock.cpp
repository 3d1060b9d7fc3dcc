/*
 * Formats the system time as local time through strftime; a result too long for the buffer comes
 * back empty.
 */
#include "platform/clock.h"

#include <ctime>

namespace quarvo {

std::string localTimeText(const char *format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

} // namespace quarvo
