/*
 * Keeps the state behind the view: the grid, the item lists built on it, the electrodes, six
 * colour tables, the displayed range, axis settings and saved views. Loading data fills the grid
 * and copies its scalar range and bounds; setRange then carries a range into the colour tables.
 * The foreground functions reduce the cells' bounds to the distinct planes of each axis, trim the
 * coarse cells at the ends, and return either the remaining box or the value range inside it.
 * Picking hands the picked prop to the electrodes or the sections and reports whether they took
 * it.
 */
#include "viewer/scene/document.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkLookupTable.h>
#include <vtkUnstructuredGrid.h>

namespace {

constexpr float kOneThirtyFirst = 1.0f / 31.0f; // taken as a float, as the tables were always made

// The fillers below rely on 64 entries: the two-ramp table writes two halves of 32, and the ultra
// jet table has its last control colour at entry 63.
vtkSmartPointer<vtkLookupTable> newTable() {
    auto table = vtkSmartPointer<vtkLookupTable>::New();
    table->SetNumberOfTableValues(64);
    return table;
}

// The hue range takes effect when Build fills the entries, so it has to be set before. The tables
// made by hand write their entries themselves and do not call Build.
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
    // One pass fills both halves. At i = 0 the plain table gets blue in entry 0 and white in entry
    // 32; at i = 31 it gets white in entry 31 and red in entry 63. White therefore stands twice in
    // the middle.
    for (int i = 0; i < 32; ++i) {
        // The product is formed as a float and widened afterwards, so t runs from 0 to 1 with
        // float rounding.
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

// Places six control colours in the table and interpolates each channel linearly between
// neighbouring controls.
vtkSmartPointer<vtkLookupTable> ultraJetTable() {
    std::array<std::array<double, 64>, 3> channel;
    // -1 marks an entry without a control; it cannot be mistaken for a colour, as channel values
    // lie between 0 and 1.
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
            // Finds the next control after entry j, or 64 when there is none.
            while (k < 64 && values[static_cast<std::size_t>(k)] == -1)
                ++k;
            // With no further control, the value of the last one is held to the end of the table.
            if (k == 64) {
                for (int m = j; m < 64; ++m)
                    values[static_cast<std::size_t>(m)] = values[static_cast<std::size_t>(j)];
                break;
            }
            const double vj = values[static_cast<std::size_t>(j)], vk = values[static_cast<std::size_t>(k)];
            // For red between entries 0 and 12 the value falls from 0.8 to 0, so entry 6 gets 0.8
            // + (0 - 0.8) * 6 / 12 = 0.4. The end k then becomes the start of the next stretch.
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

// Members are initialised in the order the class declares them, not in the order of this list, so
// grid_ must be declared before the three lists that dereference it here.
ViewerDocument::ViewerDocument()
    : grid_(std::make_unique<ResultGrid>()), labels_(std::make_unique<LabelList>()),
      electrodes_(std::make_unique<ElectrodesItem>(this)),
      sections_(std::make_unique<SectionList>(*grid_, *this)),
      isosurfaces_(std::make_unique<IsosurfaceList>(*grid_, *this)),
      volumes_(std::make_unique<VolumeList>(*grid_, *this)) {
    // As hues, 0.667 is blue and 0 is red, so low values are blue in these two tables and red in
    // the inverted one.
    lookupTables_[ScaleLinear] = hueTable(0.667, 0, /*log10=*/false);
    lookupTables_[ScaleLog10] = hueTable(0.667, 0, /*log10=*/true);
    lookupTables_[ScaleLinearRB] = twoRampTable(/*inverted=*/false);
    lookupTables_[ScaleUltraJet] = ultraJetTable();
    lookupTables_[ScaleInvertedLinear] = hueTable(0, 0.667, /*log10=*/false);
    lookupTables_[ScaleInvertedLinearRB] = twoRampTable(/*inverted=*/true);
}

ViewerDocument::~ViewerDocument() = default;

// When the grid does not load, the range and the axes' bounds keep their earlier values. The new
// range is not passed to the colour tables here; that takes a call of setRange.
bool ViewerDocument::loadData(const std::string &path, std::string *error) {
    if (!grid_->loadGrid(path, error))
        return false;
    const auto [low, high] = grid_->getScalarRange();
    range_ = {static_cast<float>(low), static_cast<float>(high)};
    axesBounds_ = grid_->getBounds();
    return true;
}

namespace {

// The distinct values of a list, ascending; values closer than a millionth of the list's extent
// count as one.
std::vector<double> distinctPlanes(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return values;
    // The tolerance follows the extent: coordinates spanning 1000 merge within 0.001, so 10 and
    // 10.0005 become the single plane 10. If the values are all equal it is 0 and one plane
    // remains.
    const double tolerance = (values.back() - values.front()) * 1e-6;
    std::vector<double> planes{values.front()};
    // Values are compared with the last plane kept, not with their direct neighbour, so a long run
    // of tiny steps still yields a new plane once it has moved beyond the tolerance.
    for (double v : values)
        if (v - planes.back() > tolerance)
            planes.push_back(v);
    return planes;
}

// The foreground's extent along one axis given its ascending planes: the cells at each end that are
// at least half again as large as their inner neighbour are padding. (lower, upper) of the rest.
std::pair<double, double> foregroundSpan(const std::vector<double> &planes) {
    // Needs at least two planes: with an empty list the unsigned subtraction would wrap around.
    // findForeground checks this before each call.
    const std::size_t cells = planes.size() - 1;
    const auto size = [&](std::size_t c) { return planes[c + 1] - planes[c]; };
    std::size_t first = 0, last = cells; // [first, last)
    // Planes 0, 100, 150, 160, 170, 180, 230 have cells of 100, 50, 10, 10, 10, 50. From below 100
    // >= 75 and 50 >= 15 drop two cells, from above 50 >= 15 drops one, and the span is 150 to
    // 180. The index conditions leave at least one cell.
    while (first + 1 < last && size(first) >= 1.5 * size(first + 1))
        ++first;
    while (last - 1 > first && size(last - 1) >= 1.5 * size(last - 2))
        --last;
    return {planes[first], planes[last]};
}

// The span as a filter: an end without padding stays open, so that layers that follow the terrain
// away from the column where the span was read keep their cells.
std::pair<double, double> opened(std::pair<double, double> span, const std::vector<double> &planes) {
    // A span end that still lies on the outermost plane was not trimmed, so there is no padding to
    // keep out on that side.
    if (span.first <= planes.front())
        span.first = -VTK_DOUBLE_MAX;
    if (span.second >= planes.back())
        span.second = VTK_DOUBLE_MAX;
    return span;
}

} // namespace

namespace {

// Both arrays are ordered x min, x max, y min, y max, z min, z max, like the bounds of a VTK cell.
struct Foreground {
    std::array<double, 6> box;    // the foreground's own extent
    std::array<double, 6> filter; // the same with the ends that have no padding left open
};

// The foreground of cells given by their bounds (six values per cell); none without cells.
std::optional<Foreground> findForeground(const std::vector<double> &bounds) {
    const std::size_t cellCount = bounds.size() / 6;
    std::vector<double> xs, ys;
    xs.reserve(2 * cellCount);
    ys.reserve(2 * cellCount);
    for (std::size_t c = 0; c < cellCount; ++c) {
        xs.insert(xs.end(), {bounds[6 * c], bounds[6 * c + 1]});
        ys.insert(ys.end(), {bounds[6 * c + 2], bounds[6 * c + 3]});
    }
    const std::vector<double> xPlanes = distinctPlanes(std::move(xs)),
                              yPlanes = distinctPlanes(std::move(ys));
    // Fewer than two planes means that no cell has an extent along that axis, and foregroundSpan
    // could not work on them.
    if (xPlanes.size() < 2 || yPlanes.size() < 2)
        return std::nullopt;
    const auto xSpan = foregroundSpan(xPlanes), ySpan = foregroundSpan(yPlanes);
    // The layers of the column through the foreground's horizontal centre (the layers may follow
    // the terrain, so they are read there rather than from all the nodes).
    const double cx = (xSpan.first + xSpan.second) / 2, cy = (ySpan.first + ySpan.second) / 2;
    std::vector<double> zs;
    for (std::size_t c = 0; c < cellCount; ++c) {
        const double *b = &bounds[6 * c];
        // Both edges count as inside, so a centre that falls on a shared face takes in the columns
        // on either side of it rather than none. Their layers are merged by distinctPlanes.
        if (b[0] <= cx && cx <= b[1] && b[2] <= cy && cy <= b[3])
            zs.insert(zs.end(), {b[4], b[5]});
    }
    const std::vector<double> zPlanes = distinctPlanes(std::move(zs));
    // Also covers a centre that lies in no cell, which leaves the list of z values empty.
    if (zPlanes.size() < 2)
        return std::nullopt;
    const auto zSpan = foregroundSpan(zPlanes);
    const auto xOpen = opened(xSpan, xPlanes), yOpen = opened(ySpan, yPlanes), zOpen = opened(zSpan, zPlanes);
    return Foreground{{xSpan.first, xSpan.second, ySpan.first, ySpan.second, zSpan.first, zSpan.second},
                      {xOpen.first, xOpen.second, yOpen.first, yOpen.second, zOpen.first, zOpen.second}};
}

// GetCellBounds writes six values at the address it is given, so cell c occupies entries 6c to 6c
// + 5.
std::vector<double> cellBounds(vtkUnstructuredGrid *grid) {
    std::vector<double> bounds(static_cast<std::size_t>(6 * grid->GetNumberOfCells()));
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c)
        grid->GetCellBounds(c, &bounds[static_cast<std::size_t>(6 * c)]);
    return bounds;
}

} // namespace

// Gives the smallest and largest finite value of one cell array within the foreground. The bounds
// of the whole grid are gathered anew on each call, so the cost grows with the number of cells.
std::optional<std::pair<float, float>> ViewerDocument::foregroundRange(int index) const {
    vtkUnstructuredGrid *grid = grid_->dataGrid();
    if (!grid || index < 0 || index >= grid->GetCellData()->GetNumberOfArrays())
        return std::nullopt;
    vtkDataArray *values = grid->GetCellData()->GetArray(index);
    const std::vector<double> bounds = cellBounds(grid);
    const auto foreground = findForeground(bounds);
    // GetArray yields null for an array that is not numeric, although its index is within the
    // count.
    if (!values || !foreground)
        return std::nullopt;
    // The filter is used rather than the box, so that cells of terrain-following layers beyond the
    // box's top or bottom still count where that end has no padding.
    const auto &f = foreground->filter;
    std::optional<std::pair<float, float>> range;
    for (vtkIdType c = 0; c < grid->GetNumberOfCells(); ++c) {
        const double *b = &bounds[static_cast<std::size_t>(6 * c)];
        // A cell is judged by its centre and counts wholly or not at all: with a filter starting
        // at 150, a padding cell from 100 to 150 has its centre at 125 and is left out.
        const double x = (b[0] + b[1]) / 2, y = (b[2] + b[3]) / 2, z = (b[4] + b[5]) / 2;
        if (x < f[0] || x > f[1] || y < f[2] || y > f[3] || z < f[4] || z > f[5])
            continue;
        const double v = values->GetComponent(c, 0);
        // A NaN or an infinite value would spoil the minimum and maximum. If no finite value is
        // left, the result stays empty.
        if (!std::isfinite(v))
            continue;
        const auto value = static_cast<float>(v);
        range = range ? std::pair{std::min(range->first, value), std::max(range->second, value)}
                      : std::pair{value, value};
    }
    return range;
}

std::optional<std::array<double, 6>> ViewerDocument::foregroundBounds() const {
    vtkUnstructuredGrid *grid = grid_->dataGrid();
    if (!grid || grid->GetNumberOfCells() == 0)
        return std::nullopt;
    const auto foreground = findForeground(cellBounds(grid));
    // The box is returned because the filter's open ends hold the largest double and are no usable
    // extent.
    return foreground ? std::optional{foreground->box} : std::nullopt;
}

bool ViewerDocument::loadElectrodes(const std::string &path, std::string *error) {
    return electrodes_->loadElectrodes(path, error);
}

// The grid, the electrodes and the saved views are left as they are.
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
    // An array may have no name, and a std::string must not be built from a null pointer.
    return name ? name : "";
}

void ViewerDocument::renameCurrentArray(const std::string &name) {
    vtkUnstructuredGrid *grid = grid_->dataGrid();
    if (!grid || currentArray_ < 0 || currentArray_ >= grid->GetCellData()->GetNumberOfArrays())
        return;
    // The array is fetched as an abstract array so that one that is not numeric can be renamed
    // too; GetArray would give null for it.
    grid->GetCellData()->GetAbstractArray(currentArray_)->SetName(name.c_str());
}

vtkLookupTable *ViewerDocument::getCurrentLookupTable() const {
    if (colorScale_ < 0 || colorScale_ > 5)
        return nullptr;
    return lookupTables_[static_cast<std::size_t>(colorScale_)];
}

// The index is used unchecked, unlike the scale in getCurrentLookupTable, so the caller must keep
// it within 0 to 5.
vtkLookupTable *ViewerDocument::getLookupTable(int index) const {
    return lookupTables_[static_cast<std::size_t>(index)];
}

void ViewerDocument::setRange(float minimum, float maximum) {
    range_ = {minimum, maximum};
    // A logarithmic table cannot span negative and positive values. For -5 to 100 the other five
    // tables take the new range, while the "Log 10" table keeps its earlier one; range_ has
    // changed in either case.
    for (int i = 0; i < 6; ++i)
        if (i != ScaleLog10 || (minimum >= 0 && maximum >= 0))
            lookupTables_[static_cast<std::size_t>(i)]->SetTableRange(minimum, maximum);
}

// Values outside the limits are pulled to the nearest one rather than refused, so -1 is stored as
// 0.
void ViewerDocument::setAxisDecimals(int decimals) {
    axisDecimals_ = std::clamp(decimals, 0, kMaxAxisDecimals);
}

void ViewerDocument::setAxisFontSize(int size) {
    axisFontSize_ = std::clamp(size, 0, 4);
}

// Views fill the array from the front. A full array refuses the view and stays unchanged. Names
// are not compared, so the same name can be stored twice.
bool ViewerDocument::addSavedView(const SavedView &view) {
    if (savedViewCount_ >= kMaxSavedViews)
        return false;
    savedViews_[static_cast<std::size_t>(savedViewCount_++)] = view;
    return true;
}

bool ViewerDocument::findSavedView(const std::string &name, SavedView &view) const {
    // The earliest stored view wins when names repeat. Without a match the caller's view is left
    // untouched.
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
    // The callback is optional. The pick counts as handled even when nobody is listening, so the
    // result depends on select alone.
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
