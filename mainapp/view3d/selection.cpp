/*
 * Filters the plot's records by position along one axis and formats the texts shown beside them.
 * The chosen axis, the scroll value and the slab centres persist between calls, while the plot is
 * handed in each time. A change of axis or scroll first moves the slab centre, then refills the
 * selection from it. The selection holds indices into the records of the plot it was filled from,
 * so a rebuilt plot needs a new select. The free functions further down keep no state.
 */
#include "mainapp/view3d/selection.h"

#include "mainapp/view3d/displaytext.h"

#include <algorithm>

namespace view3d {

namespace {

// All falls through to 0, the same number as X, so callers deal with All before they index by the
// result.
int axisNumber(SlabAxis axis) {
    return axis == SlabAxis::Y ? 1 : axis == SlabAxis::Z ? 2 : 0;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    // An all-blank text has no first character to start from, and substr with npos would throw.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string cableName(const ProjectData &project, std::int32_t cable) {
    return cable >= 0 && cable <= project.cableNames.ub() ? project.cableNames(cable) : "";
}

} // namespace

float Selection::slab(SlabAxis axis) const {
    return axis == SlabAxis::All ? 0 : slab_[axisNumber(axis)];
}

// Sets the texts for x whatever axis is chosen, and leaves the slab and the selected indices as
// they were.
void Selection::afterBuild(const PseudoPlot &plot) {
    lowText_ = patternText(plot.dataBox.min[0], "####0.##");
    highText_ = patternText(plot.dataBox.max[0], "####0.##");
    positionText_ = lowText_;
}

void Selection::updatePosition(const PseudoPlot &plot) {
    const int a = axisNumber(axis_);
    const double lo = plot.dataBox.min[a], hi = plot.dataBox.max[a];
    // Linear between the ends of the data box: z from -7 to 0 at scroll 30 gives -7 + 7 * 30 / 100
    // = -4.9. With equal ends every scroll value gives that one position.
    slab_[a] = static_cast<float>(lo + (hi - lo) * scroll_ / 100);
    positionText_ = patternText(slab_[a], "####0.##");
}

void Selection::chooseAxis(SlabAxis axis, const PseudoPlot &plot) {
    axis_ = axis;
    if (axis != SlabAxis::All) {
        const int a = axisNumber(axis);
        lowText_ = patternText(plot.dataBox.min[a], "####0.##");
        highText_ = patternText(plot.dataBox.max[a], "####0.##");
        // Must come before select, which reads the slab centre stored here. The scroll value
        // carries over from the previous axis.
        updatePosition(plot);
    }
    select(plot);
}

void Selection::setScroll(int value, const PseudoPlot &plot) {
    // Stored even while All is chosen, so an axis chosen later starts at this value.
    scroll_ = std::clamp(value, 0, 100);
    if (axis_ == SlabAxis::All)
        return;
    updatePosition(plot);
    select(plot);
}

void Selection::select(const PseudoPlot &plot) {
    selected_.clear();
    selected_.reserve(plot.records.size());
    if (axis_ == SlabAxis::All) {
        for (std::size_t i = 0; i < plot.records.size(); ++i)
            selected_.push_back(i);
        return;
    }
    const int a = axisNumber(axis_);
    // A twentieth of the range on either side of the centre. For x from 0 to 100 at scroll 35 the
    // slab runs from 30 to 40, both faces included. When all data share one position, half is 0
    // and the inclusive comparison still takes every record.
    const double half = (static_cast<double>(plot.dataBox.max[a]) - plot.dataBox.min[a]) / 20;
    const float lo = static_cast<float>(slab_[a] - half), hi = static_cast<float>(slab_[a] + half);
    for (std::size_t i = 0; i < plot.records.size(); ++i) {
        const auto &r = plot.records[i];
        const float p = a == 0 ? r.posX : a == 1 ? r.posY : r.posZ;
        if (lo <= p && p <= hi)
            selected_.push_back(i);
    }
}

std::int32_t Selection::datumIndexAt(const PseudoPlot &plot, std::size_t k) const {
    // The second test catches an index left from a larger plot. Datum positions start at 1, so 0
    // can stand for no datum.
    if (k >= selected_.size() || selected_[k] >= plot.records.size())
        return 0;
    return plot.records[selected_[k]].datumIndex;
}

std::string Selection::countText() const {
    return "Sel. " + styledNumber(static_cast<std::int64_t>(selected_.size())) + " Qp.";
}

std::string listHeader() {
    return "ID\tA\tB\tM\tN\tRho\tm";
}

std::string listLine(const GraphicRecord &r, const ProjectData &project) {
    std::string line = styledNumber(r.datumIndex) + "\t";
    const std::pair<std::int32_t, std::int32_t> poles[] = {
        {r.cableA, r.elecA}, {r.cableB, r.elecB}, {r.cableM, r.elecM}, {r.cableN, r.elecN}};
    // Each pole ends with its own tab, so rho follows without another one. A cable number outside
    // the name table leaves the name empty but keeps the column.
    for (const auto &[cable, electrode] : poles)
        line += cableName(project, cable) + "," + styledNumber(electrode) + "\t";
    line += patternText(r.rho, "####.##") + "\t" + patternText(r.ip, "####.##");
    return line;
}

std::string markerTip(const GraphicRecord &r) {
    // Trimmed because the parts are joined with their own single blanks; for the same reason the
    // whole numbers use to_string, not styledNumber, which puts a blank before them.
    const auto f = [](float v) { return trimmed(patternText(v, "####0.##")); };
    return std::to_string(r.datumIndex) + " A" + std::to_string(r.elecA) + " B" + std::to_string(r.elecB) +
           " M" + std::to_string(r.elecM) + " N" + std::to_string(r.elecN) + " v " + f(r.voltage) + " i " +
           f(r.current) + " rho " + f(r.rho) + " m " + f(r.ip) + " q " + f(r.quality) + " X " + f(r.posX) +
           " Y " + f(r.posY) + " Z " + f(r.posZ);
}

std::string electrodeTip(const ProjectData &project, std::int32_t row) {
    // Rows count from 1. The empty text tells the caller that there is no tip to show.
    if (row < 1 || row > project.nElec || row > project.electrodes.ub())
        return "";
    const auto c = [&](double v) { return patternText(v, "###0.###"); };
    return " Cb. " + cableName(project, project.electrodes.cable(row)) + " El. " +
           styledNumber(project.electrodes.number(row)) + " X(m) " + c(project.electrodes.x(row)) + " Y(m) " +
           c(project.electrodes.y(row)) + " Z(m) " + c(project.electrodes.z(row));
}

std::vector<PoleMark> poleMarks(const GraphicRecord &r, const ProjectData &project) {
    std::vector<PoleMark> marks;
    const std::tuple<std::int32_t, std::int32_t, bool> poles[] = {{r.cableA, r.elecA, true},
                                                                  {r.cableB, r.elecB, true},
                                                                  {r.cableM, r.elecM, false},
                                                                  {r.cableN, r.elecN, false}};
    // Cable and electrode number are looked up together, since the same number may occur on
    // several cables. The mark keeps both the row, which locates the electrode, and the number,
    // which is displayed.
    for (const auto &[cable, electrode, current] : poles) {
        const std::int32_t row = project.electrodeRow(cable, electrode);
        if (row >= 1 && row <= project.nElec)
            marks.push_back({row, electrode, current});
    }
    return marks;
}

} // namespace view3d
