/*
 * Formats the number into a local buffer, then copies it while filling the exponent up to three
 * digits, so 1e-05 becomes 1e-005.
 */
#include "engine/config/confignumber.h"

#include <charconv>
#include <cstddef>
#include <system_error>

void appendConfigNumber(std::u16string &out, double value) {
    // std::to_chars with a precision gives exactly what printf's "%.15g" gives, much faster.
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (result.ec != std::errc())
        return;
    const std::size_t length = static_cast<std::size_t>(result.ptr - buf);
    std::size_t e = 0;
    while (e < length && buf[e] != 'e')
        ++e;
    // Without an 'e', e equals length and no zeros are added. For "1e+20" this gives 2, so one
    // zero follows the sign.
    const std::size_t exponentDigits = e + 2 <= length ? length - (e + 2) : 0;
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(static_cast<unsigned char>(buf[i]));
        if (i == e + 1 && exponentDigits < 3)
            out.append(3 - exponentDigits, u'0');
    }
}
