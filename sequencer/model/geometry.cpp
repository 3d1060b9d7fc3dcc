/*
 * Computes distances and geometric factors between electrodes, and the plane geometry of the
 * layout view. Both factor functions sum signed reciprocal distances over the pairs AM, AN, BM and
 * BN. projectPoint turns a point into a crossing of two lines through fourPointIntersection, then
 * into a pixel through the mapping functions. findConvexHull fills a list of 1-based point
 * indices, which isInside reads, and also extends, together with the same points.
 */
#include "sequencer/model/geometry.h"

#include "sequencer/model/text.h"

#include <algorithm>
#include <cmath>

namespace quarvo::seq {

namespace {
constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;
constexpr double kHalfPi = 1.570796326794895;
constexpr double kThreeHalfPi = 4.712388980384685;

// A number below 1 marks a missing pole. Skipping its pairs equals putting it at infinity, where
// 1/r is 0.
bool present(const ElectrodeRecord &r) {
    return r.number >= 1;
}

// With zSign +1, p.z + q.z is the height difference to q mirrored in z = 0. Depths -1 and -2 on
// one vertical give 1 for the plain distance and 3 for the image.
float distance(const ElectrodeRecord &p, const ElectrodeRecord &q, double zSign) {
    double dx = static_cast<double>(p.x) - q.x;
    double dy = static_cast<double>(p.y) - q.y;
    double dz = static_cast<double>(p.z) + zSign * q.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}
} // namespace

float pointDistance(const ElectrodeRecord &p, const ElectrodeRecord &q) {
    return distance(p, q, -1.0);
}

float imageDistance(const ElectrodeRecord &p, const ElectrodeRecord &q) {
    return distance(p, q, 1.0);
}

float geometricFactor(const ElectrodeRecord &a, const ElectrodeRecord &b, const ElectrodeRecord &m,
                      const ElectrodeRecord &n) {
    const ElectrodeRecord *pairs[4][2] = {{&a, &m}, {&a, &n}, {&b, &m}, {&b, &n}};
    const float signs[4] = {1, -1, -1, 1};
    // Each reciprocal is taken in double and only the running sum is single: rounding every reciprocal
    // first would cost the digits that cancel in a cross-hole dipole. Terms that cancel exactly (M and N
    // at equal distances from A and from B) give 0 although the single sum keeps a rounding remainder.
    float s = 0;
    double exact = 0;
    for (int i = 0; i < 4; ++i) {
        if (!present(*pairs[i][0]) || !present(*pairs[i][1]))
            continue;
        float r = pointDistance(*pairs[i][0], *pairs[i][1]);
        if (r > 0) {
            const double term = signs[i] / static_cast<double>(r);
            s = static_cast<float>(s + term);
            exact += term;
        }
    }
    if (s == 0 || exact == 0)
        return 0;
    // A, M, N and B at x = 0, 1, 2 and 3 sum to 1 - 1/2 - 1/2 + 1 = 1, so the factor is 2 pi.
    return static_cast<float>(kTwoPi / s);
}

float imageGeometricFactor(const ElectrodeRecord &a, const ElectrodeRecord &b, const ElectrodeRecord &m,
                           const ElectrodeRecord &n) {
    const ElectrodeRecord *pairs[4][2] = {{&a, &m}, {&a, &n}, {&b, &m}, {&b, &n}};
    const float signs[4] = {1, -1, -1, 1};
    // Summed as in geometricFactor.
    float s = 0;
    double exact = 0;
    for (int i = 0; i < 4; ++i) {
        if (!present(*pairs[i][0]) || !present(*pairs[i][1]))
            continue;
        float r = pointDistance(*pairs[i][0], *pairs[i][1]);
        float ri = imageDistance(*pairs[i][0], *pairs[i][1]);
        // Electrodes at z = 1 and -1 on one vertical have r = 2 but ri = 0; the whole term is then
        // dropped, not just its image half.
        if (r > 0 && ri > 0) {
            const double term = signs[i] * (1 / static_cast<double>(r) + 1 / static_cast<double>(ri));
            s = static_cast<float>(s + term);
            exact += term;
        }
    }
    if (s == 0 || exact == 0)
        return 0;
    // Twice the constant of geometricFactor, since each pair adds two reciprocals; at the surface
    // ri equals r and both functions agree. A at z = -1 and M at -2 alone sum to 1 + 1/3, giving 3
    // pi.
    return static_cast<float>(2 * kTwoPi / s);
}

namespace {
// Interpolates without clamping, so a v outside w1..w2 lands outside p1..p2. Equal window ends
// would divide by zero and give the middle pixel instead: 10 and 21 make 15.5, which becomes 16.
int32_t mapToPixel(float w1, float w2, float v, int32_t p1, int32_t p2) {
    double r = w1 == w2 ? (static_cast<double>(p1) + p2) / 2
                        : p1 + (static_cast<double>(v) - w1) * (static_cast<double>(p2) - p1) /
                                   (static_cast<double>(w2) - w1);
    return toLong(r);
}
// The inverse keeps fractions. Only for p1 equal to p2 is the window's middle returned, rounded
// half to even: 0 and 5 give 2.
double mapFromPixel(float w1, float w2, double v, int32_t p1, int32_t p2) {
    if (p1 != p2)
        return w1 + (v - p1) * (static_cast<double>(w2) - w1) / (static_cast<double>(p2) - p1);
    return roundHalfEven((static_cast<double>(w1) + w2) / 2);
}
} // namespace

int32_t mapToPixelX(float w1, float w2, float v, int32_t p1, int32_t p2) {
    return mapToPixel(w1, w2, v, p1, p2);
}
int32_t mapToPixelY(float w1, float w2, float v, int32_t p1, int32_t p2) {
    return mapToPixel(w1, w2, v, p1, p2);
}
double mapFromPixelX(float w1, float w2, double v, int32_t p1, int32_t p2) {
    return mapFromPixel(w1, w2, v, p1, p2);
}
double mapFromPixelY(float w1, float w2, double v, int32_t p1, int32_t p2) {
    return mapFromPixel(w1, w2, v, p1, p2);
}

// Turns the offset from centre in double and narrows once per coordinate. A positive quarter turn
// takes +y to -z.
Point4 rotateAboutX(const Point4 &p, const Point4 &centre, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    double uy = static_cast<double>(p.y) - centre.y, uz = static_cast<double>(p.z) - centre.z;
    return {p.x, static_cast<float>(centre.y + c * uy + s * uz),
            static_cast<float>(centre.z - s * uy + c * uz), p.w};
}

Point4 rotateAboutY(const Point4 &p, const Point4 &centre, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    double ux = static_cast<double>(p.x) - centre.x, uz = static_cast<double>(p.z) - centre.z;
    return {static_cast<float>(centre.x + c * ux + s * uz), p.y,
            static_cast<float>(centre.z - s * ux + c * uz), p.w};
}

Point4 rotateAboutZ(const Point4 &p, const Point4 &centre, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    double ux = static_cast<double>(p.x) - centre.x, uy = static_cast<double>(p.y) - centre.y;
    return {static_cast<float>(centre.x + c * ux + s * uy), static_cast<float>(centre.y - s * ux + c * uy),
            p.z, p.w};
}

namespace {
// Marker for a vertical line; fourPointIntersection tests for this exact value before it uses a
// slope in arithmetic.
constexpr float kVertical = 9999;

float slope(const Point4 &from, const Point4 &to) {
    if (from.x == to.x)
        return kVertical;
    return static_cast<float>((static_cast<double>(to.y) - from.y) / (static_cast<double>(to.x) - from.x));
}
} // namespace

Point4 fourPointIntersection(Point4 &p1, Point4 &p2, Point4 &p3, Point4 &p4) {
    for (int attempt = 0;; ++attempt) {
        float m1 = slope(p1, p3), m2 = slope(p2, p4);
        Point4 r;
        if (m1 == kVertical && m2 == kVertical) {
            r.x = (p1.x + p2.x + p3.x + p4.x) / 4;
            r.y = (p1.y + p2.y + p3.y + p4.y) / 4;
        } else if (m2 == kVertical) {
            r.x = p2.x;
            r.y = static_cast<float>(static_cast<double>(m1) * (r.x - p1.x) + p1.y);
        } else if (m1 == kVertical) {
            r.x = p1.x;
            r.y = static_cast<float>(static_cast<double>(m2) * (r.x - p2.x) + p2.y);
        } else if (m1 != m2) {
            r.x = static_cast<float>(
                (static_cast<double>(m1) * p1.x - static_cast<double>(m2) * p2.x + p2.y - p1.y) /
                (static_cast<double>(m1) - m2));
            r.y = static_cast<float>(static_cast<double>(m1) * (r.x - p1.x) + p1.y);
        } else if (attempt == 0) {
            // Raising the starts and lowering the ends changes each slope by -0.2 / dx, so lines
            // with different x spans stop being parallel: flat lines of spans 10 and 20 get -0.02
            // and -0.01. The attempt counter allows this only once.
            p1.y += 0.1f;
            p2.y += 0.1f;
            p3.y -= 0.1f;
            p4.y -= 0.1f;
            continue;
        } else {
            // Still parallel after the nudge (the two segments span the same x range): no single crossing.
            r.x = (p1.x + p2.x + p3.x + p4.x) / 4;
            r.y = (p1.y + p2.y + p3.y + p4.y) / 4;
        }
        return r;
    }
}

PixelPoint projectPoint(const Point4 &point, float vx, float vz, float d, float yp, float wx1, float wx2,
                        float wy1, float wy2, int32_t px1, int32_t px2, int32_t py1, int32_t py2,
                        int16_t orthographic) {
    float x = point.x, z = point.z;
    if (orthographic != -1) {
        // x and z travel in the x and y of these points. They are copies, so a nudge in
        // fourPointIntersection cannot reach the caller's point.
        Point4 a{point.x, point.z, 0, 0}, c{vx, vz, 0, 0};
        Point4 b{point.x + yp - point.y, point.z, 0, 0}, e{vx - d, vz, 0, 0};
        // Crosses the line a-c with the line b-e. Point (8, -10, 6) with the vanishing point at
        // (0, 0), d = 10 and yp = 0 gives (8, 6)-(0, 0) and (18, 6)-(-10, 0), which meet at (4,
        // 3).
        Point4 r = fourPointIntersection(a, b, c, e);
        x = r.x;
        z = r.y;
    }
    return {mapToPixelX(wx1, wx2, x, px1, px2), mapToPixelY(wy1, wy2, z, py1, py2)};
}

namespace {
// atan yields only the steepness; the signs of dx and dy place it in its quarter, from 0 to below
// a full turn. From (10, 10) to (0, 10), t is 0 and dx negative, so the angle is pi.
double edgeAngle(const PixelPoint &f, const PixelPoint &j) {
    double dx = static_cast<double>(j.x) - f.x, dy = static_cast<double>(j.y) - f.y;
    if (dx == 0)
        return dy < 0 ? kThreeHalfPi : kHalfPi;
    double t = std::fabs(std::atan(dy / dx));
    if (dx > 0)
        return dy < 0 ? kTwoPi - t : t;
    return dy < 0 ? kPi + t : kPi - t;
}
} // namespace

void findConvexHull(const std::vector<PixelPoint> &points, int16_t n, std::vector<int16_t> &hull,
                    Reporter &reporter) {
    trapped(reporter, "FindConvexHull", [&] {
        if (n < 1)
            return;
        checkIndex(n, points.size());
        // The walk can write index n + 2 before the length test stops it, hence n + 3 entries.
        hull.assign(static_cast<size_t>(n) + 3, 0);
        int start = 1;
        for (int j = 2; j <= n; ++j)
            if (points[static_cast<size_t>(j)].y < points[static_cast<size_t>(start)].y)
                start = j;
        hull[1] = static_cast<int16_t>(start);
        hull[0] = 1;
        double previous = 0;
        int current = start;
        for (;;) {
            double best = kTwoPi;
            int chosen = 0;
            for (int j = 1; j <= n; ++j) {
                if (j == current)
                    continue;
                double angle =
                    edgeAngle(points[static_cast<size_t>(current)], points[static_cast<size_t>(j)]);
                // Takes the smallest angle above the previous edge's; equal angles go to the lower
                // index.
                if (angle > previous && angle < kTwoPi && angle < best) {
                    best = angle;
                    chosen = j;
                }
            }
            // The count includes the closing entry: a triangle is stored as 4, 1, 2, 3, 1, and a
            // single point as 2, 1, 0.
            hull[0] = static_cast<int16_t>(hull[0] + 1);
            hull[static_cast<size_t>(hull[0])] = static_cast<int16_t>(chosen);
            // No next vertex (a single point, or all at one place): the walk ends here.
            if (chosen == 0 || chosen == start || hull[0] > n + 1)
                return;
            previous = best;
            current = chosen;
        }
    });
}

int16_t isInside(PixelPoint p, const std::vector<PixelPoint> &points, std::vector<int16_t> &hull,
                 Reporter &reporter) {
    int16_t result = 0;
    trapped(reporter, "TestDentro", [&] {
        checkIndex(0, hull.size());
        int n = hull[0];
        if (n < 1)
            return;
        if (hull.size() < static_cast<size_t>(n) + 2)
            hull.resize(static_cast<size_t>(n) + 2, 0);
        // Closes the list in place for pt(k + 1), so the caller's vector changes and may have
        // grown above.
        hull[static_cast<size_t>(n) + 1] = hull[1];
        auto pt = [&](int k) {
            int idx = hull[static_cast<size_t>(k)];
            checkIndex(idx, points.size());
            return points[static_cast<size_t>(idx)];
        };
        int32_t minX = pt(1).x, maxX = minX, minY = pt(1).y, maxY = minY;
        for (int k = 2; k <= n + 1; ++k) {
            minX = std::min(minX, pt(k).x);
            maxX = std::max(maxX, pt(k).x);
            minY = std::min(minY, pt(k).y);
            maxY = std::max(maxY, pt(k).y);
        }
        double e = roundHalfEven((static_cast<double>(minX) + maxX) / 2);
        double f = roundHalfEven((static_cast<double>(minY) + maxY) / 2);
        // Sums the triangles from (cx, cy) to each edge. The cross products are twice the areas in
        // both sums compared, so no halving is needed.
        auto areaSum = [&](double cx, double cy, bool &zero) {
            float sum = 0;
            zero = false;
            for (int k = 1; k <= n; ++k) {
                PixelPoint a = pt(k), b = pt(k + 1);
                float term = static_cast<float>(std::fabs((a.x - cx) * (b.y - cy) - (b.x - cx) * (a.y - cy)));
                if (term == 0)
                    zero = true;
                sum += term;
            }
            return sum;
        };
        bool unused, zero;
        float polygon = areaSum(e, f, unused);
        float atP = areaSum(p.x, p.y, zero);
        // From outside, the triangles cover more than the polygon. For (0, 0), (10, 10), (0, 10)
        // the reference sum is 100, but from (20, 20) it is 0 + 100 + 200 = 300, giving -1.
        if (atP > polygon)
            result = -1;
        else if (atP == polygon)
            result = zero ? 0 : 1;
    });
    return result;
}

double minOfThree(double a, double b, double c) {
    return std::min({a, b, c});
}
double maxOfThree(double a, double b, double c) {
    return std::max({a, b, c});
}

} // namespace quarvo::seq
