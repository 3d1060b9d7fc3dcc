/*
 * Carries out the number work of the vectors as explicit specializations, each bound to one
 * element type: arithmetic, masks, conversions, ranges, sorting and line fitting. Operations that
 * turn one vector into another of equal length mostly pass a small function to mapValues, while
 * the sorts share heapSort and differ in the comparison they hand it. No state is kept between
 * calls beyond the vector's own items_. Running out of memory shows as an empty result or as
 * false, so a caller tells failure from success by the count or the returned flag.
 */
#include "engine/core/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <unordered_set>

#include "engine/core/realkey.h"

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// A new vector of f(v[i]); empty when memory runs out.
template <class Out, class In, class F> Vector<Out> mapValues(const Vector<In> &v, F f) {
    Vector<Out> out;
    // An empty v also gives an empty result, so failure shows only as a count that differs from
    // that of v.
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
    // A single element must leave here: in the loop below, --ir would take ir from 1 to 0, miss
    // the exit test, and the next round would read a(0), before the array.
    if (n == 1) {
        if (order)
            order[0] = 0;
        return;
    }
    auto a = [data](std::size_t k) -> T & { return data[k - 1]; };
    if (order)
        for (std::size_t k = 0; k < n; ++k)
            order[k] = static_cast<std::int64_t>(k);
    // Positions above n / 2 have no children, so building the heap starts at the last parent.
    // While l > 1 each round sinks one more parent; once l is 1 each round retires the largest
    // element. For {2, 3, 1} the build gives {3, 2, 1}, then the rounds give {2, 1, 3} and {1, 2,
    // 3}, with order ending as {2, 0, 1}.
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
            // The last heap element is lifted out before the root, the largest, takes its place.
            // order makes the same moves throughout, which keeps each recorded position with its
            // element.
            v = a(ir);
            if (order) {
                w = order[ir - 1];
                order[ir - 1] = order[0];
            }
            a(ir) = a(1);
            // With one position left the lifted element belongs there, and no sinking is needed.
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
            // The test j < ir comes first so that a(j + 1) is never read from the part already
            // sorted or from past the end.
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
        // v is written once, at the gap where sinking stopped; until then position i holds a stale
        // copy.
        a(i) = v;
        if (order)
            order[i - 1] = w;
    }
}

bool realGreater(double a, double b) {
    return a > b;
}
// Compared as unsigned, -1 is the largest value, so entries marked none gather at the end.
bool indexGreater(std::int64_t a, std::int64_t b) {
    return static_cast<std::uint64_t>(a) > static_cast<std::uint64_t>(b);
}

template <class T, class Greater> bool sortWithOrderImpl(Vector<T> &v, IndexVector &order, Greater greater) {
    std::size_t n = v.count();
    // An empty v succeeds without touching order, which keeps whatever it held.
    if (n == 0)
        return true;
    // order is sized before anything moves, so on failure v is still in its old order.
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
    // A double of 2^63 or more does not fit the signed type, and converting it directly is
    // undefined. Going through the unsigned type keeps the bits: 2^63 becomes the smallest signed
    // value.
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
    // The test is >= because the largest signed value, 2^63 - 1, has no exact double; 2^63 is the
    // first double out of range. On the negative side -2^63 itself fits, hence the strict test.
    if (t >= kTwoTo63)
        return std::numeric_limits<std::int64_t>::max();
    if (t < -kTwoTo63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

} // namespace

// ---- Text ----

template <> WString Vector<double>::toTextRow() const {
    return formatDoubleRow(items_, WString(".15"), WString("g"));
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
    // Multiplying by the rounded reciprocal can differ from a true division in the last bit: with
    // scale 49, the element 49 gives slightly less than 1. Replacing it with e / scale would
    // change results.
    const double reciprocal = 1.0 / scale;
    return mapValues<double>(*this, [reciprocal](double e) { return e * reciprocal; });
}

// v is taken by value and reused as the result, so a moved-in vector needs no new storage. If
// copying the argument fails, v arrives empty and so does the result.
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

// ---- Masks and conversions ----

template <> Vector<std::uint8_t> Vector<double>::notEqualMask(const Vector<double> &other) const {
    ByteVector out;
    if (!out.allocate(items_.size()))
        return out;
    // The length test must stay first, as it guards the read of other[i]. Elements of other past
    // this vector's end are ignored.
    for (std::size_t i = 0; i < items_.size(); ++i)
        out[i] = i >= other.count() || items_[i] != other[i] ? 1 : 0;
    return out;
}

template <> Vector<std::uint8_t> Vector<double>::valueDiffersMask(double x) const {
    return mapValues<std::uint8_t>(*this, [x](double e) -> std::uint8_t { return e != x ? 1 : 0; });
}

// NaN is unequal to -1 and therefore counts as present.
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
    // Counting first lets the result be allocated at its exact size; the second pass uses the same
    // test, so k ends at set. {0, 5, 1} gives {1, 2}.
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
    // The unsigned detour makes the smallest value wrap to the largest, where signed subtraction
    // would overflow.
    return mapValues<std::int64_t>(
        *this, [](std::int64_t e) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(e) - 1u); });
}

// ---- Ranges ----

template <> bool Vector<double>::fillRange(double a, double b, double step) {
    // Tested before the division, so equal ends succeed even with a zero step.
    if (a == b) {
        if (!allocate(1))
            return false;
        items_[0] = a;
        return true;
    }
    // From 0 to 1 by 0.25 this is floor(4) + 1 = 5 values. A zero step gives infinity, stopped by
    // the upper limit below; NaN fails every comparison, so the negated test catches it.
    double n = std::floor(std::fabs((b - a) / step)) + 1.0;
    // A zero step or NaN arguments give no usable count; so does a count beyond any memory.
    if (!(n >= 1.0) || n >= 4611686018427387904.0) {
        clear();
        return false;
    }
    if (!allocate(static_cast<std::size_t>(n)))
        return false;
    // The running sum carries its rounding along, so the last value may miss b slightly. Computing
    // a + i * step would give different bits.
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
    // One value would mean dividing by n - 1 = 0. Filling directly also keeps all 64 bits of a,
    // which the path through double may round.
    if (n == 1 || a == b) {
        fill(a);
        return true;
    }
    const double da = static_cast<double>(static_cast<std::uint64_t>(a));
    const double db = static_cast<double>(static_cast<std::uint64_t>(b));
    const double d = (db - da) / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        // Fractions are cut off: 0 to 10 in 5 values has d = 2.5 and gives 0, 2, 5, 7, 10. A
        // negative d handles a descending range.
        double x = std::trunc(static_cast<double>(i) * d + da);
        std::uint64_t u;
        // Clamping keeps the conversion defined. An end of -1 reads as 2^64 once rounded to
        // double, and the upper clamp turns it back into -1.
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
    // {3, 1, 3, 2} gives {3, 1, 2}. NaN equals nothing, so every NaN is kept. 0.0 and -0.0 are
    // equal, and merge only as long as RealHash gives them the same hash.
    DoubleVector out;
    try {
        std::unordered_set<double, RealHash> taken;
        for (double x : v)
            if (taken.insert(x).second && !out.append(x))
                return DoubleVector();
    } catch (const std::bad_alloc &) {
        // A failure discards the partial list, so a shortened result is never mistaken for the
        // full one.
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

// An empty vector and a match at the first element both answer 0, so callers that may hold no
// elements must check the count first.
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
    // Cleared first so that every false return leaves both outputs at 0.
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
    // For two empty vectors the means are NaN, but the next loop does not run, sxx stays 0 and the
    // answer is false.
    double meanY = sumY / static_cast<double>(n);
    double meanX = sumX / static_cast<double>(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Working with distances from the means gives the slope directly. For x = {0, 1, 2} and y
        // = {1, 3, 5} the means are 1 and 3, sxy = 4 and sxx = 2, so the slope is 2 and the
        // intercept 3 - 2 * 1 = 1.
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
