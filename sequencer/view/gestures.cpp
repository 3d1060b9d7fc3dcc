/*
 * Turns mouse presses, moves and releases on the layout picture into new angles, zoom, pan window,
 * cross-hair position or selection box, and returns the kind of drawing needed next. pressPicture
 * stores the starting point and values in GestureState, movePicture recomputes the view from that
 * start and the current position, and releasePicture ends the drag. Rotation, zoom and pan are
 * worked out from the press and not from the previous move, so repeated moves add no drift, but a
 * move relies on a press having filled the start fields.
 */
#include "sequencer/view/gestures.h"

#include <algorithm>
#include <cmath>

namespace quarvo::seq {

// The window is rebuilt from layoutExtent and the whole drag, so repeating a call with the same
// drag gives the same window. With an extent of 100, a 200 by 100 view and a drag of 20 right and
// 10 down, left and right become -110 and 90, top and bottom -60 and 40. The zero-size error is
// raised without a trapped wrapper here; movePicture provides one.
void panStep(const SequencerModel &model, ViewState &view, const GestureState &g) {
    const double w = view.width(), h = view.height(), s = model.layoutExtent;
    if (w == 0 || h == 0)
        raiseRuntime(DivisionByZero);
    const double dx = static_cast<double>(g.dragX) - g.pressX, dy = static_cast<double>(g.dragY) - g.pressY;
    view.baseLeft = -s / 2 * w / h - dx / w * s;
    view.baseRight = s / 2 * w / h - dx / w * s;
    view.baseTop = -s / 2 - dy / h * s;
    view.baseBottom = s / 2 - dy / h * s;
}

void computeThetaPhi(ViewState &view, GestureState &g, bool theta, bool gamma, bool phi, Reporter &reporter) {
    trapped(reporter, "CalcolaThetaPhi", [&] {
        const double left = view.pixLeft, right = view.pixRight, top = view.pixTop, bottom = view.pixBottom;
        if (right == left || top == bottom)
            raiseRuntime(DivisionByZero);
        // The helpers map a pixel onto -kViewPi to kViewPi across the picture, and just the
        // difference of two calls is used: crossing a quarter of the width turns phi by kViewPi /
        // 2. b rises towards the top and c towards the bottom, so dragging up increases theta
        // while dragging down increases gamma.
        auto a = [&](double p) { return ((p - left) * 2 / (right - left) - 1) * kViewPi; };
        auto b = [&](double p) { return ((p - bottom) * 2 / (top - bottom) - 1) * kViewPi; };
        auto c = [&](double p) { return ((p - top) * 2 / (bottom - top) - 1) * kViewPi; };
        if (phi && view.phiEnabled)
            view.phi = g.startPhi + a(g.dragX) - a(g.pressX);
        if (theta && view.thetaEnabled)
            view.theta = g.startTheta + b(g.dragY) - b(g.pressY);
        if (gamma && view.gammaEnabled)
            view.gamma = g.startGamma + c(g.dragY) - c(g.pressY);
        g.thetaLabel = "Theta= " + degreesText(view.theta);
        g.gammaLabel = "Gamma= " + degreesText(view.gamma);
        g.philabel = "Phi= " + degreesText(view.phi);
        view.snapped = FreeView;
    });
}

void computeZoom(ViewState &view, GestureState &g, Reporter &reporter) {
    trapped(reporter, "CalcolaZoom", [&] {
        const double top = view.pixTop, bottom = view.pixBottom;
        if (bottom == top)
            raiseRuntime(DivisionByZero);
        // Gives -1 at the top edge, 0 in the middle and 1 at the bottom. The clamp stops the zoom
        // from changing further once the mouse leaves the picture.
        auto level = [&](double y) {
            return std::clamp(static_cast<float>((2 * y - top - bottom) / (bottom - top)), -1.0f, 1.0f);
        };
        const float e = level(g.zoomPressY), f = level(g.zoomDragY);
        // The travel is added to the exponent taken at the press, so it multiplies the zoom:
        // middle to bottom gives 10 times the starting factor, top to bottom 100 times, and no
        // travel gives the starting factor back.
        view.zoomFactor = static_cast<float>(std::pow(10.0, static_cast<double>(g.zoomExponent) + f - e));
        g.zoomLabel = "Zoom= " + zoomText(view.zoomFactor);
    });
}

namespace {

void takeStart(const ViewState &view, GestureState &g, float x, float y) {
    g.pressX = x, g.pressY = y;
    g.startTheta = view.theta, g.startPhi = view.phi, g.startGamma = view.gamma;
}

} // namespace

GestureResult pressPicture(const SequencerModel &, ViewState &view, GestureState &g, int button, int shift,
                           float x, float y, Reporter &reporter) {
    GestureResult result = GestureResult::Nothing;
    trapped(reporter, "LayOutPic_MouseDown", [&] {
        // Modifiers are compared for equality, so Shift and Ctrl together match none of the
        // special branches and fall through to plain rotation or zoom. Shift with the right button
        // also ends in the zoom branch when the view is orthographic.
        if (button == RightButton && shift == ShiftKey && !view.orthographic) {
            g.crossHairVisible = true;
            result = GestureResult::CrossHair;
        } else if (button == LeftButton && shift == CtrlKey) {
            g.panning = true;
            g.pressX = x, g.pressY = y;
            result = GestureResult::Preview;
        } else if (button == LeftButton && shift == AltKey) {
            g.box.left = static_cast<int32_t>(std::lround(x));
            g.box.top = static_cast<int32_t>(std::lround(y));
            g.boxVisible = true;
            result = GestureResult::BoxChanged;
        } else if (button == LeftButton) {
            g.rotating = true;
            takeStart(view, g, x, y);
            updateZoom(view);
            result = GestureResult::Preview;
        } else if (button == RightButton) {
            // Stored as a logarithm so that computeZoom can add the travel to it; this needs a
            // zoomFactor above zero.
            g.zoomExponent = static_cast<float>(std::log10(view.zoomFactor));
            g.zooming = true;
            g.zoomPressY = y;
            takeStart(view, g, x, y);
            updateZoom(view);
            result = GestureResult::Preview;
        }
    });
    return result;
}

GestureResult movePicture(const SequencerModel &model, ViewState &view, GestureState &g, int buttons,
                          int shift, float x, float y, Reporter &reporter) {
    GestureResult result = GestureResult::Nothing;
    trapped(reporter, "LayOutPic_MouseMove", [&] {
        // The branch follows the buttons and modifiers held now; the rotating, zooming and panning
        // flags set by the press are not consulted.
        if ((buttons & RightButton) && shift == ShiftKey && !view.orthographic) {
            view.crossX = static_cast<int32_t>(std::lround(x));
            view.crossY = static_cast<int32_t>(std::lround(y));
            g.crossHairVisible = true;
            result = GestureResult::CrossHair;
        } else if ((buttons & LeftButton) && shift == CtrlKey) {
            g.dragX = x, g.dragY = y;
            panStep(model, view, g);
            updateZoom(view);
            result = GestureResult::Preview;
        } else if ((buttons & LeftButton) && shift == AltKey) {
            g.box.width = static_cast<int32_t>(std::lround(std::fabs(x - g.box.left)));
            g.box.height = static_cast<int32_t>(std::lround(std::fabs(y - g.box.top)));
            result = GestureResult::BoxChanged;
        } else if (buttons & LeftButton) {
            g.dragX = x, g.dragY = y;
            // Other modifier combinations store the drag point but leave the angles alone.
            if (shift == NoKey)
                computeThetaPhi(view, g, /*theta=*/true, /*gamma=*/false, /*phi=*/true, reporter);
            else if (shift == ShiftKey)
                computeThetaPhi(view, g, /*theta=*/false, /*gamma=*/true, /*phi=*/true, reporter);
            result = GestureResult::Preview;
        } else if (buttons & RightButton) {
            g.zoomDragY = y;
            computeZoom(view, g, reporter);
            updateZoom(view);
            result = GestureResult::Preview;
        }
    });
    return result;
}

GestureResult releasePicture(const SequencerModel &model, ViewState &view, GestureState &g, int button,
                             int shift, Reporter &reporter) {
    GestureResult result = GestureResult::Nothing;
    trapped(reporter, "LayOutPic_MouseUp", [&] {
        if (button == RightButton && shift == ShiftKey && !view.orthographic) {
            setPerspective(model, view, reporter);
            g.zooming = g.rotating = false;
        } else if (shift == CtrlKey) {
            g.panning = false;
            g.rotating = g.zooming = false;
            result = GestureResult::FullRedraw;
        } else if (g.boxVisible) {
            // Hides the box but keeps its coordinates, which Designer::markBox reads later.
            g.boxVisible = false;
            result = GestureResult::BoxReleased;
        } else if (g.rotating) {
            g.rotating = false;
            result = GestureResult::FullRedraw;
        } else if (g.zooming) {
            g.zooming = false;
            result = GestureResult::FullRedraw;
        } else if (g.panning) {
            // Reached when Ctrl was let go before the mouse button, so the Ctrl branch above did
            // not match.
            g.panning = false;
            result = GestureResult::FullRedraw;
        }
    });
    g.thetaLabel.clear();
    g.gammaLabel.clear();
    g.philabel.clear();
    g.zoomLabel.clear();
    g.crossHairVisible = false;
    return result;
}

} // namespace quarvo::seq
