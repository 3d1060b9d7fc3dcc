// The local date and time as text, for the date lines the programs write into their files and logs.
#pragma once

#include <string>

namespace quarvo {

// The present local time formatted by strftime with the given format, e.g. "%d/%m/%Y".
std::string localTimeText(const char *format);

} // namespace quarvo
