/*
 * Turns one decoded data file into two VTK unstructured grids over the same points: one carries
 * the hexahedra and the cell arrays, the other has points but no cells and serves for the bounds
 * and the outline. loadGrid decodes into a temporary structure and replaces the grids only once
 * that has succeeded, then takes the bounds from the new points. The outline objects are replaced
 * together with the grids, so an outline on show has to be hidden before the next load.
 */
#include "viewer/scene/resultgrid.h"

#include <algorithm>
#include <cstring>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFloatArray.h>
#include <vtkOutlineFilter.h>
#include <vtkPoints.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkTypeInt32Array.h>
#include <vtkUnstructuredGrid.h>

#include "viewer/datafile/vwerreader.h"

namespace {

// The array gets its own copy of the values, so the caller may free them at once. An empty vector
// gives a named array with no tuples.
vtkSmartPointer<vtkFloatArray> cellArray(const std::string &name, const std::vector<float> &values) {
    auto array = vtkSmartPointer<vtkFloatArray>::New();
    array->SetName(name.c_str());
    array->SetNumberOfComponents(1);
    array->SetNumberOfTuples(static_cast<vtkIdType>(values.size()));
    if (!values.empty())
        std::memcpy(array->GetPointer(0), values.data(), values.size() * sizeof(float));
    return array;
}

} // namespace

// A null renderer or prop is ignored, so hideMesh may be called before the first reset has made an
// actor.
void removeFromRenderer(vtkRenderer *renderer, vtkProp *prop) {
    if (renderer && prop && renderer->HasViewProp(prop))
        renderer->RemoveViewProp(prop);
}

// New objects are made instead of clearing the old ones, so whoever still holds an old grid keeps
// its content. The bounds are left alone; loadGrid sets them.
void ResultGrid::reset() {
    backgroundGrid_ = vtkSmartPointer<vtkUnstructuredGrid>::New();
    dataGrid_ = vtkSmartPointer<vtkUnstructuredGrid>::New();
    points_ = vtkSmartPointer<vtkPoints>::New();
    outlineFilter_ = vtkSmartPointer<vtkOutlineFilter>::New();
    outlineMapper_ = vtkSmartPointer<vtkPolyDataMapper>::New();
    outlineActor_ = vtkSmartPointer<vtkActor>::New();
}

bool ResultGrid::loadGrid(const std::string &path, std::string *error) {
    if (!readDataFile(path, error))
        return false;
    double b[6];
    // These bounds come from the points, so nodes that no hexahedron uses count as well.
    backgroundGrid_->GetBounds(b);
    for (int i = 0; i < 6; ++i)
        bounds_[static_cast<std::size_t>(i)] = static_cast<float>(b[i]);
    return true;
}

bool ResultGrid::readDataFile(const std::string &path, std::string *error) {
    ViewerGridData data;
    if (!readViewerGrid(path, data, error))
        return false;
    assign(data);
    return true;
}

void ResultGrid::assign(ViewerGridData &data) {
    reset();
    auto coordinates = vtkSmartPointer<vtkFloatArray>::New();
    coordinates->SetNumberOfComponents(3);
    coordinates->SetNumberOfTuples(static_cast<vtkIdType>(data.pointCount()));
    if (!data.points.empty())
        std::memcpy(coordinates->GetPointer(0), data.points.data(), data.points.size() * sizeof(float));
    points_->SetData(coordinates);
    // Swapping with an empty temporary gives the memory back, which clear() would not do, so the
    // decoded copy is gone before the next large array is made.
    std::vector<float>().swap(data.points);

    const auto cells = static_cast<vtkIdType>(data.cellCount());
    // 32-bit connectivity: the identifiers fit, and it halves the largest part of the grid.
    auto offsets = vtkSmartPointer<vtkTypeInt32Array>::New();
    // One offset more than there are cells: cell c takes entries 8c to 8c + 7, so two cells need
    // 0, 8 and 16.
    offsets->SetNumberOfValues(cells + 1);
    for (vtkIdType c = 0; c <= cells; ++c)
        offsets->SetValue(c, static_cast<std::int32_t>(8 * c));
    auto connectivity = vtkSmartPointer<vtkTypeInt32Array>::New();
    connectivity->SetNumberOfValues(8 * cells);
    std::copy(data.corners.begin(), data.corners.end(), connectivity->GetPointer(0));
    std::vector<std::int32_t>().swap(data.corners);
    auto hexahedra = vtkSmartPointer<vtkCellArray>::New();
    hexahedra->SetData(offsets, connectivity);

    backgroundGrid_->SetPoints(points_);
    backgroundGrid_->GetCellData()->SetScalars(cellArray("BACKGROUND", {}));
    dataGrid_->SetPoints(points_);
    dataGrid_->SetCells(VTK_HEXAHEDRON, hexahedra);
    // The first array becomes the active scalars, which getScalarRange reads; the others are only
    // added beside it.
    for (std::size_t a = 0; a < data.arrays.size(); ++a) {
        auto array = cellArray(data.arrayNames[a], data.arrays[a]);
        std::vector<float>().swap(data.arrays[a]);
        if (a == 0)
            dataGrid_->GetCellData()->SetScalars(array);
        else
            dataGrid_->GetCellData()->AddArray(array);
    }
}

vtkUnstructuredGrid *ResultGrid::backgroundGrid() const {
    return backgroundGrid_;
}

vtkUnstructuredGrid *ResultGrid::dataGrid() const {
    return dataGrid_;
}

vtkActor *ResultGrid::outlineActor() const {
    return outlineActor_;
}

// reset makes both grids together, so testing one pointer covers both.
bool ResultGrid::isEmpty() const {
    return !backgroundGrid_ ||
           (backgroundGrid_->GetNumberOfCells() == 0 && dataGrid_->GetNumberOfCells() == 0);
}

std::array<float, 3> ResultGrid::getCenter() const {
    return {(bounds_[0] + bounds_[1]) / 2, (bounds_[2] + bounds_[3]) / 2, (bounds_[4] + bounds_[5]) / 2};
}

// low and high start crossed and stay so when no grid has a value, which gives (0, 0). The
// background array has no tuples and is skipped.
std::pair<double, double> ResultGrid::getScalarRange() const {
    double low = VTK_DOUBLE_MAX, high = VTK_DOUBLE_MIN;
    for (vtkUnstructuredGrid *grid : {backgroundGrid_.Get(), dataGrid_.Get()}) {
        vtkDataArray *scalars = grid ? grid->GetCellData()->GetScalars() : nullptr;
        if (!scalars || scalars->GetNumberOfTuples() == 0)
            continue;
        double r[2];
        scalars->GetRange(r);
        low = std::min(low, r[0]);
        high = std::max(high, r[1]);
    }
    return low <= high ? std::pair{low, high} : std::pair{0.0, 0.0};
}

void ResultGrid::showMesh(vtkRenderer *renderer) {
    if (!backgroundGrid_)
        return;
    if (outlineFilter_->GetInput() != backgroundGrid_)
        outlineFilter_->SetInputData(backgroundGrid_);
    outlineMapper_->SetInputConnection(outlineFilter_->GetOutputPort());
    outlineActor_->SetMapper(outlineMapper_);
    outlineActor_->GetProperty()->SetColor(0, 0, 0);
    outlineActor_->GetProperty()->SetRepresentationToSurface();
    renderer->AddActor(outlineActor_);
}

void ResultGrid::hideMesh(vtkRenderer *renderer) {
    removeFromRenderer(renderer, outlineActor_);
}
