/*
 * Turns typed text into checked numbers, writes numbers back as text, and cuts lines and lists
 * into fields. readNumber gathers a cleaned digit string for strtod, and the rounding functions
 * then narrow the result and raise Overflow when it does not fit. FieldWalker cuts a text at the
 * separator that chooseSeparator picks; the field helpers and the list form of parseList are loops
 * over it. ParseLine works apart from these: it keeps its own tokens and a current index, which
 * addLine sets back to 1.
 */
#include "sequencer/model/text.h"

#include "sequencer/model/errors.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quarvo::seq {

// Copies the characters that belong to the number into digits, so blanks inside a number vanish:
// "1 2.5x" is converted as "12.5". A second point or a foreign character ends the mantissa, so
// "1.2.3" reads as 1.2.
double readNumber(std::string_view text) {
    std::string digits;
    size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
    };
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        digits += text[i++];
    bool any = false, point = false;
    for (;; ++i) {
        skip();
        if (i >= text.size())
            break;
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
        } else if (c == '.' && !point) {
            digits += c;
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point holds no digit and reads as 0.
    if (!any)
        return 0;
    skip();
    // The exponent letter is rewritten as e because strtod does not know D. An exponent without
    // digits is dropped: "3D2" gives 300, "3D" gives 3.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        size_t save = i;
        std::string exponent = "e";
        ++i;
        skip();
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponent += text[i++];
        bool expDigits = false;
        for (;; ++i) {
            skip();
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                break;
            exponent += text[i];
            expDigits = true;
        }
        if (expDigits)
            digits += exponent;
        else
            i = save;
    }
    double value = std::strtod(digits.c_str(), nullptr);
    // A text such as "1e999" comes back from strtod as infinity.
    if (std::isinf(value))
        raiseRuntime(Overflow);
    return value;
}

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is to-nearest-even unless someone changed it.
    return std::nearbyint(value);
}

int16_t toInteger(double value) {
    double r = roundHalfEven(value);
    // The range is tested after rounding, so 32767.4 passes and 32767.6 does not. The negated form
    // also catches NaN, for which both comparisons are false.
    if (!(r >= -32768.0 && r <= 32767.0))
        raiseRuntime(Overflow);
    return static_cast<int16_t>(r);
}

int32_t toLong(double value) {
    double r = roundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        raiseRuntime(Overflow);
    return static_cast<int32_t>(r);
}

float toSingle(double value) {
    // NaN would pass the limit comparison, which is false for it, so it needs its own test.
    if (std::isnan(value) || std::fabs(value) > std::numeric_limits<float>::max())
        raiseRuntime(Overflow);
    return static_cast<float>(value);
}

std::string strForm(long value) {
    return (value >= 0 ? " " : "") + std::to_string(value);
}

std::string padded(long value) {
    return strForm(value) + " ";
}

std::string bareForm(long value) {
    return std::to_string(value);
}

std::string strReal(double value, int digits) {
    char buf[64];
    // G drops trailing zeros and changes to exponent form when the whole part needs more than the
    // given digits or the value is below 0.0001.
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    std::string text = buf;
    if (text == "-0")
        text = "0";
    bool negative = !text.empty() && text[0] == '-';
    std::string body = negative ? text.substr(1) : text;
    // Only a zero in front of a point goes: "-0.5" ends as "-.5", while a plain "0" stays.
    if (body.size() > 1 && body[0] == '0' && body[1] == '.')
        body.erase(0, 1);
    return (negative ? "-" : " ") + body;
}

std::string formatFixed(double value, int minDecimals, int maxDecimals) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*f", maxDecimals, value);
    std::string text = buf;
    size_t point = text.find('.');
    if (point != std::string::npos) {
        // The point itself is always kept: 12.5 with 3 and 5 decimals shrinks from "12.50000" to
        // "12.500", and 60 with 0 and 1 from "60.0" to "60.".
        size_t keep = point + 1 + minDecimals;
        while (text.size() > keep && text.back() == '0')
            text.pop_back();
    }
    // A small negative value can round to "-0.0"; when no digit other than 0 is left, the sign
    // goes.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string trimBlanks(std::string_view text) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    size_t e = text.find_last_not_of(' ');
    return std::string(text.substr(b, e - b + 1));
}

ParseLine::ParseLine() : separators_(", \t\r") {}

bool ParseLine::addParseChar(char c) {
    if (separators_.size() >= 255)
        return false;
    separators_ += c;
    return true;
}

// Tokens are never empty: "1,,2" gives two of them, whereas splitFields keeps the empty field
// between two separators.
void ParseLine::addLine(std::string_view line) {
    tokens_.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separators_.find(line[i]) != std::string::npos)
            ++i;
        size_t start = i;
        while (i < line.size() && separators_.find(line[i]) == std::string::npos)
            ++i;
        if (i > start)
            tokens_.push_back(trimBlanks(line.substr(start, i - start)));
    }
    index_ = 1;
}

// The upper clamp must come first: without tokens it gives 0, which the lower one lifts to 1.
// Index 1 then has no token behind it, so text() tests for that case itself.
void ParseLine::setIndex(int index) {
    if (index > number())
        index = number();
    if (index < 1)
        index = 1;
    index_ = index;
}

std::string ParseLine::text() const {
    if (tokens_.empty())
        return {};
    return tokens_[static_cast<size_t>(index_ - 1)];
}

char chooseSeparator(std::string_view text, std::string_view separator) {
    if (!separator.empty())
        return separator[0];
    if (text.find(';') != std::string_view::npos)
        return ';';
    if (text.find('\t') != std::string_view::npos)
        return '\t';
    if (text.find('\0') != std::string_view::npos)
        return '\0';
    return ' ';
}

namespace {

// The fields of a text, one after the other in a single pass over it: the text without the blanks at its
// ends, cut at every separator, each field after a separator without its leading blanks (blanks before a
// separator stay in the field). A blank text has no field; a separator at the end leaves an empty last
// field. Fields are views into the text.
class FieldWalker {
public:
    FieldWalker(std::string_view text, char separator) : separator_(separator) {
        const size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos) {
            done_ = true;
            return;
        }
        text_ = text.substr(first, text.find_last_not_of(' ') - first + 1);
    }

    // The next field; false after the last one.
    bool next(std::string_view &field) {
        if (done_)
            return false;
        // After a separator at the very end at_ equals the length of the text; find then fails and
        // substr yields the empty last field.
        const size_t end = text_.find(separator_, at_);
        if (end == std::string_view::npos) {
            field = text_.substr(at_);
            done_ = true;
            return true;
        }
        field = text_.substr(at_, end - at_);
        at_ = end + 1;
        // This makes a run of blanks one boundary when the blank is the separator, while two TABs
        // in a row still enclose an empty field.
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
        return true;
    }

    // Field n (from 1); false when the text has fewer fields.
    bool nth(int n, std::string_view &field) {
        if (n < 1)
            return false;
        // Counts from where the walker stands, so a field number is only right on a walker that
        // has not moved yet.
        for (int i = 1; i <= n; ++i)
            if (!next(field))
                return false;
        return true;
    }

private:
    std::string_view text_;
    char separator_;
    size_t at_ = 0;
    bool done_ = false;
};

} // namespace

std::vector<std::string> splitFields(std::string_view text, std::string_view separator) {
    std::vector<std::string> fields;
    FieldWalker walker(text, chooseSeparator(text, separator));
    for (std::string_view field; walker.next(field);)
        fields.emplace_back(field);
    return fields;
}

int16_t countNumbers(std::string_view text, std::string_view separator) {
    FieldWalker walker(text, chooseSeparator(text, separator));
    size_t count = 0;
    for (std::string_view field; walker.next(field);)
        if (++count > 32767)
            raiseRuntime(Overflow);
    return static_cast<int16_t>(count);
}

double readNthNumber(std::string_view text, std::string_view separator, int n) {
    FieldWalker walker(text, chooseSeparator(text, separator));
    std::string_view field;
    return walker.nth(n, field) ? readNumber(field) : 0;
}

std::string readNthString(std::string_view text, std::string_view separator, int n) {
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return "0";
    FieldWalker walker(text, chooseSeparator(text, separator));
    std::string_view field;
    return walker.nth(n, field) ? trimBlanks(field) : std::string();
}

namespace {

// The three parts of a range text s:e or s:st:e; false when the text holds no ':'.
bool rangeParts(const std::string &text, double &s, double &st, double &e) {
    size_t first = text.find(':');
    if (first == std::string::npos)
        return false;
    size_t second = text.find(':', first + 1);
    s = readNumber(std::string_view(text).substr(0, first));
    if (second == std::string::npos) {
        st = 1;
        e = readNumber(std::string_view(text).substr(first + 1));
    } else {
        st = readNumber(std::string_view(text).substr(first + 1, second - first - 1));
        // Anything behind a third ':' is ignored, because readNumber stops at that character.
        e = readNumber(std::string_view(text).substr(second + 1));
    }
    return true;
}

template <class T, class Convert>
void parseList(std::string_view typed, std::vector<T> &list, Convert convert, bool integral) {
    std::string text = trimBlanks(typed);
    double s, st, e;
    if (rangeParts(text, s, st, e)) {
        // The parts are narrowed before the values are counted, so 1.5:3 runs from 2 to 3 as
        // integers but from 1.5 as singles.
        if (integral) {
            s = toInteger(s);
            st = toInteger(st);
            e = toInteger(e);
        } else {
            s = toSingle(s);
            st = toSingle(st);
            e = toSingle(e);
        }
        if (st == 0)
            raiseRuntime(DivisionByZero);
        double quotient = integral ? (e - s) / st : static_cast<double>(toSingle((e - s) / st));
        // The rounded count decides where a range ends, not the typed end. 1:2:10 has quotient
        // 4.5, rounded to 4, and gives five values up to 9; 1:2:12 has 5.5, rounded to 6, and
        // gives seven values up to 13. A quotient of -1 gives an empty list.
        double count = roundHalfEven(quotient) + 1;
        if (count < 0)
            raiseRuntime(SubscriptOutOfRange);
        int16_t n = toInteger(count);
        // Built aside because convert can still raise: 32764:2:32767 fails on its third value,
        // 32768, and the caller's list must stay untouched.
        std::vector<T> values(static_cast<size_t>(n) + 1);
        values[0] = static_cast<T>(n);
        for (int i = 1; i <= n; ++i)
            values[static_cast<size_t>(i)] = convert(s + (i - 1) * st);
        list = std::move(values);
        return;
    }
    auto fields = splitFields(text, {});
    // The count goes into element 0, which holds at most 32767 in an IntList.
    if (fields.size() > 32767)
        raiseRuntime(Overflow);
    // The list gets its new size and count before the first conversion, so a failing field leaves
    // the earlier values in place and zeros from there on.
    list.assign(fields.size() + 1, T{});
    list[0] = static_cast<T>(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        list[i + 1] = convert(readNumber(fields[i]));
}

} // namespace

void stringToIntArray(std::string_view text, IntList &list) {
    parseList(
        text, list, [](double v) { return toInteger(v); }, /*integral=*/true);
}

void stringToFloatArray(std::string_view text, SngList &list) {
    parseList(
        text, list, [](double v) { return toSingle(v); }, /*integral=*/false);
}

} // namespace quarvo::seq
