/*
 * Computes K from eight reciprocal distances: four from the current electrodes and four from their
 * mirror images. Each index is first turned into a point by locate, which also supplies the
 * terrain elevation used for mirroring. A failed lookup, a zero distance or a zero sum returns
 * early, so no division by zero is reached.
 */
#include "engine/sequence/geometry.h"

#include <cmath>
#include <cstddef>

namespace {

struct Point {
    double x = 0, y = 0, z = 0;
};

double distance(const Point &p, const Point &q) {
    double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The position of one role and its terrain elevation; false when the index names no electrode.
bool locate(const ElectrodeSet &set, std::int64_t index, std::size_t role, Point &point, double &terrain) {
    // Must precede the negative test, since -1 is the one negative index that has a position.
    if (index == -1) {
        point = {set.farPoints[role][0], set.farPoints[role][1], set.farPoints[role][2]};
        terrain = 0.0;
        return true;
    }
    if (index < 0)
        return false;
    auto i = static_cast<std::size_t>(index);
    // Each column is checked by its own length, so a column shorter than the others cannot be read
    // past its end.
    if (i >= set.x.count() || i >= set.y.count() || i >= set.z.count() || i >= set.terrainElevation.count())
        return false;
    point = {set.x[i], set.y[i], set.z[i]};
    terrain = set.terrainElevation[i];
    return true;
}

} // namespace

double geometricFactor(const ElectrodeSet &electrodes, std::int64_t a, std::int64_t b, std::int64_t m,
                       std::int64_t n) {
    Point pa, pb, pm, pn;
    double ta = 0, tb = 0, unused = 0;
    if (!locate(electrodes, a, 0, pa, ta) || !locate(electrodes, b, 1, pb, tb) ||
        !locate(electrodes, m, 2, pm, unused) || !locate(electrodes, n, 3, pn, unused))
        return kUndefinedGeometricFactor;

    // An electrode at z = 7 under terrain 10 gets its image at 2 * 10 - 7 = 13.
    const Point imageA{pa.x, pa.y, 2.0 * ta - pa.z};
    const Point imageB{pb.x, pb.y, 2.0 * tb - pb.z};
    const double am = distance(pa, pm), an = distance(pa, pn);
    const double bm = distance(pb, pm), bn = distance(pb, pn);
    const double iam = distance(imageA, pm), ian = distance(imageA, pn);
    const double ibm = distance(imageB, pm), ibn = distance(imageB, pn);
    if (am == 0.0 || an == 0.0 || bm == 0.0 || bn == 0.0)
        return kUndefinedGeometricFactor;
    if (iam == 0.0 || ian == 0.0 || ibm == 0.0 || ibn == 0.0)
        return kUndefinedGeometricFactor;

    const double sum =
        1.0 / am - 1.0 / an - 1.0 / bm + 1.0 / bn + 1.0 / iam - 1.0 / ian - 1.0 / ibm + 1.0 / ibn;
    if (sum == 0.0)
        return kUndefinedGeometricFactor;
    // The constant is 4 pi. On the surface the images coincide with the electrodes and double the
    // sum: Wenner at spacing 1 gives 2, so K = 2 pi.
    return 12.566370614359172 / sum;
}
