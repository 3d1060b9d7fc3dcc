/*
 * Turns each electrode and topography point in place about the origin, then shifts it, so the
 * shift itself is not rotated.
 */
#include "mainapp/fieldimport/rototranslation.h"

#include <cmath>

namespace fieldimport {

void rototranslate(ProjectData &p, double dx, double dy, double dz, double angle, bool degrees) {
    const double a = degrees ? angle * kRotationPi / 180 : angle;
    const double c = std::cos(a), s = std::sin(a);
    auto turn = [&](double &x, double &y) {
        // Both old coordinates are kept because y needs the x from before the turn.
        const double x0 = x, y0 = y;
        x = x0 * c - y0 * s + dx;
        y = x0 * s + y0 * c + dy;
    };
    for (int e = 1; e <= p.electrodes.ub(); ++e) {
        turn(p.electrodes.x(e), p.electrodes.y(e));
        p.electrodes.z(e) += dz;
        p.electrodes.elevation(e) += dz;
    }
    // Stops at the shortest topography array.
    for (int t = 1; t <= p.nTopo && t <= p.topoX.ub() && t <= p.topoY.ub() && t <= p.topoZ.ub(); ++t) {
        turn(p.topoX(t), p.topoY(t));
        p.topoZ(t) += dz;
    }
}

} // namespace fieldimport
