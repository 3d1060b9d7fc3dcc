// The frame's services for the panel, the panes, the dialogs and the script: each looks up the
// active document and view at the moment of the call, forwards it, and redraws when a visible
// setting changed. Without a document getters give 0, null or false, setters do nothing and the
// add services give 200.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "viewer/scene/document.h"

// What the services need of the window side; an empty hook stands for an absent view or panel.
struct FrameHooks {
    std::function<void()> redraw;           // rebuild the scene and render
    std::function<void(int, bool)> setShow; // a display flag; redraws
    std::function<bool(int)> getShow;
    std::function<void(double)> setParallelScale;             // redraws
    std::function<void(const std::string &)> addLabelToPanel; // shows the panel when hidden
    std::function<void(const std::string &)> listSavedView;   // appended to the list and selected
    std::function<void()> fillArrayList;                      // keeps the list's selection
};

class CFrameServices {
public:
    void SetActiveDocument(PROGDOC *document) { document_ = document; }
    PROGDOC *GetActiveDocument() const { return document_; }
    FrameHooks hooks;

    // View and camera.
    void RedrawView();
    void SetShow(int position, bool on);
    bool GetShow(int position) const;
    void SetParallelScale(double value);

    // Document settings.
    std::pair<float, float> GetRange() const;
    void SetRange(float minimum, float maximum);
    std::array<float, 6> GetGridBounds() const;
    std::array<int, 3> GetAxisLabels() const;
    void SetAxisLabelsX(int n);
    void SetAxisLabelsY(int n);
    void SetAxisLabelsZ(int n);
    int GetAxisFontSize() const;
    void SetAxisFontSize(int size);
    std::uint32_t GetAxisColor() const;
    void SetAxisColor(std::uint32_t colour); // no redraw: the caller redraws
    int GetAxisDecimals() const;
    void SetAxisDecimals(int decimals);
    std::array<float, 6> GetAxesBounds() const;
    void SetAxesBounds(const std::array<float, 6> &bounds);
    int GetColorScale() const;
    void SetColorScale(int scale);
    int GetElectrodeSize() const;
    void SetElectrodeSize(int size);

    // Items.
    CSectionItem *FindSection(const std::string &name) const;
    CIsosurfaceItem *FindIsosurface(const std::string &name) const;
    CVolumeItem *FindVolume(const std::string &name) const;
    CLabelItem *FindLabel(const std::string &text) const;
    int GetSectionCount() const;
    int GetIsosurfaceCount() const;
    int GetVolumeCount() const;
    int GetLabelCount() const;
    bool RemoveSection(const std::string &name);
    bool RemoveIsosurface(const std::string &name);
    bool RemoveVolume(const std::string &name);
    bool RemoveLabel(const std::string &text);
    bool SectionNameInUse(const std::string &name) const;
    bool VolumeNameInUse(const std::string &name) const;
    bool LabelNameInUse(const std::string &text) const;
    int AddSection(const std::string &name, const Vec3 &origin, const Vec3 &normal, int mode, int opacity,
                   bool showLines, bool showValues);
    int AddIsosurface(const std::string &name, float value, int opacity);
    int AddVolume(const std::string &name, float minimum, float maximum, int opacity);
    int AddLabel(const std::string &text, const Vec3 &position, std::uint32_t color, int size);

    // Further services.
    void SetSmoothIsosurfaces(bool smooth);
    int GetContourValueCount() const;
    bool GetUserContourValues() const;
    float *GetContourValues() const;
    void SetUserContourValues(bool user);
    void SetContourValueCount(int count);
    bool SetSelectedElectrodeColor(std::uint32_t colour);
    void AddLabelToPanel(const std::string &name);
    // Stores the view in the document (at most 20, the refusal not reported) and lists its name.
    void SaveNamedView(const std::string &name, const Vec3 &position, const Vec3 &focalPoint,
                       const Vec3 &viewUp);
    std::string GetCurrentArrayName() const;
    void RenameCurrentArray(const std::string &name);

private:
    // Stores through the document and redraws; nothing without a document.
    template <class Store> void storeAndRedraw(Store store) {
        if (!document_)
            return;
        store(*document_);
        RedrawView();
    }
    // The add result, with a redraw when the item was added.
    int added(int code);

    PROGDOC *document_ = nullptr;
};
