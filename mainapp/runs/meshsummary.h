// How large the engine's mesh will be with the current mesh settings: blocks along X, Y and Z split into pads
// and interior, the total blocks and nodes. The work forms show these five texts under "MESH PARAMETERS".
#pragma once

#include "mainapp/project/project.h"

#include <cstdint>
#include <string>

namespace runs {

// Nodes above this number are shown in red: a mesh that large takes long in the engine.
constexpr std::int64_t kNodeWarningLimit = 120000;

struct MeshSummary {
    std::int64_t padsLeft = 0, interiorX = 0, padsRight = 0;
    std::int64_t padsBack = 0, interiorY = 0, padsFront = 0;
    std::int64_t interiorZ = 0, padsBottom = 0;
    std::int64_t blocks = 0, nodes = 0;

    bool tooLarge() const { return nodes > kNodeWarningLimit; }
    std::string nodesText() const;
    std::string blocksText() const;
    std::string blocksXText() const;
    std::string blocksYText() const;
    std::string blocksZText() const;
};

// The number of pads of a pad list: its entry count, or 0 when the first entry is missing or reads 0.
std::int64_t padCount(const std::string &list);

// Reads the cell sizes, extents and pad lists from the settings grid. A cell size
// that reads exactly 0 is written back as "1" and used as 1.
MeshSummary meshSummary(Project &project);

} // namespace runs
