// The data of the one open project: electrodes, cables, quadrupoles with their measured and calculated
// values and skip flags, topography, the preview mesh and the model, and the flags that say what is loaded.
// Arrays follow arrays.h: slot 0 carries no data, a count equals the upper bound, tables are (column, row).
#pragma once

#include "mainapp/project/arrays.h"
#include "mainapp/project/poles.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

// The quadrupoles, rows 1..ub(): each an id and, per pole, the cable number and the electrode number that
// carry it. Row 0 carries no data. Reading or writing a row or a pole outside the table throws
// std::out_of_range.
class QuadrupoleTable {
public:
    bool allocated() const { return table_.allocated(); }
    // The last row; -1 when unallocated.
    int ub() const { return table_.ub2(); }
    // Rows 0..rows, every entry 0.
    void redim(int rows) { table_.redim(kColumns - 1, rows); }
    // Rows 0..rows, keeping the rows that stay.
    void redimPreserve(int rows) { table_.redimPreserve(rows); }

    std::int32_t &id(int row) { return table_(kIdColumn, row); }
    std::int32_t id(int row) const { return table_(kIdColumn, row); }
    // pole: kPoleA..kPoleN.
    std::int32_t &cable(int row, int pole) { return table_(cableColumn(pole), row); }
    std::int32_t cable(int row, int pole) const { return table_(cableColumn(pole), row); }
    std::int32_t &electrode(int row, int pole) { return table_(cableColumn(pole) + 1, row); }
    std::int32_t electrode(int row, int pole) const { return table_(cableColumn(pole) + 1, row); }

private:
    // Stored (column, row), a row's entries side by side: 1 id, then cable and electrode of A, B, M, N.
    static constexpr int kIdColumn = 1;
    static constexpr int kColumns = 2 + 2 * kPoleCount;
    static int cableColumn(int pole) {
        if (pole < 0 || pole >= kPoleCount)
            throw std::out_of_range("QuadrupoleTable: no such pole");
        return 2 + 2 * pole;
    }
    Array2<std::int32_t> table_;
};

// The electrodes, rows 1..ub(): cable number, electrode number, position x, y, z and the terrain elevation
// above the electrode (equal to z at the surface). Row 0 carries no data. Reading or writing a row outside
// the table throws std::out_of_range.
class ElectrodeTable {
public:
    // The axes of coordinate().
    static constexpr int kX = 0, kY = 1, kZ = 2;

    bool allocated() const { return numbers_.allocated(); }
    // The last row; -1 when unallocated.
    int ub() const { return numbers_.ub2(); }
    // Rows 0..rows, every entry 0.
    void redim(int rows) {
        numbers_.redim(kCableColumn + 1, rows);
        places_.redim(kElevationColumn, rows);
    }
    // Rows 0..rows, keeping the rows that stay.
    void redimPreserve(int rows) {
        numbers_.redimPreserve(rows);
        places_.redimPreserve(rows);
    }

    std::int32_t &cable(int row) { return numbers_(kCableColumn, row); }
    std::int32_t cable(int row) const { return numbers_(kCableColumn, row); }
    std::int32_t &number(int row) { return numbers_(kCableColumn + 1, row); }
    std::int32_t number(int row) const { return numbers_(kCableColumn + 1, row); }

    double &x(int row) { return places_(1 + kX, row); }
    double x(int row) const { return places_(1 + kX, row); }
    double &y(int row) { return places_(1 + kY, row); }
    double y(int row) const { return places_(1 + kY, row); }
    double &z(int row) { return places_(1 + kZ, row); }
    double z(int row) const { return places_(1 + kZ, row); }
    double &elevation(int row) { return places_(kElevationColumn, row); }
    double elevation(int row) const { return places_(kElevationColumn, row); }
    // Row `to` becomes a copy of row `from` of `source` (which may be this table).
    void copyRow(const ElectrodeTable &source, int from, int to) {
        for (int c = 0; c <= kCableColumn + 1; ++c)
            numbers_(c, to) = source.numbers_(c, from);
        for (int c = 0; c <= kElevationColumn; ++c)
            places_(c, to) = source.places_(c, from);
    }
    // axis: kX, kY or kZ.
    double &coordinate(int row, int axis) { return places_(axisColumn(axis), row); }
    double coordinate(int row, int axis) const { return places_(axisColumn(axis), row); }

private:
    // Stored (column, row) as two tables whose column 0 is unused: 1 cable, 2 electrode number; 1..3 x, y,
    // z, 4 terrain elevation.
    static constexpr int kCableColumn = 1;
    static constexpr int kElevationColumn = 4;
    static int axisColumn(int axis) {
        if (axis < kX || axis > kZ)
            throw std::out_of_range("ElectrodeTable: no such axis");
        return 1 + axis;
    }
    Array2<std::int32_t> numbers_;
    Array2<double> places_;
};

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

// Whether an electrode of this type (ProjectData::elecType) is a remote pole; every other type, an
// invalid one the reader warned about included, is one of the layout's electrodes.
constexpr bool isRemoteElectrodeType(std::int16_t type) {
    return type < 0;
}

struct ProjectData {
    // Electrodes.
    std::int32_t nElec = 0;
    ElectrodeTable electrodes;       // rows 0..nElec
    Array1<std::int16_t> elecType;   // 1 borehole, 2 surface, negative for a remote electrode
    Array1<std::string> cableNames;  // cable number = position of its name
    NumberIndex cableIndex;          // compact cable index per cable number, 0 when unused
    NumberIndex elecNumberIndex;     // compact index per electrode number, 0 when unused
    Array2<std::int32_t> elecLookup; // electrode row per (cable index, electrode-number index), 0 when none
    bool elecLoaded = false;

    // Quadrupoles and their values.
    std::int32_t nQuad = 0;
    QuadrupoleTable quadrupoles; // rows 0..nQuad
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
