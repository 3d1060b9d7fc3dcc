// What the mesh and model units share: the settings items they read, the way they read them, the strides
// of the padded node numbering, the limits that keep a mistyped setting from exhausting memory, and the
// channel through which the commands speak to the user.
#pragma once

#include "mainapp/project/project.h"
#include "platform/prompt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace meshitem {
constexpr int kIpScale = 27;
constexpr int kCellX = 34, kCellY = 35, kCellZ = 36;
constexpr int kXMin = 37, kXMax = 38, kYMin = 39, kYMax = 40, kZMin = 41, kZMax = 42;
constexpr int kPadsXMax = 43, kPadsXMin = 44, kPadsYMin = 45, kPadsYMax = 46, kPadsZMin = 47;
constexpr int kFlatGrid = 48, kElecInTopography = 49, kUpdateZSurface = 50, kFlatBottom = 51;
constexpr int kDepthOfInvestigation = 52, kAdaptGrid = 53;
constexpr int kBackgroundRes = 56, kResAnomalyCount = 57, kResAnomaly = 58;
constexpr int kBackgroundIp = 60, kIpAnomalyCount = 61, kIpAnomaly = 62, kAnomaliesOnFlatGrid = 63;
constexpr int kPlotBounds = 99;
} // namespace meshitem

// Positions in ProjectData::meshStrides.
namespace stride {
constexpr int kNodeX = 0, kNodeY = 1, kNodeZ = 2;
constexpr int kOrder1 = 3, kOrder2 = 4, kOrder3 = 5;
constexpr int kOrderCount1 = 6, kOrderCount2 = 7, kOrderCount3 = 8;
constexpr int kElemX = 9, kElemY = 10, kElemZ = 11;
constexpr int kOrderElem1 = 12, kOrderElem2 = 13, kOrderElem3 = 14;
} // namespace stride

// The largest meshes the main program builds or imports: beyond them a setting or a file is refused before
// anything is allocated (a preview mesh of this size already takes about half a gigabyte).
struct MeshLimits {
    std::int64_t axisNodes = 200'000;    // nodes along one axis
    std::int64_t meshNodes = 20'000'000; // node numbers of the padded numbering, (NX+2)(NY+2)(NZ+2)
};

// The value text of settings item k read as its leading number.
double itemNumber(Project &project, int k);
// The value text of settings item k read whole as a number; false when the text is not one number.
bool itemWholeNumber(Project &project, int k, double &value);

// Number text for settings written by the mesh code: rounded to 3 decimals (halves to even), plain decimal
// notation, no trailing zeros, never "-0".
std::string roundedText(double value);
// Plain decimal notation of a value without rounding (no exponent, no trailing zeros).
std::string plainText(double value);

// meshStrides and the counts of an x-fastest numbering for nx, ny, nz nodes.
void setMeshStrides(ProjectData &project, std::int32_t nx, std::int32_t ny, std::int32_t nz);
// Node number of the axis indices (1-based) in the padded numbering.
inline std::int64_t nodeNumber(std::int64_t nx, std::int64_t ny, std::int64_t i, std::int64_t j,
                               std::int64_t k) {
    return 1 + i + j * (nx + 2) + k * (nx + 2) * (ny + 2);
}
// Boundary code of element (a, b, c) of a mesh of nx, ny, nz nodes: bottom 5, +y 4, -y 3, +x 2, -x 1, else 0.
inline std::int16_t boundaryCode(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t a,
                                 std::int64_t b, std::int64_t c) {
    if (c == nz - 1)
        return 5;
    if (b == ny - 1)
        return 4;
    if (b == 1)
        return 3;
    if (a == nx - 1)
        return 2;
    if (a == 1)
        return 1;
    return 0;
}
// Flags of the grid nodes of an nx, ny, nz mesh in the padded numbering: `size` entries after entry 0, true
// at every grid node.
Array1<bool> gridNodeFlags(std::int64_t nx, std::int64_t ny, std::int64_t nz, int size);
// Boundary codes (see boundaryCode) of the elements of an nx, ny, nz mesh numbered x fastest from 1, in
// `size` entries; entries past the grid's elements stay 0.
Array1<std::int16_t> elementBoundaryCodes(std::int64_t nx, std::int64_t ny, std::int64_t nz, int size);
// The element model arrays hold an IP model (equal upper bounds).
inline bool hasIPModel(const ProjectData &project) {
    return project.elemIp.allocated() && project.elemIp.ub() == project.elemConductivity.ub();
}
// Why an element model array does not belong to the current mesh (one value per element row of meshElems),
// or empty when it does. The writers refuse a model that does not fit rather than write a file whose
// counts and rows disagree.
std::string modelMismatch(const ProjectData &project, bool ip);
// elemIp back to its form without a model: the two zero entries 0 and 1.
inline void clearIPModel(ProjectData &project) {
    project.elemIp.redim(1);
}

// How Make Mesh ended. The preview's build (preview.h) answers all but Declined; the command (meshwork.h)
// asks its questions first and shows the messages below before it answers.
enum class MakeMeshOutcome {
    Declined, // a question was answered No: nothing changed
    Built,
    TerrainBelowBottom, // show kTerrainBelowBottomText (nodemesh.h)
    Failed,             // show "Generic mesh error: mesh not generated!"
    SettingsFailed,     // items 50 or 53 hold no number: logged, the mesh is built, not present
};

// How the mesh commands reach the user: the message and input boxes, and the progress box.
struct MeshChannel {
    quarvo::Prompt *prompt = nullptr;
    std::function<void(const std::string &)> progress; // appendToLog
    std::function<void()> electrodesMoved;             // called when the electrodes moved

    void write(const std::string &text) const {
        if (progress)
            progress(text);
    }
    quarvo::PromptAnswer message(const std::string &text, const std::string &title,
                                 quarvo::PromptStyle style) const {
        return prompt ? prompt->message(text, title, style) : quarvo::PromptAnswer::Ok;
    }
};
