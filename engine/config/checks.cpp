#include "engine/config/checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/messages.h"
#include "engine/core/numeric.h"

namespace {

using keyrules::Refusal;
using Rule = keyrules::ValueRule;

bool refuse(Refusal refusal, const WString &key) {
    logRefusal(refusal, key);
    return false;
}

bool refuseMemory() {
    logError(WString(msg::kMemory));
    return false;
}

// A count, column, code or flag is a whole number: its word, read as a real so that no part of it is
// dropped (4e2 is 400), must be finite, whole and within the 64-bit range.
bool wholeValue(const WString &key, double x, std::int64_t &n) {
    if (const std::optional<Refusal> refusal = keyrules::integerRefusal(x))
        return refuse(*refusal, key);
    n = static_cast<std::int64_t>(x);
    return true;
}

// The words of a count or count list are split where the main program's line reader splits them: at
// blanks, tabs, line ends and commas.
bool isCountSeparator(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u',';
}

// Hands each word of the value to take(word) in order; false as soon as take gives false.
template <class Take> bool forEachCountWord(const WString &value, Take take) {
    const std::u16string_view units = value.units();
    std::size_t i = 0;
    for (;;) {
        while (i < units.size() && isCountSeparator(units[i]))
            ++i;
        if (i == units.size())
            return true;
        const std::size_t start = i;
        while (i < units.size() && !isCountSeparator(units[i]))
            ++i;
        if (!take(units.substr(start, i - start)))
            return false;
    }
}

// The number of a word by the shared rule, read from a narrow copy on the stack: a decimal word (only
// digits, signs, '.', e and E) that converts without a range error. 1e-400 is none: read through a
// conversion that lets it underflow it would be a count of 0.
std::optional<double> decimalValueOfWord(std::u16string_view word) {
    if (!keyrules::isDecimalWord(word))
        return std::nullopt;
    std::string narrow;
    narrow.reserve(word.size());
    for (char16_t c : word)
        narrow.push_back(static_cast<char>(c));
    return keyrules::decimalWordValue(narrow);
}

// One word of a count: the whole word a decimal number, and that number whole.
bool wholeWord(const WString &key, std::u16string_view word, std::int64_t &n) {
    const std::optional<double> x = decimalValueOfWord(word);
    if (!x)
        return refuse(Refusal::NoNumericValue, key);
    return wholeValue(key, *x, n);
}

// A scalar integer is the first word of the value; the words after it are not read, as the main program
// reads only the first one (they may be a comment).
bool readInteger(const WString &key, const WString &value, std::int64_t &n) {
    bool found = false, ok = false;
    forEachCountWord(value, [&](std::u16string_view word) {
        found = true;
        ok = wholeWord(key, word, n);
        return false;
    });
    if (!found)
        return refuse(Refusal::NoNumericValue, key);
    return ok;
}

// A number too large for a double reads as an infinity; no setting can use one, so it counts as no
// number at all.
bool readReal(const WString &key, const WString &value, double &x) {
    WString text = value.copy();
    if (!text.toDouble(x) || !std::isfinite(x))
        return refuse(Refusal::NoNumericValue, key);
    return true;
}

// A list that memory cannot hold is no refusal of its value.
bool readRealList(const WString &key, const WString &value, DoubleVector &list) {
    const NumberListRead read = readNumberText(value.copy(), list);
    if (read == NumberListRead::OutOfMemory)
        return refuseMemory();
    if (read != NumberListRead::Read)
        return refuse(Refusal::NoNumericValue, key);
    for (double x : list)
        if (!std::isfinite(x))
            return refuse(Refusal::NoNumericValue, key);
    return true;
}

// Every word a whole number, as a scalar integer is.
bool readIntegerList(const WString &key, const WString &value, IndexVector &list) {
    list.clear();
    bool memory = false;
    const bool read = forEachCountWord(value, [&](std::u16string_view word) {
        std::int64_t n = 0;
        if (!wholeWord(key, word, n))
            return false;
        memory = !list.append(n);
        return !memory;
    });
    if (memory)
        return refuseMemory();
    return read;
}

template <class T> std::optional<Refusal> refusalOfList(Rule rule, const Vector<T> &list) {
    return keyrules::listRefusal(rule, std::span<const T>(list.data(), list.count()));
}

} // namespace

void logRefusal(keyrules::Refusal refusal, const WString &key) {
    logError(WString(keyrules::kErrorWords) + WString(keyrules::refusalWords(refusal).engine) + key);
}

// ---- Words of numbers ----

// "1d3", "&H10", "12abc", "4e" and "nan" are not of the form: the main program reads some of them as numbers
// this reader would read otherwise, so they are no number here.
// Every cell of a large data block passes here: the word is read from a narrow copy on the stack.
bool wholeNumberOfWord(std::u16string_view word, std::int64_t &out) {
    const std::optional<double> x = decimalValueOfWord(word);
    if (!x || keyrules::integerRefusal(*x))
        return false;
    out = static_cast<std::int64_t>(*x);
    return true;
}

// ---- Checks by a key's rule ----

bool parseByRule(Rule rule, const WString &key, const WString &value, std::int64_t &out) {
    std::int64_t n = 0;
    if (!readInteger(key, value, n))
        return false;
    if (const std::optional<Refusal> refusal = keyrules::boundRefusal(rule, static_cast<double>(n)))
        return refuse(*refusal, key);
    out = n;
    return true;
}

bool parseByRule(Rule rule, const WString &key, const WString &value, double &out) {
    double x = 0;
    if (!readReal(key, value, x))
        return false;
    if (const std::optional<Refusal> refusal = keyrules::boundRefusal(rule, x))
        return refuse(*refusal, key);
    out = x;
    return true;
}

bool parseByRule(Rule rule, const WString &key, const WString &value, bool &out) {
    std::int64_t n = 0;
    if (!parseByRule(rule, key, value, n))
        return false;
    out = n == 1;
    return true;
}

bool parseByRule(Rule rule, const WString &key, const WString &value, DoubleVector &out) {
    DoubleVector parsed;
    if (!readRealList(key, value, parsed))
        return false;
    if (const std::optional<Refusal> refusal = refusalOfList(rule, parsed))
        return refuse(*refusal, key);
    out = std::move(parsed);
    return true;
}

bool parseByRule(Rule rule, const WString &key, const WString &value, IndexVector &out) {
    IndexVector parsed;
    if (!readIntegerList(key, value, parsed))
        return false;
    if (const std::optional<Refusal> refusal = refusalOfList(rule, parsed))
        return refuse(*refusal, key);
    // The top face, the sixth, has no term of its own: five codes leave it at 2.
    if (rule == Rule::BoundaryCodes && parsed.count() == 5 && !parsed.append(2))
        return refuseMemory();
    out = std::move(parsed);
    return true;
}

// ---- Scalar checks ----

bool parsePositiveInteger(const WString &key, const WString &value, std::int64_t &out) {
    return parseByRule(Rule::PositiveInteger, key, value, out);
}

bool parseNonNegativeInteger(const WString &key, const WString &value, std::int64_t &out) {
    return parseByRule(Rule::NonNegativeInteger, key, value, out);
}

bool parseNumber(const WString &key, const WString &value, double &out) {
    return parseByRule(Rule::Number, key, value, out);
}

bool parsePositiveNumber(const WString &key, const WString &value, double &out) {
    return parseByRule(Rule::PositiveNumber, key, value, out);
}

bool parseRelaxationFactor(const WString &key, const WString &value, double &out) {
    return parseByRule(Rule::RelaxationFactor, key, value, out);
}

bool parseColumnIndex(const WString &key, const WString &value, std::int64_t &out) {
    return parseByRule(Rule::Column, key, value, out);
}

bool parseYesNoFlag(const WString &key, const WString &value, bool &out) {
    return parseByRule(Rule::YesNoFlag, key, value, out);
}

bool parseUsedFlag(const WString &key, const WString &value, bool &out) {
    return parseByRule(Rule::UsedFlag, key, value, out);
}

// ---- List checks ----

bool parseNumberList(const WString &key, const WString &value, DoubleVector &out) {
    return parseByRule(Rule::NumberList, key, value, out);
}

bool parsePositiveNumberList(const WString &key, const WString &value, DoubleVector &out) {
    return parseByRule(Rule::PositiveNumberList, key, value, out);
}

bool parseNonEmptyPositiveNumberList(const WString &key, const WString &value, DoubleVector &out) {
    return parseByRule(Rule::NonEmptyPositiveNumberList, key, value, out);
}

bool parseBoundsList(const WString &key, const WString &value, DoubleVector &out) {
    return parseByRule(Rule::BoundsList, key, value, out);
}

bool parseBoundaryCodes(const WString &key, const WString &value, IndexVector &out) {
    return parseByRule(Rule::BoundaryCodes, key, value, out);
}

bool parsePositiveIntegerList(const WString &key, const WString &value, IndexVector &out) {
    return parseByRule(Rule::PositiveIntegerList, key, value, out);
}

bool parseNonNegativeIntegerList(const WString &key, const WString &value, IndexVector &out) {
    return parseByRule(Rule::NonNegativeIntegerList, key, value, out);
}

bool parseWordList(const WString &, const WString &value, WStringList &out) {
    return value.splitWords(out);
}

bool parseAnomalyBox(const WString &key, const WString &value, DoubleMatrix &box, DoubleMatrix *borehole) {
    DoubleVector v;
    if (!readRealList(key, value, v))
        return false;
    if (const std::optional<Refusal> refusal =
            keyrules::anomalyRefusal(std::span<const double>(v.data(), v.count()), borehole != nullptr))
        return refuse(*refusal, key);
    if (v.count() == 8) {
        borehole->clear();
        if (!borehole->appendColumn(v))
            return refuseMemory();
        return true;
    }
    if (!v.insertAt(0, 0.0))
        return refuseMemory();
    box.clear();
    if (!box.appendColumn(v))
        return refuseMemory();
    return true;
}

// ---- List texts ----

NumberListRead readIntegerListText(WString text, IndexVector &out) {
    return readNumberWords(std::move(text), out,
                           [](const WString &word, std::int64_t &value) { return word.toSigned(value); });
}

bool parseIntegerListText(WString text, IndexVector &out) {
    return readIntegerListText(std::move(text), out) == NumberListRead::Read;
}

WString formatIntegerList(const IndexVector &values, WString flags, WString conversion) {
    if (flags == WString("DEF"))
        flags = WString();
    if (conversion == WString("DEF"))
        conversion = WString("I64u");
    WString out;
    for (std::size_t i = 0; i < values.count(); ++i) {
        if (i > 0)
            out.appendChar(u'\t');
        out += formatInteger(static_cast<std::uint64_t>(values[i]), flags, conversion);
    }
    return out;
}

WString formatTextList(const WStringList &values, WString, WString) {
    WString out;
    for (std::size_t i = 0; i < values.count(); ++i) {
        if (i > 0)
            out.appendChar(u'\t');
        out += values[i];
    }
    return out;
}
