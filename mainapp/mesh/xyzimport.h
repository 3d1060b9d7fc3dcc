// The XYZ model import: points of x, y, z, resistivity and optional IP, each standing for a cell of the
// average grid size the user gives, become the element model of the mesh (built flat from the settings
// when there is none yet). An element takes the values of the last point in the file whose cell holds its
// centre strictly inside, otherwise the background of the settings.
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <array>
#include <string>
#include <vector>

struct XYZPoint {
    double x = 0, y = 0, z = 0, resistivity = 0, ip = 0;
};

// The points of the file's lines (split by the shared tokenizer's separators): lines of fewer than 4 tokens
// and lines whose resistivity reads 0 are skipped. Columns count from 1; a column beyond a line's tokens
// reads its last token, one below 1 its first. An IP column (the fifth) of 0 reads no IP.
std::vector<XYZPoint> readXYZPoints(const std::vector<std::string> &lines, const std::array<int, 5> &columns);

// The element fill of step 8: every element the background (1 / b, bq / s), then the values of the last
// point whose cell (x +- dx/2, ...) holds its centre strictly inside. Candidates are found through a hash of
// the points by cell, so the result equals comparing every element with every point. The IP array is
// filled only when `withIP`.
void fillFromPoints(Project &project, const std::vector<XYZPoint> &points, const std::array<double, 3> &cell,
                    double background, double backgroundIP, double ipScale, bool withIP);

// Imports a model from an XYZ file after the open dialog: `path` is the chosen file,
// `fileTitle` its name; the average grid size and the columns are asked through the channel's prompt.
void importXyzModel(Project &project, const MeshChannel &channel, const std::string &path,
                    const std::string &fileTitle);
