#include "engine/mesh/triangulation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>

#include "engine/core/numeric.h"

namespace {

// Centre, radius and squared radius of the circle through three corners.
void circleThrough(double x1, double y1, double x2, double y2, double x3, double y3, double &xc, double &yc,
                   double &r, double &rsqr) {
    constexpr double kEpsilon = 1e-8;
    if (std::fabs(y2 - y1) < kEpsilon) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx2 = (x2 + x3) / 2.0;
        const double my2 = (y2 + y3) / 2.0;
        xc = (x1 + x2) / 2.0;
        yc = m2 * (xc - mx2) + my2;
    } else if (std::fabs(y3 - y2) < kEpsilon) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double mx1 = (x1 + x2) / 2.0;
        const double my1 = (y1 + y2) / 2.0;
        xc = (x2 + x3) / 2.0;
        yc = m1 * (xc - mx1) + my1;
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double m2 = -(x3 - x2) / (y3 - y2);
        const double mx1 = (x1 + x2) / 2.0;
        const double mx2 = (x2 + x3) / 2.0;
        const double my1 = (y1 + y2) / 2.0;
        const double my2 = (y2 + y3) / 2.0;
        xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        yc = m1 * (xc - mx1) + my1;
    }
    const double dx = x2 - xc;
    const double dy = y2 - yc;
    rsqr = dx * dx + dy * dy;
    r = std::sqrt(rsqr);
}

// Collinear corners have no circle: the centre or the radius comes out infinite or NaN, and the
// infinite square distance would then pass the test against an infinite squared radius, so that the
// zero-area triangle would claim every later point and drop it from the triangulation. Such a
// triangle holds no point.
bool finiteCircle(double xc, double yc, double r) {
    return std::isfinite(xc) && std::isfinite(yc) && std::isfinite(r);
}

bool insideCircle(double xp, double yp, double xc, double yc, double rsqr) {
    const double dx = xp - xc;
    const double dy = yp - yc;
    return dx * dx + dy * dy <= rsqr;
}

// One bit per triangle slot: set while the triangle is not complete. A second level of bits marks
// the words that hold a set bit, so that finding the next open slot skips complete stretches of the
// list without reading them.
class SlotBits {
public:
    void resize(std::size_t n) {
        words_.resize((n + 63) / 64 + 1, 0);
        summary_.resize(words_.size() / 64 + 1, 0);
    }
    void set(std::size_t i) {
        words_[i / 64] |= std::uint64_t{1} << (i % 64);
        summary_[i / 4096] |= std::uint64_t{1} << ((i / 64) % 64);
    }
    void reset(std::size_t i) {
        std::uint64_t &word = words_[i / 64];
        word &= ~(std::uint64_t{1} << (i % 64));
        if (word == 0)
            summary_[i / 4096] &= ~(std::uint64_t{1} << ((i / 64) % 64));
    }
    bool test(std::size_t i) const { return (words_[i / 64] >> (i % 64)) & 1u; }
    // The first set bit at or after `from`, or `limit` when there is none below it.
    std::size_t next(std::size_t from, std::size_t limit) const {
        if (from >= limit)
            return limit;
        std::size_t w = from / 64;
        const std::uint64_t bits = words_[w] & (~std::uint64_t{0} << (from % 64));
        if (bits != 0)
            return std::min(limit, w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        // The next word with a set bit, through the summary.
        ++w;
        std::size_t s = w / 64;
        std::uint64_t marks = s < summary_.size() ? summary_[s] & (~std::uint64_t{0} << (w % 64)) : 0;
        const std::size_t lastSummary = (limit - 1) / 4096;
        for (;;) {
            if (marks != 0) {
                const std::size_t word = s * 64 + static_cast<std::size_t>(std::countr_zero(marks));
                return std::min(limit, word * 64 + static_cast<std::size_t>(std::countr_zero(words_[word])));
            }
            if (++s > lastSummary || s >= summary_.size())
                return limit;
            marks = summary_[s];
        }
    }

private:
    std::vector<std::uint64_t> words_;
    std::vector<std::uint64_t> summary_;
};

// The triangle list of one triangulation: vertices (positions in x order), the cached circumcircle
// of each triangle and its complete flag.
struct TriangleList {
    std::vector<std::int64_t> a, b, c;
    std::vector<double> xc, yc, r, rsqr;
    SlotBits open;

    std::size_t size() const { return a.size(); }

    void add(std::int64_t p, std::int64_t q, std::int64_t s, const std::vector<double> &x,
             const std::vector<double> &y) {
        double cx = 0, cy = 0, cr = 0, crs = 0;
        circleThrough(x[static_cast<std::size_t>(p)], y[static_cast<std::size_t>(p)],
                      x[static_cast<std::size_t>(q)], y[static_cast<std::size_t>(q)],
                      x[static_cast<std::size_t>(s)], y[static_cast<std::size_t>(s)], cx, cy, cr, crs);
        a.push_back(p);
        b.push_back(q);
        c.push_back(s);
        xc.push_back(cx);
        yc.push_back(cy);
        r.push_back(cr);
        rsqr.push_back(crs);
        open.resize(a.size());
        // Without a circle the triangle can never be removed: it counts as complete at once.
        if (finiteCircle(cx, cy, cr))
            open.set(a.size() - 1);
    }

    // The last triangle moves into slot j, flag included.
    void removeAt(std::size_t j) {
        const std::size_t last = a.size() - 1;
        if (j != last) {
            a[j] = a[last];
            b[j] = b[last];
            c[j] = c[last];
            xc[j] = xc[last];
            yc[j] = yc[last];
            r[j] = r[last];
            rsqr[j] = rsqr[last];
            if (open.test(last))
                open.set(j);
            else
                open.reset(j);
        }
        open.reset(last);
        a.pop_back();
        b.pop_back();
        c.pop_back();
        xc.pop_back();
        yc.pop_back();
        r.pop_back();
        rsqr.pop_back();
    }
};

struct EdgeKeyHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t> &e) const {
        const auto h1 = static_cast<std::uint64_t>(e.first) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(
            h1 ^ (static_cast<std::uint64_t>(e.second) + 0x7F4A7C159E3779B9ull + (h1 << 6) + (h1 >> 2)));
    }
};

// Cancels each edge together with the first later edge that runs the other way between the same
// two points and is not cancelled yet (ends set to -1). Edges repeated in the same direction stay.
void cancelSharedEdges(std::vector<std::int64_t> &from, std::vector<std::int64_t> &to) {
    const std::size_t n = from.size();
    auto cancelled = [&](std::size_t i) { return from[i] == -1 && to[i] == -1; };
    if (n <= 48) {
        for (std::size_t j = 0; j < n; ++j) {
            if (cancelled(j))
                continue;
            for (std::size_t m = j + 1; m < n; ++m) {
                if (from[m] == to[j] && to[m] == from[j]) {
                    from[j] = to[j] = from[m] = to[m] = -1;
                    break;
                }
            }
        }
        return;
    }
    // Same pairing through the positions of every directed edge; a cursor per edge only moves on,
    // since the positions it passes are either before the current edge or cancelled for good.
    struct Positions {
        std::vector<std::size_t> at;
        std::size_t cursor = 0;
    };
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, Positions, EdgeKeyHash> byEdge;
    byEdge.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        byEdge[{from[i], to[i]}].at.push_back(i);
    for (std::size_t j = 0; j < n; ++j) {
        if (cancelled(j))
            continue;
        auto it = byEdge.find({to[j], from[j]});
        if (it == byEdge.end())
            continue;
        Positions &p = it->second;
        while (p.cursor < p.at.size() && (p.at[p.cursor] <= j || cancelled(p.at[p.cursor])))
            ++p.cursor;
        if (p.cursor < p.at.size()) {
            const std::size_t m = p.at[p.cursor++];
            from[j] = to[j] = from[m] = to[m] = -1;
        }
    }
}

// a + b as the rounded sum and its exact rounding error.
void twoSum(double a, double b, double &sum, double &error) {
    sum = a + b;
    const double bPart = sum - a;
    const double aPart = sum - bPart;
    error = (a - aPart) + (b - bPart);
}

// True when the three points lie exactly on one line: the orientation determinant
// x1 y2 - x2 y1 + x2 y3 - x3 y2 + x3 y1 - x1 y3 is summed without rounding (each product split into
// its rounded value and exact error, the twelve parts accumulated as an expansion of non-overlapping
// components), so its sign is exact. Collinear points along a line of equal y (or x) give a zero
// determinant, but its rounded evaluation rarely comes out as exactly 0. Overflowing products give
// false.
bool exactlyCollinear(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double factors[6][2] = {{x1, y2}, {-x2, y1}, {x2, y3}, {-x3, y2}, {x3, y1}, {-x1, y3}};
    double expansion[12];
    std::size_t size = 0;
    for (const auto &f : factors) {
        const double product = f[0] * f[1];
        const double parts[2] = {product, std::fma(f[0], f[1], -product)};
        if (!std::isfinite(product) || !std::isfinite(parts[1]))
            return false;
        for (double part : parts) {
            double carry = part;
            for (std::size_t i = 0; i < size; ++i)
                twoSum(carry, expansion[i], carry, expansion[i]);
            expansion[size++] = carry;
        }
    }
    for (std::size_t i = 0; i < size; ++i)
        if (expansion[i] != 0.0)
            return false;
    return true;
}

bool validVertex(std::int64_t v, std::size_t n) {
    return static_cast<std::uint64_t>(v) < n;
}

} // namespace

bool triangleHasZeroArea(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double area = 0.5 * (x1 * y2 - x2 * y1 + x2 * y3 - x3 * y2 + x3 * y1 - x1 * y3);
    return area == 0.0 || exactlyCollinear(x1, y1, x2, y2, x3, y3);
}

std::optional<IndexVector> sortByTwoKeys(IndexVector &primary, IndexVector &secondary) {
    const std::size_t n = primary.count();
    if (secondary.count() != n)
        return std::nullopt;
    if (n == 0)
        return IndexVector();
    IndexVector p;
    if (!primary.sortWithOrder(p))
        return std::nullopt;
    IndexVector reordered = secondary.gather(p);
    if (reordered.count() != n)
        return std::nullopt;
    secondary = std::move(reordered);
    IndexVector order = std::move(p);
    std::size_t start = 0;
    while (start < n) {
        std::size_t end = start + 1;
        while (end < n && primary[end] == primary[start])
            ++end;
        if (end - start > 1) {
            IndexVector run = secondary.slice(start, end - 1);
            IndexVector q;
            IndexVector runOrder = order.slice(start, end - 1);
            if (run.count() != end - start || runOrder.count() != end - start || !run.sortWithOrder(q))
                return std::nullopt;
            for (std::size_t i = 0; i < run.count(); ++i) {
                secondary[start + i] = run[i];
                order[start + i] = runOrder[static_cast<std::size_t>(q[i])];
            }
        }
        start = end;
    }
    return order;
}

void insertPointSortedByX(double x, double y, double z, DoubleVector &xs, DoubleVector &ys, DoubleVector &zs,
                          std::uint64_t &count) {
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, std::min({xs.count(), ys.count(), zs.count()})));
    std::size_t i = 0;
    while (i < n && (x > xs[i] || std::isnan(xs[i])))
        ++i;
    std::size_t at = i;
    if (i < n && xs[i] == x) {
        while (at < n && xs[at] == x) {
            if (ys[at] == y)
                return;
            ++at;
        }
    }
    if (!xs.insertAt(at, x))
        return;
    if (!ys.insertAt(at, y)) {
        xs.removeAt(at);
        return;
    }
    if (!zs.insertAt(at, z)) {
        xs.removeAt(at);
        ys.removeAt(at);
        return;
    }
    count = n + 1;
}

bool circumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                  double &xc, double &yc, double &r) {
    double rsqr = 0;
    circleThrough(x1, y1, x2, y2, x3, y3, xc, yc, r, rsqr);
    return finiteCircle(xc, yc, r) && insideCircle(xp, yp, xc, yc, rsqr);
}

bool triangulateDelaunay(DoubleVector &xs, DoubleVector &ys, IndexVector &first, IndexVector &second,
                         IndexVector &third) {
    first.clear();
    second.clear();
    third.clear();
    struct Consume {
        DoubleVector &x, &y;
        ~Consume() {
            x.clear();
            y.clear();
        }
    } consume{xs, ys};

    const std::size_t n = xs.count();
    if (ys.count() != n || n == 0)
        return false;
    try {
        IndexVector order;
        if (!xs.sortWithOrder(order))
            return false;
        std::vector<double> x(xs.begin(), xs.end());
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = ys[static_cast<std::size_t>(order[i])];

        double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
        for (std::size_t i = 1; i < n; ++i) {
            minX = std::min(minX, x[i]);
            maxX = std::max(maxX, x[i]);
            minY = std::min(minY, y[i]);
            maxY = std::max(maxY, y[i]);
        }
        std::int64_t ll = -1, ul = -1, lr = -1, ur = -1;
        for (std::size_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::int64_t>(i);
            if (x[i] == minX && y[i] == minY)
                ll = k;
            if (x[i] == minX && y[i] == maxY)
                ul = k;
            if (x[i] == maxX && y[i] == minY)
                lr = k;
            if (x[i] == maxX && y[i] == maxY)
                ur = k;
        }
        if (ll < 0 || ul < 0 || lr < 0 || ur < 0)
            return false;

        TriangleList list;
        list.a.reserve(2 * n + 2);
        list.add(ll, ul, lr, x, y);
        list.add(ur, lr, ul, x, y);

        // Each point tests the open triangles in list order. A triangle whose circle holds the point
        // is removed (the last triangle moves into its slot, which is examined again) and gives its
        // edges; one the point has passed on the right can hold no later point and is marked
        // complete.
        std::vector<std::int64_t> edgeFrom, edgeTo;
        for (std::size_t k = 0; k < n; ++k) {
            const auto kk = static_cast<std::int64_t>(k);
            if (kk == ll || kk == ul || kk == lr || kk == ur)
                continue;
            const double xk = x[k];
            const double yk = y[k];
            edgeFrom.clear();
            edgeTo.clear();
            std::size_t j = list.open.next(0, list.size());
            while (j < list.size()) {
                if (insideCircle(xk, yk, list.xc[j], list.yc[j], list.rsqr[j])) {
                    edgeFrom.push_back(list.a[j]);
                    edgeTo.push_back(list.b[j]);
                    edgeFrom.push_back(list.b[j]);
                    edgeTo.push_back(list.c[j]);
                    edgeFrom.push_back(list.c[j]);
                    edgeTo.push_back(list.a[j]);
                    list.removeAt(j);
                    j = list.open.next(j, list.size());
                } else {
                    if (xk > list.xc[j] + list.r[j])
                        list.open.reset(j);
                    j = list.open.next(j + 1, list.size());
                }
            }
            cancelSharedEdges(edgeFrom, edgeTo);
            for (std::size_t e = 0; e < edgeFrom.size(); ++e)
                if (edgeFrom[e] != -1 || edgeTo[e] != -1)
                    list.add(edgeFrom[e], edgeTo[e], kk, x, y);
        }

        std::vector<std::array<std::int64_t, 3>> kept;
        kept.reserve(list.size());
        for (std::size_t t = 0; t < list.size(); ++t) {
            const std::array<std::int64_t, 3> v{list.a[t], list.b[t], list.c[t]};
            const auto i1 = static_cast<std::size_t>(v[0]);
            const auto i2 = static_cast<std::size_t>(v[1]);
            const auto i3 = static_cast<std::size_t>(v[2]);
            if (!triangleHasZeroArea(x[i1], y[i1], x[i2], y[i2], x[i3], y[i3]))
                kept.push_back(v);
        }
        if (!first.allocate(kept.size()) || !second.allocate(kept.size()) || !third.allocate(kept.size())) {
            first.clear();
            second.clear();
            third.clear();
            return false;
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            first[i] = order[static_cast<std::size_t>(kept[i][0])];
            second[i] = order[static_cast<std::size_t>(kept[i][1])];
            third[i] = order[static_cast<std::size_t>(kept[i][2])];
        }
        return true;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    first.clear();
    second.clear();
    third.clear();
    return false;
}

bool pointInTriangle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3) {
    const bool at1 = xp == x1 && yp == y1;
    const bool at2 = xp == x2 && yp == y2;
    const bool at3 = xp == x3 && yp == y3;
    if (!at1 && !at2 && (yp - y1) * (x2 - x1) - (xp - x1) * (y2 - y1) > 0)
        return false;
    if (!at2 && !at3 && (yp - y2) * (x3 - x2) - (xp - x2) * (y3 - y2) > 0)
        return false;
    if (!at3 && !at1 && (x1 - x3) * (yp - y3) - (xp - x3) * (y1 - y3) > 0)
        return false;
    return true;
}

double planeValueInTriangle(double xp, double yp, std::size_t triangle, const DoubleVector &xs,
                            const DoubleVector &ys, const DoubleVector &zs, const IndexVector &first,
                            const IndexVector &second, const IndexVector &third) {
    if (triangle >= first.count() || triangle >= second.count() || triangle >= third.count())
        return 0.0;
    const std::size_t n = std::min({xs.count(), ys.count(), zs.count()});
    const std::int64_t v[3] = {first[triangle], second[triangle], third[triangle]};
    for (std::int64_t i : v)
        if (!validVertex(i, n))
            return 0.0;
    const auto i1 = static_cast<std::size_t>(v[0]);
    const auto i2 = static_cast<std::size_t>(v[1]);
    const auto i3 = static_cast<std::size_t>(v[2]);
    const double x1 = xs[i1], y1 = ys[i1], z1 = zs[i1];
    const double x2 = xs[i2], y2 = ys[i2], z2 = zs[i2];
    const double x3 = xs[i3], y3 = ys[i3], z3 = zs[i3];
    const double d = (y2 - y3) * x1 + (y3 - y1) * x2 + (y1 - y2) * x3;
    if (d != 0.0) {
        const double a = (z2 - z3) * y1 + (z3 - z1) * y2 + (z1 - z2) * y3;
        const double b = (x2 - x3) * z1 + (x3 - x1) * z2 + (x1 - x2) * z3;
        const double c = -(z3 * y2 - y3 * z2) * x1 - (y3 * z1 - z3 * y1) * x2 - (z2 * y1 - y2 * z1) * x3;
        return -(a * xp + b * yp + c) / d;
    }
    if (x1 == xp && y1 == yp)
        return z1;
    if (x2 == xp && y2 == yp)
        return z2;
    if (x3 == xp && y3 == yp)
        return z3;
    return 0.0;
}

std::int64_t firstTriangleHolding(double xp, double yp, const DoubleVector &xs, const DoubleVector &ys,
                                  const IndexVector &first, const IndexVector &second,
                                  const IndexVector &third) {
    const std::size_t count = std::min({first.count(), second.count(), third.count()});
    const std::size_t n = std::min(xs.count(), ys.count());
    for (std::size_t t = 0; t < count; ++t) {
        if (!validVertex(first[t], n) || !validVertex(second[t], n) || !validVertex(third[t], n))
            continue;
        const auto i1 = static_cast<std::size_t>(first[t]);
        const auto i2 = static_cast<std::size_t>(second[t]);
        const auto i3 = static_cast<std::size_t>(third[t]);
        if (pointInTriangle(xp, yp, xs[i1], ys[i1], xs[i2], ys[i2], xs[i3], ys[i3]))
            return static_cast<std::int64_t>(t);
    }
    return -1;
}

// Why the widened boxes hold every accepted point. Let a triangle be clockwise with smallest angle
// A and longest edge D, and let p lie farther than m from it. Some edge (a, b) has p on its outer
// side at a distance of at least dist(p, triangle) sin(A / 2) from its line (at a vertex the two
// outer edges span the angle pi - (interior angle), so one of them is that far). The edge test
// computes that distance times |b - a| with an absolute error below
// 3.4e-16 |p - a| |b - a| <= 3.4e-16 (1 + D / m) dist(p, triangle) |b - a|, so the test says
// "outside" whenever sin(A / 2) > 3.4e-16 (1 + D / m). With m >= 1e-6 D that bound is below 3.4e-10;
// triangles are registered only when sin(A) / 2 (at most sin(A / 2)) is at least 1e-8, and points
// or vertices beyond 1e150 (where products could overflow) are left to the plain scan.
namespace {
constexpr double kLocatorLimit = 1e150;
constexpr double kMinHalfSine = 1e-8;
constexpr double kMarginFactor = 1e-6;

bool moderate(double v) {
    return std::isfinite(v) && std::fabs(v) <= kLocatorLimit;
}

// Bucket boundaries at quantiles of the given values, strictly rising: where the triangles are
// dense the buckets are narrow.
std::vector<double> quantileBounds(std::vector<double> values, std::size_t buckets) {
    std::sort(values.begin(), values.end());
    std::vector<double> bounds;
    for (std::size_t k = 1; k < buckets; ++k) {
        const double b = values[k * values.size() / buckets];
        if (bounds.empty() || b > bounds.back())
            bounds.push_back(b);
    }
    return bounds;
}

// The bucket of v: the number of boundaries at or below it. Rising with v, so a value inside a
// range lies in a bucket between those of the range's ends.
std::size_t bucketOf(const std::vector<double> &bounds, double v) {
    return static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end(), v) - bounds.begin());
}
} // namespace

bool TriangleLocator::build(const DoubleVector &xs, const DoubleVector &ys, const IndexVector &first,
                            const IndexVector &second, const IndexVector &third) {
    corners_.clear();
    usable_.clear();
    cellStart_.clear();
    cellItems_.clear();
    everywhere_.clear();
    columnBounds_.clear();
    rowBounds_.clear();
    cellsX_ = cellsY_ = 0;
    try {
        const std::size_t count = std::min({first.count(), second.count(), third.count()});
        const std::size_t n = std::min(xs.count(), ys.count());
        corners_.assign(6 * count, 0.0);
        usable_.assign(count, 0);
        std::vector<double> box; // four per registered triangle: x min, x max, y min, y max
        std::vector<std::size_t> boxed;
        for (std::size_t t = 0; t < count; ++t) {
            const std::int64_t v[3] = {first[t], second[t], third[t]};
            if (!validVertex(v[0], n) || !validVertex(v[1], n) || !validVertex(v[2], n))
                continue; // holds no point
            double c[6];
            for (int k = 0; k < 3; ++k) {
                c[2 * k] = xs[static_cast<std::size_t>(v[k])];
                c[2 * k + 1] = ys[static_cast<std::size_t>(v[k])];
            }
            std::copy(c, c + 6, corners_.begin() + static_cast<std::ptrdiff_t>(6 * t));
            usable_[t] = 1;
            bool safe = std::all_of(c, c + 6, moderate);
            if (safe) {
                const double area2 = (c[2] - c[0]) * (c[5] - c[1]) - (c[3] - c[1]) * (c[4] - c[0]);
                const double l12 = std::hypot(c[2] - c[0], c[3] - c[1]);
                const double l23 = std::hypot(c[4] - c[2], c[5] - c[3]);
                const double l31 = std::hypot(c[0] - c[4], c[1] - c[5]);
                const double d = std::max({l12, l23, l31});
                const double half = std::fabs(area2) * 0.5;
                safe = area2 < 0 && d >= 1e-100 && half / (l12 * l31) >= kMinHalfSine &&
                       half / (l12 * l23) >= kMinHalfSine && half / (l23 * l31) >= kMinHalfSine;
                if (safe) {
                    double biggest = 0;
                    for (double q : c)
                        biggest = std::max(biggest, std::fabs(q));
                    const double m = std::max(kMarginFactor * d, 1e-12 * biggest);
                    box.push_back(std::min({c[0], c[2], c[4]}) - m);
                    box.push_back(std::max({c[0], c[2], c[4]}) + m);
                    box.push_back(std::min({c[1], c[3], c[5]}) - m);
                    box.push_back(std::max({c[1], c[3], c[5]}) + m);
                    boxed.push_back(t);
                }
            }
            if (!safe)
                everywhere_.push_back(t);
        }
        if (boxed.empty())
            return true;

        // About one bucket per registered triangle, bounded by the quantiles of the box centres.
        const std::size_t registered = boxed.size();
        std::vector<double> centreX(registered), centreY(registered);
        for (std::size_t i = 0; i < registered; ++i) {
            centreX[i] = 0.5 * (box[4 * i] + box[4 * i + 1]);
            centreY[i] = 0.5 * (box[4 * i + 2] + box[4 * i + 3]);
        }
        const auto perAxis = static_cast<std::size_t>(
            std::clamp(std::ceil(std::sqrt(static_cast<double>(registered))), 1.0, 2048.0));
        columnBounds_ = quantileBounds(std::move(centreX), perAxis);
        rowBounds_ = quantileBounds(std::move(centreY), perAxis);
        cellsX_ = columnBounds_.size() + 1;
        cellsY_ = rowBounds_.size() + 1;
        const std::size_t cells = cellsX_ * cellsY_;

        // Triangles whose boxes would cover too many buckets are tested for every point instead.
        const std::size_t budget = 32 * registered + cells;
        std::size_t total = 0;
        std::vector<std::size_t> span(4 * registered);
        std::vector<char> inCells(registered, 0);
        cellStart_.assign(cells + 1, 0);
        for (std::size_t i = 0; i < registered; ++i) {
            const std::size_t c0 = bucketOf(columnBounds_, box[4 * i]);
            const std::size_t c1 = bucketOf(columnBounds_, box[4 * i + 1]);
            const std::size_t r0 = bucketOf(rowBounds_, box[4 * i + 2]);
            const std::size_t r1 = bucketOf(rowBounds_, box[4 * i + 3]);
            const std::size_t cover = (c1 - c0 + 1) * (r1 - r0 + 1);
            if (total + cover > budget)
                continue;
            total += cover;
            inCells[i] = 1;
            span[4 * i] = c0;
            span[4 * i + 1] = c1;
            span[4 * i + 2] = r0;
            span[4 * i + 3] = r1;
            for (std::size_t r = r0; r <= r1; ++r)
                for (std::size_t c = c0; c <= c1; ++c)
                    ++cellStart_[r * cellsX_ + c + 1];
        }
        for (std::size_t c = 0; c < cells; ++c)
            cellStart_[c + 1] += cellStart_[c];
        cellItems_.assign(total, 0);
        std::vector<std::size_t> fill(cellStart_.begin(), cellStart_.end() - 1);
        std::vector<std::size_t> extra;
        for (std::size_t i = 0; i < registered; ++i) {
            if (!inCells[i]) {
                extra.push_back(boxed[i]);
                continue;
            }
            for (std::size_t r = span[4 * i + 2]; r <= span[4 * i + 3]; ++r)
                for (std::size_t c = span[4 * i]; c <= span[4 * i + 1]; ++c)
                    cellItems_[fill[r * cellsX_ + c]++] = boxed[i];
        }
        if (!extra.empty()) {
            std::vector<std::size_t> merged;
            merged.reserve(everywhere_.size() + extra.size());
            std::merge(everywhere_.begin(), everywhere_.end(), extra.begin(), extra.end(),
                       std::back_inserter(merged));
            everywhere_.swap(merged);
        }
        return true;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    corners_.clear();
    usable_.clear();
    cellStart_.clear();
    cellItems_.clear();
    everywhere_.clear();
    columnBounds_.clear();
    rowBounds_.clear();
    cellsX_ = cellsY_ = 0;
    return false;
}

bool TriangleLocator::holds(std::size_t t, double xp, double yp) const {
    if (!usable_[t])
        return false;
    const double *c = corners_.data() + 6 * t;
    return pointInTriangle(xp, yp, c[0], c[1], c[2], c[3], c[4], c[5]);
}

std::int64_t TriangleLocator::scanAll(double xp, double yp) const {
    const std::size_t count = corners_.size() / 6;
    for (std::size_t t = 0; t < count; ++t)
        if (holds(t, xp, yp))
            return static_cast<std::int64_t>(t);
    return -1;
}

std::int64_t TriangleLocator::find(double xp, double yp) const {
    if (!moderate(xp) || !moderate(yp))
        return scanAll(xp, yp);
    const std::size_t *cell = nullptr;
    const std::size_t *cellEnd = nullptr;
    if (cellsX_ > 0) {
        const std::size_t c = bucketOf(columnBounds_, xp) + cellsX_ * bucketOf(rowBounds_, yp);
        cell = cellItems_.data() + cellStart_[c];
        cellEnd = cellItems_.data() + cellStart_[c + 1];
    }
    // The bucket's triangles and those tested everywhere, together in ascending order.
    std::size_t k = 0;
    for (;;) {
        const bool haveCell = cell != cellEnd;
        const bool haveOther = k < everywhere_.size();
        if (!haveCell && !haveOther)
            return -1;
        std::size_t t = 0;
        if (haveCell && (!haveOther || *cell < everywhere_[k]))
            t = *cell++;
        else
            t = everywhere_[k++];
        if (holds(t, xp, yp))
            return static_cast<std::int64_t>(t);
    }
}
