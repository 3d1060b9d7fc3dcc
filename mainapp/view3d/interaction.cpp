/*
 * Turns mouse drags, typed angles and buttons into changes of the view state and tells the caller
 * how much to redraw. press stores the pointer position, angles and zoom; move works out each new
 * state from those stored values and not from the previous move, so rounding does not build up;
 * release ends the drag and clears the readouts. The drags need a press first. Angle changes take
 * effect through the rotation alone, while zoom and pan changes also need updateZoom.
 */
#include "mainapp/view3d/interaction.h"

#include "mainapp/view3d/displaytext.h"

#include "mainapp/project/numbers.h"

#include <algorithm>
#include <cmath>

namespace view3d {

namespace {

std::string degrees(double radians) {
    return patternText(radians * 180 / kPi, "##0.#");
}

} // namespace

double &ViewController::angleRef(Angle which) {
    switch (which) {
    case Angle::Theta:
        return view.theta;
    case Angle::Gamma:
        return view.gamma;
    default:
        return view.phi;
    }
}

double ViewController::angle(Angle which) const {
    // The cast lets the const reader share angleRef; the reference is only read here.
    return const_cast<ViewController *>(this)->angleRef(which);
}

std::string ViewController::angleText(Angle which) const {
    return degrees(angle(which));
}

Redraw ViewController::press(MouseButton button, int shift, float x, float y) {
    // The modifier is compared for equality, so Shift together with another key does not count as
    // a guide drag.
    if (button == MouseButton::Left && shift == ShiftKey && !view.orthographic) {
        guidesShown_ = true;
        return Redraw::Guides;
    }
    if (button != MouseButton::Left && button != MouseButton::Right)
        return Redraw::None;
    if (button == MouseButton::Left) {
        // Also set for a Ctrl drag, so panning ends with the same full redraw as turning.
        rotating_ = true;
    } else {
        // Kept as a logarithm because the drag adds to the exponent, which makes equal distances
        // multiply the zoom by equal factors.
        zoomLogAtPress_ = static_cast<float>(std::log10(view.zoom));
        zooming_ = true;
        zoomPressY_ = y;
    }
    pressX_ = x;
    pressY_ = y;
    thetaAtPress_ = view.theta;
    phiAtPress_ = view.phi;
    gammaAtPress_ = view.gamma;
    view.updateZoom();
    return Redraw::Outlines;
}

Redraw ViewController::move(MouseButton button, int shift, float x, float y) {
    const double w = view.picture.width(), h = view.picture.height();
    if (button == MouseButton::Left && shift == ShiftKey && !view.orthographic) {
        // Only the guides follow the pointer here; the eye is recomputed from them in release.
        view.guideColumn = static_cast<std::int32_t>(nearestEven(x));
        view.guideRow = static_cast<std::int32_t>(nearestEven(y));
        return Redraw::Guides;
    }
    if (button == MouseButton::Left && shift == CtrlKey) {
        if (w == 0 || h == 0)
            return Redraw::None;
        dragX_ = x;
        dragY_ = y;
        const double s = maxExtent, cx = view.rotationCentre.x, cz = view.rotationCentre.z;
        // Pixels become world units at zoom 1: 40 pixels of 400 with an extent of 10 is 1 unit.
        // Subtracting it below moves the window against the drag, so the content follows the
        // pointer.
        const double shiftX = (dragX_ - pressX_) * s / w, shiftZ = (dragY_ - pressY_) * s / h;
        // The window keeps the size of a fresh build for this picture (the build and every change of the
        // picture's shape give it that size) and moves its centre away from the rotation centre.
        const double halfX = (view.world.right - view.world.left) / 2,
                     halfZ = (view.world.top - view.world.bottom) / 2;
        view.world.left = cx - halfX - shiftX;
        view.world.right = cx + halfX - shiftX;
        view.world.bottom = cz - halfZ - shiftZ;
        view.world.top = cz + halfZ - shiftZ;
        view.updateZoom();
        return Redraw::Outlines;
    }
    if (button == MouseButton::Left) {
        dragX_ = x;
        dragY_ = y;
        // With another modifier the position is recorded but the angles stay as they are.
        if (shift == NoShift)
            turnFromDrag();
        return Redraw::Outlines;
    }
    if (button == MouseButton::Right) {
        zoomDragY_ = y;
        zoomFromDrag();
        view.updateZoom();
        return Redraw::Outlines;
    }
    return Redraw::None;
}

Redraw ViewController::release(int shift) {
    Redraw redraw = Redraw::None;
    if (shift == ShiftKey && !view.orthographic) {
        view.setPerspective(maxExtent, eyeBoxMinX, eyeBoxMinZ);
    } else if (rotating_) {
        rotating_ = false;
        redraw = Redraw::Full;
    } else if (zooming_) {
        zooming_ = false;
        redraw = Redraw::Full;
    }
    angleReadout_.clear();
    zoomReadout_.clear();
    guidesShown_ = false;
    return redraw;
}

void ViewController::turnFromDrag() {
    const double w = view.picture.width(), h = view.picture.height();
    // A picture without size has no scale to turn by.
    if (w == 0 || h == 0)
        return;
    if (phiFollowsDrag) {
        // Maps the left edge to -pi and the right edge to pi, so a drag across a quarter of the
        // width adds pi / 2. The angle is not wrapped.
        const auto u = [&](double x) { return ((x - view.picture.left) * 2 / w - 1) * kPi; };
        view.phi = phiAtPress_ + u(dragX_) - u(pressX_);
    }
    if (thetaFollowsDrag) {
        // The negated height makes the bottom edge -pi and the top edge pi, so dragging upwards
        // increases theta.
        const auto v = [&](double y) { return ((y - view.picture.bottom) * 2 / -h - 1) * kPi; };
        view.theta = thetaAtPress_ + v(dragY_) - v(pressY_);
    }
    angleReadout_ =
        "Theta= " + degrees(view.theta) + "  Gamma= " + degrees(view.gamma) + "  Phi= " + degrees(view.phi);
}

void ViewController::zoomFromDrag() {
    const double h = view.picture.height();
    if (h == 0)
        return;
    const auto at = [&](double y) {
        // The top edge is -1 and the bottom edge 1; a pointer outside the picture counts as being
        // on its edge.
        return std::clamp((2 * y - view.picture.top - view.picture.bottom) / h, -1.0, 1.0);
    };
    const double c = at(zoomPressY_), d = at(zoomDragY_);
    // Dragging down by half the height adds 1 to the exponent and multiplies the zoom by 10. One
    // drag can change it by a factor of 100 at most, but the 0.1 to 10 limits of the zoom buttons
    // do not apply.
    view.zoom = static_cast<float>(std::pow(10.0, zoomLogAtPress_ + d - c));
    zoomText_ = patternText(view.zoom, "##0.##");
    zoomReadout_ = "Zoom= " + zoomText_;
}

void ViewController::step(Angle which, int direction) {
    // One degree for each unit of direction, without the limit that enterAngle applies.
    angleRef(which) += direction * kPi / 180;
}

void ViewController::enterAngle(Angle which, const std::string &text) {
    // Typed degrees are held within -180 to 180, so 200 becomes 180.
    angleRef(which) = std::clamp(leadingNumber(text) * kPi / 180, -kPi, kPi);
}

void ViewController::zoomOut() {
    // Each step multiplies the zoom by about 1.047 and stops at 10. A zoom dragged beyond 10 comes
    // back to 10.
    view.zoom =
        static_cast<float>(std::pow(10.0, std::min(std::log10(static_cast<double>(view.zoom)) + 0.02, 1.0)));
    zoomText_ = patternText(view.zoom, "###0.##");
    view.updateZoom();
}

void ViewController::zoomIn() {
    // The mirror step, stopping at 0.1; a zoom dragged below that is raised to 0.1.
    view.zoom =
        static_cast<float>(std::pow(10.0, std::max(std::log10(static_cast<double>(view.zoom)) - 0.02, -1.0)));
    zoomText_ = patternText(view.zoom, "##0.##");
    view.updateZoom();
}

void ViewController::standardView(StandardView which) {
    switch (which) {
    case StandardView::XY:
        // Larger y is drawn higher and z becomes depth. The standard views set angles only and
        // leave zoom and pan alone.
        view.theta = kHalfPi;
        view.gamma = 0;
        view.phi = 0;
        break;
    case StandardView::ZX:
        view.theta = kPi;
        view.gamma = 0;
        view.phi = 0;
        break;
    case StandardView::ZY:
        // The half turn about X puts larger z higher, then the quarter turn about Z brings y
        // across the screen and x into depth.
        view.theta = kPi;
        view.gamma = 0;
        view.phi = kHalfPi;
        break;
    }
}

} // namespace view3d
