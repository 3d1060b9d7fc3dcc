/*
 * Carries world points to picture pixels. A point is first turned by rotate, then project drops
 * its depth or draws it towards the eye, and mapToPixel scales the result from the view window to
 * the picture. project reads only the derived window and eye, so updateZoom has to run after a
 * change of world or zoom, and setPerspective after a change of the guides.
 */
#include "mainapp/view3d/geometry.h"

#include <cmath>
#include <limits>

namespace view3d {

std::int32_t mapToPixel(float w1, float w2, float v, std::int32_t p1, std::int32_t p2) {
    double pixel;
    // Only the offset from p1 is rounded, halves to even: 5 in 0..10 over pixels 0..301 is 150.5
    // and gives 150. The differences are taken in double, so distant pixel bounds cannot overflow.
    if (w1 != w2)
        pixel = p1 + std::nearbyint((static_cast<double>(v) - w1) * (static_cast<double>(p2) - p1) /
                                    (static_cast<double>(w2) - w1));
    else
        pixel = std::nearbyint((static_cast<double>(p1) + p2) / 2);
    // Written as a negated range test so that NaN, which fails every comparison, also ends at 0
    // instead of reaching the cast.
    if (!(pixel >= std::numeric_limits<std::int32_t>::min() &&
          pixel <= std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<std::int32_t>(pixel);
}

// At a quarter turn y takes the old z and z takes the negated y, both relative to the centre. This
// is what makes height the depth in plan view.
Point3D rotateAboutX(const Point3D &p, const Point3D &c, double angle) {
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double y = p.y - static_cast<double>(c.y), z = p.z - static_cast<double>(c.z);
    return {p.x, static_cast<float>(c.y + cs * y + sn * z), static_cast<float>(c.z - sn * y + cs * z)};
}

Point3D rotateAboutY(const Point3D &p, const Point3D &c, double angle) {
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double x = p.x - static_cast<double>(c.x), z = p.z - static_cast<double>(c.z);
    return {static_cast<float>(c.x + cs * x + sn * z), p.y, static_cast<float>(c.z - sn * x + cs * z)};
}

Point3D rotateAboutZ(const Point3D &p, const Point3D &c, double angle) {
    const double cs = std::cos(angle), sn = std::sin(angle);
    const double x = p.x - static_cast<double>(c.x), y = p.y - static_cast<double>(c.y);
    return {static_cast<float>(c.x + cs * x + sn * y), static_cast<float>(c.y - sn * x + cs * y), p.z};
}

std::optional<Point3D> intersectLines(const Point3D &p1, const Point3D &p2, const Point3D &p3,
                                      const Point3D &p4) {
    constexpr float kVertical = 9999;
    const float m1 = p1.x == p3.x ? kVertical : (p3.y - p1.y) / (p3.x - p1.x);
    const float m2 = p2.x == p4.x ? kVertical : (p4.y - p2.y) / (p4.x - p2.x);
    Point3D q;
    // Has to be tested first, since the branches below would use the 9999 marker of the other line
    // as a real slope.
    if (m1 == kVertical && m2 == kVertical) {
        q.x = (p1.x + p2.x + p3.x + p4.x) / 4;
        q.y = (p1.y + p2.y + p3.y + p4.y) / 4;
    } else if (m1 == kVertical) {
        q.x = p1.x;
        q.y = m2 * (q.x - p2.x) + p2.y;
    } else if (m2 == kVertical) {
        q.x = p2.x;
        q.y = m1 * (q.x - p1.x) + p1.y;
    } else if (m1 != m2) {
        // Both line equations set equal and solved for x. For (0,0)-(2,2) and (0,2)-(2,0) the
        // slopes are 1 and -1, so x = 2 / 2 = 1 and y = 1.
        q.x = (m1 * p1.x - m2 * p2.x + p2.y - p1.y) / (m1 - m2);
        q.y = m1 * (q.x - p1.x) + p1.y;
    } else {
        return std::nullopt;
    }
    return q;
}

// The order matters because rotations about different axes do not commute.
Point3D ViewState::rotate(const Point3D &p) const {
    return rotateAboutZ(rotateAboutY(rotateAboutX(p, rotationCentre, theta), rotationCentre, gamma),
                        rotationCentre, phi);
}

void ViewState::updateZoom() {
    const float cx = static_cast<float>((world.left + world.right) / 2);
    const float wx = static_cast<float>(world.right - world.left);
    const float cz = static_cast<float>((world.bottom + world.top) / 2);
    const float wz = static_cast<float>(world.top - world.bottom);
    // A larger zoom widens the window, so the picture content shrinks. The centre of the world
    // window stays fixed in x.
    window.xMax = static_cast<float>(cx + (wx / 2.0) * zoom);
    window.xMin = static_cast<float>(cx - (wx / 2.0) * zoom);
    // The window is 2.2 half-heights tall, so the world centre lies at 1 / 2.2 of the picture
    // height from the top: row 136 of 300.
    window.zMax = static_cast<float>(cz + (wz / 2.0) * zoom * 1.2);
    window.zMin = static_cast<float>(cz - (wz / 2.0) * zoom);
}

bool ViewState::setPerspective(double maxExtent, float elecBoxMinX, float elecBoxMinZ) {
    const double h = picture.height(), w = picture.width();
    if (h == 0 || w == 0)
        return false;
    // With the row guide in the middle the bracket is zero and the eye sits at elecBoxMinZ.
    eye.z = static_cast<float>((2.0 * guideRow - picture.bottom - picture.top) * maxExtent / h + elecBoxMinZ);
    // For a picture of 0..400 with the guide at 200, an extent of 10 and a box minimum of -5, this
    // is 200 * 10 / 400 - 5 = 0, and the distance below becomes 15.
    eye.x =
        static_cast<float>((3.0 * guideColumn - picture.right - picture.left) * maxExtent / w + elecBoxMinX);
    eye.distance = static_cast<float>(3.0 * (static_cast<double>(eye.x) - elecBoxMinX));
    return true;
}

void ViewState::centreGuides() {
    guideRow = (picture.top + picture.bottom) / 2;
    guideColumn = (picture.left + picture.right) / 2;
}

std::optional<PixelPoint> ViewState::project(const Point3D &r, float planeY) const {
    float x = r.x, z = r.z;
    if (!orthographic) {
        // The line from the point to the eye meets the line through the point shifted by its depth and the
        // point one eye distance behind the eye.
        const Point3D c{r.x, r.z, 0}, d{planeY - r.y + r.x, r.z, 0}, a{eye.x, eye.z, 0},
            b{eye.x - eye.distance, eye.z, 0};
        if (const auto q = intersectLines(c, d, a, b)) {
            x = q->x;
            z = q->y;
        } else {
            // Equal slopes: the point lies at the eye's height (both lines run along it) or in the eye's own
            // plane. The one-point formula still places the first; the second has no place on the picture.
            const double depth = static_cast<double>(planeY) - r.y;
            const double denominator = depth + eye.distance;
            if (denominator == 0)
                return std::nullopt;
            const double f = eye.distance / denominator;
            x = static_cast<float>(eye.x + (static_cast<double>(r.x) - eye.x) * f);
            z = static_cast<float>(eye.z + (static_cast<double>(r.z) - eye.z) * f);
        }
    }
    // The smaller z maps to the top row, so a larger rotated z is drawn lower.
    return PixelPoint{mapToPixel(window.xMin, window.xMax, x, picture.left, picture.right),
                      mapToPixel(window.zMin, window.zMax, z, picture.top, picture.bottom)};
}

std::vector<std::optional<PixelPoint>> projectAll(const ViewState &view, const std::vector<Point3D> &points,
                                                  float planeY) {
    // A point without a projection keeps its slot, so out[i] belongs to points[i].
    std::vector<std::optional<PixelPoint>> out;
    out.reserve(points.size());
    for (const auto &p : points)
        out.push_back(view.project(view.rotate(p), planeY));
    return out;
}

} // namespace view3d
