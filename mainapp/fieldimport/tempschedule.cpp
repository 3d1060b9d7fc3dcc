/*
 * Computes values from a temporary schedule: the resistance of a datum, a geometric factor per
 * quadrupole, which poles are remote, and two proposed places for remote electrodes. The functions
 * only read the schedule and share no state. Where no number can be given, the first two return
 * fixed substitute values instead of an infinity or NaN, so callers have to compare with those.
 */
#include "mainapp/fieldimport/tempschedule.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace fieldimport {

double resistance(const TempDatum &datum) {
    if (datum.current == 0)
        return kNoCurrentValue;
    // 12.5 over 250 gives 0.05. A tiny current can make the quotient overflow to infinity, which
    // is treated like no current.
    const float vi = datum.potential / datum.current;
    return std::isfinite(vi) ? static_cast<double>(vi) : kNoCurrentValue;
}

namespace {

struct Point {
    double x, y, z;
};

double distance(const Point &a, const Point &b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

std::vector<double> provisionalFactors(const TempSchedule &s) {
    std::vector<double> k(s.quadrupoles.size(), kNoFactorValue);
    // A layout deeper than wide (boreholes) mirrors its image poles about z = 0.
    double sign = 1;
    if (!s.electrodes.empty()) {
        double x0 = s.electrodes[0].x, x1 = x0, y0 = s.electrodes[0].y, y1 = y0, z0 = s.electrodes[0].z,
               z1 = z0;
        for (const TempElectrode &e : s.electrodes) {
            x0 = std::min(x0, e.x), x1 = std::max(x1, e.x);
            y0 = std::min(y0, e.y), y1 = std::max(y1, e.y);
            z0 = std::min(z0, e.z), z1 = std::max(z1, e.z);
        }
        // Compares squared extents, so no root is needed. Equal extents count as deep, and so does
        // a single electrode, where both are 0.
        if (!((z1 - z0) * (z1 - z0) < (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)))
            sign = -1;
    }
    // The last electrode with an identifier is the one a pole names.
    std::unordered_map<std::int32_t, std::size_t> byId;
    byId.reserve(s.electrodes.size());
    for (std::size_t i = 0; i < s.electrodes.size(); ++i)
        byId[s.electrodes[i].id] = i;

    // Remote current poles go to one side and remote potential poles to the other. In one common
    // place a remote A and a remote M would be 0 apart, and the quadrupole would get no factor.
    constexpr double kFar = 1e8;
    for (std::size_t j = 0; j < s.quadrupoles.size(); ++j) {
        Point p[kPoleCount];
        double imageSign[kPoleCount];
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            // An identifier that no electrode has is treated like 0, as a remote pole.
            const auto found = s.quadrupoles[j][pole] == 0 ? byId.end() : byId.find(s.quadrupoles[j][pole]);
            if (found == byId.end()) {
                const double at = pole == kPoleA || pole == kPoleB ? kFar : -kFar;
                p[pole] = {at, at, at};
                imageSign[pole] = 1;
            } else {
                const TempElectrode &e = s.electrodes[found->second];
                p[pole] = {e.x, e.y, e.z};
                imageSign[pole] = sign;
            }
        }
        const Point imageA{p[kPoleA].x, p[kPoleA].y, imageSign[kPoleA] * p[kPoleA].z};
        const Point imageB{p[kPoleB].x, p[kPoleB].y, imageSign[kPoleB] * p[kPoleB].z};
        const double d[8] = {distance(p[kPoleA], p[kPoleM]), distance(p[kPoleA], p[kPoleN]),
                             distance(p[kPoleB], p[kPoleM]), distance(p[kPoleB], p[kPoleN]),
                             distance(imageA, p[kPoleM]),    distance(imageA, p[kPoleN]),
                             distance(imageB, p[kPoleM]),    distance(imageB, p[kPoleN])};
        // Has to come before the reciprocals. The negated comparison catches NaN as well as 0, and
        // the quadrupole keeps kNoFactorValue.
        if (std::any_of(std::begin(d), std::end(d), [](double v) { return !(v > 0) || !std::isfinite(v); }))
            continue;
        const double sum =
            1 / d[0] - 1 / d[1] - 1 / d[2] + 1 / d[3] + 1 / d[4] - 1 / d[5] - 1 / d[6] + 1 / d[7];
        // With sign 1 the images are the poles themselves and the sum doubles. For A, M, N, B at x
        // = 0, 1, 2, 3 it is 2 * (1 - 0.5 - 0.5 + 1) = 2, so the factor is 6.2832; swapping M and
        // N makes it negative, which is kept.
        const double factor = 4 * 3.1416 / sum;
        if (sum != 0 && std::isfinite(factor))
            k[j] = factor;
    }
    return k;
}

RemotePoles remotePoles(const TempSchedule &s) {
    RemotePoles r;
    for (const Poles &q : s.quadrupoles) {
        r.a = r.a || q[kPoleA] == 0;
        r.b = r.b || q[kPoleB] == 0;
        r.mn = r.mn || q[kPoleM] == 0 || q[kPoleN] == 0;
    }
    return r;
}

RemoteProposal remoteProposal(const TempSchedule &s) {
    RemoteProposal r;
    if (s.electrodes.empty())
        return r;
    double x0 = s.electrodes[0].x, x1 = x0, y0 = s.electrodes[0].y, y1 = y0;
    for (const TempElectrode &e : s.electrodes) {
        x0 = std::min(x0, e.x), x1 = std::max(x1, e.x);
        y0 = std::min(y0, e.y), y1 = std::max(y1, e.y);
    }
    double dx = x1 - x0, dy = y1 - y0;
    // Without any extent both places would fall on the electrode itself. One at x = 5 gives -95
    // and 105, while a line from 0 to 47 gives -47 and 94.
    if (dx == 0 && dy == 0)
        dx = 100;
    r.first = {x0 - dx, y0 - dy, 0};
    r.second = {x1 + dx, y1 + dy, 0};
    return r;
}

} // namespace fieldimport
