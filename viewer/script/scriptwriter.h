// Writing viewer scripts: the viewer's scene as a script that the interpreter reads back into the same scene,
// and the script with which another program shows a data file on sections through a point. Every script
// line of the suite is written here.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "viewer/scene/itemcodes.h"
#include "viewer/script/script.h"

namespace viewerscript {

using ScriptSection = SectionSpec;
struct ScriptIsosurface {
    std::string name;
    float value = 0;
    int opacity = 10;
};
struct ScriptVolume {
    std::string name;
    float minimum = 0, maximum = 0;
    int opacity = 10;
};
struct ScriptLabel {
    std::string text;
    Vec3f position{};
    std::uint32_t colour = 0;
    int size = 5;
};
struct ScriptView {
    std::string name;
    Vec3f position{}, focalPoint{}, viewUp{};
};

// Everything a script holds of the scene.
struct ScriptScene {
    std::string dataFile;
    std::vector<ScriptSection> sections;
    bool userContourValues = false;
    std::vector<float> contourValues; // the count written is its size
    std::vector<ScriptIsosurface> isosurfaces;
    std::vector<ScriptVolume> volumes;
    std::vector<ScriptLabel> labels;
    float rangeMin = 0, rangeMax = 0;
    bool axesShown = false, axisTicks = true, axisLabels = true, axisTitles = true;
    std::array<int, 3> axisLabelCounts{5, 5, 5};
    int axisDecimals = 0;
    std::uint32_t axisColour = 0;
    int axisFontSize = 2; // 0..4
    std::vector<ScriptView> views;
    Vec3f position{}, focalPoint{}, viewUp{};
    float parallelScale = 1;
    bool scalarBar = false, electrodes = true, parallelProjection = false;
};

// "%f" of a float widened to double, with '.' whatever the locale.
std::string fixed6(float value);

// One line of a script: its keyword, then each word after one blank, and CR LF at the end.
class ScriptLine {
public:
    explicit ScriptLine(const std::string &keyword) : text_(keyword) {}
    ScriptLine &word(const std::string &w);
    // The viewer's own numbers, as fixed6 writes them.
    ScriptLine &real(float v) { return word(fixed6(v)); }
    ScriptLine &vec(const Vec3f &v) { return real(v[0]).real(v[1]).real(v[2]); }
    ScriptLine &integer(long long v) { return word(std::to_string(v)); }
    std::string end() const { return text_ + "\r\n"; }

private:
    std::string text_;
};

// How a SECTION line shows its section, in the words after its origin: contours clipped to the data or
// not and what it draws (sectionCodes), its opacity 0..10, and whether the contour lines and their values
// are shown.
struct SectionDisplay {
    bool clipped = false;
    SectionPicture picture = SectionPicture::Contours;
    int opacity = 10;
    bool lines = true, values = false;
};

// A SECTION line: the name with its blanks encoded, the words of the normal and of the origin as the
// writing program writes its numbers, then the display.
std::string sectionLine(const std::string &name, const std::array<std::string, 3> &normal,
                        const std::array<std::string, 3> &origin, const SectionDisplay &display);

// The script with which another program shows a data file in the viewer: FILENAME, the splash screen
// (SPLASHSCREEN 10), the electrodes shown, the sections xy, yz and xz through the point `centre` (its
// coordinates as the writing program writes its numbers) with one display, and "#EXIT", a comment, last,
// so that the viewer stays open after the script.
std::string writeSectionsScript(const std::string &dataFile, const std::array<std::string, 3> &centre,
                                const SectionDisplay &display);

// The script's text, lines ending in CR LF, stamped with the given local time.
std::string writeViewerScript(const ScriptScene &scene, const std::tm &when);

// Writes the text to the file; false when the file cannot be opened or the writing failed.
bool saveViewerScript(const std::string &path, const std::string &text);

// The path with ".vsk" appended unless it ends in ".vsk" exactly.
std::string withScriptExtension(const std::string &path);

} // namespace viewerscript
