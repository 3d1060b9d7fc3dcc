// The viewer's document: the result grid, the electrodes, the four item lists, the cube axes
// settings, the six colour scales, the displayed range and the saved camera views. It draws
// nothing itself; the view asks it to put each kind of actor into the renderer or take it out.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <vtkLookupTable.h>
#include <vtkSmartPointer.h>

#include "viewer/scene/electrodes.h"
#include "viewer/scene/items.h"
#include "viewer/scene/resultgrid.h"

class vtkRenderer;
class vtkUnstructuredGrid;

struct SavedView {
    std::string name;
    Vec3 position{};
    Vec3 focalPoint{};
    Vec3 viewUp{};
};

// The colour scales, by their index.
enum ColorScale {
    ScaleLinear = 0,
    ScaleLog10 = 1,
    ScaleLinearRB = 2,
    ScaleInvertedLinear = 3,
    ScaleInvertedLinearRB = 4,
    ScaleUltraJet = 5
};

class PROGDOC {
public:
    static constexpr int maxSavedViews = 20;
    static constexpr int maxAxisDecimals = 9;

    PROGDOC();
    ~PROGDOC();
    PROGDOC(const PROGDOC &) = delete;
    PROGDOC &operator=(const PROGDOC &) = delete;

    // Data. LoadData and LoadElectrodes keep everything as it was when they fail.
    bool LoadData(const std::string &path, std::string *error = nullptr);
    bool LoadElectrodes(const std::string &path, std::string *error = nullptr);
    void SetDataFileName(const std::string &path) { m_strDataFile = path; }
    const std::string &GetDataFileName() const { return m_strDataFile; }
    void ClearItems();
    vtkUnstructuredGrid *GetGrid() const { return m_pGrid->dataGrid(); }
    CResultGrid &GetResultGrid() { return *m_pGrid; }
    std::array<float, 6> GetGridBounds() const { return m_pGrid->GetBounds(); }
    std::array<float, 3> GetGridCenter() const { return m_pGrid->GetCenter(); }
    std::string GetCurrentArrayName() const;
    void RenameCurrentArray(const std::string &name);
    void SetCurrentArray(int index) { m_nCurrentArray = index; }
    int GetCurrentArray() const { return m_nCurrentArray; }

    // Colour and range.
    int GetColorScale() const { return m_nColorScale; }
    void SetColorScale(int scale) { m_nColorScale = scale; }
    vtkLookupTable *GetCurrentLookupTable() const;
    vtkLookupTable *GetLookupTable(int index) const {
        return m_lookupTables[static_cast<std::size_t>(index)];
    }
    std::pair<float, float> GetRange() const { return m_range; }
    // The value range of cell array `index` over the survey's own volume: the cells that reach into
    // the electrodes' horizontal box (widened by a twentieth of its larger side) and whose tops lie
    // no deeper below the lowest electrode than half that side, so that far-reaching padding cells
    // do not wash out the colours. Values that are not finite take no part. None without electrodes
    // that span a box, or without such a cell.
    std::optional<std::pair<float, float>> SurveyRange(int index) const;
    void SetRange(float minimum, float maximum);

    // Axes settings; each setter only stores.
    std::array<int, 3> GetAxisLabels() const { return m_nAxisLabels; }
    void SetAxisLabelsX(int n) { m_nAxisLabels[0] = n; }
    void SetAxisLabelsY(int n) { m_nAxisLabels[1] = n; }
    void SetAxisLabelsZ(int n) { m_nAxisLabels[2] = n; }
    int GetAxisDecimals() const { return m_nAxisDecimals; }
    // Clamped to 0..9, so that a format made from it stays sound.
    void SetAxisDecimals(int decimals);
    int GetAxisFontSize() const { return m_nAxisFontSize; }
    // Clamped to 0 ("Smallest") .. 4 ("Largest").
    void SetAxisFontSize(int size);
    std::uint32_t GetAxisColor() const { return m_axisColor; }
    void SetAxisColor(std::uint32_t colour) { m_axisColor = colour; }
    std::array<float, 6> GetAxesBounds() const { return m_axesBounds; }
    void SetAxesBounds(const std::array<float, 6> &bounds) { m_axesBounds = bounds; }

    // Electrodes.
    int GetElectrodeSize() const { return m_nElectrodeSize; }
    void SetElectrodeSize(int size) { m_nElectrodeSize = size; }
    void ShowElectrodes(vtkRenderer *renderer) { m_pElectrodes->Show(renderer); }
    void HideElectrodes(vtkRenderer *renderer) { m_pElectrodes->Hide(renderer); }
    bool SetSelectedElectrodeColor(std::uint32_t colour) { return m_pElectrodes->SetSelectedColour(colour); }
    CElectrodesItem &Electrodes() { return *m_pElectrodes; }

    // Mesh outline.
    void ShowMesh(vtkRenderer *renderer) { m_pGrid->ShowMesh(renderer); }
    void HideMesh(vtkRenderer *renderer) { m_pGrid->HideMesh(renderer); }

    // Item lists.
    CSectionList &Sections() { return *m_pSections; }
    CIsosurfaceList &Isosurfaces() { return *m_pIsosurfaces; }
    CVolumeList &Volumes() { return *m_pVolumes; }
    CLabelList &Labels() { return *m_pLabels; }
    void ShowSections(vtkRenderer *renderer) { m_pSections->build(renderer); }
    void HideSections(vtkRenderer *renderer) { m_pSections->removeActors(renderer); }
    void ShowIsosurfaces(vtkRenderer *renderer) { m_pIsosurfaces->build(renderer); }
    void HideIsosurfaces(vtkRenderer *renderer) { m_pIsosurfaces->removeActors(renderer); }
    void ShowVolumes(vtkRenderer *renderer) { m_pVolumes->build(renderer); }
    void HideVolumes(vtkRenderer *renderer) { m_pVolumes->removeActors(renderer); }
    void ShowLabels(vtkRenderer *renderer) { m_pLabels->build(renderer); }
    void HideLabels(vtkRenderer *renderer) { m_pLabels->removeActors(renderer); }
    int AddSection(const std::string &name, const Vec3 &origin, const Vec3 &normal, int mode, int opacity,
                   bool showLines, bool showValues) {
        return m_pSections->add(name, origin, normal, mode, opacity, showLines, showValues);
    }
    int AddIsosurface(const std::string &name, float value, int opacity) {
        return m_pIsosurfaces->add(name, value, opacity);
    }
    int AddVolume(const std::string &name, float minimum, float maximum, int opacity) {
        return m_pVolumes->add(name, minimum, maximum, opacity);
    }
    int AddLabel(const std::string &text, const Vec3 &position, std::uint32_t color, int size) {
        return m_pLabels->add(text, position, color, size);
    }

    // Saved views: at most 20, found by exact name, the first match.
    bool AddSavedView(const SavedView &view);
    bool FindSavedView(const std::string &name, SavedView &view) const;
    int GetSavedViewCount() const { return m_nSavedViews; }

    // Picking. A picked electrode becomes the selected one and `onElectrodePicked` (set by the
    // frame: redraw and the label dialog) is called with it.
    bool PickElectrode(vtkProp *picked);
    bool PickSection(vtkProp *picked);
    void ClearSelection();
    std::function<void(const ElectrodeEntry &)> onElectrodePicked;

private:
    std::string m_strDataFile;
    std::unique_ptr<CResultGrid> m_pGrid;
    std::unique_ptr<CLabelList> m_pLabels;
    std::unique_ptr<CElectrodesItem> m_pElectrodes;
    int m_nElectrodeSize = 5;
    std::unique_ptr<CSectionList> m_pSections;
    std::unique_ptr<CIsosurfaceList> m_pIsosurfaces;
    std::unique_ptr<CVolumeList> m_pVolumes;
    int m_nColorScale = 0;
    std::array<int, 3> m_nAxisLabels{5, 5, 5};
    int m_nAxisDecimals = 0;
    int m_nAxisFontSize = 2;
    std::uint32_t m_axisColor = 0x00FF0000;
    std::array<float, 6> m_axesBounds{};
    std::array<vtkSmartPointer<vtkLookupTable>, 6> m_lookupTables;
    std::pair<float, float> m_range{0, 0};
    int m_nCurrentArray = 0;
    int m_nSavedViews = 0;
    std::array<SavedView, maxSavedViews> m_savedViews;
};
