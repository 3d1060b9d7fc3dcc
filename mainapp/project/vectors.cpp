/*
 * Fills, thins, sorts and joins 1-based vectors, reads them from text, and forms number fields,
 * cable counts and file stems. Each public function does its work inside guarded, which turns a
 * thrown std::exception into a log entry and an empty result, so callers learn of a failure from
 * the result or the log. Vectors are filled element by element, or built as a std::vector with a
 * leading 0 for slot 0 and moved in whole. Both sorts use one heapSort that reaches the data
 * through read, write and compare callbacks.
 */
#include "mainapp/project/vectors.h"

#include "mainapp/project/heapsort.h"
#include "mainapp/project/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>
#include <type_traits>

namespace {

// Longest fill that a caller can mean; anything longer is a wrong step.
constexpr std::int64_t kMaxFill = 100'000'000;

// Runs body and returns its result; on an exception it logs the text under source and returns a
// value-initialised result, such as an unallocated vector or an empty string. A void body has
// nothing to return, hence the compile-time branch. Nothing is rolled back: changes a body made to
// reference arguments before it threw remain.
template <class Body> auto guarded(Project &p, const char *source, Body body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, source, failure.what());
        if constexpr (!std::is_void_v<decltype(body())>)
            return {};
    }
}

// An unallocated vector counts as 0 elements, so distinctWithin needs one test for both the
// unallocated and the empty case.
std::size_t count(const Array1<double> &v) {
    return v.allocated() ? static_cast<std::size_t>(v.ub()) : 0;
}

// Common loop of scaledVector and shiftedVector. It starts at 1, so whatever v holds in slot 0 is
// not carried into the result.
Array1<double> elementwise(Project &p, const char *source, const Array1<double> &v, double s, bool multiply) {
    return guarded(p, source, [&] {
        if (!v.allocated())
            throw std::invalid_argument("Subscript out of range");
        Array1<double> out(v.ub());
        for (int i = 1; i <= v.ub(); ++i)
            out(i) = multiply ? v(i) * s : v(i) + s;
        return out;
    });
}

} // namespace

Array1<double> steppedRange(Project &p, double a, double step, double b) {
    return guarded(p, "dFill function", [&] {
        // Written as !(step > 0) so that a NaN step, which fails every comparison, is refused
        // together with 0 and negative steps.
        if (!(step > 0) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(step))
            throw std::invalid_argument("Invalid procedure call or argument: the step must be above 0");
        // Bounds the memory before the fill starts. With a above b the quotient is negative and
        // passes, and the loop below then adds nothing to a.
        if ((b - a) / step > static_cast<double>(kMaxFill))
            throw std::invalid_argument("Invalid procedure call or argument: too many values");
        std::vector<double> values{0.0, a};
        // The 1e-8 margin keeps an end value that the repeated addition overshoots by rounding:
        // 0.1 + 0.1 + 0.1 gives 0.30000000000000004, which still counts as reaching 0.3.
        for (double x = a + step; x <= b + 1e-8; x += step) {
            // At large magnitudes the step can vanish in the sum, as in 1e20 + 1 == 1e20; x would
            // then stay the same and the loop would not end. The count check above does not catch
            // this.
            if (x + step == x)
                throw std::invalid_argument("Invalid procedure call or argument: the step is too small");
            values.push_back(x);
        }
        Array1<double> out;
        out.raw() = std::move(values);
        return out;
    });
}

Array1<double> distinctWithin(Project &p, const Array1<double> &v, double tol) {
    return guarded(p, "dUnique function", [&] {
        const int n = static_cast<int>(count(v));
        if (n < 1)
            throw std::invalid_argument("Subscript out of range");
        // Elements still marked, ordered by value, so that the neighbours of a survivor are found at once.
        std::set<std::pair<double, int>> marked;
        // The index in the pair keeps equal values as separate entries and lets the walk below
        // find exactly its own element.
        for (int i = 1; i <= n; ++i)
            marked.emplace(v(i), i);
        std::vector<double> out{0.0};
        for (int i = 1; i <= n; ++i) {
            // An element that is gone from the set was taken by an earlier survivor. It must not
            // remove others in turn: with tol 0.1, the values 0, 0.08, 0.16 give 0 and 0.16.
            auto self = marked.find({v(i), i});
            if (self == marked.end())
                continue;
            out.push_back(v(i));
            marked.erase(self);
            // Without a positive tolerance nothing is closer than tol, so every element survives,
            // exact duplicates included.
            if (!(tol > 0))
                continue;
            // Index 0 sorts before the real indices, which start at 1, so the search begins at the
            // first entry with that value. The window includes both ends and is only a
            // preselection; the strict distance test inside decides. For 2 and 2.1 with tol 0.1,
            // 2.1 falls in the window but stays.
            for (auto it = marked.lower_bound({v(i) - tol, 0});
                 it != marked.end() && it->first <= v(i) + tol;) {
                if (std::abs(it->first - v(i)) < tol)
                    it = marked.erase(it);
                else
                    ++it;
            }
        }
        Array1<double> result;
        result.raw() = std::move(out);
        return result;
    });
}

void sortAscending(Project &p, Array1<double> &v) {
    guarded(p, "Sorting", [&] {
        if (!v.allocated())
            throw std::invalid_argument("Subscript out of range");
        // The callbacks index the raw storage with positions from 1, so slot 0 needs no shift.
        // Their parameter p is a position and hides the project p.
        std::vector<double> &a = v.raw();
        heapSort(
            v.ub(), [&](std::int64_t p) { return a[static_cast<std::size_t>(p)]; },
            [&](std::int64_t p, double x) { a[static_cast<std::size_t>(p)] = x; },
            [](double x, double y) { return x < y; });
    });
}

Array1<double> appendedVector(Project &p, const Array1<double> &a, const Array1<double> &b) {
    return guarded(p, "dVecAppend function", [&] {
        if (!a.allocated() || !b.allocated())
            throw std::invalid_argument("Subscript out of range");
        // A vector of length 0 is accepted on either side; only an unallocated one is refused.
        Array1<double> out(a.ub() + b.ub());
        for (int i = 1; i <= a.ub(); ++i)
            out(i) = a(i);
        for (int i = 1; i <= b.ub(); ++i)
            out(a.ub() + i) = b(i);
        return out;
    });
}

Array1<double> scaledVector(Project &p, const Array1<double> &v, double s) {
    return elementwise(p, "dMult function", v, s, /*multiply=*/true);
}

Array1<double> shiftedVector(Project &p, const Array1<double> &v, double s) {
    return elementwise(p, "dAdd function", v, s, /*multiply=*/false);
}

Array1<double> numbersOfText(Project &p, const std::string &text) {
    return guarded(p, "dDataFill function", [&] {
        // This is the same parser that TagLine reads its tokens from, so a caller that still needs
        // the tokens of its own line must take them before this call. The defaults come first
        // because separators added earlier would otherwise split the text differently.
        LineParser &parser = p.sharedParser;
        parser.defaults();
        parser.addLine(text);
        Array1<double> out(parser.tokenCount());
        for (int t = 1; t <= parser.tokenCount(); ++t)
            out(t) = leadingNumber(parser.token(t));
        return out;
    });
}

Array1<std::int16_t> shortsOfText(Project &p, const std::string &text) {
    return guarded(p, "iDataFill function", [&] {
        LineParser &parser = p.sharedParser;
        parser.defaults();
        parser.addLine(text);
        Array1<std::int16_t> out(parser.tokenCount());
        // One value outside the 16-bit range throws and discards the whole vector, not just that
        // element.
        for (int t = 1; t <= parser.tokenCount(); ++t)
            out(t) = toInt16(leadingNumber(parser.token(t)));
        return out;
    });
}

void zeroArray(Project &p, Array2<double> &a) {
    guarded(p, "Zero Array", [&] {
        if (!a.allocated())
            throw std::invalid_argument("Subscript out of range");
        for (int j = 0; j <= a.ub2(); ++j)
            for (int i = 0; i <= a.ub1(); ++i)
                a(i, j) = 0;
    });
}

void sortWithPositions(Project &p, Array1<std::int32_t> &values, Array1<std::int32_t> &index) {
    guarded(p, "Sort with index", [&] {
        if (!values.allocated() || values.ub() < 1)
            throw std::invalid_argument("Subscript out of range");
        const int n = values.ub();
        index.redim(n);
        for (int k = 1; k <= n; ++k)
            index(k) = k;
        // Each value carries its former position through the sort.
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs(static_cast<std::size_t>(n) + 1);
        for (int k = 1; k <= n; ++k)
            pairs[k] = {values(k), k};
        using Pair = std::pair<std::int32_t, std::int32_t>;
        // Only the values are compared. Comparing the positions as well would make the order of
        // equal values differ from what the heap sort gives, and the tests pin that order.
        heapSort(
            n, [&](std::int64_t p) { return pairs[static_cast<std::size_t>(p)]; },
            [&](std::int64_t p, const Pair &x) { pairs[static_cast<std::size_t>(p)] = x; },
            [](const Pair &x, const Pair &y) { return x.first < y.first; });
        for (int k = 1; k <= n; ++k) {
            values(k) = pairs[k].first;
            index(k) = pairs[k].second;
        }
    });
}

namespace {

// |value| rounded to `decimals` places, halves away from zero, taken from its 15-digit decimal form: the
// whole digits (at least "0") and the fraction digits.
std::pair<std::string, std::string> decimalDigits(double value, int decimals) {
    // Scientific form with 14 decimals has one digit, a point, 14 digits and an exponent, well
    // within 64 characters. to_chars writes no terminator, so the text is built up to end.ptr.
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific, 14);
    const std::string text(buffer, end.ptr);
    const auto e = text.find('e');
    // Rounding starts from these 15 digits and not from the binary value: 1.005 is stored slightly
    // below 1.005, yet its digits read 100500000000000 and two places give 1.01.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2); // 15 digits
    int exponent = std::stoi(text.substr(e + 1));
    // value = 0.digits x 10^(exponent + 1); keep exponent + 1 + decimals digits.
    int point = exponent + 1;
    // Number of leading digits that survive. When negative, even the first digit lies beyond the
    // place that decides the rounding, so the result is zero; at 0 the first digit alone decides.
    const int keep = point + decimals;
    if (keep < 0)
        return {"0", std::string(static_cast<std::size_t>(decimals), '0')};
    if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[keep] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i >= 0)
                ++digits[i];
            else {
                // The carry ran through all kept digits, so the number grows by one place. For
                // 999.996 at two places, 99999 becomes 00000, then 100000, and the point moves
                // from 3 to 4, giving 1000 and 00.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    // Place the point.
    std::string whole, fraction;
    // Positions outside the kept digits read as '0'. This fills the places between the point and a
    // small number's first digit, and those past the 15 digits.
    for (int i = 0; i < point; ++i)
        whole.push_back(i < static_cast<int>(digits.size()) ? digits[i] : '0');
    for (int i = point; i < point + decimals; ++i)
        fraction.push_back(i >= 0 && i < static_cast<int>(digits.size()) ? digits[i] : '0');
    // Strips leading zeros, so a number below 1 leaves the whole part empty here; fixedWidthDouble
    // puts the single 0 back.
    const auto firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? std::string() : whole.substr(firstDigit);
    return {whole, fraction};
}

std::string padded(std::string text, std::int32_t width) {
    // Compared as signed 64-bit so that a negative width simply pads nothing instead of turning
    // into a huge unsigned length.
    if (static_cast<std::int64_t>(text.size()) < width)
        text.append(static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

} // namespace

std::string fixedWidthDouble(Project &p, double value, std::int32_t width, std::int32_t decimals) {
    return guarded(p, "Form Double function", [&] {
        if (decimals < 0 || decimals > 300 || !std::isfinite(value))
            throw std::invalid_argument("Invalid procedure call or argument");
        auto [whole, fraction] = decimalDigits(value, decimals);
        // The sign is decided after rounding: -0.001 at two places shows as 0.00, without a minus.
        const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                          fraction.find_first_not_of('0') == std::string::npos;
        std::string text =
            (value < 0 && !zero ? "-" : "") + (whole.empty() ? std::string("0") : whole) + "." + fraction;
        return padded(std::move(text), width);
    });
}

std::string fixedWidthLong(Project &p, std::int32_t value, std::int32_t width) {
    return guarded(p, "Form Long function", [&] {
        // Zero becomes an empty text, so its field consists of blanks alone.
        std::string text = value == 0 ? std::string() : std::to_string(value);
        return padded(std::move(text), width);
    });
}

// A cable is a run of neighbouring rows with the same number, so a number that returns later
// counts as a new cable: 1, 2, 1 gives three. The table must therefore be ordered by cable
// beforehand if each number is to count once.
void countElectrodesPerCable(Project &p, const ElectrodeTable &table, std::int32_t &nCables,
                             Array1<std::int32_t> &perCable, Array1<std::int32_t> &offsets) {
    guarded(p, "NelecCable", [&] {
        const int n = table.ub();
        std::vector<int> lastRows;
        for (int j = 1; j <= n - 1; ++j)
            if (table.cable(j) != table.cable(j + 1))
                lastRows.push_back(j);
        // lastRows holds the last row of each cable but the final one. For cables 1 1 1 2 2 it is
        // {3}, so there are 2 cables with 3 and 5 - 3 = 2 electrodes, and offsets 0 and 3.
        nCables = static_cast<std::int32_t>(lastRows.size()) + 1;
        perCable.redim(nCables);
        offsets.redim(nCables);
        if (nCables == 1)
            perCable(1) = n;
        else {
            perCable(1) = lastRows[0];
            std::int32_t sum = perCable(1);
            for (int k = 2; k <= nCables - 1; ++k) {
                perCable(k) = lastRows[k - 1] - lastRows[k - 2];
                sum += perCable(k);
            }
            perCable(nCables) = n - sum;
        }
        offsets(1) = 0;
        for (int k = 2; k <= nCables; ++k)
            offsets(k) = offsets(k - 1) + perCable(k - 1);
    });
}

std::string stripFileType(Project &p, const std::string &path) {
    return guarded(p, "strip File Type function", [&] {
        // Only the last component carries the file's type; folders keep their dots.
        const auto slash = path.find_last_of("/\\");
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // A parser of its own leaves the tokens in sharedParser alone. The default separators must
        // go first, or a blank in a file name would cut it too.
        LineParser parser;
        parser.deleteAllParseChars();
        parser.addParseChar('.');
        parser.addLine(name);
        // Leading dots yield no token, so ".x" gives "x"; a path that ends in a slash has no name
        // and comes back as its folder.
        const std::string stem = parser.tokenCount() < 1 ? std::string() : std::string(parser.token(1));
        return std::string(trimBlanks(folder + stem));
    });
}
