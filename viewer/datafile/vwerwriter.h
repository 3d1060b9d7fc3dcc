// Writing a viewer data file from plain arrays, in the layout the engine writes: file header,
// model block header with its section table, then the five sections back to back. Used to make
// data files for tests and benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One 200-byte header record: three 16-bit magic characters, version 1, six zero units, the date
// and time (year, month, day, hour, minute, second); the file operations' records also carry the
// words 17, 29, 'A'..']' and 18 behind the date. The rest is zero.
std::string viewerHeaderRecord(const char (&magic)[4], const std::array<std::uint16_t, 6> &stamp,
                               bool fileOperationWords);

struct ViewerFileImage {
    std::vector<std::int32_t> nodeNumbers;
    std::vector<double> nodeXYZ;                // x, y, z per node
    std::vector<std::int32_t> cellCorners;      // eight node numbers per cell, in the file's corner order
    std::vector<std::string> arrayNames;        // stored as given: append '\0' for the engine's name form
    std::vector<double> values;                 // per cell, one value per array in array order
    std::vector<std::int32_t> electrodeNumbers; // cable, electrode per electrode
    std::vector<double> electrodeXYZ;
    std::string attributes; // the electrode attributes section, stored as given (empty: absent)

    std::size_t cellCount() const { return cellCorners.size() / 8; }
};

// The whole file. Sections 1 to 4 are always written; section 5 only when `attributes` is not
// empty.
std::string encodeViewerFile(const ViewerFileImage &image);

// encodeViewerFile written to a path; false when the file cannot be written.
bool writeViewerFile(const std::string &path, const ViewerFileImage &image);

// A regular lattice of nx x ny x nz cells with nodes numbered 1.. in x, then y, then z order, z
// falling from 0 by `spacing` per layer, and the given arrays filled by `value(array, i, j, k)`.
template <class ValueFn>
ViewerFileImage latticeImage(int nx, int ny, int nz, double spacing, const std::vector<std::string> &names,
                             ValueFn value) {
    ViewerFileImage image;
    auto node = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                image.nodeNumbers.push_back(node(i, j, k));
                image.nodeXYZ.insert(image.nodeXYZ.end(), {i * spacing, j * spacing, -k * spacing});
            }
    image.arrayNames = names;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Corners in the file's order: x fastest, then y, then the layer below.
                for (int dk = 0; dk < 2; ++dk)
                    image.cellCorners.insert(image.cellCorners.end(),
                                             {node(i, j, k + dk), node(i + 1, j, k + dk),
                                              node(i, j + 1, k + dk), node(i + 1, j + 1, k + dk)});
                for (std::size_t a = 0; a < names.size(); ++a)
                    image.values.push_back(value(a, i, j, k));
            }
    return image;
}
