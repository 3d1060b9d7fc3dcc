// How the user turns, pans and zooms the 3D pseudo-plot: mouse drags on the picture, the angle step buttons
// and boxes, the zoom buttons, the standard views and the perspective guides. Works on the view state only;
// the caller draws what each handler asks for.
#pragma once

#include "mainapp/view3d/geometry.h"

#include <string>

namespace view3d {

enum class MouseButton { Left = 1, Right = 2, Other = 4 };
// Shift state: 1 Shift alone, 2 Ctrl alone, 0 none (any other combination is passed as it comes).
enum ShiftState { NoShift = 0, ShiftKey = 1, CtrlKey = 2 };

// What the picture must do after a handler.
enum class Redraw {
    None,     // nothing
    Guides,   // show the perspective guides where the view state holds them
    Outlines, // hide the markers, clear and draw the two box outlines only (during a drag)
    Full,     // the full picture
};

enum class Angle { Theta, Gamma, Phi };
enum class StandardView { XY, ZX, ZY };

class ViewController {
public:
    ViewState view;
    // The check boxes that let a drag change theta and phi.
    bool thetaFollowsDrag = true, phiFollowsDrag = true;
    // Largest extent of the data box (pan) and the electrode box's minimum x and z (perspective eye).
    double maxExtent = 0;
    float eyeBoxMinX = 0, eyeBoxMinZ = 0;

    // Mouse press, move and release over the picture.
    Redraw press(MouseButton button, int shift, float x, float y);
    Redraw move(MouseButton button, int shift, float x, float y);
    Redraw release(int shift);
    bool rotating() const { return rotating_; }
    bool zooming() const { return zooming_; }
    bool guidesShown() const { return guidesShown_; }
    // The read-outs on the picture during a drag ("" when hidden).
    const std::string &angleReadout() const { return angleReadout_; }
    const std::string &zoomReadout() const { return zoomReadout_; }

    // A step button: one degree up or down, no wrapping.
    void step(Angle angle, int direction);
    // Enter in an angle box: the leading number in degrees, clamped to -180..180.
    void enterAngle(Angle angle, const std::string &text);
    // The zoom buttons (">" grows the zoom, the picture shrinks): log10 steps of 0.02 within 0.1..10.
    void zoomOut();
    void zoomIn();
    void standardView(StandardView which);

    double angle(Angle which) const;
    // The angle in degrees with "##0.#", as its box shows it.
    std::string angleText(Angle which) const;
    // The zoom box text.
    const std::string &zoomText() const { return zoomText_; }

private:
    void turnFromDrag();
    void zoomFromDrag();
    double &angleRef(Angle which);

    float pressX_ = 0, pressY_ = 0, dragX_ = 0, dragY_ = 0;
    double thetaAtPress_ = 0, phiAtPress_ = 0, gammaAtPress_ = 0;
    float zoomLogAtPress_ = 0, zoomPressY_ = 0, zoomDragY_ = 0;
    bool rotating_ = false, zooming_ = false, guidesShown_ = false;
    std::string angleReadout_, zoomReadout_, zoomText_ = "1";
};

} // namespace view3d
