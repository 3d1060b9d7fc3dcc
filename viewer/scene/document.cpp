#include "viewer/scene/document.h"

#include <algorithm>
#include <cmath>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkUnstructuredGrid.h>

namespace {

constexpr float oneThirtyFirst = 1.0f / 31.0f; // taken as a float, as the tables were always made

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
        const double t = static_cast<float>(i) * oneThirtyFirst;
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

PROGDOC::PROGDOC()
    : m_pGrid(std::make_unique<CResultGrid>()), m_pLabels(std::make_unique<CLabelList>()),
      m_pElectrodes(std::make_unique<CElectrodesItem>(this)),
      m_pSections(std::make_unique<CSectionList>(*m_pGrid, *this)),
      m_pIsosurfaces(std::make_unique<CIsosurfaceList>(*m_pGrid, *this)),
      m_pVolumes(std::make_unique<CVolumeList>(*m_pGrid, *this)) {
    m_lookupTables[ScaleLinear] = hueTable(0.667, 0, false);
    m_lookupTables[ScaleLog10] = hueTable(0.667, 0, true);
    m_lookupTables[ScaleLinearRB] = twoRampTable(false);
    m_lookupTables[ScaleUltraJet] = ultraJetTable();
    m_lookupTables[ScaleInvertedLinear] = hueTable(0, 0.667, false);
    m_lookupTables[ScaleInvertedLinearRB] = twoRampTable(true);
}

PROGDOC::~PROGDOC() = default;

bool PROGDOC::LoadData(const std::string &path, std::string *error) {
    if (!m_pGrid->LoadGrid(path, error))
        return false;
    const auto [low, high] = m_pGrid->GetScalarRange();
    m_range = {static_cast<float>(low), static_cast<float>(high)};
    m_axesBounds = m_pGrid->GetBounds();
    return true;
}

std::optional<std::pair<float, float>> PROGDOC::SurveyRange(int index) const {
    vtkUnstructuredGrid *grid = m_pGrid->dataGrid();
    const auto &electrodes = m_pElectrodes->entries();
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

bool PROGDOC::LoadElectrodes(const std::string &path, std::string *error) {
    return m_pElectrodes->LoadElectrodes(path, error);
}

void PROGDOC::ClearItems() {
    m_pLabels->reset();
    m_pSections->reset();
    m_pIsosurfaces->reset();
    m_pVolumes->reset();
}

std::string PROGDOC::GetCurrentArrayName() const {
    vtkUnstructuredGrid *grid = m_pGrid->dataGrid();
    if (!grid || m_nCurrentArray < 0 || m_nCurrentArray >= grid->GetCellData()->GetNumberOfArrays())
        return {};
    const char *name = grid->GetCellData()->GetArrayName(m_nCurrentArray);
    return name ? name : "";
}

void PROGDOC::RenameCurrentArray(const std::string &name) {
    vtkUnstructuredGrid *grid = m_pGrid->dataGrid();
    if (!grid || m_nCurrentArray < 0 || m_nCurrentArray >= grid->GetCellData()->GetNumberOfArrays())
        return;
    grid->GetCellData()->GetAbstractArray(m_nCurrentArray)->SetName(name.c_str());
}

vtkLookupTable *PROGDOC::GetCurrentLookupTable() const {
    if (m_nColorScale < 0 || m_nColorScale > 5)
        return nullptr;
    return m_lookupTables[static_cast<std::size_t>(m_nColorScale)];
}

void PROGDOC::SetRange(float minimum, float maximum) {
    m_range = {minimum, maximum};
    for (int i = 0; i < 6; ++i)
        if (i != ScaleLog10 || (minimum >= 0 && maximum >= 0))
            m_lookupTables[static_cast<std::size_t>(i)]->SetTableRange(minimum, maximum);
}

void PROGDOC::SetAxisDecimals(int decimals) {
    m_nAxisDecimals = std::clamp(decimals, 0, maxAxisDecimals);
}

void PROGDOC::SetAxisFontSize(int size) {
    m_nAxisFontSize = std::clamp(size, 0, 4);
}

bool PROGDOC::AddSavedView(const SavedView &view) {
    if (m_nSavedViews >= maxSavedViews)
        return false;
    m_savedViews[static_cast<std::size_t>(m_nSavedViews++)] = view;
    return true;
}

bool PROGDOC::FindSavedView(const std::string &name, SavedView &view) const {
    for (int i = 0; i < m_nSavedViews; ++i)
        if (m_savedViews[static_cast<std::size_t>(i)].name == name) {
            view = m_savedViews[static_cast<std::size_t>(i)];
            return true;
        }
    return false;
}

bool PROGDOC::PickElectrode(vtkProp *picked) {
    if (!m_pElectrodes->Select(picked))
        return false;
    ElectrodeEntry entry;
    if (onElectrodePicked && m_pElectrodes->GetSelected(entry))
        onElectrodePicked(entry);
    return true;
}

bool PROGDOC::PickSection(vtkProp *picked) {
    return m_pSections->selectByActor(picked);
}

void PROGDOC::ClearSelection() {
    m_pElectrodes->ClearSelection();
    m_pSections->clearSelection();
}
