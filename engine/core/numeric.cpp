#include "engine/core/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "engine/core/realkey.h"

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// A new vector of f(v[i]); empty when memory runs out.
template <class Out, class In, class F> Vector<Out> mapValues(const Vector<In> &v, F f) {
    Vector<Out> out;
    if (!out.allocate(v.count()))
        return out;
    for (std::size_t i = 0; i < v.count(); ++i)
        out[i] = f(v[i]);
    return out;
}

// The heap sort of the engine, ascending, on data[0..n-1] with 1-based positions in the steps below.
// It is not stable; the order it leaves equal keys in is part of its results, so every step stays
// as it is: the right child is taken only when strictly greater, and an element moves down only
// past strictly greater ones. order (when given) ends holding the position before sorting of the
// element at each position.
template <class T, class Greater>
void heapSort(T *data, std::int64_t *order, std::size_t n, Greater greater) {
    if (n == 0)
        return;
    if (n == 1) {
        if (order)
            order[0] = 0;
        return;
    }
    auto a = [data](std::size_t k) -> T & { return data[k - 1]; };
    if (order)
        for (std::size_t k = 0; k < n; ++k)
            order[k] = static_cast<std::int64_t>(k);
    std::size_t l = n / 2 + 1;
    std::size_t ir = n;
    for (;;) {
        T v;
        std::int64_t w = 0;
        if (l > 1) {
            --l;
            v = a(l);
            if (order)
                w = order[l - 1];
        } else {
            v = a(ir);
            if (order) {
                w = order[ir - 1];
                order[ir - 1] = order[0];
            }
            a(ir) = a(1);
            if (--ir == 1) {
                a(1) = v;
                if (order)
                    order[0] = w;
                return;
            }
        }
        std::size_t i = l;
        std::size_t j = l + l;
        while (j <= ir) {
            if (j < ir && greater(a(j + 1), a(j)))
                ++j;
            if (!greater(a(j), v))
                break;
            a(i) = a(j);
            if (order)
                order[i - 1] = order[j - 1];
            i = j;
            j += j;
        }
        a(i) = v;
        if (order)
            order[i - 1] = w;
    }
}

bool realGreater(double a, double b) {
    return a > b;
}
bool indexGreater(std::int64_t a, std::int64_t b) {
    return static_cast<std::uint64_t>(a) > static_cast<std::uint64_t>(b);
}

template <class T, class Greater> bool sortWithOrderImpl(Vector<T> &v, IndexVector &order, Greater greater) {
    std::size_t n = v.count();
    if (n == 0)
        return true;
    if (order.count() != n && !order.allocate(n))
        return false;
    heapSort(v.data(), order.data(), n, greater);
    return true;
}

// Value truncated toward zero into an index element: values up to 2^64 wrap into the unsigned
// range (so 2^64 - 1 reads as -1), NaN gives -1 (none), out-of-range values saturate.
std::int64_t truncateToIndex(double x) {
    if (std::isnan(x))
        return -1;
    double t = std::trunc(x);
    if (t >= kTwoTo64)
        return -1;
    if (t >= kTwoTo63)
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(t));
    if (t < -kTwoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

// Value truncated toward zero as a signed 64-bit integer; NaN gives -1, out-of-range values saturate.
std::int64_t truncateToSigned(double x) {
    if (std::isnan(x))
        return -1;
    double t = std::trunc(x);
    if (t >= kTwoTo63)
        return std::numeric_limits<std::int64_t>::max();
    if (t < -kTwoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

} // namespace

// ---- Text ----

void formatNumberRow(WString &out, const DoubleVector &values, const WString &flags,
                     const WString &conversion) {
    // A default width means the default conversion too, whatever conversion is named.
    const bool defaultWidth = flags == WString("DEF");
    WString f = defaultWidth ? WString("15") : flags;
    WString c = defaultWidth || conversion == WString("DEF") ? WString("f") : conversion;
    std::u16string text;
    for (std::size_t i = 0; i < values.count(); ++i) {
        if (i > 0)
            text += u'\t';
        text += formatDouble(values[i], f, c).units();
    }
    out = WString(std::move(text));
}

template <> WString Vector<double>::toTextRow() const {
    WString out;
    formatNumberRow(out, *this, WString(".15"), WString("g"));
    return out;
}

// ---- Arithmetic ----

template <> Vector<double> Vector<double>::plus(double x) const {
    return mapValues<double>(*this, [x](double e) { return e + x; });
}

template <> Vector<double> Vector<double>::minus(double x) const {
    return mapValues<double>(*this, [x](double e) { return e - x; });
}

template <> Vector<double> Vector<double>::times(double x) const {
    return mapValues<double>(*this, [x](double e) { return x * e; });
}

template <> Vector<double> Vector<double>::dividedByIpScale(double scale) const {
    const double reciprocal = 1.0 / scale;
    return mapValues<double>(*this, [reciprocal](double e) { return e * reciprocal; });
}

template <> Vector<double> Vector<double>::scalarPlus(double x, Vector<double> v) {
    for (double &e : v)
        e = x + e;
    return v;
}

template <> Vector<double> Vector<double>::scalarMinus(double x, Vector<double> v) {
    for (double &e : v)
        e = x - e;
    return v;
}

template <> Vector<double> Vector<double>::scalarOver(double x, Vector<double> v) {
    for (double &e : v)
        e = x / e;
    return v;
}

template <> void Vector<double>::addInPlace(const Vector<double> &other) {
    std::size_t n = std::min(items_.size(), other.count());
    for (std::size_t i = 0; i < n; ++i)
        items_[i] += other[i];
}

template <> void Matrix<double>::subtractInPlace(double x) {
    for (std::size_t r = 0; r < rows_; ++r)
        for (std::size_t c = 0; c < cols_; ++c)
            (*this)(r, c) -= x;
}

template <> Matrix<double> Matrix<double>::minus(Matrix<double> m, double x) {
    m.subtractInPlace(x);
    return m;
}

template <> Matrix<double> Matrix<double>::scalarPlus(Matrix<double> m, double x) {
    for (std::size_t r = 0; r < m.rows(); ++r)
        for (std::size_t c = 0; c < m.columns(); ++c)
            m(r, c) = x + m(r, c);
    return m;
}

// ---- Masks and conversions ----

template <> Vector<std::uint8_t> Vector<double>::notEqualMask(const Vector<double> &other) const {
    ByteVector out;
    if (!out.allocate(items_.size()))
        return out;
    for (std::size_t i = 0; i < items_.size(); ++i)
        out[i] = i >= other.count() || items_[i] != other[i] ? 1 : 0;
    return out;
}

template <> Vector<std::uint8_t> Vector<double>::valueDiffersMask(double x) const {
    return mapValues<std::uint8_t>(*this, [x](double e) -> std::uint8_t { return e != x ? 1 : 0; });
}

template <> Vector<std::uint8_t> Vector<double>::presentMask() const {
    return mapValues<std::uint8_t>(*this, [](double e) -> std::uint8_t { return e != -1.0 ? 1 : 0; });
}

template <> Vector<std::uint8_t> Vector<std::int64_t>::presentMask() const {
    return mapValues<std::uint8_t>(*this, [](std::int64_t e) -> std::uint8_t { return e != -1 ? 1 : 0; });
}

template <> Vector<std::uint8_t> Vector<std::int64_t>::valueMask(std::int64_t value) const {
    return mapValues<std::uint8_t>(*this,
                                   [value](std::int64_t e) -> std::uint8_t { return e == value ? 1 : 0; });
}

template <> bool Vector<std::uint8_t>::any() const {
    return std::any_of(items_.begin(), items_.end(), [](std::uint8_t b) { return b != 0; });
}

template <> Vector<std::int64_t> Vector<std::uint8_t>::indicesOfSet() const {
    IndexVector out;
    std::size_t set = static_cast<std::size_t>(
        std::count_if(items_.begin(), items_.end(), [](std::uint8_t b) { return b != 0; }));
    if (!out.allocate(set))
        return out;
    std::size_t k = 0;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] != 0)
            out[k++] = static_cast<std::int64_t>(i);
    return out;
}

template <> Vector<std::int64_t> Vector<double>::toIndexVector() const {
    return mapValues<std::int64_t>(*this, truncateToIndex);
}

template <> Vector<std::int64_t> Vector<double>::toSignedVector() const {
    return mapValues<std::int64_t>(*this, truncateToSigned);
}

template <> Vector<std::int64_t> Vector<std::int64_t>::minusOne() const {
    return mapValues<std::int64_t>(
        *this, [](std::int64_t e) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(e) - 1u); });
}

// ---- Ranges ----

template <> bool Vector<double>::fillRange(double a, double b, double step) {
    if (a == b) {
        if (!allocate(1))
            return false;
        items_[0] = a;
        return true;
    }
    double n = std::floor(std::fabs((b - a) / step)) + 1.0;
    // A zero step or NaN arguments give no usable count; so does a count beyond any memory.
    if (!(n >= 1.0) || n >= 4611686018427387904.0) {
        clear();
        return false;
    }
    if (!allocate(static_cast<std::size_t>(n)))
        return false;
    double value = a;
    for (double &e : items_) {
        e = value;
        value += step;
    }
    return true;
}

template <> bool Vector<std::int64_t>::linspace(std::int64_t a, std::int64_t b, std::size_t n) {
    if (n == 0) {
        clear();
        return true;
    }
    if (!allocate(n))
        return false;
    if (n == 1 || a == b) {
        fill(a);
        return true;
    }
    const double da = static_cast<double>(static_cast<std::uint64_t>(a));
    const double db = static_cast<double>(static_cast<std::uint64_t>(b));
    const double d = (db - da) / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        double x = std::trunc(static_cast<double>(i) * d + da);
        std::uint64_t u;
        if (!(x > 0.0))
            u = 0;
        else if (x >= kTwoTo64)
            u = std::numeric_limits<std::uint64_t>::max();
        else
            u = static_cast<std::uint64_t>(x);
        items_[i] = static_cast<std::int64_t>(u);
    }
    return true;
}

// ---- Order ----

template <> void Vector<double>::sort() {
    heapSort(items_.data(), nullptr, items_.size(), realGreater);
}

template <> bool Vector<double>::sortWithOrder(Vector<std::int64_t> &order) {
    return sortWithOrderImpl(*this, order, realGreater);
}

template <> bool Vector<std::int64_t>::sortWithOrder(Vector<std::int64_t> &order) {
    return sortWithOrderImpl(*this, order, indexGreater);
}

template <> Vector<std::int64_t> Vector<std::int64_t>::sorted(Vector<std::int64_t> v) {
    heapSort(v.data(), nullptr, v.count(), indexGreater);
    return v;
}

// A set of the values taken so far keeps this linear; it finds exactly the equal values that a
// comparison with every taken value would find.
template <> Vector<double> Vector<double>::unique(Vector<double> v) {
    DoubleVector out;
    try {
        std::unordered_set<double, RealHash> taken;
        for (double x : v)
            if (taken.insert(x).second && !out.append(x))
                return DoubleVector();
    } catch (const std::bad_alloc &) {
        return DoubleVector();
    }
    return out;
}

template <> Vector<std::int64_t> Vector<std::int64_t>::unique(Vector<std::int64_t> v) {
    IndexVector out;
    try {
        std::unordered_set<std::int64_t> taken;
        for (std::int64_t x : v)
            if (taken.insert(x).second && !out.append(x))
                return IndexVector();
    } catch (const std::bad_alloc &) {
        return IndexVector();
    }
    return out;
}

template <> std::size_t Vector<double>::nearestIndex(double x) const {
    if (items_.empty())
        return 0;
    std::size_t best = 0;
    double bestDistance = std::fabs(items_[0] - x);
    for (std::size_t i = 1; i < items_.size(); ++i) {
        double distance = std::fabs(items_[i] - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// ---- Fitting ----

template <> bool Vector<double>::linearFit(const Vector<double> &y, double &slope, double &intercept) const {
    slope = 0;
    intercept = 0;
    std::size_t n = items_.size();
    if (n != y.count())
        return false;
    double sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sumY += y[i];
        sumX += items_[i];
    }
    double meanY = sumY / static_cast<double>(n);
    double meanX = sumX / static_cast<double>(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double dx = items_[i] - meanX;
        sxy += (y[i] - meanY) * dx;
        sxx += dx * dx;
    }
    if (sxx == 0)
        return false;
    slope = sxy / sxx;
    intercept = meanY - slope * meanX;
    return true;
}

std::optional<DoubleVector> interpolateLinear(DoubleVector queries, DoubleVector x, DoubleVector y) {
    DoubleVector out;
    std::size_t n = x.count();
    if (n < 2 || queries.isEmpty() || y.count() < n)
        return out;
    if (!out.allocate(queries.count()))
        return std::nullopt;
    const std::size_t last = n - 2; // the last segment
    bool ascending = true;
    for (std::size_t i = 0; i + 1 < n && ascending; ++i)
        ascending = x[i] <= x[i + 1];
    for (std::size_t k = 0; k < queries.count(); ++k) {
        const double b = queries[k];
        // The segment is the first c whose right end x[c + 1] is at least b, else the last one.
        std::size_t c = 0;
        if (ascending) {
            if (std::isnan(b)) {
                c = last;
            } else {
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
        if (std::fabs(value) < std::fabs(other))
            std::swap(value, other);
        const double high = value + other;
        const double low = other - (high - value);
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
        const double y = low * 2, x = high + y;
        if (y == x - high)
            high = x;
    }
    return high;
}
