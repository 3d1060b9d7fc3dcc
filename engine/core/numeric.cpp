/*
 * Turns numbers into text rows and back, interpolates along a polyline, combines vectors element
 * by element and sums doubles without losing digits on the way. The free functions share no
 * changing state; those that combine two vectors compare the lengths before their loop, which
 * therefore stays inside both. ExactSum does keep state between calls: add leaves its nonzero
 * partials in rising order of magnitude, and value depends on that order.
 */
#include "engine/core/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// ---- Text ----

void formatNumberRow(WString &out, const DoubleVector &values, const WString &flags,
                     const WString &conversion) {
    // A default width means the default conversion too, whatever conversion is named.
    const bool defaultWidth = flags == WString("DEF");
    WString f = defaultWidth ? WString("15") : flags;
    WString c = defaultWidth || conversion == WString("DEF") ? WString("f") : conversion;
    out = formatDoubleRow(values.items(), f, c);
}

// ---- Interpolation ----

std::optional<DoubleVector> interpolateLinear(DoubleVector queries, DoubleVector x, DoubleVector y) {
    DoubleVector out;
    std::size_t n = x.count();
    if (n < 2 || queries.isEmpty() || y.count() < n)
        return out;
    if (!out.allocate(queries.count()))
        return std::nullopt;
    const std::size_t last = n - 2; // the last segment
    // Decides between the binary search and the scan below; a NaN in x fails the comparison and so
    // leads to the scan.
    bool ascending = true;
    for (std::size_t i = 0; i + 1 < n && ascending; ++i)
        ascending = x[i] <= x[i + 1];
    for (std::size_t k = 0; k < queries.count(); ++k) {
        const double b = queries[k];
        // The segment is the first c whose right end x[c + 1] is at least b, else the last one.
        std::size_t c = 0;
        if (ascending) {
            // Without this case the binary search would put a NaN into the first segment, while
            // the scan runs on to the last.
            if (std::isnan(b)) {
                c = last;
            } else {
                // Starting at x[1] makes the found index minus one the segment: in {0, 1, 2, 3},
                // 2.5 finds index 3 and gives segment 2, -1 finds index 1 and gives 0, and 4 finds
                // the end and is capped to 2.
                auto it = std::lower_bound(x.begin() + 1, x.end(), b);
                c = std::min(static_cast<std::size_t>(it - x.begin()) - 1, last);
            }
        } else {
            while (!(b <= x[c + 1]) && c + 1 < n - 1)
                ++c;
        }
        out[k] = (y[c + 1] - y[c]) / (x[c + 1] - x[c]) * (b - x[c]) + y[c];
    }
    return out;
}

// ---- Number lists from text ----

WString keepNumberCharacters(WString text) {
    static const std::u16string kNumberCharacters = u" 0123456789eE.,i+-TF";
    // Replacing instead of removing keeps neighbours apart: "1;2" becomes "1 2" and not "12".
    for (std::size_t i = 0; i < text.length(); ++i)
        if (kNumberCharacters.find(text[i]) == std::u16string::npos)
            text[i] = u' ';
    return text;
}

NumberListRead readNumberText(WString text, DoubleVector &out) {
    return readNumberWords(std::move(text), out,
                           [](const WString &word, double &value) { return word.toDouble(value); });
}

bool parseNumberText(WString text, DoubleVector &out) {
    return readNumberText(std::move(text), out) == NumberListRead::Read;
}

// ---- Element-wise vector operations ----

std::optional<DoubleVector> addVectors(const DoubleVector &a, const DoubleVector &b) {
    DoubleVector sum;
    // The copy of b already supplies the tail beyond the length of a.
    if (b.count() < a.count() || !sum.assign(b))
        return std::nullopt;
    for (std::size_t i = 0; i < a.count(); ++i)
        sum[i] = a[i] + b[i];
    return sum;
}

std::optional<DoubleVector> multiplyVectors(const DoubleVector &a, const DoubleVector &b) {
    DoubleVector product;
    if (b.count() < a.count() || !product.allocate(a.count()))
        return std::nullopt;
    for (std::size_t i = 0; i < a.count(); ++i)
        product[i] = a[i] * b[i];
    return product;
}

std::optional<DoubleVector> divideVectors(const DoubleVector &a, const DoubleVector &b) {
    DoubleVector quotient;
    if (b.count() < a.count() || !quotient.allocate(a.count()))
        return std::nullopt;
    for (std::size_t i = 0; i < a.count(); ++i)
        quotient[i] = a[i] / b[i];
    return quotient;
}

std::optional<DoubleVector> scaleVector(double x, const DoubleVector &v) {
    DoubleVector scaled;
    if (!scaled.allocate(v.count()))
        return std::nullopt;
    for (std::size_t i = 0; i < v.count(); ++i)
        scaled[i] = x * v[i];
    return scaled;
}

// b may be a itself, since each step reads and writes element i alone.
DoubleVector &multiplyInPlace(DoubleVector &a, const DoubleVector &b) {
    if (b.count() >= a.count())
        for (std::size_t i = 0; i < a.count(); ++i)
            a[i] = a[i] * b[i];
    return a;
}

DoubleVector &divideInPlace(DoubleVector &a, const DoubleVector &b) {
    if (b.count() >= a.count())
        for (std::size_t i = 0; i < a.count(); ++i)
            a[i] = a[i] / b[i];
    return a;
}

std::optional<ByteVector> equalMask(const DoubleVector &v, std::int32_t k) {
    // A 32-bit integer is exact as a double, so the comparison is with k itself.
    const double value = static_cast<double>(k);
    ByteVector mask;
    if (!mask.allocate(v.count()))
        return std::nullopt;
    for (std::size_t i = 0; i < v.count(); ++i)
        mask[i] = v[i] == value ? 1 : 0;
    return mask;
}

// The format texts are released with the parameters.
WString copyText(const WString &s, WString, WString) {
    return s;
}

void ExactSum::add(double value) {
    // Each partial that the value meets is folded into it; what rounding leaves over stays a partial.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        double other = partials_[i];
        // The larger magnitude must come first, or the leftover computed below would not be exact.
        if (std::fabs(value) < std::fabs(other))
            std::swap(value, other);
        const double high = value + other;
        const double low = other - (high - value);
        // kept never passes i, so this cannot overwrite a partial still to be read. Adding 1e16 to
        // {1} leaves {1, 1e16}.
        if (low != 0)
            partials_[kept++] = low;
        value = high;
    }
    if (kept < kMostPartials)
        partials_[kept++] = value;
    count_ = kept;
}

double ExactSum::value() const {
    if (count_ == 0)
        return 0;
    std::size_t n = count_;
    // Adds from the largest partial down and stops at the first remainder, because what lies below
    // can then matter only for a tie.
    double high = partials_[--n], low = 0;
    while (n > 0) {
        const double x = high, y = partials_[--n];
        high = x + y;
        low = y - (high - x);
        if (low != 0)
            break;
    }
    // A sum exactly halfway between two doubles was rounded to even above; the partials below tell
    // which way the exact sum lies from that halfway point.
    if (n > 0 && ((low < 0 && partials_[n - 1] < 0) || (low > 0 && partials_[n - 1] > 0))) {
        // Doubling a remainder of exactly half a unit in the last place gives a whole unit, which
        // adds to high without rounding. For the partials {2^-120, 2^-53, 1}, high is 1 and low is
        // 2^-53; the positive 2^-120 below moves the result up to 1 + 2^-52.
        const double y = low * 2, x = high + y;
        if (y == x - high)
            high = x;
    }
    return high;
}
