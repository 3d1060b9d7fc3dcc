/*
 * Implements a string of 16-bit units and a list of such strings, with the number parsing and
 * printf-like formatting built on them. Narrow text is taken over byte by byte, without decoding.
 * The parsers skip leading white space, read the longest number they find and ignore what follows.
 * The formatters check the caller's flags and conversion before a format reaches snprintf. Failure
 * shows as a false result or an empty string, and numberToText, formatDoubleRow and
 * uniqueNumberedName rest on the same checked formatters.
 */
#include "engine/core/wstring.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>

// One byte becomes one unit of the same value, so a two-byte UTF-8 character turns into two units.
// The cast matters where char is signed: without it the byte 0xE9 would widen to 0xFFE9.
void WString::assignNarrow(std::string_view narrow) {
    units_.resize(narrow.size());
    for (std::size_t i = 0; i < narrow.size(); ++i)
        units_[i] = static_cast<unsigned char>(narrow[i]);
}

// The size n counts a terminator, so "abc" corresponds to 4 and allocate(4) keeps it. Another size
// discards the text: allocate(6) leaves five zero units. Both 0 and 1 stand for the empty string.
bool WString::allocate(std::size_t n) {
    std::size_t stored = units_.empty() ? 0 : units_.size() + 1;
    if (n == stored || (n <= 1 && units_.empty()))
        return true;
    try {
        if (n <= 1)
            units_.clear();
        else
            units_.assign(n - 1, u'\0');
    } catch (const std::exception &) {
        // The handler takes std::exception because a huge n raises length_error, not bad_alloc.
        units_.clear();
        return false;
    }
    return true;
}

// Keeps the low byte of each unit, so only units up to 0xFF survive a round trip; 0x0141 comes out
// as 0x41, the letter A.
std::string WString::toNarrow() const {
    std::string out(units_.size(), '\0');
    for (std::size_t i = 0; i < units_.size(); ++i)
        out[i] = static_cast<char>(units_[i] & 0xFF);
    return out;
}

WString WString::concatWide(const WString &left, const char16_t *right) {
    WString out = left;
    // Copying stops at the first zero unit of right, whereas zero units inside left are kept. A
    // null right adds nothing.
    if (right)
        out.units_ += right;
    return out;
}

// The set is a collection of single units, not a word to match. With blanks as the set, "  ab "
// has its first kept unit at 2 and its last at 3, so two units remain.
void WString::trim(const WString &set) {
    if (set.isEmpty() || units_.empty())
        return;
    std::size_t first = units_.find_first_not_of(set.units_);
    if (first == std::u16string::npos) {
        units_.clear();
        return;
    }
    // This search cannot fail, since the one above has found a unit outside the set.
    std::size_t last = units_.find_last_not_of(set.units_);
    units_ = units_.substr(first, last - first + 1);
}

// Changes only a to z; accented letters stay as they are.
void WString::toUpper() {
    for (auto &u : units_)
        if (u >= u'a' && u <= u'z')
            u = static_cast<char16_t>(u - (u'a' - u'A'));
}

// Both ends are included: substring(1, 3) of "hello" is "ell". The first test also catches the
// empty string, which keeps size() - 1 from wrapping below.
WString WString::substring(std::size_t start, std::size_t end) const {
    if (end < start || start >= units_.size())
        return WString();
    // Besides cutting at the last unit, this keeps end - start + 1 from wrapping to zero when end
    // is the largest size_t.
    if (end >= units_.size())
        end = units_.size() - 1;
    return WString(units_.substr(start, end - start + 1));
}

WString WString::left(std::size_t n) const {
    return WString(units_.substr(0, n));
}

WString WString::right(std::size_t n) const {
    // Without this test size() - n would wrap for a large n.
    if (n >= units_.size())
        return *this;
    return WString(units_.substr(units_.size() - n));
}

// Runs of separators count as one, so empty fields are not reported and an empty result means the
// end of the text. pos is left on the separator behind the token and skipped by the next call: in
// "a,,b" the calls return a with pos 1, then b with pos 4.
WString WString::nextToken(char16_t sep, std::size_t &pos) const {
    std::size_t start = pos;
    while (start < units_.size() && units_[start] == sep)
        ++start;
    std::size_t end = start;
    while (end < units_.size() && units_[end] != sep)
        ++end;
    pos = end;
    // substr throws when its start lies beyond the end, which a caller's pos may do, so the start
    // is held at size().
    return WString(units_.substr(start < units_.size() ? start : units_.size(), end - start));
}

bool WString::splitWords(WStringList &out) const {
    out.clear();
    // Works on a copy so that the white space can be turned into plain spaces, the one separator
    // nextToken is given, without changing this string.
    WString text = *this;
    for (auto &u : text.units_)
        if (u == u'\t' || u == u'\r' || u == u'\n')
            u = u' ';
    std::size_t pos = 0;
    for (;;) {
        WString word = text.nextToken(u' ', pos);
        if (word.isEmpty())
            break;
        out.append(std::move(word));
    }
    return true;
}

namespace {

// The same characters as isspace in the C locale, tab to carriage return and space, but
// independent of the locale in force.
bool isScanSpace(char16_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char16_t c) {
    return c >= '0' && c <= '9';
}

// Finds the longest prefix of units (after white space) that reads as a decimal real; returns the
// narrow copy of it, or an empty string when the text does not begin with a number.
std::string decimalPrefix(const std::u16string &u) {
    std::size_t i = 0, n = u.size();
    while (i < n && isScanSpace(u[i]))
        ++i;
    std::string out;
    if (i < n && (u[i] == '+' || u[i] == '-'))
        out += static_cast<char>(u[i++]);
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." and "-" are
    // not.
    std::size_t digits = 0;
    while (i < n && isDigit(u[i])) {
        out += static_cast<char>(u[i++]);
        ++digits;
    }
    if (i < n && u[i] == '.') {
        out += '.';
        ++i;
        while (i < n && isDigit(u[i])) {
            out += static_cast<char>(u[i++]);
            ++digits;
        }
    }
    if (digits == 0)
        return std::string();
    // The exponent is added only once a digit has been seen: "2e+" reads as 2. It is written with
    // a small e, the only form decimalMagnitude looks for. Hexadecimal text is not known here, so
    // "0x1F" reads as 0.
    if (i < n && (u[i] == 'e' || u[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < n && (u[j] == '+' || u[j] == '-'))
            exp += static_cast<char>(u[j++]);
        if (j < n && isDigit(u[j])) {
            while (j < n && isDigit(u[j]))
                exp += static_cast<char>(u[j++]);
            out += exp;
        }
    }
    return out;
}

// The decimal exponent of a number text made by decimalPrefix, give or take one: positive for
// values of 1 and more. Only its sign matters, to tell overflow from underflow.
long long decimalMagnitude(const std::string &text) {
    std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        // decimalPrefix writes an e only with a digit behind it, so the character at e + 1 exists.
        bool negative = text[e + 1] == '-';
        // The loop passes over the sign, as it is no digit. The limit stops the exponent below ten
        // thousand million, far from overflowing long long however many digits follow.
        for (std::size_t i = e + 1; i < text.size(); ++i)
            if (isDigit(static_cast<unsigned char>(text[i])) && exponent < 1000000000)
                exponent = exponent * 10 + (text[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    std::size_t point = mantissa.find('.');
    if (point == std::string::npos)
        point = mantissa.size();
    std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos)
        return std::numeric_limits<long long>::min();
    // Counts the digits from the first nonzero one to the point, or minus the zeros after the
    // point. "1e400" gives 1 + 400, and "0.001e-400" gives -2 - 400.
    long long lead =
        first < point ? static_cast<long long>(point - first) : -static_cast<long long>(first - point - 1);
    return lead + exponent;
}

// Reads an optionally signed run of decimal digits after white space. The magnitude saturates at
// the largest unsigned 64-bit value.
bool scanInteger(const std::u16string &u, bool &negative, std::uint64_t &magnitude, bool &overflow) {
    std::size_t i = 0, n = u.size();
    while (i < n && isScanSpace(u[i]))
        ++i;
    negative = false;
    if (i < n && (u[i] == '+' || u[i] == '-'))
        negative = u[i++] == '-';
    // magnitude and overflow are not set on this path, so a caller must not read them after a
    // false result.
    if (i >= n || !isDigit(u[i]))
        return false;
    magnitude = 0;
    overflow = false;
    constexpr std::uint64_t kLargestMagnitude = std::numeric_limits<std::uint64_t>::max();
    for (; i < n && isDigit(u[i]); ++i) {
        std::uint64_t d = static_cast<std::uint64_t>(u[i] - '0');
        // Tests magnitude * 10 + d against the limit without computing it. For 1844674407370955161
        // a following 5 still fits, as it gives exactly 18446744073709551615, and a 6 does not.
        // Later digits are consumed but change nothing.
        if (overflow || magnitude > (kLargestMagnitude - d) / 10) {
            overflow = true;
            magnitude = kLargestMagnitude;
        } else {
            magnitude = magnitude * 10 + d;
        }
    }
    return true;
}

} // namespace

// out is written only on success, so a caller's default survives text that is not a number.
bool WString::toDouble(double &out) const {
    std::string text = decimalPrefix(units_);
    if (text.empty())
        return false;
    const char *begin = text.c_str();
    // std::from_chars accepts a minus sign but not a plus sign.
    if (*begin == '+')
        ++begin;
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, text.c_str() + text.size(), value);
    if (ptr == begin)
        return false;
    // from_chars reports overflow and underflow with the same code and leaves value alone, so the
    // text decides which it was. "1e400" becomes infinity and "-1e-400" becomes -0.0.
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as an infinity and underflow as zero, as the C library does.
        value = decimalMagnitude(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (text[0] == '-')
            value = -value;
    }
    out = value;
    return true;
}

bool WString::toUnsigned(std::uint64_t &out) const {
    bool negative, overflow;
    std::uint64_t magnitude;
    if (!scanInteger(units_, negative, magnitude, overflow))
        return false;
    // A minus sign wraps the value as strtoull does: "-1" gives the largest unsigned value. A
    // magnitude that was too large gives that same value with either sign.
    out = negative ? (overflow ? std::numeric_limits<std::uint64_t>::max() : 0 - magnitude) : magnitude;
    return true;
}

bool WString::toSigned(std::int64_t &out) const {
    bool negative, overflow;
    std::uint64_t magnitude;
    if (!scanInteger(units_, negative, magnitude, overflow))
        return false;
    constexpr std::uint64_t kLargestInt64 =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The magnitude is compared before the cast, so the negation only meets values that fit.
    // "-9223372036854775808" takes the saturating branch, whose result is also its exact value.
    if (negative)
        out = magnitude > kLargestInt64 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    else
        out = magnitude > kLargestInt64 ? std::numeric_limits<std::int64_t>::max()
                                        : static_cast<std::int64_t>(magnitude);
    return true;
}

// The first t or f anywhere in the text decides, in either case: "off" is false, and "left" is
// false too because its f comes first. Text with neither letter, such as "1", returns false and
// leaves out untouched.
bool WString::toBool(bool &out) const {
    for (char16_t c : units_) {
        if (c == 'T' || c == 't') {
            out = true;
            return true;
        }
        if (c == 'F' || c == 'f') {
            out = false;
            return true;
        }
    }
    return false;
}

const WString &blankSet() {
    // Built on first use, so it is ready even when called while other static objects are being
    // initialised.
    static const WString kBlanks(" \t\r\n");
    return kBlanks;
}

bool WStringList::allocate(std::size_t n) {
    // An equal count keeps the texts; any other count starts again with empty strings.
    if (n == items_.size())
        return true;
    try {
        items_.clear();
        items_.resize(n);
        items_.shrink_to_fit();
    } catch (const std::exception &) {
        items_.clear();
        return false;
    }
    return true;
}

// The count of this list stays as it is, unless other is empty, which clears it. With three items
// here and two there, the third keeps its text.
void WStringList::copyElements(const WStringList &other) {
    if (other.isEmpty()) {
        clear();
        return;
    }
    for (std::size_t i = 0; i < items_.size() && i < other.items_.size(); ++i)
        items_[i] = other.items_[i];
}

bool WStringList::append(WString text) {
    try {
        items_.push_back(std::move(text));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

WStringList WStringList::head(std::size_t last) const {
    WStringList out;
    // last is an index, so head(0) returns one item. Comparing before adding 1 keeps the largest
    // size_t from wrapping to 0.
    std::size_t n = last < items_.size() ? last + 1 : items_.size();
    out.items_.assign(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

WStringList WStringList::single(const WString &text) {
    WStringList out;
    out.items_.push_back(text);
    return out;
}

WStringList WStringList::fromArgv(int argc, char **argv) {
    WStringList out;
    // A null entry still adds an empty string, so that list positions agree with those of argv.
    for (int i = 0; i < argc; ++i)
        out.append(argv && argv[i] ? WString(argv[i]) : WString());
    return out;
}

namespace {

// A printf format split into its parts: flags, width and precision.
struct FormatSpec {
    std::string flags;
    // -1 means that no width was given.
    int width = -1;
    std::string precision; // with its '.'
    bool valid = true;
};

// Expects flags, width and precision in that order and nothing else. A leftover character such as
// %, * or a letter makes the format invalid, so that flags text cannot add a conversion whose
// argument snprintf would not receive.
FormatSpec parseFlags(const WString &text) {
    FormatSpec spec;
    std::string s = text.toNarrow();
    std::size_t i = 0;
    while (i < s.size() && std::string("-+ #0").find(s[i]) != std::string::npos)
        spec.flags += s[i++];
    if (i < s.size() && isDigit(static_cast<unsigned char>(s[i]))) {
        spec.width = 0;
        // Stopping at 10000 keeps the width from overflowing; the check at the end refuses it, as
        // it does widths from 1000 on, which would not fit the 1000-byte buffers with their
        // terminator.
        while (i < s.size() && isDigit(static_cast<unsigned char>(s[i])) && spec.width < 10000)
            spec.width = spec.width * 10 + (s[i++] - '0');
    }
    if (i < s.size() && s[i] == '.') {
        spec.precision = ".";
        ++i;
        // The size includes the point, so at most four digits are taken. A fifth stays unread and
        // makes the format invalid.
        while (i < s.size() && isDigit(static_cast<unsigned char>(s[i])) && spec.precision.size() < 5)
            spec.precision += s[i++];
    }
    if (i != s.size() || spec.width >= 1000)
        spec.valid = false;
    return spec;
}

// Widens every exponent of the form e+DD to at least three digits.
void widenExponent(std::string &text) {
    std::size_t e = text.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= text.size() || (text[e + 1] != '+' && text[e + 1] != '-'))
        return;
    // Counts to the end of the text, so it must run before padding adds spaces. In "1e-07" two
    // digits follow the sign, and one zero inserted at 3 gives "1e-007".
    std::size_t digits = text.size() - (e + 2);
    if (digits < 3)
        text.insert(e + 2, 3 - digits, '0');
}

// Applies the width of the format after the body was produced without it.
std::string pad(std::string body, const FormatSpec &spec, bool numeric) {
    if (spec.width < 0 || body.size() >= static_cast<std::size_t>(spec.width))
        return body;
    std::size_t missing = static_cast<std::size_t>(spec.width) - body.size();
    // Tested before the zero flag, so that left alignment wins when both are given, as in printf.
    if (spec.flags.find('-') != std::string::npos)
        return body + std::string(missing, ' ');
    if (numeric && spec.flags.find('0') != std::string::npos) {
        // Zeros go behind a sign and a 0x prefix: "-1.5" with width 7 becomes "-0001.5".
        std::size_t at = 0;
        if (!body.empty() && (body[0] == '+' || body[0] == '-' || body[0] == ' '))
            at = 1;
        if (body.compare(at, 2, "0x") == 0 || body.compare(at, 2, "0X") == 0)
            at += 2;
        return body.insert(at, missing, '0');
    }
    return std::string(missing, ' ') + body;
}

// Leaves out the two flags that pad applies itself.
std::string bodyFlags(const FormatSpec &spec) {
    std::string f;
    for (char c : spec.flags)
        if (c != '-' && c != '0')
            f += c;
    return f;
}

WString fromBuffer(const char *buf, int written) {
    // snprintf returns the length the full text would have had. From 1000 on the buffer holds a
    // cut text, and an empty string is returned in its place.
    if (written < 0 || written >= 1000)
        return WString();
    return WString(std::string_view(buf, static_cast<std::size_t>(written)));
}

} // namespace

WString formatInteger(std::uint64_t value, const WString &flags, const WString &conversion) {
    FormatSpec spec = parseFlags(flags);
    std::string conv = conversion.toNarrow();
    bool wide = false;
    // Either prefix asks for the full 64 bits. Without one the value is cut to 32 bits, so
    // 4294967297 with "d" prints as 1.
    for (const char *prefix : {"I64", "ll"}) {
        if (conv.rfind(prefix, 0) == 0) {
            conv.erase(0, std::string(prefix).size());
            wide = true;
        }
    }
    // A single known letter ensures that the format reads exactly one integer argument.
    if (!spec.valid || conv.size() != 1 || std::string("diuxXo").find(conv[0]) == std::string::npos)
        return WString();
    // The ll is added for narrow values too, because they are passed as long long after the cut.
    // Flags "05" with "d" give "%05lld", which prints 42 as "00042".
    std::string format = "%" + spec.flags + (spec.width >= 0 ? std::to_string(spec.width) : std::string()) +
                         spec.precision + "ll" + conv;
    char buf[1000];
    int n;
    bool isSigned = conv[0] == 'd' || conv[0] == 'i';
    if (isSigned) {
        long long v = wide ? static_cast<long long>(value) : static_cast<int>(value);
        n = std::snprintf(buf, sizeof buf, format.c_str(), v);
    } else {
        unsigned long long v = wide ? value : static_cast<unsigned>(value);
        n = std::snprintf(buf, sizeof buf, format.c_str(), v);
    }
    return fromBuffer(buf, n);
}

WString formatUnsigned(std::uint64_t value) {
    return formatInteger(value, WString(), WString("I64u"));
}

WString formatDouble(double value, const WString &flags, const WString &conversion) {
    FormatSpec spec = parseFlags(flags);
    std::string conv = conversion.toNarrow();
    // "lf" and "Lf" name the same double conversion as "f".
    if (conv.size() == 2 && (conv[0] == 'l' || conv[0] == 'L'))
        conv.erase(0, 1);
    if (!spec.valid || conv.size() != 1 || std::string("eEfFgGaA").find(conv[0]) == std::string::npos)
        return WString();
    // The width and the flags - and 0 are left out, because the exponent may still grow by a
    // digit. Padding by snprintf would make the result one character too wide.
    std::string format = "%" + bodyFlags(spec) + spec.precision + conv;
    char buf[1000];
    int n = std::snprintf(buf, sizeof buf, format.c_str(), value);
    if (n < 0 || n >= 1000)
        return WString();
    std::string body(buf, static_cast<std::size_t>(n));
    // In hexadecimal output an e can be a digit, so that form is left alone.
    if (conv[0] != 'a' && conv[0] != 'A')
        widenExponent(body);
    // Infinity and NaN are padded with spaces even under the zero flag.
    std::string out = pad(body, spec, std::isfinite(value));
    return out.size() >= 1000 ? WString() : WString(out);
}

// Fifteen digits hide the rounding noise of binary sums, so 0.1 + 0.2 prints as 0.3. Restoring the
// exact double from text can take 17.
WString numberToText(double value) {
    return formatDouble(value, WString(".15"), WString("g"));
}

WString formatDoubleRow(std::span<const double> values, const WString &flags, const WString &conversion) {
    std::u16string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += u'\t';
        // A value that cannot be formatted adds an empty field, and the tabs still keep the
        // columns in place.
        text += formatDouble(values[i], flags, conversion).units();
    }
    return WString(std::move(text));
}

WString uniqueNumberedName(const WString &base, const WStringList &names) {
    std::unordered_set<std::u16string> taken;
    for (const WString &name : names)
        taken.insert(name.units());
    // Takes the smallest free number, filling gaps: with Plot1 and Plot3 taken, the base Plot
    // gives Plot2. The loop ends after at most one try more than there are names, and names
    // differing only in case count as different.
    for (std::uint64_t n = 1;; ++n) {
        WString candidate = base + formatUnsigned(n);
        if (!taken.count(candidate.units()))
            return candidate;
    }
}
