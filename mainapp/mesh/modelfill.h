// The starting model of the preview mesh: every element takes the background resistivity (and, when IP is
// modelled, the background IP) of the settings, and the value of the last anomaly box of the settings grid
// that holds its centre strictly inside. Imported models are left as they are.
#pragma once

#include "mainapp/mesh/meshcommon.h"

#include <array>
#include <vector>

struct Anomaly {
    std::array<double, 6> box{}; // x min, x max, y min, y max, z min, z max
    double value = 0;
    bool skip = false;
};

// The anomaly rows below the row of a count item (57 or 61), as the fill reads them: as many rows as the
// count says, but never past the last row that carries the anomaly description. A resistivity row is
// skipped when a bound pair is reversed, its resistivity (token 7) is not above 0 or it gives a radius
// (8 tokens); an IP row when a bound pair is reversed or its value (the last token) is below 0.
std::vector<Anomaly> readAnomalies(Project &project, bool ip);

// Fills the element model with the background and the anomaly blocks. A background
// resistivity of 0 (when the conductivity is filled) or an IP scale of 0 (when IP is filled) is refused
// before any element changes: logged under "Fill Resistivity and IP blocks". An imported model whose
// number of values differs from the mesh's elements no longer applies: it is cleared with a warning and
// filled like any other. The IP model is filled when the project models IP, or always with
// IpModelFill::Always (a preview that shows the IP model whatever the settings say).
enum class IpModelFill { AsProject, Always };
void fillResistivityAndIpBlocks(Project &project, IpModelFill ipFill = IpModelFill::AsProject);

// The element centre in the flat grid of cell (a, b, c), or the mean of its corner nodes.
std::array<double, 3> flatCellCentre(const ProjectData &project, int a, int b, int c);
std::array<double, 3> elementCentre(const ProjectData &project, int element);
