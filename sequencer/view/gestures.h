// Mouse gestures on the layout picture: rotation, zoom and pan drags, the perspective cross-hair and the
// selection box. Each event changes the view state and says what the picture must show.
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/view/view.h"

namespace quarvo::seq {

enum MouseButton { LeftButton = 1, RightButton = 2 };
enum ShiftState { NoKey = 0, ShiftKey = 1, CtrlKey = 2, AltKey = 4 };

struct Rect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool contains(const PixelPoint &p) const {
        return left <= p.x && p.x <= left + width && top <= p.y && p.y <= top + height;
    }
};

struct GestureState {
    double startTheta = 0, startGamma = 0, startPhi = 0;
    float pressX = 0, pressY = 0, dragX = 0, dragY = 0;
    bool rotating = false, zooming = false, panning = false;
    float zoomExponent = 0, zoomPressY = 0, zoomDragY = 0;
    // The selection box: kept after the release for the skip and roll buttons.
    Rect box{0, 0, 0, 0};
    bool boxVisible = false;
    bool crossHairVisible = false;
    // Captions shown during a drag ("" when hidden).
    std::string thetaLabel, gammaLabel, philabel, zoomLabel;
};

// What the picture does after an event.
enum class GestureResult {
    Nothing,     // no change to show
    Preview,     // only the outline preview (a drag in progress)
    FullRedraw,  // the full redraw
    BoxChanged,  // the selection box moved or grew
    BoxReleased, // the selection box was released: mark the electrodes inside it
    CrossHair,   // the perspective cross-hair moved
};

GestureResult pressPicture(const SequencerModel &model, ViewState &view, GestureState &g, int button,
                           int shift, float x, float y, Reporter &reporter);
GestureResult movePicture(const SequencerModel &model, ViewState &view, GestureState &g, int buttons,
                          int shift, float x, float y, Reporter &reporter);
GestureResult releasePicture(const SequencerModel &model, ViewState &view, GestureState &g, int button,
                             int shift, Reporter &reporter);

// The pan step: the base window rebuilt around the centre from the drag (every pan starts from the centred
// window).
void panStep(const SequencerModel &model, ViewState &view, const GestureState &g);
// The rotation drag: the chosen angles follow the drag (theta, gamma, phi flags).
void computeThetaPhi(ViewState &view, GestureState &g, bool theta, bool gamma, bool phi, Reporter &reporter);
// The zoom drag: zoomFactor from the vertical travel.
void computeZoom(ViewState &view, GestureState &g, Reporter &reporter);

} // namespace quarvo::seq
