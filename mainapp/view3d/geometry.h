// Geometry of the 3D pseudo-plot: the view state (three angles, zoom, world window, projection and the
// perspective eye), rotation about the rotation centre, projection onto the x-z plane and the linear mapping
// of world coordinates onto the picture's pixels. Pure functions; no drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace view3d {

// The view's own value of pi and of pi/2, used for every angle of the view.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kHalfPi = 1.570796326794895;

struct Point3D {
    float x = 0, y = 0, z = 0;
    bool operator==(const Point3D &) const = default;
};

struct PixelPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const PixelPoint &) const = default;
};

// The picture's pixel rectangle.
struct PictureRect {
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};

// World rectangle at zoom 1: x across the screen, z down it (bottom holds the smaller z, shown at the top).
struct WorldWindow {
    double left = 0, right = 0, bottom = 0, top = 0;
};

// The world rectangle actually mapped onto the pixels.
struct ViewWindow {
    float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
};

struct Eye {
    float x = 0, z = 0, distance = 0;
};

// P1 + nearest((V - W1)(P2 - P1)/(W2 - W1)), the middle pixel when W1 = W2; no
// clipping; 0 when the result does not fit a 32-bit integer.
std::int32_t mapToPixel(float w1, float w2, float v, std::int32_t p1, std::int32_t p2);

// Rotation about the x (y, z) axis through the centre c by angle radians.
Point3D rotateAboutX(const Point3D &p, const Point3D &c, double angle);
Point3D rotateAboutY(const Point3D &p, const Point3D &c, double angle);
Point3D rotateAboutZ(const Point3D &p, const Point3D &c, double angle);

// The intersection of the line p1-p3 with the line p2-p4, reading x and y of each
// point. A line with p1.x = p3.x (or a slope of exactly 9999) counts as vertical; two vertical lines give
// the mean of the four points. Two lines of equal slope have no single intersection: nothing is returned.
std::optional<Point3D> intersectLines(const Point3D &p1, const Point3D &p2, const Point3D &p3,
                                      const Point3D &p4);

struct ViewState {
    double theta = kHalfPi; // about X
    double phi = 0;         // about Z
    double gamma = 0;       // about Y
    float zoom = 1;
    Point3D rotationCentre;
    PictureRect picture;
    WorldWindow world;
    ViewWindow window;
    Eye eye;
    bool orthographic = true;
    // The perspective guides: column of the vertical one, row of the horizontal one.
    std::int32_t guideColumn = 0, guideRow = 0;

    // The view rotation: about X by theta, then Y by gamma, then Z by phi, each about the rotation centre.
    Point3D rotate(const Point3D &p) const;
    // The view window from the world window and the zoom (1.2 times as far towards large z).
    void updateZoom();
    // The perspective from the guides, the largest extent and the electrode box (relative to the view
    // centre). A picture without width or height leaves the eye as it was and answers false.
    bool setPerspective(double maxExtent, float elecBoxMinX, float elecBoxMinZ);
    // The guides through the middle of the picture.
    void centreGuides();
    // The pixel of a rotated point, orthographic or in one-point perspective onto the
    // picture plane y = planeY. Nothing for a point that lies in the eye's own plane in perspective.
    std::optional<PixelPoint> project(const Point3D &rotated, float planeY) const;
};

// Rotates and projects every point; points without a projection come back as nothing.
std::vector<std::optional<PixelPoint>> projectAll(const ViewState &view, const std::vector<Point3D> &points,
                                                  float planeY);

} // namespace view3d
