// The 3D pseudo-plot as one object without widgets: the plot built from the project, the view controller,
// the colour scale, the selection, the check boxes, the picked datum, and what one drawing pass puts on the
// picture (outlines, electrode and data markers, corner labels, colour bar) in pixels. The Qt canvas paints a
// scene and forwards the user's actions here.
#pragma once

#include "mainapp/project/project.h"
#include "mainapp/view3d/colours.h"
#include "mainapp/view3d/interaction.h"
#include "mainapp/view3d/outline.h"
#include "mainapp/view3d/records.h"
#include "mainapp/view3d/selection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace view3d {

// The display command draws data markers for at most this many quadrupoles.
inline constexpr std::int32_t kMaxDrawnQuadrupoles = 32000;

struct DrawFlags {
    bool box = true;        // "Box"
    bool data = false;      // "Data"
    bool electrodes = true; // "Elec."
    bool labels = true;     // "Label"
    bool colourBar = false; // "cls"
};

// Text measures of the picture's font.
struct TextMetrics {
    std::function<double(const std::string &)> width;
    std::int32_t height = 0;
};

struct Polyline {
    Colour colour = 0;
    std::vector<std::optional<PixelPoint>> points; // a point without projection breaks the line
};

struct DataMarker {
    PixelPoint at;
    Colour colour = 0;
    std::size_t selectedIndex = 0; // position within the selection
    bool highlighted = false;
};

struct Scene {
    std::vector<Polyline> outlines;
    std::vector<std::optional<PixelPoint>> electrodes; // electrode row e at e - 1; nothing when hidden
    std::vector<PoleMark> marks;
    std::vector<DataMarker> markers; // drawn in this order
    std::vector<CornerLabel> labels;
    std::optional<ColourBar> bar;
};

inline constexpr Colour kElectrodeBoxColour = rgb(0, 128, 0);
inline constexpr Colour kDataBoxColour = rgb(128, 0, 0);

enum class DisplayResult {
    NoElectrodes, // nothing was built
    Drawn,        // plot and data markers built ("Refresh")
    TooManyData,  // built without data markers; the caller shows kMaxDataMessage
};
inline constexpr const char *kMaxDataMessage =
    "Number of quadrupoles > 32000. Pseudoplots will not be displayed.";
inline constexpr const char *kMaxDataTitleSuffix = " - Pseudoplots";

class PseudoPlotView {
public:
    PseudoPlot plot;
    ViewController control;
    ColourScale scale;
    Selection selection;
    DrawFlags flags;
    bool drawData = false;
    bool plotBuilt = false;

    // Called with the datum's own project position (1..nQuad) when the user picks a datum; 0 when a pick
    // ends on the header.
    std::function<void(std::int32_t datumIndex)> onPicked;
    // Called with the selected data's project positions after every selection.
    std::function<void(const std::vector<std::int32_t> &datumIndices)> onSelectionChanged;

    // Builds the plot and the selection from the project.
    DisplayResult display(const Project &project, const DatumValues &values);
    // The picture's pixel rectangle changed: the world window keeps its centre and takes the new picture's
    // shape, so the picture is neither stretched nor cut.
    void setPicture(const PictureRect &picture);

    // The selection controls; each reselects.
    void chooseAxis(SlabAxis axis);
    void setScroll(int value);
    void reselect();
    // The selected data's project positions.
    std::vector<std::int32_t> selectedDatumIndices() const;

    // Picks the list line (0 the header, k the k-th selected datum): marks its poles and enlarges
    // its marker; the datum's own position goes to onPicked.
    void pickLine(std::int32_t line, const ProjectData &project);
    std::int32_t pickedLine() const { return pickedLine_; }
    // Right button on a marker: its poles are marked while the button is held.
    void holdPoles(std::size_t selectedIndex, const ProjectData &project);
    void releasePoles();
    // A double click on a marker: the datum is removed (skip flag 1, quality 9999) and its marker hidden.
    void removeSelected(std::size_t selectedIndex, Project &project);

    // The full picture, or (during a drag) the two outlines only.
    Scene fullScene(const ProjectData &project, const TextMetrics &metrics) const;
    Scene outlineScene() const;
    // The selected datum under a pixel (within radius), as its position in the selection.
    std::optional<std::size_t> markerAt(const Scene &scene, PixelPoint at, int radius) const;
    std::optional<std::int32_t> electrodeAt(const Scene &scene, PixelPoint at, int radius) const;

private:
    void announceSelection();

    std::int32_t pickedLine_ = 0;
    std::vector<PoleMark> marks_;
};

} // namespace view3d
