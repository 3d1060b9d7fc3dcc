// The decisions of the viewer's panel, panes, dialogs and camera commands, without widgets: how a
// section's plane shows and changes, default names, contour levels, axis steps, range editing and
// camera moves.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/scene/itemcodes.h"
#include "viewer/script/script.h"

namespace panellogic {

using viewerscript::Vec3f;

using Vec3d = std::array<double, 3>;

// A number as the boxes show it: "%2.<decimals>f" with '.' whatever the locale.
std::string formatFixed(double value, int decimals);
// A data value as the range and level boxes show it: with at least `decimals` decimals and at least three
// significant digits, so that a small resistivity or chargeability is not shown as "0.00". Between 1e-3
// and 1e7 it is a fixed number (decimals past `decimals` only where they hold significant digits: 0.0123
// "0.0123", 0.5 "0.50", 1234.5 "1234.50"); beyond, three significant digits with an exponent ("4.7e-05",
// "2.5e+08"). Zero and a value that is not finite are formatFixed's.
std::string formatSignificant(double value, int decimals);

// ---- Sections ----

enum class Direction { XY, YZ, XZ, Vertical, Any };

// Exact comparison with the three axis normals; any other normal is Any when its z is not 0.
Direction sectionDirection(const Vec3f &normal);
// degrees(atan(ny / nx)) + 90.
double verticalAngle(const Vec3f &normal);
// The normal of a vertical plane whose trace runs at the angle (degrees) from the x axis.
Vec3f verticalNormal(double angleDegrees);
// The mode of the "Mode" list text and the clipping button.
SectionMode sectionMode(const std::string &modeText, bool clipping);

// One step of 1/100 of the grid's extent along the section's axis (z when nz != 0, else x when
// ny == 0, else y); the new origin and the moved coordinate as the box shows it.
struct StepResult {
    Vec3f origin;
    std::string text;
};
StepResult stepSection(const Vec3f &origin, const Vec3f &normal, const std::array<float, 6> &bounds,
                       bool forward);
// A turn of 5 degrees about the vertical; the new normal and the angle as the box shows it.
struct TurnResult {
    Vec3f normal;
    std::string text;
};
TurnResult turnSection(const Vec3f &normal, bool forward);

// The plane of the "Insert section" dialog. `fields` are the numbers of the boxes: position (XY,
// YZ, XZ); x, y, angle (Vertical); x, y, z, nx, ny, nz (Any).
struct Plane {
    Vec3f origin, normal;
};
Plane insertSectionPlane(Direction direction, const Vec3f &centre, const std::vector<float> &fields);

// "<prefix><n>" with n = count + 1, increased while the name is in use.
std::string defaultItemName(const std::string &prefix, int count,
                            const std::function<bool(const std::string &)> &inUse);

// ---- Contour levels ----

std::vector<double> automaticLevels(int n, double minimum, double maximum, bool log10);
int clampLevelCount(int n);
// A level typed into a row: accepted when it reads as a non-zero number or starts with '0'.
bool acceptLevelText(const std::string &text);

// ---- Axes pane ----

struct AxisRows {
    std::array<double, 6> extent{}; // x min, x max, y min, y max, z min, z max
    std::array<unsigned, 3> counts{};
    std::array<double, 3> steps{};
};
// step = (max - min) / (n - 1) for every count above 1; other counts keep the step.
void stepsFromCounts(AxisRows &rows);
// n = extent / step + 1, rounded half up, where the step is positive and below the extent.
void countsFromSteps(AxisRows &rows);

// ---- Range and scale ----

// The displayed range that the range boxes apply: under "Log 10" a bound not above 0 brings back the
// current range.
std::pair<float, float> editedRange(float typedMin, float typedMax, int colourScale,
                                    std::pair<float, float> current);
// The scale that a scale button gives: "Log 10" only when both ends of the range are above 0.
int chosenColourScale(int wanted, int current, std::pair<float, float> range);

// ---- Camera ----

struct Camera {
    Vec3d position{}, focalPoint{}, viewUp{0, 1, 0};
};
// Arrow keys 37..40 move the camera and its focal point by 10 units; a camera without a direction
// of view (position on the focal point) stays where it is, and false is returned.
bool moveCamera(Camera &camera, int key);
// The presets: 'x', 'y' or 'z'. The distance to the focal point stays.
void viewFrom(Camera &camera, char axis);
// The window size after Bigger or Smaller.
std::pair<int, int> resizedWindow(int width, int height, bool bigger);
// The camera pane of the status bar.
std::string cameraPaneText(const Vec3d &position, const Vec3d &focalPoint);
// The name proposed for a new saved view.
std::string proposedViewName(int savedViews);
// The capture path: ".bmp" appended unless it ends in ".bmp" exactly.
std::string withBitmapExtension(const std::string &path);
// The name a save dialog proposes for its pattern ("*.vsk", "*.bmp"): the pattern alone once the dialog has
// a last folder, where it then opens; before that the pattern in the folder of the data file shown (made
// absolute), so that a viewer started on a model saves beside it and not in the folder it was started from.
std::string saveProposal(const std::string &pattern, const std::string &lastFolder,
                         const std::string &dataFile);

// ---- Printing ----

// The size of the view's picture on a printed page: as large as the page holds without changing its
// proportions, each side truncated to whole pixels. A picture or page without area gives (0, 0).
std::pair<int, int> printedPictureSize(int pageWidth, int pageHeight, int width, int height);

// ---- Command prompts ----

// The status-bar prompt of a frame command and its tooltip (the text after the line break); empty for
// commands that have none.
struct CommandPrompt {
    std::string prompt, tooltip;
};
CommandPrompt commandPrompt(int command);

} // namespace panellogic
