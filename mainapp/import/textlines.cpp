/*
 * Reads a whole file into lines of single-byte text and parses number tokens strictly. The bytes
 * are narrowed first if they begin with the FF FE mark, and only then cut into lines, so one
 * splitting loop serves both encodings.
 */
#include "mainapp/import/textlines.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

namespace fieldimport {

bool readTextLines(const std::string &path, std::vector<std::string> &lines) {
    lines.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Only the low byte of each two-byte unit is kept, starting after the mark; an odd last
        // byte is dropped.
        std::string narrow;
        narrow.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            narrow.push_back(bytes[i]);
        bytes.swap(narrow);
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.emplace_back(bytes, start, i - start);
        // CR followed by LF counts as one line end, while a lone CR or LF also ends a line.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A file that ends with a line break gets no extra empty line.
    if (start < bytes.size())
        lines.emplace_back(bytes, start, std::string::npos);
    return true;
}

bool wholeNumber(std::string_view token, double &value) {
    // std::from_chars takes no leading plus, so one is removed here; a second is refused below.
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    if (token.empty() || token.front() == '+')
        return false;
    const char c = token.front() == '-' && token.size() > 1 ? token[1] : token.front();
    if (!(c >= '0' && c <= '9') && c != '.')
        return false; // no "inf", "nan" or hexadecimal forms
    const auto [end, error] =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
    // "12x" fails because parsing stops before the token's end, yet value already holds 12, so
    // callers must check the result first.
    return error == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

} // namespace fieldimport
