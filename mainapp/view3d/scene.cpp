/*
 * Turns a project into a plot, a selection and a colour scale, and then into pixel scenes that a
 * caller can paint and hit-test. A display call has to come first, since picking, removal and
 * drawing work on the records and selection it leaves behind. The selection holds 0-based record
 * indices, while list lines and datum positions count from 1, so most methods convert between
 * these. The picked line and the pole marks refer to the current selection and are reset when it
 * is rebuilt. Hit tests read a scene already produced, so their answers hold only while the
 * selection behind that scene is unchanged.
 */
#include "mainapp/view3d/scene.h"

#include <cmath>

namespace view3d {

// Without electrodes it returns before changing anything, so an earlier plot stays in place. The
// order matters further down: the scale and selection take in the new plot before reselect()
// announces data from it.
DisplayResult PseudoPlotView::display(const Project &project, const DatumValues &values) {
    if (project.nElec <= 0)
        return DisplayResult::NoElectrodes;
    // Exactly 32000 quadrupoles still get markers; 32001 do not, though their plot and selection
    // are built all the same.
    drawData = project.nQuad <= kMaxDrawnQuadrupoles;
    // The old plot is read during the build for its IP range, so the result goes into a local and
    // replaces it only afterwards.
    PseudoPlot built = buildPseudoPlot(project, values, control.view.picture, &plot);
    plot = std::move(built);
    plotBuilt = true;
    pickedLine_ = 0;
    marks_.clear();
    scale.afterBuild(plot);
    selection.afterBuild(plot);

    auto &view = control.view;
    // Points are made relative to the view centre before they are rotated, so the rotation centre
    // is the origin.
    view.rotationCentre = {};
    view.world = plot.world;
    view.centreGuides();
    control.maxExtent = plot.maxExtent;
    control.eyeBoxMinX = plot.elecBox.min[0];
    control.eyeBoxMinZ = plot.elecBox.min[2];
    view.setPerspective(plot.maxExtent, plot.elecBox.min[0], plot.elecBox.min[2]);
    view.updateZoom();
    reselect();
    return drawData ? DisplayResult::Drawn : DisplayResult::TooManyData;
}

void PseudoPlotView::setPicture(const PictureRect &picture) {
    auto &view = control.view;
    view.picture = picture;
    if (picture.height() > 0 && picture.width() > 0 && plotBuilt) {
        // The window keeps its centre and takes the new picture's shape, as a fresh build would give it.
        const WorldWindow fresh = plot.worldWindowFor(picture);
        const double cx = (view.world.left + view.world.right) / 2,
                     cz = (view.world.bottom + view.world.top) / 2;
        // The fresh window lies around zero, so adding the old centre keeps any shift: with cx =
        // 1, a fresh span of -2 to 2 becomes -1 to 3.
        view.world = {cx + fresh.left, cx + fresh.right, cz + fresh.bottom, cz + fresh.top};
    }
    view.updateZoom();
}

void PseudoPlotView::chooseAxis(SlabAxis axis) {
    selection.chooseAxis(axis, plot);
    pickedLine_ = 0;
    marks_.clear();
    announceSelection();
}

void PseudoPlotView::setScroll(int value) {
    const auto before = selection.axis();
    selection.setScroll(value, plot);
    // With every datum selected, scrolling keeps the pick and its marks and announces nothing.
    if (before != SlabAxis::All) {
        pickedLine_ = 0;
        marks_.clear();
        announceSelection();
    }
}

void PseudoPlotView::reselect() {
    selection.select(plot);
    pickedLine_ = 0;
    marks_.clear();
    announceSelection();
}

std::vector<std::int32_t> PseudoPlotView::selectedDatumIndices() const {
    std::vector<std::int32_t> out;
    out.reserve(selection.selected().size());
    for (const auto i : selection.selected())
        out.push_back(plot.records[i].datumIndex);
    return out;
}

void PseudoPlotView::announceSelection() {
    if (onSelectionChanged)
        onSelectionChanged(selectedDatumIndices());
}

void PseudoPlotView::pickLine(std::int32_t line, const ProjectData &project) {
    marks_.clear();
    pickedLine_ = line;
    if (line < 1 || static_cast<std::size_t>(line) > selection.selected().size()) {
        if (onPicked && line == 0)
            onPicked(0);
        return;
    }
    const auto &r = plot.records[selection.selected()[static_cast<std::size_t>(line - 1)]];
    marks_ = poleMarks(r, project);
    // The datum's own position, so that a panel fed from a slab names the quadrupole that was picked.
    if (onPicked)
        onPicked(r.datumIndex);
}

// Here k counts from 0, unlike the line in pickLine, and one past the end leaves the marks alone.
void PseudoPlotView::holdPoles(std::size_t k, const ProjectData &project) {
    if (k < selection.selected().size())
        marks_ = poleMarks(plot.records[selection.selected()[k]], project);
}

void PseudoPlotView::releasePoles() {
    marks_.clear();
}

// The record stays in the plot and the selection, so indices held elsewhere remain valid;
// fullScene leaves its marker out by the skip flag.
void PseudoPlotView::removeSelected(std::size_t k, Project &project) {
    if (k >= selection.selected().size())
        return;
    auto &r = plot.records[selection.selected()[k]];
    r.quality = 9999;
    if (r.datumIndex >= 1 && r.datumIndex <= project.skipFlag.ub())
        project.skipFlag(r.datumIndex) = 1;
}

Scene PseudoPlotView::outlineScene() const {
    Scene scene;
    const auto &view = control.view;
    const float planeY = plot.elecBox.max[1];
    const auto e = electrodeBoxEdges(plot.elecBox);
    for (int path = 0; path < 4; ++path) {
        Polyline line{kElectrodeBoxColour, {}};
        // The edges come as four runs of five points, so path 2 reads entries 10 to 14.
        for (int i = 0; i < 5; ++i)
            line.points.push_back(
                view.project(view.rotate(e[static_cast<std::size_t>(path * 5 + i)]), planeY));
        scene.outlines.push_back(std::move(line));
    }
    Polyline data{kDataBoxColour, {}};
    // The electrode box is already relative to the view centre, but the data box is in project
    // coordinates and needs the centre passed along.
    for (const auto &p : dataBoxEdges(plot.dataBox, plot.viewCentre))
        data.points.push_back(view.project(view.rotate(p), planeY));
    scene.outlines.push_back(std::move(data));
    return scene;
}

Scene PseudoPlotView::fullScene(const ProjectData &project, const TextMetrics &metrics) const {
    Scene scene;
    if (!plotBuilt || plot.elecRel.empty())
        return scene;
    if (flags.box)
        scene = outlineScene();
    const auto &view = control.view;
    const float planeY = plot.elecBox.max[1];
    if (flags.data && drawData) {
        const auto &sel = selection.selected();
        scene.markers.reserve(sel.size());
        for (std::size_t k = 0; k < sel.size(); ++k) {
            const auto &r = plot.records[sel[k]];
            const bool removed = r.datumIndex <= project.skipFlag.ub() && project.skipFlag(r.datumIndex) != 0;
            if (removed)
                continue;
            const Point3D rel{r.posX - plot.viewCentre.x, r.posY - plot.viewCentre.y,
                              r.posZ - plot.viewCentre.z};
            const auto at = view.project(view.rotate(rel), planeY);
            if (!at)
                continue;
            scene.markers.push_back(
                {*at, scale.markerColour(r), k, static_cast<std::int32_t>(k + 1) == pickedLine_});
        }
    }
    if (flags.electrodes) {
        scene.electrodes.reserve(plot.elecRel.size());
        // Slot 0 is no electrode row. An electrode without a projection is still added, as an
        // empty entry, so that row e stays at e - 1.
        for (std::size_t e = 1; e < plot.elecRel.size(); ++e)
            scene.electrodes.push_back(view.project(view.rotate(plot.elecRel[e]), planeY));
        scene.marks = marks_;
    }
    // An empty width function counts as false, which leaves out the labels and the bar rather than
    // calling it.
    if (flags.labels && metrics.width)
        scene.labels = cornerLabels(view, plot, metrics.width, metrics.height);
    if (flags.colourBar && metrics.width) {
        const auto &p = view.picture;
        scene.bar = colourBar(scale, p.height(), p.width(), p.left, p.top, metrics.width);
    }
    return scene;
}

std::optional<std::size_t> PseudoPlotView::markerAt(const Scene &scene, PixelPoint at, int radius) const {
    // The marker drawn last lies on top.
    for (auto m = scene.markers.rbegin(); m != scene.markers.rend(); ++m) {
        const auto dx = static_cast<std::int64_t>(m->at.x) - at.x,
                   dy = static_cast<std::int64_t>(m->at.y) - at.y;
        // Comparing squares avoids a root, and 64 bits keep them from overflowing: offsets 3 and 4
        // give 25, a hit at radius 5.
        if (dx * dx + dy * dy <= static_cast<std::int64_t>(radius) * radius)
            return m->selectedIndex;
    }
    return std::nullopt;
}

std::optional<std::int32_t> PseudoPlotView::electrodeAt(const Scene &scene, PixelPoint at, int radius) const {
    // The test comes before the decrement, so the unsigned index runs from the last entry down to
    // 0 without wrapping, and an empty list is skipped.
    for (std::size_t e = scene.electrodes.size(); e-- > 0;) {
        if (!scene.electrodes[e])
            continue;
        const auto dx = static_cast<std::int64_t>(scene.electrodes[e]->x) - at.x;
        const auto dy = static_cast<std::int64_t>(scene.electrodes[e]->y) - at.y;
        if (dx * dx + dy * dy <= static_cast<std::int64_t>(radius) * radius)
            return static_cast<std::int32_t>(e + 1);
    }
    return std::nullopt;
}

} // namespace view3d
