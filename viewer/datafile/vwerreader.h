// Reading the viewer data file (.vwer): nodes, hexahedra and named cell arrays into plain arrays
// ready for the result grid, and the electrodes section.
//
// Every count, size, name length, node number and corner is checked against the file before
// anything is sized from it, so a truncated or hostile file is refused with a short reason and
// never allocates more than the file could describe. The result is filled only on success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ViewerGridData {
    // x, y, z per node, in the order of the node records (the point identifiers).
    std::vector<float> points;
    // Eight point identifiers per hexahedron, in the corner order of a VTK hexahedron. Identifiers
    // are record positions, so they fit 32 bits.
    std::vector<std::int32_t> corners;
    // The named cell arrays in file order; each name ends at its first zero byte.
    std::vector<std::string> arrayNames;
    // One value per cell for each array.
    std::vector<std::vector<float>> arrays;

    std::size_t pointCount() const { return points.size() / 3; }
    std::size_t cellCount() const { return corners.size() / 8; }
};

struct ViewerElectrode {
    std::int32_t cable = 0;
    std::int32_t number = 0;
    float x = 0, y = 0, z = 0;
};

// The grid sections (nodes, hexahedra, cell arrays). False with a reason in `error` (when given)
// and `data` untouched when the file cannot be read.
bool readViewerGrid(const std::string &path, ViewerGridData &data, std::string *error = nullptr);

// The electrodes section. False with a reason and `electrodes` untouched when it cannot be read.
// Unlike the grid reader, the magic characters must be exact 16-bit units.
bool readViewerElectrodes(const std::string &path, std::vector<ViewerElectrode> &electrodes,
                          std::string *error = nullptr);

class ByteFile;

// The shared header checks of the readers and the file operations. `locateModelBlock` checks the
// file header and the model block header and gives the block's 0-based start; `locateSection`
// seeks to section n (1..5) of its table, which must start inside the file. Both give a reason on
// failure.
bool locateModelBlock(ByteFile &file, bool wholeUnits, std::uint64_t &block, std::string *error);
bool locateSection(ByteFile &file, std::uint64_t block, int n, std::string *error);

// A double narrowed to float without undefined behaviour: beyond the float range it becomes an
// infinity of its sign.
float narrowToFloat(double value);
