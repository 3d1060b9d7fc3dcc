#include "viewer/scene/document.h"

#include <algorithm>
#include <cmath>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkUnstructuredGrid.h>

namespace {

constexpr float kOneThirtyFirst = 1.0f / 31.0f; // taken as a float, as the tables were always made

vtkSmartPointer<vtkLookupTable> newTable() {
    auto table = vtkSmartPointer<vtkLookupTable>::New();
    table->SetNumberOfTableValues(64);
    return table;
}

vtkSmartPointer<vtkLookupTable> hueTable(double from, double to, bool log10) {
    auto table = newTable();
    table->SetHueRange(from, to);
    if (log10)
        table->SetScaleToLog10();
    else
        table->SetScaleToLinear();
    table->SetRampToLinear();
    table->Build();
    return table;
}

// Blue to white to red, or red to white to blue when inverted.
vtkSmartPointer<vtkLookupTable> twoRampTable(bool inverted) {
    auto table = newTable();
    for (int i = 0; i < 32; ++i) {
        const double t = static_cast<float>(i) * kOneThirtyFirst;
        if (!inverted) {
            table->SetTableValue(i, t, t, 1, 1);
            table->SetTableValue(32 + i, 1, 1 - t, 1 - t, 1);
        } else {
            table->SetTableValue(i, 1, t, t, 1);
            table->SetTableValue(32 + i, 1 - t, 1 - t, 1, 1);
        }
    }
    table->SetScaleToLinear();
    table->SetRampToLinear();
    return table;
}

vtkSmartPointer<vtkLookupTable> ultraJetTable() {
    std::array<std::array<double, 64>, 3> channel;
    for (auto &c : channel)
        c.fill(-1);
    const struct {
        int at;
        double r, g, b;
    } controls[] = {{0, 0.8, 0, 0.8}, {12, 0, 0, 1}, {25, 0, 1, 1},
                    {38, 0, 1, 0},    {51, 1, 1, 0}, {63, 1, 0, 0}};
    for (const auto &c : controls) {
        channel[0][c.at] = c.r;
        channel[1][c.at] = c.g;
        channel[2][c.at] = c.b;
    }
    for (auto &values : channel) {
        int j = 0;
        while (j < 63) {
            int k = j + 1;
            while (k < 64 && values[static_cast<std::size_t>(k)] == -1)
                ++k;
            if (k == 64) {
                for (int m = j; m < 64; ++m)
                    values[static_cast<std::size_t>(m)] = values[static_cast<std::size_t>(j)];
                break;
            }
            const double vj = values[static_cast<std::size_t>(j)], vk = values[static_cast<std::size_t>(k)];
            for (int m = j; m <= k; ++m)
                values[static_cast<std::size_t>(m)] = vj + (vk - vj) * (m - j) / (k - j);
            j = k;
        }
    }
    auto table = newTable();
    for (std::size_t m = 0; m < 64; ++m)
        table->SetTableValue(static_cast<vtkIdType>(m), channel[0][m], channel[1][m], channel[2][m], 1);
    table->SetScaleToLinear();
    table->SetRampToLinear();
    return table;
}

} // namespace

ViewerDocument::ViewerDocument()
    : grid_(std::make_unique<ResultGrid>()), labels_(std::make_unique<LabelList>()),
      electrodes_(std::make_unique<ElectrodesItem>(this)),
      sections_(std::make_unique<SectionList>(*grid_, *this)),
      isosurfaces_(std::make_unique<IsosurfaceList>(*grid_, *this)),
      volumes_(std::make_unique<VolumeList>(*grid_, *this)) {
    lookupTables_[ScaleLinear] = hueTable(0.667, 0, false);
    lookupTables_[ScaleLog10] = hueTable(0.667, 0, true);
    lookupTables_[ScaleLinearRB] = twoRampTable(false);
    lookupTables_[ScaleUltraJet] = ultraJetTable();
    lookupTables_[ScaleInvertedLinear] = hueTable(0, 0.667, false);
    lookupTables_[ScaleInvertedLinearRB] = twoRampTable(true);
}

ViewerDocument::~ViewerDocument() = default;

bool ViewerDocument::loadData(const std::string &path, std::string *error) {
    if (!grid_->loadGrid(path, error))
        return false;
    const auto [low, high] = grid_->getScalarRange();
    range_ = {static_cast<float>(low), static_cast<float>(high)};
    axesBounds_ = grid_->getBounds();
    return true;
}

std::optional<std::pair<float, float>> ViewerDocument::surveyRange(int index) const {
    vtkUnstructuredGrid *grid = grid_->dataGrid();
    const auto &electrodes = electrodes_->entries();
    if (!grid || electrodes.empty() || index < 0 || index >= grid->GetCellData()->GetNumberOfArrays())
        return std::nullopt;
    vtkDataArray *values = grid->GetCellData()->GetArray(index);
    if (!values)
        return std::nullopt;
    double box[6] = {electrodes[0].x, electrodes[0].x, electrodes[0].y, electrodes[0].y, electrodes[0].z, 0};
    for (const ElectrodeEntry &e : electrodes) {
        box[0] = std::min<double>(box[0], e.x);
        box[1] = std::max<double>(box[1], e.x);
        box[2] = std::min<double>(box[2], e.y);
        box[3] = std::max<double>(box[3], e.y);
        box[4] = std::min<double>(box[4], e.z);
    }
    const double side = std::max(box[1] - box[0], box[3] - box[2]);
    if (!(side > 0) || !std::isfinite(side))
        return std::nullopt;
    const double margin = side / 20, bottom = box[4] - side / 2;
    std::optional<std::pair<float, float>> range;
    double cell[6];
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
        grid->GetCellBounds(c, cell);
        if (cell[1] < box[0] - margin || cell[0] > box[1] + margin || cell[3] < box[2] - margin ||
            cell[2] > box[3] + margin || cell[5] < bottom)
            continue;
        const double v = values->GetComponent(c, 0);
        if (!std::isfinite(v))
            continue;
        const auto value = static_cast<float>(v);
        range = range ? std::pair{std::min(range->first, value), std::max(range->second, value)}
                      : std::pair{value, value};
    }
    return range;
}

bool ViewerDocument::loadElectrodes(const std::string &path, std::string *error) {
    return electrodes_->loadElectrodes(path, error);
}

void ViewerDocument::clearItems() {
    labels_->reset();
    sections_->reset();
    isosurfaces_->reset();
    volumes_->reset();
}

std::string ViewerDocument::getCurrentArrayName() const {
    vtkUnstructuredGrid *grid = grid_->dataGrid();
    if (!grid || currentArray_ < 0 || currentArray_ >= grid->GetCellData()->GetNumberOfArrays())
        return {};
    const char *name = grid->GetCellData()->GetArrayName(currentArray_);
    return name ? name : "";
}

void ViewerDocument::renameCurrentArray(const std::string &name) {
    vtkUnstructuredGrid *grid = grid_->dataGrid();
    if (!grid || currentArray_ < 0 || currentArray_ >= grid->GetCellData()->GetNumberOfArrays())
        return;
    grid->GetCellData()->GetAbstractArray(currentArray_)->SetName(name.c_str());
}

vtkLookupTable *ViewerDocument::getCurrentLookupTable() const {
    if (colorScale_ < 0 || colorScale_ > 5)
        return nullptr;
    return lookupTables_[static_cast<std::size_t>(colorScale_)];
}

void ViewerDocument::setRange(float minimum, float maximum) {
    range_ = {minimum, maximum};
    for (int i = 0; i < 6; ++i)
        if (i != ScaleLog10 || (minimum >= 0 && maximum >= 0))
            lookupTables_[static_cast<std::size_t>(i)]->SetTableRange(minimum, maximum);
}

void ViewerDocument::setAxisDecimals(int decimals) {
    axisDecimals_ = std::clamp(decimals, 0, kMaxAxisDecimals);
}

void ViewerDocument::setAxisFontSize(int size) {
    axisFontSize_ = std::clamp(size, 0, 4);
}

bool ViewerDocument::addSavedView(const SavedView &view) {
    if (savedViewCount_ >= kMaxSavedViews)
        return false;
    savedViews_[static_cast<std::size_t>(savedViewCount_++)] = view;
    return true;
}

bool ViewerDocument::findSavedView(const std::string &name, SavedView &view) const {
    for (int i = 0; i < savedViewCount_; ++i)
        if (savedViews_[static_cast<std::size_t>(i)].name == name) {
            view = savedViews_[static_cast<std::size_t>(i)];
            return true;
        }
    return false;
}

bool ViewerDocument::pickElectrode(vtkProp *picked) {
    if (!electrodes_->select(picked))
        return false;
    ElectrodeEntry entry;
    if (onElectrodePicked && electrodes_->getSelected(entry))
        onElectrodePicked(entry);
    return true;
}

bool ViewerDocument::pickSection(vtkProp *picked) {
    return sections_->selectByActor(picked);
}

void ViewerDocument::clearSelection() {
    electrodes_->clearSelection();
    sections_->clearSelection();
}
