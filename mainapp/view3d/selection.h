// Which data the 3D pseudo-plot shows: all of them, or those whose pseudo-position lies in a slab across x,
// y or z, a tenth of the data's extent thick, placed by a scroll value 0..100. Also the texts that go with a
// selection (range labels, slab position, count, list lines, marker tool tips) and the poles to mark when a
// datum is picked.
#pragma once

#include "mainapp/project/projectdata.h"
#include "mainapp/view3d/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace view3d {

enum class SlabAxis { All, X, Y, Z };

class Selection {
public:
    SlabAxis axis() const { return axis_; }
    int scroll() const { return scroll_; }
    float slab(SlabAxis axis) const;
    // The range labels and the slab position box.
    const std::string &lowText() const { return lowText_; }
    const std::string &highText() const { return highText_; }
    const std::string &positionText() const { return positionText_; }

    // The range labels after a build: the x range, the box showing the lower end.
    void afterBuild(const PseudoPlot &plot);
    // Chooses the slab axis (or all of the plot), then selects.
    void chooseAxis(SlabAxis axis, const PseudoPlot &plot);
    // The slab scroll bar's value (clamped to 0..100); nothing moves while "All" is chosen.
    void setScroll(int value, const PseudoPlot &plot);

    // The selected records, as indices into plot.records, in project order. Removed data are
    // taken like the others.
    void select(const PseudoPlot &plot);
    const std::vector<std::size_t> &selected() const { return selected_; }
    // The project position (1..nQuad) of the k-th selected datum (0-based), or 0.
    std::int32_t datumIndexAt(const PseudoPlot &plot, std::size_t k) const;
    // "Sel. " + count in the number style + " Qp."
    std::string countText() const;

private:
    void updatePosition(const PseudoPlot &plot);

    SlabAxis axis_ = SlabAxis::All;
    int scroll_ = 0;
    float slab_[3] = {0, 0, 0};
    std::string lowText_ = "XYZ1", highText_ = "XYZ2", positionText_ = "Xvalue";
    std::vector<std::size_t> selected_;
};

// The quadrupole list's header line.
std::string listHeader();
// A list line: datum index, the four poles as "cable name,electrode", rho and IP ("####.##"), tab-separated.
std::string listLine(const GraphicRecord &r, const ProjectData &project);
// The marker's tool tip: index, poles, voltage, current, rho, chargeability, q and position.
std::string markerTip(const GraphicRecord &r);
// The electrode marker's tool tip: cable name, electrode number and project coordinates.
std::string electrodeTip(const ProjectData &project, std::int32_t row);

// The poles of a picked datum: electrode rows with their numbers, current poles first.
struct PoleMark {
    std::int32_t row = 0;
    std::int32_t number = 0;
    bool current = false; // red; potential poles green
};
// The pole marks of a record: rows that the project does not hold (0) or beyond its electrodes are left out.
std::vector<PoleMark> poleMarks(const GraphicRecord &r, const ProjectData &project);

} // namespace view3d
