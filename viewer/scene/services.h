// The frame's services for the panel, the panes, the dialogs and the script: each looks up the
// active document and view at the moment of the call, forwards it, and redraws when a visible
// setting changed. Without a document getters give 0, null or false, setters do nothing and the
// add services answer ItemResult::NoDocument.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "viewer/scene/displayflags.h"
#include "viewer/scene/document.h"

// What the services need of the window side; an empty hook stands for an absent view or panel.
struct FrameHooks {
    std::function<void()> redraw;                   // rebuild the scene and render
    std::function<void(DisplayFlag, bool)> setShow; // redraws
    std::function<bool(DisplayFlag)> getShow;
    std::function<void(double)> setParallelScale;             // redraws
    std::function<void(const std::string &)> addLabelToPanel; // shows the panel when hidden
    std::function<void(const std::string &)> listSavedView;   // appended to the list and selected
    std::function<void()> fillArrayList;                      // keeps the list's selection
};

class FrameServices {
public:
    void setActiveDocument(ViewerDocument *document) { document_ = document; }
    ViewerDocument *getActiveDocument() const { return document_; }
    FrameHooks hooks;

    // View and camera.
    void redrawView();
    void setShow(DisplayFlag flag, bool on);
    bool getShow(DisplayFlag flag) const;
    void setParallelScale(double value);

    // Document settings.
    std::pair<float, float> getRange() const;
    void setRange(float minimum, float maximum);
    std::array<float, 6> getGridBounds() const;
    std::array<int, 3> getAxisLabels() const;
    void setAxisLabelsX(int n);
    void setAxisLabelsY(int n);
    void setAxisLabelsZ(int n);
    int getAxisFontSize() const;
    void setAxisFontSize(int size);
    std::uint32_t getAxisColor() const;
    void setAxisColor(std::uint32_t colour); // no redraw: the caller redraws
    int getAxisDecimals() const;
    void setAxisDecimals(int decimals);
    std::array<float, 6> getAxesBounds() const;
    void setAxesBounds(const std::array<float, 6> &bounds);
    int getColorScale() const;
    void setColorScale(int scale);
    int getElectrodeSize() const;
    void setElectrodeSize(int size);

    // Items.
    SectionItem *findSection(const std::string &name) const;
    IsosurfaceItem *findIsosurface(const std::string &name) const;
    VolumeItem *findVolume(const std::string &name) const;
    LabelItem *findLabel(const std::string &text) const;
    int getSectionCount() const;
    int getIsosurfaceCount() const;
    int getVolumeCount() const;
    int getLabelCount() const;
    bool removeSection(const std::string &name);
    bool removeIsosurface(const std::string &name);
    bool removeVolume(const std::string &name);
    bool removeLabel(const std::string &text);
    bool sectionNameInUse(const std::string &name) const;
    bool volumeNameInUse(const std::string &name) const;
    bool labelNameInUse(const std::string &text) const;
    ItemResult addSection(const SectionSpec &section);
    ItemResult addIsosurface(const std::string &name, float value, int opacity);
    ItemResult addVolume(const std::string &name, float minimum, float maximum, int opacity);
    ItemResult addLabel(const std::string &text, const Vec3 &position, std::uint32_t color, int size);

    // Further services.
    void setSmoothIsosurfaces(bool smooth);
    int getContourValueCount() const;
    bool getUserContourValues() const;
    float *getContourValues() const;
    void setUserContourValues(bool user);
    void setContourValueCount(int count);
    bool setSelectedElectrodeColor(std::uint32_t colour);
    void addLabelToPanel(const std::string &name);
    // Stores the view in the document (at most 20, the refusal not reported) and lists its name.
    void saveNamedView(const std::string &name, const Vec3 &position, const Vec3 &focalPoint,
                       const Vec3 &viewUp);
    std::string getCurrentArrayName() const;
    void renameCurrentArray(const std::string &name);

private:
    // Stores through the document and redraws; nothing without a document.
    template <class Store> void storeAndRedraw(Store store) {
        if (!document_)
            return;
        store(*document_);
        redrawView();
    }
    // The add result, with a redraw when the item was added.
    ItemResult added(ItemResult result);

    ViewerDocument *document_ = nullptr;
};
