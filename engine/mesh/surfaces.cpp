#include "engine/mesh/surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/core/realkey.h"
#include "engine/mesh/triangulation.h"

namespace {

bool fail(const char *text) {
    logError(WString(text));
    return false;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Smallest and largest value, NaN left out (an all-NaN list gives +inf and -inf).
void extent(const DoubleVector &v, double &lo, double &hi) {
    lo = kInfinity;
    hi = -kInfinity;
    for (double x : v) {
        if (x < lo)
            lo = x;
        if (x > hi)
            hi = x;
    }
}

// A quarter of the smallest non-zero distance between two of the values, starting from their
// range. Sorting the values first finds the same distance as comparing every pair: in ascending
// order no distance is smaller than the gaps between neighbours it spans.
double quarterSpacing(const DoubleVector &values) {
    std::vector<double> v;
    v.reserve(values.count());
    for (double x : values)
        if (std::isfinite(x))
            v.push_back(x);
    if (v.size() < 2)
        return 0.0;
    std::sort(v.begin(), v.end());
    double best = v.back() - v.front();
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const double d = v[i + 1] - v[i];
        if (d != 0.0 && d < best)
            best = d;
    }
    return best * 0.25;
}

bool usableWidth(double w) {
    return w > 0.0 && std::isfinite(w);
}

// The whole-number part of a non-negative quotient as a key; NaN gives 0, values past 2^64 the
// largest key.
std::int64_t bucketKey(double q) {
    if (!(q >= 0.0))
        return 0;
    if (q >= 18446744073709551616.0)
        return -1;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(q));
}

// Keys along one axis: buckets of the given width from the smallest coordinate, or, without a usable
// width, the rank of each exact coordinate among the distinct ones (NaN last). None when memory runs
// out.
std::optional<IndexVector> axisKeys(const DoubleVector &coords, double lowest, double width) {
    IndexVector keys;
    if (!keys.allocate(coords.count()))
        return std::nullopt;
    if (usableWidth(width)) {
        for (std::size_t i = 0; i < coords.count(); ++i)
            keys[i] = bucketKey((coords[i] - lowest) / width);
        return keys;
    }
    std::vector<double> distinct;
    try {
        distinct.reserve(coords.count());
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    for (double x : coords)
        if (!std::isnan(x))
            distinct.push_back(x);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::size_t i = 0; i < coords.count(); ++i) {
        if (std::isnan(coords[i])) {
            keys[i] = -1;
            continue;
        }
        keys[i] = static_cast<std::int64_t>(std::lower_bound(distinct.begin(), distinct.end(), coords[i]) -
                                            distinct.begin());
    }
    return keys;
}

bool interpolate(JobContext &job, const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                 const DoubleVector &qx, const DoubleVector &qy, DoubleVector &out, int depth);

// Points along one line through v = slope u + intercept: linear interpolation over the position
// along the line.
bool alongLine(const DoubleVector &u, const DoubleVector &v, const DoubleVector &z, const DoubleVector &qu,
               const DoubleVector &qv, double slope, double intercept, DoubleVector &out) {
    const std::size_t n = u.count();
    const std::size_t m = qu.count();
    const double scale = 1.0 + slope * slope;
    DoubleVector t, qt;
    if (!t.allocate(n) || !qt.allocate(m))
        return fail(msg::kMemory);
    double lo = kInfinity, hi = -kInfinity;
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = ((v[i] - intercept) * slope + u[i]) / scale;
        if (t[i] < lo)
            lo = t[i];
        if (t[i] > hi)
            hi = t[i];
    }
    const double range = hi - lo;
    if (!(range > 0.0))
        return false; // a single position along the line
    for (std::size_t i = 0; i < n; ++i)
        t[i] = (t[i] - lo) / range;
    for (std::size_t k = 0; k < m; ++k)
        qt[k] = (((qv[k] - intercept) * slope + qu[k]) / scale - lo) / range;

    IndexVector order;
    if (!t.sortWithOrder(order))
        return fail(msg::kMemory);
    DoubleVector knots, heights;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && t[i] == t[i - 1])
            continue;
        if (!knots.append(t[i]) || !heights.append(z[static_cast<std::size_t>(order[i])]))
            return fail(msg::kMemory);
    }
    if (knots.count() < 2)
        return false;
    if (m == 0) {
        out.clear();
        return true;
    }
    std::optional<DoubleVector> values =
        interpolateLinear(std::move(qt), std::move(knots), std::move(heights));
    if (!values || values->count() != m)
        return fail(msg::kMemory);
    out = std::move(*values);
    return true;
}

// Bucket widths: a quarter of the query spacing per axis. Query positions that all share one x
// (or one y) have no spacing along it; that axis then takes the other axis's width, and with no
// spacing at all points are merged only where they coincide exactly.
void bucketWidths(const DoubleVector &qx, const DoubleVector &qy, double &widthX, double &widthY) {
    widthX = quarterSpacing(qx);
    widthY = quarterSpacing(qy);
    if (!usableWidth(widthX))
        widthX = widthY;
    if (!usableWidth(widthY))
        widthY = widthX;
}

// One point per bucket: the mean of the points that fall into it, in the order of the buckets' keys.
bool bucketAverages(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z, double minX,
                    double minY, double widthX, double widthY, DoubleVector &px, DoubleVector &py,
                    DoubleVector &pz) {
    const std::size_t n = x.count();
    std::optional<IndexVector> xKeys = axisKeys(x, minX, widthX);
    std::optional<IndexVector> yKeys = axisKeys(y, minY, widthY);
    if (!xKeys || !yKeys || xKeys->count() != n || yKeys->count() != n)
        return fail(msg::kMemory);
    IndexVector &kx = *xKeys, &ky = *yKeys;
    const std::optional<IndexVector> sorted = sortByTwoKeys(kx, ky);
    if (!sorted || sorted->count() != n)
        return fail(msg::kMemory);
    const IndexVector &order = *sorted;

    std::size_t start = 0;
    while (start < n) {
        std::size_t end = start + 1;
        while (end < n && kx[end] == kx[start] && ky[end] == ky[start])
            ++end;
        double sx = 0, sy = 0, sz = 0;
        double loX = kInfinity, hiX = -kInfinity, loY = kInfinity, hiY = -kInfinity;
        for (std::size_t i = start; i < end; ++i) {
            const auto p = static_cast<std::size_t>(order[i]);
            sx += x[p];
            sy += y[p];
            sz += z[p];
            loX = std::min(loX, x[p]);
            hiX = std::max(hiX, x[p]);
            loY = std::min(loY, y[p]);
            hiY = std::max(hiY, y[p]);
        }
        const auto count = static_cast<double>(end - start);
        // The mean stays within its points: rounding must not carry it past the extent of the data,
        // whose corners the triangulation needs to find again.
        const double mx = std::clamp(sx / count, loX, hiX), my = std::clamp(sy / count, loY, hiY);
        if (!px.append(std::isnan(sx) ? sx / count : mx) || !py.append(std::isnan(sy) ? sy / count : my) ||
            !pz.append(sz / count))
            return fail(msg::kMemory);
        start = end;
    }
    return true;
}

// Corners of the extent of points and queries, each added when no point lies on it exactly; it takes
// the height of the point nearest to it.
bool addMissingCorners(const double (&corners)[4][2], DoubleVector &px, DoubleVector &py, DoubleVector &pz,
                       std::uint64_t &count) {
    for (const auto &corner : corners) {
        bool present = false;
        for (std::size_t i = 0; i < count && !present; ++i)
            present = px[i] == corner[0] && py[i] == corner[1];
        if (present)
            continue;
        double best = kInfinity;
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double d = std::sqrt((px[i] - corner[0]) * (px[i] - corner[0]) +
                                       (py[i] - corner[1]) * (py[i] - corner[1]));
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        const std::uint64_t before = count;
        insertPointSortedByX(corner[0], corner[1], pz[nearest], px, py, pz, count);
        if (count == before)
            return fail(msg::kMemory);
    }
    return true;
}

// Exact duplicates: the last one stays.
bool dropDuplicatePoints(const DoubleVector &px, const DoubleVector &py, const DoubleVector &pz,
                         std::uint64_t count, DoubleVector (&kept)[3]) {
    std::vector<char> keep(count, 1);
    {
        std::unordered_set<RealKey<2>, RealHash> later;
        later.reserve(count);
        for (std::size_t i = count; i-- > 0;) {
            if (std::isnan(px[i]) || std::isnan(py[i]))
                continue;
            if (!later.insert(RealKey<2>{px[i], py[i]}).second)
                keep[i] = 0;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        if (keep[i] && (!kept[0].append(px[i]) || !kept[1].append(py[i]) || !kept[2].append(pz[i])))
            return fail(msg::kMemory);
    return true;
}

// Triangulation of the points and, at each query, the value of the plane through its triangle.
bool planeValues(const DoubleVector (&kept)[3], const DoubleVector &qx, const DoubleVector &qy,
                 DoubleVector &out) {
    const std::size_t m = qx.count();
    DoubleVector tx(kept[0]), ty(kept[1]);
    if (tx.count() != kept[0].count() || ty.count() != kept[1].count())
        return fail(msg::kMemory);
    IndexVector first, second, third;
    if (!triangulateDelaunay(tx, ty, first, second, third))
        return fail(msg::kFatalError);
    TriangleLocator locator;
    if (!locator.build(kept[0], kept[1], first, second, third) || !out.allocate(m))
        return fail(msg::kMemory);
    for (std::size_t k = 0; k < m; ++k) {
        const std::int64_t t = locator.find(qx[k], qy[k]);
        out[k] = t < 0 ? kHeightOutsideTriangles
                       : planeValueInTriangle(qx[k], qy[k], static_cast<std::size_t>(t), kept[0], kept[1],
                                              kept[2], first, second, third);
    }
    return true;
}

// A genuine two-dimensional spread: bucket averaging, corner points, triangulation, plane values.
bool overTriangles(JobContext &job, const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                   const DoubleVector &qx, const DoubleVector &qy, DoubleVector &out, int depth) {
    if (qx.count() == 0) {
        out.clear();
        return true;
    }
    double minX, maxX, minY, maxY, minQX, maxQX, minQY, maxQY;
    extent(x, minX, maxX);
    extent(y, minY, maxY);
    extent(qx, minQX, maxQX);
    extent(qy, minQY, maxQY);

    double widthX = 0, widthY = 0;
    bucketWidths(qx, qy, widthX, widthY);
    DoubleVector px, py, pz;
    if (!bucketAverages(x, y, z, minX, minY, widthX, widthY, px, py, pz))
        return false;

    const double lowX = std::min(minX, minQX), highX = std::max(maxX, maxQX);
    const double lowY = std::min(minY, minQY), highY = std::max(maxY, maxQY);
    const double corners[4][2] = {{lowX, lowY}, {lowX, highY}, {highX, lowY}, {highX, highY}};
    std::uint64_t count = px.count();
    if (!addMissingCorners(corners, px, py, pz, count))
        return false;

    DoubleVector kept[3];
    if (!dropDuplicatePoints(px, py, pz, count, kept))
        return false;
    if (kept[0].count() < 3) {
        if (depth > 0)
            return fail(msg::kBadParameter);
        return interpolate(job, kept[0], kept[1], kept[2], qx, qy, out, depth + 1);
    }
    return planeValues(kept, qx, qy, out);
}

bool interpolate(JobContext &job, const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                 const DoubleVector &qx, const DoubleVector &qy, DoubleVector &out, int depth) {
    const std::size_t n = x.count();
    const std::size_t m = qx.count();
    if (y.count() != n || z.count() != n || qy.count() != m || n == 0)
        return fail(msg::kBadParameter);
    if (n == 1) {
        if (!out.allocate(m))
            return fail(msg::kMemory);
        out.fill(z[0]);
        return true;
    }

    // Do the points lie along one line? Fit y over x, or x over y when every x is the same.
    double slope = 0, intercept = 0;
    bool transposed = false;
    if (!x.linearFit(y, slope, intercept)) {
        if (!y.linearFit(x, slope, intercept))
            return fail(msg::kBadParameter);
        transposed = true;
    }
    const DoubleVector &u = transposed ? y : x;
    const DoubleVector &v = transposed ? x : y;
    double off = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = std::fabs(slope * u[i] + intercept - v[i]);
        if (d > off)
            off = d;
    }
    const double norm = std::sqrt(slope * slope + 1.0);
    if (slope != 0.0)
        off /= std::fabs(slope) * norm;
    double lowU, highU;
    extent(u, lowU, highU);
    if (norm * (highU - lowU) / 1000.0 > off)
        return alongLine(u, v, z, transposed ? qy : qx, transposed ? qx : qy, slope, intercept, out);
    return overTriangles(job, x, y, z, qx, qy, out, depth);
}

} // namespace

bool interpolateScattered(JobContext &job, const DoubleVector &x, const DoubleVector &y,
                          const DoubleVector &z, const DoubleVector &qx, const DoubleVector &qy,
                          DoubleVector &out) {
    try {
        return interpolate(job, x, y, z, qx, qy, out, 0);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    return fail(msg::kMemory);
}
