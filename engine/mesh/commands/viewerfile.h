// The viewer data file (.vwer): the binary result file of the suite, read by the results viewer and
// the main program. One hexahedral mesh, named per-cell value arrays over it and the survey
// electrodes.
//
// Layout (all integers little-endian, reals IEEE 754 doubles, nothing padded):
//   bytes   0..199  file header: "E" "R" "T" as u16, version 1, the fixed date 2001-01-01 00:00:00,
//                   at 116 the 1-based position of the data block (201), at 120 its size in bytes
//   bytes 200..299  block header: "V" "W" "R" as u16, version 1, the same fixed date
//   bytes 300..399  directory: per section its 1-based position in the block and its size (i32)
//   from byte 400   five sections back to back, each opened by its version (1) and record count:
//                   nodes, hexahedra, cell arrays, electrodes, electrode attributes.
// Sizes and positions are 32-bit, so a data block larger than 2^31 - 1 bytes cannot be written.
#pragma once

#include <array>
#include <cstdint>

#include "engine/config/cells.h"
#include "engine/core/files.h"
#include "engine/core/survey.h"

// Section sizes and the data block size of a file with the given node, cell and electrode counts.
struct ViewerFileLayout {
    // nodes 28 n + 8, hexahedra 32 m + 8, cell arrays 32 m + 79, electrodes 32 e + 8,
    // attributes 14 e + 8.
    std::array<std::uint64_t, 5> sectionSizes{};
    // 200 + the five sizes: block header and directory included.
    std::uint64_t blockSize = 0;
    // False when the block, or a count, does not fit the file's 32-bit fields; the sizes are then
    // meaningless.
    bool fits = false;

    // 1-based position of section s (0..4) from the start of the data block.
    std::uint64_t sectionPosition(std::size_t s) const;
};

ViewerFileLayout viewerFileLayout(std::uint64_t nodeCount, std::uint64_t cellCount,
                                  std::uint64_t electrodeCount);

// The layout of the file that writeViewerDataFile would write for this selection and electrode set.
ViewerFileLayout viewerFileLayout(const ModelCellSelection &selection, const ElectrodeSet &electrodes);

// Writes the whole file into the open file: the selection's nodes (numbered 1..n in selection
// order) and cells (corners as those numbers, in the corner order of the mesh), the cell arrays
// "Resistivity" (1 / conductivity), "Conductivity", "Chargeability" (ipScale x chargeability) and
// "Sensitivity", and every electrode of the set. A value array the selection lacks is written as -1.
//
// False, with nothing written, when the layout does not fit; false when a write fails (what was
// written stays in the file). The caller reports.
bool writeViewerDataFile(TextOutFile &file, const ModelCellSelection &selection,
                         const ElectrodeSet &electrodes, double ipScale);
