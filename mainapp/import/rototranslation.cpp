/*
 * Turns the electrodes and topography points about the origin, then shifts them. With 90 degrees
 * and dx = 1, the point (2, 0) goes to (1, 2).
 */
#include "mainapp/import/rototranslation.h"

#include <cmath>

namespace fieldimport {

void rototranslate(ProjectData &p, double dx, double dy, double dz, double angle, bool degrees) {
    const double a = degrees ? angle * kRotationPi / 180 : angle;
    const double c = std::cos(a), s = std::sin(a);
    auto turn = [&](double &x, double &y) {
        // Both old values are needed, as x is overwritten before y is computed.
        const double x0 = x, y0 = y;
        x = x0 * c - y0 * s + dx;
        y = x0 * s + y0 * c + dy;
    };
    for (int e = 1; e <= p.ElecXYZ.ub2(); ++e) {
        turn(p.ElecXYZ(1, e), p.ElecXYZ(2, e));
        // Rows 3 and 4 both take the vertical shift, so their difference is kept.
        p.ElecXYZ(3, e) += dz;
        p.ElecXYZ(4, e) += dz;
    }
    for (int t = 1; t <= p.nTopo && t <= p.TopoX.ub() && t <= p.TopoY.ub() && t <= p.TopoZ.ub(); ++t) {
        turn(p.TopoX(t), p.TopoY(t));
        p.TopoZ(t) += dz;
    }
}

} // namespace fieldimport
