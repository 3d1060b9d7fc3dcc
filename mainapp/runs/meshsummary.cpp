#include "mainapp/runs/meshsummary.h"

#include "mainapp/mesh/axes.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace runs {

namespace {

// Settings items of the mesh box.
constexpr int kCellX = 34, kCellY = 35, kCellZ = 36;
constexpr int kXMin = 37, kXMax = 38, kYMin = 39, kYMax = 40, kZMin = 41, kZMax = 42;
constexpr int kPadsRight = 43, kPadsLeft = 44, kPadsBack = 45, kPadsFront = 46, kPadsBottom = 47;

double cellSize(Project &project, int k) {
    const double size = leadingNumber(settingValue(project, k));
    if (size != 0)
        return size;
    setSettingValue(project, k, "1");
    return 1;
}

// A block count cut toward zero; values beyond 32 bits (absurd extents) are held at the limit.
std::int64_t wholeBlocks(double value) {
    constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
    if (!std::isfinite(value))
        return value < 0 ? -static_cast<std::int64_t>(kLimit) : static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

std::string sum(std::initializer_list<std::int64_t> parts) {
    std::string text;
    for (const auto part : parts) {
        if (!text.empty())
            text += '+';
        text += std::to_string(part);
    }
    return text;
}

} // namespace

std::string MeshSummary::nodesText() const {
    return "Total Nodes: " + std::to_string(nodes);
}
std::string MeshSummary::blocksText() const {
    return "Total Blocks: " + std::to_string(blocks);
}
std::string MeshSummary::blocksXText() const {
    return "Blocks in X: " + sum({padsLeft, interiorX, padsRight});
}
std::string MeshSummary::blocksYText() const {
    return "Blocks in Y: " + sum({padsBack, interiorY, padsFront});
}
std::string MeshSummary::blocksZText() const {
    return "Blocks in Z: " + sum({interiorZ, padsBottom});
}

std::int64_t padCount(const std::string &list) {
    LineParser parser;
    parser.addLine(list);
    if (parser.tokenCount() < 1 || leadingNumber(parser.token(1)) == 0)
        return 0;
    return parser.tokenCount();
}

MeshSummary meshSummary(Project &project) {
    MeshSummary s;
    const double dx = cellSize(project, kCellX), dy = cellSize(project, kCellY),
                 dz = cellSize(project, kCellZ);
    auto value = [&](int k) { return leadingNumber(settingValue(project, k)); };
    s.padsLeft = padCount(settingValue(project, kPadsLeft));
    s.padsRight = padCount(settingValue(project, kPadsRight));
    s.padsBack = padCount(settingValue(project, kPadsBack));
    s.padsFront = padCount(settingValue(project, kPadsFront));
    s.padsBottom = padCount(settingValue(project, kPadsBottom));
    // The interior as the run's mesh divides it: each axis ends on its limit, a node within half a cell of
    // it giving way; z rises from the minimum Z value with a flat terrain or a flat bottom and otherwise goes
    // down from the top through the depth of investigation. A box the mesh cannot fill is counted by its
    // extent over the cell.
    auto interior = [&](std::optional<std::int64_t> cells, double extent, double cell) {
        return cells ? *cells : wholeBlocks(extent / cell);
    };
    s.interiorX = interior(zoneCells(value(kXMin), value(kXMax), dx), value(kXMax) - value(kXMin), dx);
    s.interiorY = interior(zoneCells(value(kYMin), value(kYMax), dy), value(kYMax) - value(kYMin), dy);
    if (zAxisFromMinimum(project)) {
        s.interiorZ = interior(zoneCells(value(kZMin), value(kZMax), dz), value(kZMax) - value(kZMin), dz);
    } else {
        const double depth = value(item::kDepthOfInvestigation);
        s.interiorZ = interior(depthCells(value(kZMax), depth, dz), depth, dz);
    }
    const std::int64_t x = s.padsLeft + s.interiorX + s.padsRight;
    const std::int64_t y = s.padsBack + s.interiorY + s.padsFront;
    const std::int64_t z = s.interiorZ + s.padsBottom;
    s.blocks = x * y * z;
    s.nodes = (x + 1) * (y + 1) * (z + 1);
    return s;
}

} // namespace runs
