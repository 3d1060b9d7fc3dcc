#include "mainapp/mesh/planetriangulation.h"

#include <algorithm>
#include <cmath>

namespace {

// Position along a Hilbert curve over a 65536 x 65536 grid: points close on the curve are close in the plane.
std::uint64_t hilbertIndex(std::uint32_t x, std::uint32_t y) {
    constexpr std::uint32_t kSide = 1u << 16;
    std::uint64_t d = 0;
    for (std::uint32_t s = kSide / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = kSide - 1 - x;
                y = kSide - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

int next(int k) {
    return k == 2 ? 0 : k + 1;
}
int prev(int k) {
    return k == 0 ? 2 : k - 1;
}

} // namespace

double PlaneTriangulation::orientTo(int a, int b, double qx, double qy) const {
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    return (x_[ub] - x_[ua]) * (qy - y_[ua]) - (y_[ub] - y_[ua]) * (qx - x_[ua]);
}

double PlaneTriangulation::orient(int a, int b, int c) const {
    return orientTo(a, b, x_[static_cast<std::size_t>(c)], y_[static_cast<std::size_t>(c)]);
}

bool PlaneTriangulation::isGhost(int t) const {
    const Triangle &tri = tris_[static_cast<std::size_t>(t)];
    return tri.v[0] == kGhost || tri.v[1] == kGhost || tri.v[2] == kGhost;
}

// Whether q lies inside the circumcircle of triangle t. For a ghost triangle over the hull edge (a, b) the
// "circle" is the open half-plane beyond the edge together with the open edge itself.
bool PlaneTriangulation::inCircle(int t, int q) const {
    const Triangle &tri = tris_[static_cast<std::size_t>(t)];
    for (int k = 0; k < 3; ++k) {
        if (tri.v[static_cast<std::size_t>(k)] != kGhost)
            continue;
        const int a = tri.v[static_cast<std::size_t>(next(k))], b = tri.v[static_cast<std::size_t>(prev(k))];
        const double side = orient(a, b, q);
        if (side != 0)
            return side > 0;
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b),
                   uq = static_cast<std::size_t>(q);
        const double along = (x_[uq] - x_[ua]) * (x_[ub] - x_[ua]) + (y_[uq] - y_[ua]) * (y_[ub] - y_[ua]);
        const double length = (x_[ub] - x_[ua]) * (x_[ub] - x_[ua]) + (y_[ub] - y_[ua]) * (y_[ub] - y_[ua]);
        return along > 0 && along < length;
    }
    const auto uq = static_cast<std::size_t>(q);
    long double m[3][3];
    for (int k = 0; k < 3; ++k) {
        const auto u = static_cast<std::size_t>(tri.v[static_cast<std::size_t>(k)]);
        const long double dx = static_cast<long double>(x_[u]) - x_[uq];
        const long double dy = static_cast<long double>(y_[u]) - y_[uq];
        m[k][0] = dx;
        m[k][1] = dy;
        m[k][2] = dx * dx + dy * dy;
    }
    const long double det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) -
                            m[1][0] * (m[0][1] * m[2][2] - m[2][1] * m[0][2]) +
                            m[2][0] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]);
    return det > 0;
}

// Walks from triangle `start` towards the query, crossing an edge that has the query on its far side (the
// edges tried in a changing order, so that the walk cannot circle). Returns the real triangle that holds
// the query, the ghost triangle of a hull edge that sees it, or -1 after too many steps.
int PlaneTriangulation::walk(int start, double qx, double qy, std::int64_t &steps) const {
    int t = start;
    std::uint32_t turn = 0x9e3779b9u;
    const std::int64_t limit = 4 * static_cast<std::int64_t>(tris_.size()) + 64;
    for (std::int64_t step = 0; step < limit; ++step, ++steps) {
        const Triangle &tri = tris_[static_cast<std::size_t>(t)];
        int ghost = -1;
        for (int k = 0; k < 3; ++k)
            if (tri.v[static_cast<std::size_t>(k)] == kGhost)
                ghost = k;
        if (ghost >= 0) {
            const int a = tri.v[static_cast<std::size_t>(next(ghost))],
                      b = tri.v[static_cast<std::size_t>(prev(ghost))];
            const double side = orientTo(a, b, qx, qy);
            if (side < 0) {
                t = tri.n[static_cast<std::size_t>(ghost)];
                continue;
            }
            if (side > 0)
                return t;
            // On the line of the hull edge: this ghost when the query lies on the edge, else the next
            // ghost along the hull towards it.
            const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
            const double along = (qx - x_[ua]) * (x_[ub] - x_[ua]) + (qy - y_[ua]) * (y_[ub] - y_[ua]);
            const double length =
                (x_[ub] - x_[ua]) * (x_[ub] - x_[ua]) + (y_[ub] - y_[ua]) * (y_[ub] - y_[ua]);
            if (along < 0)
                t = tri.n[static_cast<std::size_t>(prev(ghost))]; // across the edge (ghost, a)
            else if (along > length)
                t = tri.n[static_cast<std::size_t>(next(ghost))]; // across the edge (b, ghost)
            else
                return t;
            continue;
        }
        turn = turn * 1664525u + 1013904223u;
        const int first = static_cast<int>((turn >> 16) % 3);
        int across = -1;
        for (int i = 0; i < 3 && across < 0; ++i) {
            const int k = (first + i) % 3;
            if (orientTo(tri.v[static_cast<std::size_t>(next(k))], tri.v[static_cast<std::size_t>(prev(k))],
                         qx, qy) < 0)
                across = k;
        }
        if (across < 0)
            return t;
        t = tri.n[static_cast<std::size_t>(across)];
    }
    return -1;
}

// Every triangle in turn, for the rare walk that does not arrive.
int PlaneTriangulation::scan(double qx, double qy) const {
    int outside = -1;
    for (std::size_t t = 0; t < tris_.size(); ++t) {
        const Triangle &tri = tris_[t];
        if (isGhost(static_cast<int>(t))) {
            for (int k = 0; k < 3; ++k)
                if (tri.v[static_cast<std::size_t>(k)] == kGhost && outside < 0 &&
                    orientTo(tri.v[static_cast<std::size_t>(next(k))],
                             tri.v[static_cast<std::size_t>(prev(k))], qx, qy) > 0)
                    outside = static_cast<int>(t);
            continue;
        }
        if (orientTo(tri.v[0], tri.v[1], qx, qy) >= 0 && orientTo(tri.v[1], tri.v[2], qx, qy) >= 0 &&
            orientTo(tri.v[2], tri.v[0], qx, qy) >= 0)
            return static_cast<int>(t);
    }
    return outside;
}

// Triangle t's link to `from` becomes a link to `to`.
void PlaneTriangulation::relink(int t, int from, int to) {
    for (int &n : tris_[static_cast<std::size_t>(t)].n)
        if (n == from) {
            n = to;
            return;
        }
}

// Splits triangle t (real or ghost) at point q into three and restores the circle property around q.
void PlaneTriangulation::insert(int q, int t) {
    const Triangle old = tris_[static_cast<std::size_t>(t)];
    const int a = old.v[0], b = old.v[1], c = old.v[2];
    const int t0 = t, t1 = static_cast<int>(tris_.size()), t2 = t1 + 1;
    tris_[static_cast<std::size_t>(t0)] = {{a, b, q}, {t1, t2, old.n[2]}};
    tris_.push_back({{b, c, q}, {t2, t0, old.n[0]}});
    tris_.push_back({{c, a, q}, {t0, t1, old.n[1]}});
    relink(old.n[0], t0, t1);
    relink(old.n[1], t0, t2);
    std::vector<int> stack{t0, t1, t2};
    legalize(q, stack);
}

void PlaneTriangulation::legalize(int q, std::vector<int> &stack) {
    while (!stack.empty()) {
        const int t = stack.back();
        stack.pop_back();
        Triangle &tri = tris_[static_cast<std::size_t>(t)];
        int k = 0;
        while (k < 3 && tri.v[static_cast<std::size_t>(k)] != q)
            ++k;
        if (k == 3)
            continue;
        const int a = tri.v[static_cast<std::size_t>(next(k))], b = tri.v[static_cast<std::size_t>(prev(k))];
        const int u = tri.n[static_cast<std::size_t>(k)];
        if (u < 0)
            continue;
        Triangle &far = tris_[static_cast<std::size_t>(u)];
        int j = 0;
        while (j < 3 && far.n[static_cast<std::size_t>(j)] != t)
            ++j;
        if (j == 3)
            continue;
        const int d = far.v[static_cast<std::size_t>(j)];
        if (!inCircle(u, q))
            continue;
        // The flip gives (q, a, d) and (q, d, b); each real one must keep a positive area.
        if (a != kGhost && d != kGhost && !(orient(q, a, d) > 0))
            continue;
        if (b != kGhost && d != kGhost && !(orient(q, d, b) > 0))
            continue;
        if ((a == kGhost || b == kGhost) && d == kGhost)
            continue;
        const int outerQA = tri.n[static_cast<std::size_t>(prev(k))]; // across (q, a)
        const int outerBQ = tri.n[static_cast<std::size_t>(next(k))]; // across (b, q)
        const int outerDB = far.n[static_cast<std::size_t>(prev(j))]; // across (d, b)
        const int outerAD = far.n[static_cast<std::size_t>(next(j))]; // across (a, d)
        tris_[static_cast<std::size_t>(t)] = {{q, a, d}, {outerAD, u, outerQA}};
        tris_[static_cast<std::size_t>(u)] = {{q, d, b}, {outerDB, outerBQ, t}};
        relink(outerAD, u, t);
        relink(outerBQ, t, u);
        stack.push_back(t);
        stack.push_back(u);
    }
}

PlaneTriangulation::PlaneTriangulation(const std::vector<double> &x, const std::vector<double> &y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 3)
        return;
    const auto [minX, maxX] = std::minmax_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    const auto [minY, maxY] = std::minmax_element(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    const double cx = (*minX + *maxX) / 2, cy = (*minY + *maxY) / 2;
    const double scale = std::max(*maxX - *minX, *maxY - *minY) / 2;
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    cx_ = cx;
    cy_ = cy;
    scale_ = scale;
    x_.resize(n);
    y_.resize(n);
    std::vector<std::pair<std::uint64_t, int>> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        x_[i] = (x[i] - cx) / scale;
        y_[i] = (y[i] - cy) / scale;
        const auto cell = [](double v) {
            return static_cast<std::uint32_t>(std::clamp((v + 1) / 2 * 65535.0, 0.0, 65535.0));
        };
        order[i] = {hilbertIndex(cell(x_[i]), cell(y_[i])), static_cast<int>(i)};
    }
    std::sort(order.begin(), order.end());

    // The first triangle: the first point, the next one apart from it, and the next one off their line.
    const int p0 = order[0].second;
    int p1 = -1, p2 = -1;
    std::size_t at = 1;
    for (; at < n && p1 < 0; ++at)
        if (x_[static_cast<std::size_t>(order[at].second)] != x_[static_cast<std::size_t>(p0)] ||
            y_[static_cast<std::size_t>(order[at].second)] != y_[static_cast<std::size_t>(p0)])
            p1 = order[at].second;
    for (; at < n && p2 < 0; ++at)
        if (orient(p0, p1, order[at].second) != 0)
            p2 = order[at].second;
    if (p2 < 0)
        return; // every point on one line
    if (orient(p0, p1, p2) < 0)
        std::swap(p1, p2);
    tris_.reserve(2 * n + 8);
    tris_.push_back({{p0, p1, p2}, {1, 2, 3}});
    tris_.push_back({{p2, p1, kGhost}, {3, 2, 0}});
    tris_.push_back({{p0, p2, kGhost}, {1, 3, 0}});
    tris_.push_back({{p1, p0, kGhost}, {2, 1, 0}});

    int last = 0;
    for (const auto &[key, q] : order) {
        if (q == p0 || q == p1 || q == p2)
            continue;
        const double qx = x_[static_cast<std::size_t>(q)], qy = y_[static_cast<std::size_t>(q)];
        int t = walk(last, qx, qy, walkSteps_);
        if (t < 0)
            t = scan(qx, qy);
        if (t < 0)
            continue;
        bool duplicate = false;
        for (int v : tris_[static_cast<std::size_t>(t)].v)
            duplicate = duplicate || (v != kGhost && x_[static_cast<std::size_t>(v)] == qx &&
                                      y_[static_cast<std::size_t>(v)] == qy);
        if (duplicate)
            continue;
        insert(q, t);
        last = t;
    }
}

PlaneTriangulation::Location PlaneTriangulation::locate(double x, double y) const {
    Location where;
    if (tris_.empty())
        return where;
    const double qx = (x - cx_) / scale_, qy = (y - cy_) / scale_;
    std::int64_t steps = 0;
    int t = walk(hint_, qx, qy, steps);
    const auto area = [&](int u) {
        const Triangle &tri = tris_[static_cast<std::size_t>(u)];
        return orient(tri.v[0], tri.v[1], tri.v[2]);
    };
    if (t >= 0 && !isGhost(t) && !(area(t) > 0)) {
        // A triangle without area (a point that fell on an edge whose flip was refused): any other
        // triangle that holds the query will do.
        t = -1;
        for (std::size_t u = 0; u < tris_.size() && t < 0; ++u) {
            const Triangle &tri = tris_[u];
            if (!isGhost(static_cast<int>(u)) && area(static_cast<int>(u)) > 0 &&
                orientTo(tri.v[0], tri.v[1], qx, qy) >= 0 && orientTo(tri.v[1], tri.v[2], qx, qy) >= 0 &&
                orientTo(tri.v[2], tri.v[0], qx, qy) >= 0)
                t = static_cast<int>(u);
        }
    }
    if (t < 0)
        t = scan(qx, qy);
    if (t < 0 || isGhost(t))
        return where;
    hint_ = t;
    const Triangle &tri = tris_[static_cast<std::size_t>(t)];
    const double whole = area(t);
    where.inside = true;
    where.vertex = tri.v;
    where.weight[0] = orientTo(tri.v[1], tri.v[2], qx, qy) / whole;
    where.weight[1] = orientTo(tri.v[2], tri.v[0], qx, qy) / whole;
    where.weight[2] = 1 - where.weight[0] - where.weight[1];
    return where;
}

std::vector<std::array<int, 3>> PlaneTriangulation::triangles() const {
    std::vector<std::array<int, 3>> out;
    for (std::size_t t = 0; t < tris_.size(); ++t)
        if (!isGhost(static_cast<int>(t)))
            out.push_back(tris_[t].v);
    return out;
}
