/*
 * Turns the layout model and a ViewState into pixel geometry. The pixel area has to be set before
 * a layout is measured, because measuring derives the base window and the cross-hair from it;
 * perspective then follows from the cross-hair, and the zoomed window from the base window. Each
 * projected point is rotated and mapped through these stored values, so they must be current
 * before buildScene gathers grid, outlines, electrodes, labels and quadrupoles. Model points are
 * held relative to layoutCentre, which is added back wherever coordinates are shown as text.
 */
#include "sequencer/view/view.h"

#include "sequencer/model/text.h"
#include "sequencer/model/tools.h"

#include <algorithm>
#include <cmath>

namespace quarvo::seq {

namespace {

// Limits the angle instead of wrapping it, so 400 degrees end as 360 and not as 40.
double clampAngle(double a) {
    return std::clamp(a, -kViewTwoPi, kViewTwoPi);
}

} // namespace

std::string degreesText(double radians) {
    return formatFixed(radians * 180 / kViewPi, 0, 1);
}

std::string zoomText(float factor) {
    return formatFixed(factor, 0, 2);
}

// Negative sizes become 0, which setPerspective later reports. The base window keeps its old
// aspect ratio until the layout is measured again.
void setPixelArea(ViewState &view, int32_t width, int32_t height) {
    view.pixLeft = 0;
    view.pixTop = 0;
    view.pixRight = std::max(width, 0);
    view.pixBottom = std::max(height, 0);
}

// Scales the base window about its own centre, so a smaller factor shows a smaller part of the
// layout, drawn larger. With a base of -50 to 50 both ways, factor 1 gives X -50 to 50 and Z -50
// to 60; factor 0.5 gives X -25 to 25 and Z -25 to 30. Call it after each change to the base
// window or the factor, since projection reads only the win values.
void updateZoom(ViewState &view) {
    const float left = static_cast<float>(view.baseLeft), right = static_cast<float>(view.baseRight);
    const float top = static_cast<float>(view.baseTop), bottom = static_cast<float>(view.baseBottom);
    const float z = view.zoomFactor;
    const float cx = (left + right) / 2, wx = right - left, cy = (top + bottom) / 2, wy = bottom - top;
    view.winX1 = cx - wx / 2 * z;
    view.winX2 = cx + wx / 2 * z;
    view.winZ1 = cy - wy / 2 * z;
    view.winZ2 = cy + 1.2f * z * wy / 2;
}

void setPerspective(const SequencerModel &model, ViewState &view, Reporter &reporter) {
    trapped(reporter, "ImpostaProspettiva", [&] {
        const double w = view.width(), h = view.height();
        // Raised before anything is stored, so the vanishing point and eye distance of the last
        // good call stay together.
        if (w == 0 || h == 0)
            raiseRuntime(DivisionByZero);
        const double s = model.layoutExtent;
        const float vz = static_cast<float>(((2.0 * view.crossY - view.pixBottom) - view.pixTop) * s / h +
                                            model.extentBox[4]);
        // With the cross-hair centred in an area 400 pixels wide and an extent of 100, this is
        // (600 - 400) * 100 / 400 = 50 right of the box's left side, and the eye distance becomes
        // 150. The vertical term is then 0, which leaves vanishingZ at extentBox[4].
        const float vx = static_cast<float>(((3.0 * view.crossX - view.pixRight) - view.pixLeft) * s / w +
                                            model.extentBox[0]);
        view.vanishingZ = vz;
        view.vanishingX = vx;
        view.eyeDistance = (vx - model.extentBox[0]) * 3;
    });
}

namespace {

// The layout extent fills the height, and the width follows the aspect ratio so that both axes
// keep one scale: extent 100 in 800 by 400 pixels gives -50 to 50 vertically and -100 to 100
// across. A height of 0 gives a window without width instead of a division by zero. The cross-hair
// goes back to the centre, replacing any earlier position.
void setBaseWindow(const SequencerModel &model, ViewState &view) {
    const double half = model.layoutExtent / 2;
    view.baseTop = -half;
    view.baseBottom = half;
    const double ratio = view.height() != 0 ? static_cast<double>(view.width()) / view.height() : 0;
    view.baseLeft = -half * ratio;
    view.baseRight = half * ratio;
    view.crossY = (view.pixTop + view.pixBottom) / 2;
    view.crossX = (view.pixLeft + view.pixRight) / 2;
}

} // namespace

void measureLayout(SequencerModel &model, ViewState &view, Reporter &reporter) {
    trapped(reporter, "AnalisiEstremiElettrodi", [&] {
        measureLayoutExtents(model);
        setBaseWindow(model, view);
    });
    // Must follow setBaseWindow, which places the cross-hair that the vanishing point is computed
    // from.
    setPerspective(model, view, reporter);
    updateZoom(view);
}

// Fills the same model fields that measuring the cables would. For xMax 20 and yMax 10 the centre
// is (10, 5, 0), the box runs -10 to 10, -5 to 5 and 0 to 0, and the extent is the longest side,
// 20.
void measureGridLayout(SequencerModel &model, ViewState &view, float xMax, float yMax, Reporter &reporter) {
    const float lo[3] = {0, 0, 0}, hi[3] = {xMax, yMax, 0};
    double extent = 0;
    for (size_t i = 0; i < 3; ++i) {
        model.layoutCentre[i] = (lo[i] + hi[i]) / 2;
        extent = std::max(extent, static_cast<double>(hi[i] - lo[i]));
        model.extentBox[2 * i] = lo[i] - model.layoutCentre[i];
        model.extentBox[2 * i + 1] = hi[i] - model.layoutCentre[i];
    }
    model.layoutExtent = extent;
    setBaseWindow(model, view);
    setPerspective(model, view, reporter);
    updateZoom(view);
}

// Steps in the logarithm, so ten steps make a factor of ten from any starting value, including one
// typed into the box: from 1, one step up gives about 1.26. Clamping the exponent to -1 .. 1 keeps
// the factor within 0.1 .. 10.
void zoomStep(ViewState &view, int direction) {
    double e = std::log10(view.zoomFactor) + 0.1 * direction;
    e = std::clamp(e, -1.0, 1.0);
    view.zoomFactor = static_cast<float>(std::pow(10.0, e));
    updateZoom(view);
}

void zoomFromText(ViewState &view, const std::string &text) {
    view.zoomFactor = static_cast<float>(std::clamp(readNumber(text), 0.1, 10.0));
    updateZoom(view);
}

double angleStep(double angle, int direction) {
    return clampAngle(angle + direction * kViewPi / 180);
}

double angleFromText(const std::string &text) {
    return clampAngle(readNumber(text) * kViewPi / 180);
}

void snapView(ViewState &view, int which) {
    switch (which) {
    case SectionYZ:
        view.theta = kViewPi, view.gamma = 0, view.phi = kViewPi / 2;
        break;
    case SectionXZ:
        view.theta = kViewPi, view.gamma = 0, view.phi = 0;
        break;
    default:
        // FreeView and unknown values end here too, so which is overwritten to make the stored
        // snap agree with the angles just set.
        which = PlanView;
        view.theta = kPlanTheta, view.gamma = 0, view.phi = 0;
        break;
    }
    view.snapped = which;
}

// Sets the plan angles but, unlike snapView, leaves view.snapped alone; coordinateReadout chooses
// its axes by that field and not by the angles.
void resetAngles(ViewState &view) {
    view.theta = kPlanTheta, view.gamma = 0, view.phi = 0;
}

int magnified(int scale) {
    return std::min(scale * 2, 16);
}

void setElectrodeDisplay(ViewState &view, int item) {
    switch (item) {
    case DisplayElectrodeId:
    case DisplayCableElectrodeId:
        view.showElectrodes = true;
        view.labelMode = item;
        break;
    case DisplayNone:
        // The label mode is kept while the electrodes are hidden.
        view.showElectrodes = false;
        break;
    default:
        view.showElectrodes = true;
        view.labelMode = DisplayGraphical;
        break;
    }
}

float groundSpacingFromText(ViewState &view) {
    float s = static_cast<float>(readNumber(view.groundSpacingText));
    // Written as a negated test so that a NaN also becomes 1; the spacing is later used as a
    // divisor and as a loop step, which needs it above 0.
    if (!(s > 0))
        s = 1;
    view.groundSpacingText = formatFixed(s, 1, 2);
    return s;
}

// The order X, Y, Z is part of the result, since rotations about different axes do not commute;
// the same angles applied in another order give another view.
Point4 rotateView(const ViewState &view, const Point4 &point) {
    const Point4 origin{};
    Point4 p = rotateAboutX(point, origin, view.theta);
    p = rotateAboutY(p, origin, view.gamma);
    return rotateAboutZ(p, origin, view.phi);
}

// Expects a point already relative to layoutCentre, because the rotation is about the origin; an
// absolute coordinate would swing around the wrong centre.
PixelPoint projectView(const SequencerModel &model, const ViewState &view, const Point4 &point) {
    const Point4 r = rotateView(view, point);
    return projectPoint(r, view.vanishingX, view.vanishingZ, view.eyeDistance, model.extentBox[3], view.winX1,
                        view.winX2, view.winZ1, view.winZ2, view.pixLeft, view.pixRight, view.pixTop,
                        view.pixBottom, view.orthographic ? -1 : 0);
}

// One unbroken line has to cover all 12 edges, but three edges meet at each corner, so some must
// be drawn twice. The 15 segments first go round the z1 face, then down and round the z0 face; the
// rest add the three remaining uprights and retrace three edges on the way. Changing the order of
// the points would draw diagonals.
std::array<Point4, 16> outlinePoints(const std::array<float, 6> &b) {
    const float x0 = b[0], x1 = b[1], y0 = b[2], y1 = b[3], z0 = b[4], z1 = b[5];
    return {{{x0, y0, z1, 0},
             {x0, y1, z1, 0},
             {x1, y1, z1, 0},
             {x1, y0, z1, 0},
             {x0, y0, z1, 0},
             {x0, y0, z0, 0},
             {x0, y1, z0, 0},
             {x1, y1, z0, 0},
             {x1, y0, z0, 0},
             {x0, y0, z0, 0},
             {x0, y1, z0, 0},
             {x0, y1, z1, 0},
             {x1, y1, z1, 0},
             {x1, y1, z0, 0},
             {x1, y0, z0, 0},
             {x1, y0, z1, 0}}};
}

std::array<PixelPoint, 16> projectOutline(const SequencerModel &model, const ViewState &view,
                                          const std::array<float, 6> &box) {
    std::array<PixelPoint, 16> out{};
    const auto points = outlinePoints(box);
    for (size_t i = 0; i < 16; ++i)
        out[i] = projectView(model, view, points[i]);
    return out;
}

// In automatic mode the frame is a square as wide as the layout extent: centre (10, 5) and extent
// 20 give X 0 to 20 and Y -5 to 15. The frame keeps the full values while the boxes get one
// decimal. All four corner boxes are read before one is rewritten, so a corner that fails to read
// leaves them unchanged.
GroundFrame settleGroundGrid(const SequencerModel &model, ViewState &view) {
    GroundFrame f;
    if (view.groundAuto) {
        const float h = static_cast<float>(model.layoutExtent / 2);
        f.xlu = model.layoutCentre[0] - h, f.ylu = model.layoutCentre[1] - h;
        f.xrd = model.layoutCentre[0] + h, f.yrd = model.layoutCentre[1] + h;
    } else {
        f.xlu = static_cast<float>(readNumber(view.xluText));
        f.ylu = static_cast<float>(readNumber(view.yluText));
        f.xrd = static_cast<float>(readNumber(view.xrdText));
        f.yrd = static_cast<float>(readNumber(view.yrdText));
    }
    // "######0.#": at most one decimal, and the point even without one ("0.", "11.").
    view.xluText = formatFixed(f.xlu, 0, 1);
    view.yluText = formatFixed(f.ylu, 0, 1);
    view.xrdText = formatFixed(f.xrd, 0, 1);
    view.yrdText = formatFixed(f.yrd, 0, 1);
    f.spacing = groundSpacingFromText(view);
    return f;
}

std::vector<Point4> generateGrid(const SequencerModel &model, ViewState &view, Reporter &reporter) {
    std::vector<Point4> points;
    trapped(reporter, "GeneraGriglia", [&] {
        const GroundFrame frame = settleGroundGrid(model, view);
        const float xlu = frame.xlu, ylu = frame.ylu, xrd = frame.xrd, yrd = frame.yrd, s = frame.spacing;
        // Limits are moved to whole multiples of the spacing, which ties the lines to absolute
        // coordinates and not to the frame's corner.
        const float x0 = static_cast<float>(toInteger(xlu / s)) * s,
                    x1 = static_cast<float>(toInteger(xrd / s)) * s;
        const float y0 = static_cast<float>(toInteger(ylu / s)) * s,
                    y1 = static_cast<float>(toInteger(yrd / s)) * s;
        // The capacity follows the snapped limits: two points per line and four joining points.
        auto lines = [s](float a, float b) {
            if (b < a)
                return 0.0;
            // One more than the exact line count, as a margin for rounding when the loops add s
            // repeatedly. For 0 to 10 at spacing 5 this gives 4 where 3 lines are drawn.
            return std::floor((static_cast<double>(b) - a) / s) + 2;
        };
        const double capacity = 2 * lines(x0, x1) + 2 * lines(y0, y1) + 4;
        // Checked before the reserve, so a tiny spacing over a large frame is reported without
        // first asking for the memory.
        if (capacity > kMaxCount)
            raiseRuntime(Overflow);
        points.reserve(static_cast<size_t>(capacity));
        const auto &c = model.layoutCentre;
        auto add = [&](float x, float y) {
            // Also ends a loop whose s is too small to change a float coordinate, which would
            // otherwise run forever.
            if (points.size() >= static_cast<size_t>(capacity))
                raiseRuntime(SubscriptOutOfRange);
            points.push_back({x - c[0], y - c[1], 0 - c[2], 0});
        };
        // The flag reverses each line, so the polyline snakes: up at the first x, down at the
        // next. For 0 to 10 at spacing 5 it visits (0,0), (0,10), (5,10), (5,0), (10,0), (10,10).
        // Connecting strokes thus run along the frame's edges and not across the grid.
        bool t = true;
        for (float x = x0; x <= x1; x += s) {
            add(x, t ? y0 : y1);
            t = !t;
            add(x, t ? y0 : y1);
        }
        // Brings the line to the y0 edge whether the number of lines was odd or even, so the move
        // to (x0, y0) below stays on a grid line.
        add(x1, y0);
        t = true;
        for (float y = y0; y <= y1; y += s) {
            add(t ? x0 : x1, y);
            t = !t;
            add(t ? x0 : x1, y);
        }
        add(x0, y1);
    });
    return points;
}

void projectElectrodes(SequencerModel &model, const ViewState &view, Scene &scene, Reporter &reporter) {
    // Has to come first, because the size of the view point array sets the size of all three scene
    // arrays.
    generateViewPoints(model, reporter);
    const size_t total = model.electrodeViewPoints.size();
    scene.electrodes.assign(total, PixelPoint{});
    scene.electrodeCable.assign(total, 0);
    scene.present.assign(total, 0);
    const bool fromArray = model.electrodeArrayValid == 1;
    for (int c = 1; c <= model.cableCounts.cables; ++c) {
        const CableRecord &cable = cableAt(model, c);
        // The count test skips a cable without electrodes, whatever its first and last numbers
        // say.
        for (int e = cable.firstElectrode; e <= cable.lastElectrode && cable.electrodeCount > 0; ++e) {
            if (e < 1 || static_cast<size_t>(e) >= total)
                continue;
            // A grid layout may leave numbers without an electrode.
            if (fromArray && (static_cast<size_t>(e) >= model.electrodeArray.size() ||
                              model.electrodeArray[static_cast<size_t>(e)].number == 0))
                continue;
            const auto &v = model.electrodeViewPoints[static_cast<size_t>(e)];
            scene.electrodes[static_cast<size_t>(e)] = projectView(model, view, {v[0], v[1], v[2], v[3]});
            scene.electrodeCable[static_cast<size_t>(e)] = static_cast<int16_t>(c);
            scene.present[static_cast<size_t>(e)] = 1;
        }
    }
}

std::vector<Scene::Label> cornerLabels(const SequencerModel &model, const ViewState &view,
                                       const TextMeasure &width, int textHeight, Reporter &reporter) {
    std::vector<Scene::Label> labels;
    trapped(reporter, "DisegnaLBL_Convex", [&] {
        const auto &b = model.extentBox;
        const Point4 corners[8] = {{b[0], b[2], b[4], 0}, {b[0], b[3], b[4], 0}, {b[1], b[3], b[4], 0},
                                   {b[1], b[2], b[4], 0}, {b[0], b[2], b[5], 0}, {b[0], b[3], b[5], 0},
                                   {b[1], b[3], b[5], 0}, {b[1], b[2], b[5], 0}};
        // Element 0 is a filler, as the hull works with corner numbers 1 to 8; hull[0] holds the
        // number of hull corners and the entries after it their numbers. Hence corners[k - 1] but
        // pixels[k].
        std::vector<PixelPoint> pixels(9);
        for (int k = 1; k <= 8; ++k)
            pixels[static_cast<size_t>(k)] = projectView(model, view, corners[k - 1]);
        std::vector<int16_t> hull;
        findConvexHull(pixels, 8, hull, reporter);
        if (hull.empty() || hull[0] < 1)
            return;
        const int h = hull[0];
        int lo = pixels[static_cast<size_t>(hull[1])].y, hi = lo;
        for (int i = 1; i <= h; ++i) {
            lo = std::min(lo, pixels[static_cast<size_t>(hull[static_cast<size_t>(i)])].y);
            hi = std::max(hi, pixels[static_cast<size_t>(hull[static_cast<size_t>(i)])].y);
        }
        const int middle = (lo + hi) / 2;
        const auto &c = model.layoutCentre;
        for (int i = 1; i <= h; ++i) {
            const int k = hull[static_cast<size_t>(i)];
            const Point4 &p = corners[k - 1];
            const std::string text = " (" + formatFixed(p.x + c[0], 0, 1) + ";" +
                                     formatFixed(p.y + c[1], 0, 1) + ";" + formatFixed(p.z + c[2], 0, 1) +
                                     ") ";
            const PixelPoint at = pixels[static_cast<size_t>(k)];
            const int w = width(text);
            // A fresh copy for each test keeps hull intact, since this loop still takes its corner
            // numbers from it.
            std::vector<int16_t> hullCopy = hull;
            // Tests the point one text width to the right of the corner. If it lies outside the
            // hull the label goes right, else left, which keeps text off the drawing.
            const bool outside = isInside({at.x + w, at.y}, pixels, hullCopy, reporter) == -1;
            Scene::Label label;
            label.x = outside ? at.x : at.x - w;
            // Pixel y grows downwards, so corners below the middle get their text underneath and
            // the others above: with middle 200 and text height 12, a corner at y 300 has its
            // label at 300 and one at 100 has it at 88.
            label.y = at.y > middle ? at.y : at.y - textHeight;
            label.text = text;
            labels.push_back(label);
        }
    });
    return labels;
}

Scene buildScene(SequencerModel &model, ViewState &view, bool quadrupolesAnalysed, const TextMeasure &width,
                 int textHeight, Reporter &reporter) {
    Scene scene;
    trapped(reporter, "DisegnaG", [&] {
        // This step writes the settled corners and spacing back to the boxes, which is why view is
        // not const; with the ground switched off the boxes stay as typed.
        if (view.drawGround) {
            const auto points = generateGrid(model, view, reporter);
            scene.ground.reserve(points.size());
            for (const auto &p : points)
                scene.ground.push_back(projectView(model, view, p));
        }
        scene.electrodeOutline = projectOutline(model, view, model.extentBox);
        const bool quads = view.drawQuadrupoles && quadrupolesAnalysed && model.quadrupoleArrayValid == 1;
        if (quads) {
            scene.hasQuadrupoleOutline = true;
            scene.quadrupoleOutline = projectOutline(model, view, model.pseudoExtents);
        }
        projectElectrodes(model, view, scene, reporter);
        if (view.drawLabels && model.cableCounts.cables > 0)
            scene.labels = cornerLabels(model, view, width, textHeight, reporter);
        if (quads) {
            const auto &c = model.layoutCentre;
            // The smaller of the stated count and the filled elements bounds the loop, since
            // element 0 is unused; an empty array gives -1 and leaves just the unused element.
            const int count =
                std::min<int>(model.quadrupoleCount, static_cast<int>(model.quadrupoleArray.size()) - 1);
            scene.quadrupoles.assign(static_cast<size_t>(std::max(count, 0)) + 1, PixelPoint{});
            for (int k = 1; k <= count; ++k) {
                const QuadrupoleRecord &q = model.quadrupoleArray[static_cast<size_t>(k)];
                scene.quadrupoles[static_cast<size_t>(k)] =
                    projectView(model, view, {q.px - c[0], q.py - c[1], q.pz - c[2], 0});
            }
        }
    });
    return scene;
}

namespace {

// Takes the stored record when the electrode array is valid, otherwise works the position out from
// the cable's start and step: with x1 = 10, dx = 2 and first electrode 5, electrode 8 lies at 10 +
// 3 * 2 = 16 and is number 4 in its cable. A number that belongs to no cable gives an empty record
// and cableOut 0.
ElectrodeRecord electrodePosition(const SequencerModel &model, int e, int &cableOut) {
    cableOut = 0;
    for (int c = 1; c <= model.cableCounts.cables; ++c) {
        const CableRecord &cable = cableAt(model, c);
        if (e >= cable.firstElectrode && e <= cable.lastElectrode) {
            cableOut = c;
            if (model.electrodeArrayValid == 1 && static_cast<size_t>(e) < model.electrodeArray.size())
                return model.electrodeArray[static_cast<size_t>(e)];
            ElectrodeRecord r;
            const float step = static_cast<float>(e - cable.firstElectrode);
            r.x = cable.x1 + step * cable.dx, r.y = cable.y1 + step * cable.dy,
            r.z = cable.z1 + step * cable.dz;
            r.cable = static_cast<int16_t>(c);
            r.number = static_cast<int16_t>(e);
            r.numberInCable = static_cast<int16_t>(e - cable.firstElectrode + 1);
            return r;
        }
    }
    return {};
}

} // namespace

std::string electrodeTip(const SequencerModel &model, int electrode) {
    int cable = 0;
    const ElectrodeRecord r = electrodePosition(model, electrode, cable);
    return "Cable " + strForm(cable) + " - El. " + strForm(electrode) + " x= " + formatFixed(r.x, 0, 1) +
           " y= " + formatFixed(r.y, 0, 1) + " z= " + formatFixed(r.z, 0, 1);
}

std::string electrodeCaption(const SequencerModel &model, const ViewState &view, int electrode) {
    if (view.labelMode == DisplayElectrodeId)
        return bareForm(electrode);
    if (view.labelMode == DisplayCableElectrodeId) {
        int cable = 0;
        for (int c = 1; c <= model.cableCounts.cables; ++c) {
            const CableRecord &r = cableAt(model, c);
            if (electrode >= r.firstElectrode && electrode <= r.lastElectrode) {
                cable = c;
                // The second number counts within the cable: electrode 30 on cable 2, whose first
                // electrode is 25, reads as 2 and 6.
                return bareForm(cable) + "_" + bareForm(electrode - r.firstElectrode + 1);
            }
        }
    }
    return {};
}

std::string quadrupoleTip(const SequencerModel &model, int k) {
    if (k < 1 || static_cast<size_t>(k) >= model.quadrupoleArray.size())
        return {};
    const QuadrupoleRecord &q = model.quadrupoleArray[static_cast<size_t>(k)];
    return "nQ" + bareForm(k) + " A" + bareForm(q.a) + " B" + bareForm(q.b) + " M" + bareForm(q.m) + " N" +
           bareForm(q.n) + " Lz " + bareForm(q.level);
}

// Undoes the window mapping for one pixel, which gives a definite position only when depth does
// not affect the picture and the view lies along an axis. The window's vertical axis points down,
// so that value is subtracted from the centre while the horizontal one is added: in plan view with
// centre (10, 5), 2 across and -3 down read as X 12 and Y 8.
std::string coordinateReadout(const SequencerModel &model, const ViewState &view, double x, double y) {
    if (!view.orthographic)
        return {};
    const float across =
        static_cast<float>(mapFromPixelX(view.winX1, view.winX2, x, view.pixLeft, view.pixRight));
    const float down =
        static_cast<float>(mapFromPixelY(view.winZ1, view.winZ2, y, view.pixTop, view.pixBottom));
    const auto &c = model.layoutCentre;
    auto f = [](float v) { return formatFixed(v, 0, 2); };
    switch (view.snapped) {
    case PlanView:
        return "(X= " + f(across + c[0]) + "; Y= " + f(c[1] - down) + ")";
    case SectionYZ:
        return "(Y= " + f(across + c[1]) + "; Z= " + f(c[2] - down) + ")";
    case SectionXZ:
        return "(X= " + f(across + c[0]) + "; Z= " + f(c[2] - down) + ")";
    default:
        return {};
    }
}

} // namespace quarvo::seq
