/*
 * Does the calculations behind the viewer's panels without any drawing: number texts, section
 * planes, contour levels, axis steps, camera moves and proposed names. Input comes through the
 * arguments, and results are returned or written into the camera or axis rows passed by reference.
 * The functions keep no changing state between calls, but some form pairs that must agree, such as
 * verticalAngle with verticalNormal and stepsFromCounts with countsFromSteps.
 */
#include "viewer/panellogic/panellogic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

namespace panellogic {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kFiveDegrees = 0.08726646;

// Picks the coordinate a section is stepped along: z if the normal has a z part, otherwise y if it
// has a y part, otherwise x. {1, 1, 0} gives 1.
int sectionAxis(const Vec3f &normal) {
    return normal[2] != 0 ? 2 : normal[1] == 0 ? 0 : 1;
}

Vec3d minus(const Vec3d &a, const Vec3d &b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double length(const Vec3d &v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

// The largest double has 309 digits before the point, so 400 characters leave room for usual
// decimal counts; a text that does not fit becomes 0. A single character gets a leading space.
std::string formatFixed(double value, int decimals) {
    char buffer[400];
    const auto [p, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = ec == std::errc() ? std::string(buffer, p) : std::string("0");
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), ' ');
    return text;
}

std::string formatSignificant(double value, int decimals) {
    constexpr int kSignificant = 3;
    constexpr double kFixedFrom = 1e-3, kFixedBelow = 1e7;
    const double size = std::fabs(value);
    // Zero and non-finite values leave here, since their logarithm could not be converted to an
    // int further down.
    if (size == 0 || !std::isfinite(value))
        return formatFixed(value, decimals);
    if (size < kFixedFrom || size >= kFixedBelow) {
        char buffer[64];
        const auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                           std::chars_format::scientific, kSignificant - 1);
        std::string text(buffer, ec == std::errc() ? p : buffer);
        // "4.70e-05" reads "4.7e-05": the mantissa's trailing zeros say nothing.
        const std::size_t e = text.find('e');
        std::size_t end = e;
        while (end > 0 && text[end - 1] == '0')
            --end;
        if (end > 0 && text[end - 1] == '.')
            --end;
        return text.erase(end, e - end);
    }
    const int leading = static_cast<int>(std::floor(std::log10(size))); // 0.0123: -2
    // Enough decimals for three significant digits, but at least the requested count: 0.0123 with
    // two decimals gets max(2, 2 + 2) = 4.
    const int wanted = std::max(decimals, kSignificant - 1 - leading);
    std::string text = formatFixed(value, wanted);
    // Decimals past the box's own count only while they hold digits.
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        // 0.5 with two decimals is first written 0.500, and trimming stops at 0.50. With no
        // decimals, 2.00 is cut back past its point to 2.
        const std::size_t keep = point + 1 + static_cast<std::size_t>(decimals);
        std::size_t end = text.size();
        while (end > keep && text[end - 1] == '0')
            --end;
        if (decimals == 0 && end == point + 1)
            --end;
        text.erase(end);
    }
    return text;
}

// The comparison is exact, so only the positive unit axes count as axis planes: {0, 0, -1} is Any
// and {2, 0, 0} is Vertical.
Direction sectionDirection(const Vec3f &n) {
    if (n == Vec3f{1, 0, 0})
        return Direction::YZ;
    if (n == Vec3f{0, 1, 0})
        return Direction::XZ;
    if (n == Vec3f{0, 0, 1})
        return Direction::XY;
    return n[2] != 0 ? Direction::Any : Direction::Vertical;
}

// The quotient makes {1, 0, 0} and {-1, 0, 0} both give 90. With x zero the result is 0 or 180; x
// and y must not both be zero, as 0 / 0 is not a number.
double verticalAngle(const Vec3f &n) {
    return std::atan(static_cast<double>(n[1]) / static_cast<double>(n[0])) * kDegreesPerRadian + 90;
}

// Undoes verticalAngle up to the sign: {1, 0, 0} has the angle 90, and 90 gives back about {-1, 0,
// 0}, which is the same plane.
Vec3f verticalNormal(double angleDegrees) {
    const double a = (angleDegrees + 90) * kRadiansPerDegree;
    return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0};
}

SectionMode sectionMode(const std::string &modeText, bool clipping) {
    if (modeText == "Cell scalars")
        return SectionMode::CellScalars;
    if (modeText == "Node scalars")
        return SectionMode::NodeScalars;
    if (modeText == "Contours" && clipping)
        return SectionMode::ContoursClipped;
    return SectionMode::ContoursUnclipped;
}

StepResult stepSection(const Vec3f &origin, const Vec3f &normal, const std::array<float, 6> &bounds,
                       bool forward) {
    const int axis = sectionAxis(normal);
    const double step =
        0.01 * (static_cast<double>(bounds[2 * axis + 1]) - static_cast<double>(bounds[2 * axis]));
    StepResult result{origin, {}};
    result.origin[axis] = static_cast<float>(origin[axis] + (forward ? step : -step));
    result.text = formatFixed(result.origin[axis], 4);
    return result;
}

TurnResult turnSection(const Vec3f &normal, bool forward) {
    // The arctangent brings the old angle into -90 to 90 degrees before five are added or taken,
    // so the text lies between -5 and 185. {1, 0, 0} turned forward reads 95.
    const double a = std::atan(static_cast<double>(normal[1]) / static_cast<double>(normal[0])) +
                     (forward ? kFiveDegrees : -kFiveDegrees);
    return {{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0},
            formatFixed(a * kDegreesPerRadian + 90, 0)};
}

Plane insertSectionPlane(Direction direction, const Vec3f &c, const std::vector<float> &f) {
    // A field that was not given reads as 0.
    const auto at = [&f](std::size_t i) { return i < f.size() ? f[i] : 0.0f; };
    switch (direction) {
    case Direction::XY:
        return {{c[0], c[1], at(0)}, {0, 0, 1}};
    case Direction::XZ:
        return {{c[0], at(0), c[2]}, {0, 1, 0}};
    case Direction::YZ:
        return {{at(0), c[1], c[2]}, {1, 0, 0}};
    case Direction::Vertical:
        return {{at(0), at(1), c[2]}, verticalNormal(at(2))};
    case Direction::Any:
        break;
    }
    return {{at(0), at(1), at(2)}, {at(3), at(4), at(5)}};
}

std::string defaultItemName(const std::string &prefix, int count,
                            const std::function<bool(const std::string &)> &inUse) {
    // With count 2 the search starts at 3; it ends only when inUse returns false.
    int n = count + 1;
    while (inUse(prefix + std::to_string(n)))
        ++n;
    return prefix + std::to_string(n);
}

std::vector<double> automaticLevels(int n, double minimum, double maximum, bool log10) {
    std::vector<double> levels;
    if (n <= 0)
        return levels;
    // A single level has no spacing, and n - 1 below would divide by zero.
    if (n == 1)
        return {minimum};
    // Logarithms need both ends positive, otherwise the spacing is even. Three levels from 1 to
    // 100 are 1, 10, 100 on the log scale and 1, 50.5, 100 without it.
    const bool logScale = log10 && minimum > 0 && maximum > 0;
    for (int i = 0; i < n; ++i) {
        if (logScale) {
            const double lo = std::log10(minimum), hi = std::log10(maximum);
            levels.push_back(std::pow(10.0, lo + i * (hi - lo) / (n - 1)));
        } else {
            levels.push_back(minimum + i * (maximum - minimum) / (n - 1));
        }
    }
    return levels;
}

int clampLevelCount(int n) {
    return std::clamp(n, 3, 256);
}

bool acceptLevelText(const std::string &text) {
    return viewerscript::leadingNumber(text) != 0 || (!text.empty() && text[0] == '0');
}

// A count includes both ends, so 0 to 10 with a count of 5 has 4 gaps of 2.5. Counts of 0 and 1
// have no gap and keep the old step.
void stepsFromCounts(AxisRows &rows) {
    for (std::size_t a = 0; a < 3; ++a)
        if (rows.counts[a] > 1)
            rows.steps[a] = (rows.extent[2 * a + 1] - rows.extent[2 * a]) / (rows.counts[a] - 1.0);
}

// Adding 0.5 before floor rounds to the nearest count: 10 / 2.5 + 1 gives 5, and a step of 3 gives
// 4.
void countsFromSteps(AxisRows &rows) {
    for (std::size_t a = 0; a < 3; ++a) {
        const double extent = rows.extent[2 * a + 1] - rows.extent[2 * a];
        if (rows.steps[a] > 0 && extent > rows.steps[a])
            rows.counts[a] = static_cast<unsigned>(std::floor(extent / rows.steps[a] + 1 + 0.5));
    }
}

std::pair<float, float> editedRange(float typedMin, float typedMax, int colourScale,
                                    std::pair<float, float> current) {
    // Scale 1 needs both ends above zero, and a range that fails is refused whole.
    // chosenColourScale keeps the same rule when the scale changes.
    if (colourScale == 1 && (typedMin <= 0 || typedMax <= 0))
        return current;
    return {typedMin, typedMax};
}

int chosenColourScale(int wanted, int current, std::pair<float, float> range) {
    if (wanted == 1 && !(range.first > 0 && range.second > 0))
        return current;
    return wanted;
}

bool moveCamera(Camera &camera, int key) {
    const Vec3d d0 = minus(camera.focalPoint, camera.position);
    const double len = length(d0);
    // Written as a negation so that a NaN length is refused as well as zero; the camera is then
    // unchanged.
    if (!(len > 0) || !std::isfinite(len))
        return false;
    const Vec3d d{d0[0] / len, d0[1] / len, d0[2] / len};
    const Vec3d &u = camera.viewUp;
    // The cross product of view direction and up vector: looking along -z with y up it is {1, 0,
    // 0}. It is not normalised, so the sideways shift is 10 long only for a unit up vector at
    // right angles to the view.
    const Vec3d r{d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
    Vec3d shift{};
    switch (key) {
    case 37:
        shift = {-10 * r[0], -10 * r[1], -10 * r[2]};
        break;
    case 38:
        shift = {10 * u[0], 10 * u[1], 10 * u[2]};
        break;
    case 39:
        shift = {10 * r[0], 10 * r[1], 10 * r[2]};
        break;
    case 40:
        shift = {-10 * u[0], -10 * u[1], -10 * u[2]};
        break;
    default:
        return false;
    }
    // Moving both points alike keeps the view direction and the distance.
    for (int i = 0; i < 3; ++i) {
        camera.position[i] += shift[i];
        camera.focalPoint[i] += shift[i];
    }
    return true;
}

void viewFrom(Camera &camera, char axis) {
    const Vec3d &f = camera.focalPoint;
    // Taken before the position is overwritten, so the new view keeps the old distance.
    const double d = length(minus(camera.position, f));
    if (axis == 'x') {
        camera.position = {f[0] + d, f[1], f[2]};
        camera.viewUp = {0, 0, 1};
    } else if (axis == 'y') {
        camera.position = {f[0], f[1] - d, f[2]};
        camera.viewUp = {0, 0, 1};
    } else {
        camera.position = {f[0], f[1], f[2] + d};
        camera.viewUp = {1, 0, 0};
    }
}

std::pair<int, int> resizedWindow(int width, int height, bool bigger) {
    // The tenth is cut to whole numbers, so growing and shrinking do not cancel: 100 becomes 110,
    // then 99.
    const int dw = static_cast<int>(width * 0.1), dh = static_cast<int>(height * 0.1);
    return bigger ? std::pair{width + dw, height + dh} : std::pair{width - dw, height - dh};
}

std::pair<int, int> printedPictureSize(int pageWidth, int pageHeight, int width, int height) {
    if (pageWidth <= 0 || pageHeight <= 0 || width <= 0 || height <= 0)
        return {0, 0};
    // In whole numbers, so that the side that fills the page is exactly the page's.
    const auto pw = static_cast<std::int64_t>(pageWidth), ph = static_cast<std::int64_t>(pageHeight);
    const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
    // Compares the proportions by cross-multiplying, in 64 bits so the products cannot overflow. A
    // 100 x 100 picture on a 200 x 100 page is limited by the height and stays 100 x 100.
    if (pw * h <= ph * w)
        return {pageWidth, static_cast<int>(h * pw / w)};
    return {static_cast<int>(w * ph / h), pageHeight};
}

CommandPrompt commandPrompt(int command) {
    static const std::map<int, CommandPrompt> kPrompts = {
        {57601, {"Open an existing document", "Open"}},
        {32784, {"Capture the screen to a bmp file", "Capture to bmp"}},
        {57607, {"Print the active document", "Print"}},
        {57609, {"Display full pages", "Print Preview"}},
        {57606, {"Change the printer and printing options", "Print Setup"}},
        {32783, {"Open the post-processing toolbar", "Post-processing toolbar"}},
        {32777, {"Select an object from the screen", "Select"}},
        {32779, {"Move, rotate and zoom", "Interact"}},
        {32787, {"View from x", "View from x"}},
        {32788, {"View from y", "View from y"}},
        {32789, {"View from z", "View from z"}},
        {32790, {"Center view", "Center view"}},
        {57664, {"Display program information, version number and copyright", "About"}},
        {57665, {"Quit the application", "Exit"}},
        {59392, {"Show or hide the toolbar", "Toggle ToolBar"}},
        {59393, {"Show or hide the status bar", "Toggle StatusBar"}},
    };
    const auto found = kPrompts.find(command);
    return found == kPrompts.end() ? CommandPrompt{} : found->second;
}

std::string cameraPaneText(const Vec3d &p, const Vec3d &f) {
    const auto c = [](double v) { return formatFixed(v, 1); };
    return "POV (" + c(p[0]) + " ; " + c(p[1]) + " ; " + c(p[2]) + ") - FOCUS (" + c(f[0]) + " ; " + c(f[1]) +
           " ; " + c(f[2]) + ")";
}

std::string proposedViewName(int savedViews) {
    char buffer[32];
    // Padded to two digits, so the first view is View01 and the hundredth View100.
    std::snprintf(buffer, sizeof buffer, "View%02d", savedViews + 1);
    return buffer;
}

std::string withBitmapExtension(const std::string &path) {
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".bmp") == 0)
        return path;
    return path + ".bmp";
}

std::string saveProposal(const std::string &pattern, const std::string &lastFolder,
                         const std::string &dataFile) {
    // The data file's folder is proposed only while there is no last folder; otherwise the pattern
    // is returned as given.
    if (!lastFolder.empty() || dataFile.empty())
        return pattern;
    std::error_code error;
    const std::filesystem::path model = std::filesystem::absolute(dataFile, error);
    if (error || !model.has_parent_path())
        return pattern;
    return (model.parent_path() / pattern).string();
}

} // namespace panellogic
