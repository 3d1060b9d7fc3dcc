// The data of the one open project: electrodes, cables, quadrupoles with their measured and calculated
// values and skip flags, topography, the preview mesh and the model, and the flags that say what is loaded.
// Arrays follow arrays.h: slot 0 carries no data, a count equals the upper bound, tables are (column, row).
#pragma once

#include "mainapp/project/arrays.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

// The compact index of the cable or electrode numbers in use: each number maps to 1..count in ascending
// order, every other number to 0. Held sparsely, so a file naming electrode 2,000,000,000 costs one entry.
class NumberIndex {
public:
    void clear() {
        map_.clear();
        top_ = 0;
    }
    // The largest number in use, 0 when none.
    std::int32_t ub() const { return top_; }
    std::int32_t count() const { return static_cast<std::int32_t>(map_.size()); }
    std::int32_t operator()(std::int32_t number) const {
        const auto found = map_.find(number);
        return found == map_.end() ? 0 : found->second;
    }
    void set(std::int32_t number, std::int32_t compact) {
        map_[number] = compact;
        if (number > top_)
            top_ = number;
    }

private:
    std::unordered_map<std::int32_t, std::int32_t> map_;
    std::int32_t top_ = 0;
};

struct ProjectData {
    // Electrodes.
    std::int32_t nElec = 0;
    Array2<std::int32_t> elecTable;  // (0..2, 0..nElec): 1 cable number, 2 electrode number
    Array2<double> elecXyz;          // (0..4, 0..nElec): x, y, z, terrain elevation
    Array1<std::int16_t> elecType;   // 1 borehole, 2 surface, negative for a remote electrode
    Array1<std::string> cableNames;  // cable number = position of its name
    NumberIndex cableIndex;          // compact cable index per cable number, 0 when unused
    NumberIndex elecNumberIndex;     // compact index per electrode number, 0 when unused
    Array2<std::int32_t> elecLookup; // electrode row per (cable index, electrode-number index), 0 when none
    bool elecLoaded = false;

    // Quadrupoles and their values.
    std::int32_t nQuad = 0;
    Array2<std::int32_t> quadTable; // (0..9, 0..nQuad): 1 id; 2,3 A; 4,5 B; 6,7 M; 8,9 N (cable, electrode)
    Array1<double> dataVi, dataI, dataStdVi, dataCalcVi, dataCalcStdVi, dataCalcStdIp;
    Array2<double> dataIp, dataStdIp, dataCalcIp; // (0..IP windows, 0..nQuad)
    Array1<std::int16_t> skipFlag;                // removal age, 0 when the datum is used
    Array1<std::int32_t> reciprocalId, duplicateOf;
    bool hasDataVi = false, hasDataIp = false, hasDataStdVi = false, hasDataStdIp = false;
    bool hasDataCalcVi = false, hasDataCalcIp = false, hasDataCalcStdVi = false, hasDataCalcStdIp = false;
    bool dataLoaded = false;
    double ipScale = 0;
    // The geometric factor that turned the loaded apparent resistivities into V/I (0 three-dimensional with
    // image electrodes, 1 horizontal distances only): the writers multiply by the same one, so that a load
    // and a save give the file's values back.
    std::int16_t appResFactorFlag = 0;
    std::int16_t ipWindowsToMerge = 0;
    bool modelIp = false;

    // Topography.
    std::int32_t nTopo = 0;
    Array1<double> topoX, topoY, topoZ;
    bool useTopography = false;

    // Mesh and model (numbering inside is the mesh code's).
    Array1<double> meshX, meshY, meshZ;
    std::int32_t meshNx = 0, meshNy = 0, meshNz = 0;
    std::array<std::int32_t, 15> meshStrides{};
    bool meshPresent = false;
    Array2<double> meshNodes;       // (0..2, nodes)
    Array2<std::int32_t> meshElems; // (0..7, elements)
    Array1<std::int16_t> elemBoundary, boundaryCodes;
    Array1<bool> nodeFlag;
    Array1<double> elemConductivity, elemIp, elemSensitivity;
    std::array<double, 6> foregroundBox{};
    bool resModelImported = false, ipModelImported = false;

    // Shell state kept with the project.
    std::int32_t projectTreeNodes = 0; // upper bound of the project tree's node list
    std::int16_t messagesAnswer = 0;

    // Number of IP windows: the upper bound of dataIp's first index (0 when unallocated).
    int ipWindows() const { return dataIp.allocated() ? dataIp.ub1() : 0; }
    // Electrode row of the pole (cable number, electrode number); 0 when no electrode carries the pair or a
    // number lies outside the index tables.
    std::int32_t electrodeRow(std::int32_t cable, std::int32_t electrode) const;
};

// resetProjectData: empties the project (every array back to its single slot 0, counts
// and flags cleared, ipScale 1000). Each step is independent, so a failure in one leaves the others emptied.
void resetProjectData(ProjectData &project);
