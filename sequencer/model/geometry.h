// Geometry of the designer: distances and geometric factors of quadrupoles, and the helpers of the layout
// view (pixel mapping, rotations, line intersection, projection, convex hull).
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/model.h"

#include <cstdint>
#include <vector>

namespace quarvo::seq {

float pointDistance(const ElectrodeRecord &p, const ElectrodeRecord &q);
// Distance from p to the mirror image of q in the plane z = 0.
float imageDistance(const ElectrodeRecord &p, const ElectrodeRecord &q);
// Half-space factor of surface electrodes; 0 when the terms cancel or no pair is present.
float geometricFactor(const ElectrodeRecord &a, const ElectrodeRecord &b, const ElectrodeRecord &m,
                      const ElectrodeRecord &n);
// Factor of buried electrodes with the images of the pairs in the plane z = 0.
float imageGeometricFactor(const ElectrodeRecord &a, const ElectrodeRecord &b, const ElectrodeRecord &m,
                           const ElectrodeRecord &n);

struct Point4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct PixelPoint {
    int32_t x = 0, y = 0;
    bool operator==(const PixelPoint &) const = default;
};

int32_t mapToPixelX(float w1, float w2, float v, int32_t p1, int32_t p2);
int32_t mapToPixelY(float w1, float w2, float v, int32_t p1, int32_t p2);
double mapFromPixelX(float w1, float w2, double v, int32_t p1, int32_t p2);
double mapFromPixelY(float w1, float w2, double v, int32_t p1, int32_t p2);

Point4 rotateAboutX(const Point4 &p, const Point4 &centre, double angle);
Point4 rotateAboutY(const Point4 &p, const Point4 &centre, double angle);
Point4 rotateAboutZ(const Point4 &p, const Point4 &centre, double angle);

// Intersection of the line P1-P3 with the line P2-P4 (x and y of each point).
// Parallel lines are nudged once (the caller's points change); lines still parallel after it give the
// centroid of the four points.
Point4 fourPointIntersection(Point4 &p1, Point4 &p2, Point4 &p3, Point4 &p4);

// Projects a rotated point to a pixel: orthographic when the flag is -1, otherwise in
// perspective towards the vanishing point (vx, vz) with the eye distance d and the picture plane at depth yp.
PixelPoint projectPoint(const Point4 &point, float vx, float vz, float d, float yp, float wx1, float wx2,
                        float wy1, float wy2, int32_t px1, int32_t px2, int32_t py1, int32_t py2,
                        int16_t orthographic);

// Gift-wrapping hull of points[1..n]: hull[0] = count, then indices in walking order, start repeated last.
void findConvexHull(const std::vector<PixelPoint> &points, int16_t n, std::vector<int16_t> &hull,
                    Reporter &reporter);
// -1 outside the polygon of the hull list, 1 strictly inside, 0 on an edge line (or after a
// failure).
int16_t isInside(PixelPoint p, const std::vector<PixelPoint> &points, std::vector<int16_t> &hull,
                 Reporter &reporter);

double minOfThree(double a, double b, double c);
double maxOfThree(double a, double b, double c);

} // namespace quarvo::seq
