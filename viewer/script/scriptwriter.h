// Writing the viewer's scene as a viewer script that the interpreter reads back into the same scene.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "viewer/scene/itemcodes.h"
#include "viewer/script/script.h"

namespace viewerscript {

struct ScriptSection {
    std::string name;
    Vec3f normal{}, origin{};
    SectionMode mode = SectionMode::ContoursClipped;
    int opacity = 10;
    bool showLines = true, showValues = false;
};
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

// The script's text, lines ending in CR LF, stamped with the given local time.
std::string writeViewerScript(const ScriptScene &scene, const std::tm &when);

// Writes the text to the file; false when the file cannot be opened or the writing failed.
bool saveViewerScript(const std::string &path, const std::string &text);

// The path with ".vsk" appended unless it ends in ".vsk" exactly.
std::string withScriptExtension(const std::string &path);

} // namespace viewerscript
