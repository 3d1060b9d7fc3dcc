// The viewer's document: the result grid, the electrodes, the four item lists, the cube axes
// settings, the six colour scales, the displayed range and the saved camera views. It draws
// nothing itself; the view asks it to put each kind of actor into the renderer or take it out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <vtkSmartPointer.h>

#include "viewer/scene/drawsettings.h"
#include "viewer/scene/electrodes.h"
#include "viewer/scene/items.h"
#include "viewer/scene/resultgrid.h"

class vtkLookupTable;
class vtkProp;
class vtkRenderer;
class vtkUnstructuredGrid;

struct SavedView {
    std::string name;
    Vec3 position{};
    Vec3 focalPoint{};
    Vec3 viewUp{};
};

// The document of one data file.
class ViewerDocument final : public DrawSettings {
public:
    static constexpr int kMaxSavedViews = 20;
    static constexpr int kMaxAxisDecimals = 9;

    ViewerDocument();
    ~ViewerDocument();
    ViewerDocument(const ViewerDocument &) = delete;
    ViewerDocument &operator=(const ViewerDocument &) = delete;

    // Data. loadData and loadElectrodes keep everything as it was when they fail.
    bool loadData(const std::string &path, std::string *error = nullptr);
    bool loadElectrodes(const std::string &path, std::string *error = nullptr);
    void setDataFileName(const std::string &path) { dataFile_ = path; }
    const std::string &getDataFileName() const { return dataFile_; }
    void clearItems();
    vtkUnstructuredGrid *getGrid() const { return grid_->dataGrid(); }
    ResultGrid &getResultGrid() { return *grid_; }
    std::array<float, 6> getGridBounds() const { return grid_->getBounds(); }
    std::array<float, 3> getGridCenter() const { return grid_->getCenter(); }
    std::string getCurrentArrayName() const;
    void renameCurrentArray(const std::string &name);
    void setCurrentArray(int index) { currentArray_ = index; }
    int getCurrentArray() const { return currentArray_; }

    // Colour and range.
    int getColorScale() const override { return colorScale_; }
    void setColorScale(int scale) { colorScale_ = scale; }
    vtkLookupTable *getCurrentLookupTable() const override;
    vtkLookupTable *getLookupTable(int index) const;
    std::pair<float, float> getRange() const override { return range_; }
    // The value range of cell array `index` over the mesh's foreground: the cells whose centres lie
    // inside the lattice once the padding is taken off each end of each axis, so that the pads'
    // far-reaching extreme values do not wash out the colours. Padding cells are told by their
    // growth: from each end of an axis, every cell at least half again as large as its inner
    // neighbour is padding (a foreground zone's last cell is less than that). The vertical axis is
    // read in the column through the foreground's horizontal centre. Values that are not finite
    // take no part. None without cells or without such a value.
    std::optional<std::pair<float, float>> foregroundRange(int index) const;
    // The box of that foreground (x, y and z minimum and maximum): what a new view frames, rather
    // than the pads or a remote electrode far outside them. None without cells.
    std::optional<std::array<double, 6>> foregroundBounds() const;
    void setRange(float minimum, float maximum);

    // Axes settings; each setter only stores.
    std::array<int, 3> getAxisLabels() const { return axisLabels_; }
    void setAxisLabelsX(int n) { axisLabels_[0] = n; }
    void setAxisLabelsY(int n) { axisLabels_[1] = n; }
    void setAxisLabelsZ(int n) { axisLabels_[2] = n; }
    int getAxisDecimals() const { return axisDecimals_; }
    // Clamped to 0..9, so that a format made from it stays sound.
    void setAxisDecimals(int decimals);
    int getAxisFontSize() const { return axisFontSize_; }
    // Clamped to 0 ("Smallest") .. 4 ("Largest").
    void setAxisFontSize(int size);
    std::uint32_t getAxisColor() const { return axisColor_; }
    void setAxisColor(std::uint32_t colour) { axisColor_ = colour; }
    std::array<float, 6> getAxesBounds() const { return axesBounds_; }
    void setAxesBounds(const std::array<float, 6> &bounds) { axesBounds_ = bounds; }

    // Electrodes.
    int getElectrodeSize() const override { return electrodeSize_; }
    void setElectrodeSize(int size) { electrodeSize_ = size; }
    void showElectrodes(vtkRenderer *renderer) { electrodes_->show(renderer); }
    void hideElectrodes(vtkRenderer *renderer) { electrodes_->hide(renderer); }
    bool setSelectedElectrodeColor(std::uint32_t colour) { return electrodes_->setSelectedColour(colour); }
    ElectrodesItem &electrodes() { return *electrodes_; }

    // Mesh outline.
    void showMesh(vtkRenderer *renderer) { grid_->showMesh(renderer); }
    void hideMesh(vtkRenderer *renderer) { grid_->hideMesh(renderer); }

    // Item lists.
    SectionList &sections() { return *sections_; }
    IsosurfaceList &isosurfaces() { return *isosurfaces_; }
    VolumeList &volumes() { return *volumes_; }
    LabelList &labels() { return *labels_; }
    void showSections(vtkRenderer *renderer) { sections_->build(renderer); }
    void hideSections(vtkRenderer *renderer) { sections_->removeActors(renderer); }
    void showIsosurfaces(vtkRenderer *renderer) { isosurfaces_->build(renderer); }
    void hideIsosurfaces(vtkRenderer *renderer) { isosurfaces_->removeActors(renderer); }
    void showVolumes(vtkRenderer *renderer) { volumes_->build(renderer); }
    void hideVolumes(vtkRenderer *renderer) { volumes_->removeActors(renderer); }
    void showLabels(vtkRenderer *renderer) { labels_->build(renderer); }
    void hideLabels(vtkRenderer *renderer) { labels_->removeActors(renderer); }
    ItemResult addSection(const SectionSpec &section) { return sections_->add(section); }
    ItemResult addIsosurface(const std::string &name, float value, int opacity) {
        return isosurfaces_->add(name, value, opacity);
    }
    ItemResult addVolume(const std::string &name, float minimum, float maximum, int opacity) {
        return volumes_->add(name, minimum, maximum, opacity);
    }
    ItemResult addLabel(const std::string &text, const Vec3 &position, std::uint32_t color, int size) {
        return labels_->add(text, position, color, size);
    }

    // Saved views: at most 20, found by exact name, the first match.
    bool addSavedView(const SavedView &view);
    bool findSavedView(const std::string &name, SavedView &view) const;
    int getSavedViewCount() const { return savedViewCount_; }

    // Picking. A picked electrode becomes the selected one and `onElectrodePicked` (set by the
    // frame: redraw and the label dialog) is called with it.
    bool pickElectrode(vtkProp *picked);
    bool pickSection(vtkProp *picked);
    void clearSelection();
    std::function<void(const ElectrodeEntry &)> onElectrodePicked;

private:
    std::string dataFile_;
    std::unique_ptr<ResultGrid> grid_;
    std::unique_ptr<LabelList> labels_;
    std::unique_ptr<ElectrodesItem> electrodes_;
    int electrodeSize_ = 5;
    std::unique_ptr<SectionList> sections_;
    std::unique_ptr<IsosurfaceList> isosurfaces_;
    std::unique_ptr<VolumeList> volumes_;
    int colorScale_ = 0;
    std::array<int, 3> axisLabels_{5, 5, 5};
    int axisDecimals_ = 0;
    int axisFontSize_ = 2;
    std::uint32_t axisColor_ = 0x00FF0000;
    std::array<float, 6> axesBounds_{};
    std::array<vtkSmartPointer<vtkLookupTable>, 6> lookupTables_;
    std::pair<float, float> range_{0, 0};
    int currentArray_ = 0;
    int savedViewCount_ = 0;
    std::array<SavedView, kMaxSavedViews> savedViews_;
};
