// The visual items: sections, iso-surfaces, volumes and labels, each list holding its items with
// their VTK pipelines and putting their actors into the renderer at every build. A build that
// follows no change leaves every filter as it was, so nothing runs again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <vtkSmartPointer.h>

#include "viewer/scene/drawsettings.h"
#include "viewer/scene/itemcodes.h"
#include "viewer/scene/itemlist.h"

class ResultGrid;
class vtkActor;
class vtkActor2D;
class vtkBandedPolyDataContourFilter;
class vtkCellDataToPointData;
class vtkClipDataSet;
class vtkContourFilter;
class vtkCutter;
class vtkDataSetMapper;
class vtkFeatureEdges;
class vtkFollower;
class vtkLabeledDataMapper;
class vtkLoopSubdivisionFilter;
class vtkMaskPoints;
class vtkPlane;
class vtkPolyDataMapper;
class vtkProp;
class vtkRenderer;
class vtkVectorText;

using Vec3 = std::array<float, 3>;

// The text a 3D label draws: the stroke font has ASCII letters only, so the accented Latin letters
// of a UTF-8 text become their base letters.
std::string vectorTextOf(const std::string &text);

// ---- Sections ----

struct SectionItem {
    Vec3 origin{};
    Vec3 normal{};
    bool visible = true;
    SectionMode mode = SectionMode::ContoursClipped;
    std::string name;
    int opacity = 10; // tenths
    bool showLines = true;
    bool showValues = false;

    void copyFrom(const SectionItem &other) { *this = other; }
};

// The contour values of the sections: the user's (count clamped to the storage) when chosen;
// otherwise 32 values from the minimum to the maximum, spaced evenly in log10 under the "Log 10"
// colour scale while both ends are positive and evenly otherwise.
std::vector<double> sectionContourValues(bool user, int userCount, const float *userValues, int colorScale,
                                         double minimum, double maximum);

// The values the bands of a clipped section take: the contour values with the lowest and highest
// moved out by a millionth of their span, so that the values equal to the ends (the cells at the
// colour scale's minimum and maximum) are drawn rather than clipped away.
std::vector<double> clippedBandValues(std::vector<double> values);

// Whether a contour section with its lines shown draws the element edges of its cut in their place: only
// for a model of one value (a mesh preview), which has no contour line and whose mesh is what the user
// looks at. A model with values draws its contours alone, also on a cut that no contour crosses, where
// mesh lines would be taken for contours.
bool drawsElementEdges(std::pair<double, double> modelRange);

// One section with its pipeline.
struct SectionEntry {
    SectionEntry(); // every object of the pipeline made, nothing connected

    SectionItem item;
    vtkSmartPointer<vtkPlane> plane;
    vtkSmartPointer<vtkCellDataToPointData> pointData;
    vtkSmartPointer<vtkCutter> cutter;
    vtkSmartPointer<vtkBandedPolyDataContourFilter> bands;
    vtkSmartPointer<vtkPolyDataMapper> surfaceMapper;
    vtkSmartPointer<vtkPolyDataMapper> edgesMapper;
    vtkSmartPointer<vtkActor> surfaceActor;
    vtkSmartPointer<vtkActor> edgesActor;
    vtkSmartPointer<vtkContourFilter> lines;
    // The cut's element edges, drawn as the lines of a model of one value.
    vtkSmartPointer<vtkFeatureEdges> cellEdges;
    vtkSmartPointer<vtkMaskPoints> labelPoints;
    vtkSmartPointer<vtkLabeledDataMapper> labelMapper;
    vtkSmartPointer<vtkActor2D> labelActor;

    const std::string &key() const { return item.name; }
    void removeActors(vtkRenderer *renderer);
};

// The sections, with the contour values they all share and the selected section. The list has no
// limit.
class SectionList : public ItemList<SectionEntry> {
public:
    using Entry = SectionEntry;
    static constexpr int kMaxContourValues = 256;

    SectionList(ResultGrid &grid, const DrawSettings &settings) : grid_(grid), settings_(settings) {}

    // NoData without data, NameInUse for a name in use, else Done; nothing is built here.
    ItemResult add(const SectionSpec &section);
    void build(vtkRenderer *renderer);
    bool selectByActor(vtkProp *actor);
    bool copySelected(SectionItem &target) const;
    void clearSelection() { selected_ = -1; }
    int selected() const { return selected_; }
    // False, with nothing changed, unless 3 <= count <= 256.
    bool setContourValues(int count, const float *values);
    int contourValueCount() const { return contourValueCount_; }
    void setContourValueCount(int count) { contourValueCount_ = count; }
    float *contourValues() { return contourValues_.data(); }
    bool userContourValues() const { return userContourValues_; }
    void setUserContourValues(bool user) { userContourValues_ = user; }
    // Every section gone, no selection, automatic contour values (the stored values stay).
    void reset();

private:
    ResultGrid &grid_;
    const DrawSettings &settings_;
    int selected_ = -1;
    bool userContourValues_ = false;
    int contourValueCount_ = 0;
    std::array<float, kMaxContourValues> contourValues_{};
};

// ---- Iso-surfaces ----

struct IsosurfaceItem {
    float value = 0;
    std::string name;
    bool visible = true;
    int opacity = 10;
};

struct IsosurfaceEntry {
    IsosurfaceEntry(); // every object of the pipeline made, nothing connected

    IsosurfaceItem item;
    vtkSmartPointer<vtkCellDataToPointData> pointData;
    vtkSmartPointer<vtkContourFilter> contour;
    vtkSmartPointer<vtkLoopSubdivisionFilter> smooth1, smooth2; // made when smoothing is first asked
    vtkSmartPointer<vtkPolyDataMapper> surfaceMapper;
    vtkSmartPointer<vtkActor> surfaceActor;

    const std::string &key() const { return item.name; }
    void removeActors(vtkRenderer *renderer);
};

// At most 10 iso-surfaces; one smooth-render flag for all, which a reset keeps.
class IsosurfaceList : public ItemList<IsosurfaceEntry> {
public:
    using Entry = IsosurfaceEntry;
    static constexpr std::size_t kMaxItems = 10;

    IsosurfaceList(ResultGrid &grid, const DrawSettings &settings) : grid_(grid), settings_(settings) {}

    // NoData without data, ListFull when full, NameInUse for a name in use, else Done.
    ItemResult add(const std::string &name, float value, int opacity);
    void build(vtkRenderer *renderer);
    void setSmooth(bool smooth) { smooth_ = smooth; }
    bool smooth() const { return smooth_; }

private:
    ResultGrid &grid_;
    const DrawSettings &settings_;
    bool smooth_ = false;
};

// ---- Volumes ----

struct VolumeItem {
    float minimum = 0; // the volume holds values above it
    float maximum = 0; // and at or below this
    std::string name;
    bool visible = true;
    int opacity = 10;
};

struct VolumeEntry {
    VolumeEntry(); // every object of the pipeline made, nothing connected

    VolumeItem item;
    vtkSmartPointer<vtkCellDataToPointData> pointData;
    vtkSmartPointer<vtkClipDataSet> lowerClip;
    vtkSmartPointer<vtkClipDataSet> upperClip;
    vtkSmartPointer<vtkDataSetMapper> mapper;
    vtkSmartPointer<vtkActor> actor;

    const std::string &key() const { return item.name; }
    void removeActors(vtkRenderer *renderer);
};

// At most 10 volumes.
class VolumeList : public ItemList<VolumeEntry> {
public:
    using Entry = VolumeEntry;
    static constexpr std::size_t kMaxItems = 10;

    VolumeList(ResultGrid &grid, const DrawSettings &settings) : grid_(grid), settings_(settings) {}

    // NoData without data, ListFull when full, NameInUse for a name in use, else Done.
    ItemResult add(const std::string &name, float minimum, float maximum, int opacity);
    void build(vtkRenderer *renderer);

private:
    ResultGrid &grid_;
    const DrawSettings &settings_;
};

// ---- Labels ----

struct LabelItem {
    std::string text;
    Vec3 position{};
    std::uint32_t color = 0; // red in the low byte, then green, then blue
    int size = 5;            // 0..10; the text is scaled by 2^(size - 5)
    bool visible = true;
};

// The scale of a label of the given size step, the step first clamped to 0..10.
double labelScale(int size);

struct LabelEntry {
    LabelEntry(); // every object of the pipeline made, nothing connected

    LabelItem item;
    vtkSmartPointer<vtkVectorText> text;
    vtkSmartPointer<vtkPolyDataMapper> mapper;
    vtkSmartPointer<vtkFollower> follower;

    const std::string &key() const { return item.text; }
    void removeActors(vtkRenderer *renderer);
};

// At most 100 labels, keyed by their text; they need no loaded data.
class LabelList : public ItemList<LabelEntry> {
public:
    using Entry = LabelEntry;
    static constexpr std::size_t kMaxItems = 100;

    // ListFull when full, NameInUse for a text in use, else Done.
    ItemResult add(const std::string &text, const Vec3 &position, std::uint32_t color, int size);
    void build(vtkRenderer *renderer);
};
