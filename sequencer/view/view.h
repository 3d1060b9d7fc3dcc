// The layout view's state and drawing geometry: view angles, zoom, windows, perspective, the electrode,
// outline, ground-grid and quadrupole points projected to pixels, and the corner labels. Plain C++: the
// window paints what these functions compute.
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/geometry.h"
#include "sequencer/model/model.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quarvo::seq {

inline constexpr double kViewPi = 3.14159265358979;
inline constexpr double kViewTwoPi = 6.28318530717958;
inline constexpr double kPlanTheta = 1.570796326794895;

enum SnapView { FreeView = 0, PlanView = 1, SectionYZ = 2, SectionXZ = 3 };
enum ElectrodeDisplay {
    DisplayGraphical = 0,
    DisplayElectrodeId = 1,
    DisplayCableElectrodeId = 2,
    DisplayNone = 3
};

struct ViewState {
    double theta = kPlanTheta, gamma = 0, phi = 0;
    int snapped = PlanView;
    float zoomFactor = 1;
    int32_t pixLeft = 0, pixRight = 0, pixTop = 0, pixBottom = 0;
    double baseLeft = 0, baseRight = 0, baseTop = 0, baseBottom = 0;
    float winX1 = 0, winX2 = 0, winZ1 = 0, winZ2 = 0;
    float vanishingX = 0, vanishingZ = 0, eyeDistance = 0;
    int32_t crossX = 0, crossY = 0; // the vertical and horizontal cross-hair lines
    bool orthographic = true;
    bool thetaEnabled = true, gammaEnabled = true, phiEnabled = true, zoomEnabled = true;
    // Display options.
    bool showElectrodes = true;
    int labelMode = DisplayGraphical; // an ElectrodeDisplay
    bool drawCables = true, drawLabels = false, drawGround = true, drawBox = false, drawQuadrupoles = false;
    // Picture magnification (1 .. 16 each).
    int picScaleX = 1, picScaleY = 1;
    // The ground grid's boxes.
    bool groundAuto = true;
    std::string groundSpacingText = "1.0";
    std::string xluText = "0.0", yluText = "0.0", xrdText = "0.0", yrdText = "0.0";

    int32_t width() const { return pixRight - pixLeft; }
    int32_t height() const { return pixBottom - pixTop; }
};

// Angles as the boxes show them: degrees "##0.#".
std::string degreesText(double radians);
// The zoom factor as a box shows it ("##0.##").
std::string zoomText(float factor);

// Sets the drawing area in pixels (a resize or a magnification); the windows stay as they are.
void setPixelArea(ViewState &view, int32_t width, int32_t height);
// The view window (winX1..winZ2) from the base window (baseLeft..baseBottom) and the zoom factor (the
// bottom side gets 1.2 half-heights).
void updateZoom(ViewState &view);
// Vanishing point and eye distance from the cross-hair; a drawing area without width or
// height is reported and keeps the previous values.
void setPerspective(const SequencerModel &model, ViewState &view, Reporter &reporter);
// The layout measurement: extents and centre of the cables, the base window, the cross-hair at the centre,
// perspective and zoom.
void measureLayout(SequencerModel &model, ViewState &view, Reporter &reporter);
// The grid layout's measurement: extents given directly (x 0..xMax, y 0..yMax, z 0).
void measureGridLayout(SequencerModel &model, ViewState &view, float xMax, float yMax, Reporter &reporter);

// The ">" and "<" zoom buttons: one tenth of a decade each, held within 0.1 .. 10.
void zoomStep(ViewState &view, int direction);
// The zoom box on Enter: its number held within 0.1 .. 10.
void zoomFromText(ViewState &view, const std::string &text);
// The "<" and ">" rotation buttons: one degree, held within -2 pi .. 2 pi.
double angleStep(double angle, int direction);
// An angle box on Enter: degrees read as a number, held within -2 pi .. 2 pi.
double angleFromText(const std::string &text);
// The snap buttons and the angles of a freshly read layout.
void snapView(ViewState &view, int which);
void resetAngles(ViewState &view);
// "Zm X" / "Zm Z": doubles a magnification up to 16.
int magnified(int scale);
// The electrode display combo (item 0..3).
void setElectrodeDisplay(ViewState &view, int item);
// Enter in the ground spacing box: the spacing (not above 0 becomes 1), the box rewritten "####0.0#".
float groundSpacingFromText(ViewState &view);

// Rotation of a relative point by theta about X, gamma about Y and phi about Z, centre (0, 0, 0).
Point4 rotateView(const ViewState &view, const Point4 &point);
// Rotation and projection of a relative point to a pixel.
PixelPoint projectView(const SequencerModel &model, const ViewState &view, const Point4 &point);

// What one redraw paints, all in pixels.
struct Scene {
    // Per global electrode number (element 0 unused): pixel, cable, and whether it exists.
    std::vector<PixelPoint> electrodes;
    std::vector<int16_t> electrodeCable;
    std::vector<char> present;
    std::vector<PixelPoint> ground;                 // one polyline, grey
    std::array<PixelPoint, 16> electrodeOutline{};  // green
    std::array<PixelPoint, 16> quadrupoleOutline{}; // red, when quadrupoles are drawn
    bool hasQuadrupoleOutline = false;
    std::vector<PixelPoint> quadrupoles; // per quadrupole 1..count
    struct Label {
        int32_t x = 0, y = 0; // top left of the text
        std::string text;
    };
    std::vector<Label> labels;
};

// The 16 points of the path along the edges of an extents box (xmin, xmax, ymin, ymax, zmin, zmax).
std::array<Point4, 16> outlinePoints(const std::array<float, 6> &box);
std::array<PixelPoint, 16> projectOutline(const SequencerModel &model, const ViewState &view,
                                          const std::array<float, 6> &box);

// The ground grid's corners and spacing as the grid takes them: around the layout while the grid is
// automatic, else the corner boxes read as numbers; the boxes are rewritten with them ("######0.#",
// "####0.0#"), so that they show what the grid is drawn from. Throws as a box's number does.
struct GroundFrame {
    float xlu = 0, ylu = 0, xrd = 0, yrd = 0, spacing = 1;
};
GroundFrame settleGroundGrid(const SequencerModel &model, ViewState &view);

// The ground grid's points (relative to layoutCentre) for the current corners and spacing;
// rewrites the corner and spacing boxes. A grid whose lines would not fit the 16-bit point count is reported
// as an overflow and gives no point.
std::vector<Point4> generateGrid(const SequencerModel &model, ViewState &view, Reporter &reporter);

// Pixel points of the electrodes: the cables' electrodes, each drawn at its view point.
void projectElectrodes(SequencerModel &model, const ViewState &view, Scene &scene, Reporter &reporter);

// The cable-end labels: text width and height given by the painter's font.
using TextMeasure = std::function<int(const std::string &)>;
std::vector<Scene::Label> cornerLabels(const SequencerModel &model, const ViewState &view,
                                       const TextMeasure &width, int textHeight, Reporter &reporter);

// The full redraw's geometry (what the window paints), in its order. `quadrupolesAnalysed` says whether the
// pseudo-plot points are current.
Scene buildScene(SequencerModel &model, ViewState &view, bool quadrupolesAnalysed, const TextMeasure &width,
                 int textHeight, Reporter &reporter);

// The electrode's tool tip: "Cable  1 - El.  5 x= 4. y= 0. z= 0.".
std::string electrodeTip(const SequencerModel &model, int electrode);
// The caption of an electrode mark in the current display mode ("" for the graphical mark).
std::string electrodeCaption(const SequencerModel &model, const ViewState &view, int electrode);
// The quadrupole symbol's tool tip: "nQ5 A1 B0 M3 N4 Lz 2".
std::string quadrupoleTip(const SequencerModel &model, int k);

// The coordinate read-out under the pointer ("" when hidden: perspective or a free view).
std::string coordinateReadout(const SequencerModel &model, const ViewState &view, double x, double y);

} // namespace quarvo::seq
