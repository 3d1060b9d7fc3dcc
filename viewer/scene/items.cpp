/*
 * Builds the VTK pipelines that cut, contour, clip and label the model, one pipeline per item, and
 * puts their actors into the renderer. An add only checks and stores the item's settings; the next
 * build of its list connects the filters, sets their parameters and shows the actors. Sections,
 * iso-surfaces and volumes read the same result grid and take their colours from the draw
 * settings, while labels need neither. The filters are kept from build to build and given the same
 * connections again, so VTK sees no change where no setting differs and reuses its cached output.
 */
#include "viewer/scene/items.h"

#include <algorithm>
#include <cmath>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkBandedPolyDataContourFilter.h>
#include <vtkCellDataToPointData.h>
#include <vtkClipDataSet.h>
#include <vtkContourFilter.h>
#include <vtkCutter.h>
#include <vtkDataSetMapper.h>
#include <vtkFeatureEdges.h>
#include <vtkFollower.h>
#include <vtkLabeledDataMapper.h>
#include <vtkLookupTable.h>
#include <vtkLoopSubdivisionFilter.h>
#include <vtkMaskPoints.h>
#include <vtkPlane.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkVectorText.h>

#include "viewer/scene/electrodes.h"
#include "viewer/scene/resultgrid.h"

void feedData(vtkAlgorithm *algorithm, vtkDataObject *data) {
    // A fresh algorithm has no connection whose data could be compared, so the count is tested
    // first. SetInputDataObject puts a new producer in front of the data at each call, which marks
    // the input as modified even when the object is the same.
    if (algorithm->GetNumberOfInputConnections(0) == 0 || algorithm->GetInputDataObject(0, 0) != data)
        algorithm->SetInputDataObject(0, data);
}

std::string vectorTextOf(const std::string &text) {
    // U+00C0 .. U+00FF; '?' where no base letter fits (the multiplication and division signs).
    static const char kBase[] = "AAAAAAACEEEEIIIIDNOOOOO?OUUUUYTsaaaaaaaceeeeiiiidnooooo?ouuuuyty";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte 0xC3 followed by a continuation byte (binary 10xxxxxx) is one letter of that
        // range. A 0xC3 at the end of the text, or before any other byte, is copied like the rest.
        if ((c == 0xC3) && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // The low six bits of the second byte are the index into the table, 0 to 63: 0xC3 0x89
            // gives 0x09, the tenth entry, E. Two bytes become one character, so the extra step
            // below skips the second.
            out += kBase[static_cast<unsigned char>(text[i + 1]) & 0x3F];
            ++i;
        } else {
            // Bytes of other multi-byte characters also come through here one by one, unchanged.
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// The mapper takes the current colour scale and the displayed range.
void colourMapper(vtkMapper *mapper, const DrawSettings &settings) {
    mapper->SetLookupTable(settings.getCurrentLookupTable());
    const auto [low, high] = settings.getRange();
    mapper->SetScalarRange(low, high);
}

void showOrHide(vtkRenderer *renderer, vtkProp *prop, bool show) {
    if (show)
        renderer->AddViewProp(prop);
    else
        removeFromRenderer(renderer, prop);
}

} // namespace

// ---- Sections ----

std::vector<double> sectionContourValues(bool user, int userCount, const float *userValues, int colorScale,
                                         double minimum, double maximum) {
    std::vector<double> values;
    if (user) {
        // The count can be set apart from the values, so it is held to 0..256 before the storage
        // is read; a negative count gives an empty list.
        const int count = std::clamp(userCount, 0, SectionList::kMaxContourValues);
        values.assign(userValues, userValues + count);
        return values;
    }
    constexpr int kAutomatic = 32;
    // Both ends must be above 0 for log10 to be finite; otherwise the spacing falls back to the
    // linear one.
    const bool logarithmic = colorScale == ScaleLog10 && minimum > 0 && maximum > 0;
    const double l0 = logarithmic ? std::log10(minimum) : minimum;
    const double l1 = logarithmic ? std::log10(maximum) : maximum;
    for (int k = 0; k < kAutomatic; ++k) {
        // The division is by 31, not 32, so that the last value falls on the maximum: 1 to 32
        // gives steps of exactly 1. In the logarithmic case the steps are in the exponent. Equal
        // ends give 32 equal values.
        const double v = l0 + k * (l1 - l0) / (kAutomatic - 1);
        values.push_back(logarithmic ? std::pow(10.0, v) : v);
    }
    return values;
}

// Works on its own copy, so the caller's values stay as they are for the contour lines. The values
// need no order: the lowest and highest are looked up wherever they stand.
std::vector<double> clippedBandValues(std::vector<double> values) {
    if (values.empty())
        return values;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // The margin follows the largest of the span and the two magnitudes, so it stays noticeable
    // for a narrow span far from zero. Values 1 to 32 give 32 * 1e-6, moving the ends to 0.999968
    // and 32.000032; values all equal to 100 have no span but still get 0.0001. Only when all are
    // zero does the fixed 1e-12 apply.
    const double scale = std::max({*high - *low, std::abs(*low), std::abs(*high)});
    const double margin = scale > 0 ? scale * 1e-6 : 1e-12;
    *low -= margin;
    *high += margin;
    return values;
}

bool drawsElementEdges(std::pair<double, double> modelRange) {
    // The comparison is exact: however small the difference, the model counts as one with values.
    return modelRange.first == modelRange.second;
}

// The objects live as long as the entry and are only rewired by later builds, which is what lets
// their cached results survive hiding and showing.
SectionEntry::SectionEntry()
    : plane(vtkSmartPointer<vtkPlane>::New()), pointData(vtkSmartPointer<vtkCellDataToPointData>::New()),
      cutter(vtkSmartPointer<vtkCutter>::New()),
      bands(vtkSmartPointer<vtkBandedPolyDataContourFilter>::New()),
      surfaceMapper(vtkSmartPointer<vtkPolyDataMapper>::New()),
      edgesMapper(vtkSmartPointer<vtkPolyDataMapper>::New()), surfaceActor(vtkSmartPointer<vtkActor>::New()),
      edgesActor(vtkSmartPointer<vtkActor>::New()), lines(vtkSmartPointer<vtkContourFilter>::New()),
      cellEdges(vtkSmartPointer<vtkFeatureEdges>::New()), labelPoints(vtkSmartPointer<vtkMaskPoints>::New()),
      labelMapper(vtkSmartPointer<vtkLabeledDataMapper>::New()),
      labelActor(vtkSmartPointer<vtkActor2D>::New()) {}

// Only the actors go; the filters keep their connections and output, so showing the section again
// need not compute the cut anew.
void SectionEntry::removeActors(vtkRenderer *renderer) {
    removeFromRenderer(renderer, surfaceActor);
    removeFromRenderer(renderer, edgesActor);
    removeFromRenderer(renderer, labelActor);
}

ItemResult SectionList::add(const SectionSpec &s) {
    if (grid_.isEmpty())
        return ItemResult::NoData;
    // Read before the insertion, which changes the count.
    const bool first = count() == 0;
    // The braces fill SectionItem by position, so they must follow the order of its fields. The
    // name is given twice: as the key to check and as the field later searches compare. With
    // SIZE_MAX as the limit, ListFull does not occur in practice.
    const ItemResult result = insert(
        s.name, {s.origin, s.normal, true, s.mode, s.name, s.opacity, s.showLines, s.showValues}, SIZE_MAX);
    // The first section of an empty list becomes the selected one, and a further one clears the
    // selection. A refused add leaves it alone.
    if (result == ItemResult::Done)
        selected_ = first ? 0 : -1;
    return result;
}

void SectionList::build(vtkRenderer *renderer) {
    // The values are worked out once per build, so the sections of one build share the same
    // contours. Automatic values follow the displayed range, so a new range moves them at the next
    // build.
    const auto [low, high] = settings_.getRange();
    const std::vector<double> values = sectionContourValues(
        userContourValues_, contourValueCount_, contourValues_.data(), settings_.getColorScale(), low, high);
    buildEach(renderer, [&](Entry &e) {
        const SectionItem &s = e.item;
        e.plane->SetOrigin(s.origin[0], s.origin[1], s.origin[2]);
        e.plane->SetNormal(s.normal[0], s.normal[1], s.normal[2]);
        const bool contours =
            s.mode == SectionMode::ContoursClipped || s.mode == SectionMode::ContoursUnclipped;
        bool elementEdges = false;
        // The cutter takes the grid directly, without averaging to nodes, so each cut polygon
        // keeps the value of its cell.
        if (s.mode == SectionMode::CellScalars) {
            feedData(e.cutter, grid_.dataGrid());
            e.cutter->SetCutFunction(e.plane);
            e.surfaceMapper->SetInputConnection(e.cutter->GetOutputPort());
        } else {
            // Contouring and smooth colouring need values at the points, so the cell values are
            // first averaged to the nodes and then interpolated by the cut.
            feedData(e.pointData, grid_.dataGrid());
            e.cutter->SetInputConnection(e.pointData->GetOutputPort());
            e.cutter->SetCutFunction(e.plane);
            // One polygon per cut cell, so that the cut's element edges are the mesh's.
            e.cutter->GenerateTrianglesOff();
            if (!contours) {
                e.surfaceMapper->SetInputConnection(e.cutter->GetOutputPort());
            } else {
                e.bands->SetInputConnection(e.cutter->GetOutputPort());
                e.lines->SetInputConnection(e.cutter->GetOutputPort());
                // Only the bands take the widened ends. The lines, and the labels read from them,
                // keep the true contour values.
                const std::vector<double> bandValues =
                    s.mode == SectionMode::ContoursClipped ? clippedBandValues(values) : values;
                const int n = static_cast<int>(values.size());
                // Setting the number first drops what an earlier build left beyond it, for
                // instance when 256 user values shrink to 3.
                e.bands->SetNumberOfContours(n);
                e.lines->SetNumberOfContours(n);
                for (int k = 0; k < n; ++k) {
                    e.bands->SetValue(k, bandValues[static_cast<std::size_t>(k)]);
                    e.lines->SetValue(k, values[static_cast<std::size_t>(k)]);
                }
                // The bands carry contour values instead of band numbers, so the mapper's colour
                // range applies to them as it does in the other modes.
                e.bands->SetScalarModeToValue();
                // The labels sit on a random thinning of the contour lines' points, at most 32 of
                // them. Each prints the value of its line without decimals, so a line at 2.25
                // reads 2.
                e.labelPoints->SetInputConnection(e.lines->GetOutputPort());
                e.labelPoints->SetOnRatio(5);
                e.labelPoints->SetMaximumNumberOfPoints(32);
                e.labelPoints->RandomModeOn();
                e.labelMapper->SetInputConnection(e.labelPoints->GetOutputPort());
                e.labelMapper->SetLabelFormat("%3.0f");
                e.labelMapper->SetLabelModeToLabelScalars();
                e.bands->SetClipping(s.mode == SectionMode::ContoursClipped);
                // The filter's own tolerance is relative to the whole cut's span, pads included:
                // it would take the moved ends back to the range's ends and clip them again.
                e.bands->SetClipTolerance(1e-12);
                e.bands->GenerateContourEdgesOn();
                // The band filter refuses an empty cut (a plane beside the mesh) with an error:
                // such a section draws the empty cut itself.
                e.cutter->Update();
                vtkAlgorithm *drawn = e.cutter->GetOutput()->GetNumberOfPoints() > 0
                                          ? static_cast<vtkAlgorithm *>(e.bands)
                                          : static_cast<vtkAlgorithm *>(e.cutter);
                e.surfaceMapper->SetInputConnection(drawn->GetOutputPort());
                // Output port 1 of the band filter holds the contour edges, which exist only after
                // GenerateContourEdgesOn. For an empty cut the cutter's own empty output takes
                // their place.
                e.edgesMapper->SetInputConnection(drawn == e.bands ? e.bands->GetOutputPort(1)
                                                                   : e.cutter->GetOutputPort());
                // A model of one value (a mesh preview) has no contour line: its cut draws its element
                // edges as its lines, thin and grey.
                elementEdges = s.showLines && drawn == e.bands && drawsElementEdges(grid_.getScalarRange());
                if (elementEdges) {
                    // Boundary, manifold and non-manifold edges together are all the edges of the
                    // cut's polygons. Feature edges pick by angle, and colouring would add
                    // scalars, so both are off.
                    e.cellEdges->SetInputConnection(e.cutter->GetOutputPort());
                    e.cellEdges->BoundaryEdgesOn();
                    e.cellEdges->ManifoldEdgesOn();
                    e.cellEdges->NonManifoldEdgesOn();
                    e.cellEdges->FeatureEdgesOff();
                    e.cellEdges->ColoringOff();
                    e.edgesMapper->SetInputConnection(e.cellEdges->GetOutputPort());
                }
            }
        }
        colourMapper(e.surfaceMapper, settings_);
        e.surfaceActor->SetMapper(e.surfaceMapper);
        e.edgesActor->SetMapper(e.edgesMapper);
        e.labelActor->SetMapper(e.labelMapper);
        // Opacity is stored in tenths: 7 gives 0.7. At 0 the surface is invisible but its actor
        // stays in the renderer.
        e.surfaceActor->GetProperty()->SetOpacity(s.opacity * 0.1);
        // Black contour lines one pixel wide: wider ones merge into solid bands where the 32
        // automatic lines crowd at a steep gradient.
        e.edgesMapper->ScalarVisibilityOff();
        // The same actor draws contour lines or element edges, so the colour is set at every build
        // and does not linger from the other use.
        const double grey = elementEdges ? 0.35 : 0.0;
        e.edgesActor->GetProperty()->SetColor(grey, grey, grey);
        e.edgesActor->GetProperty()->SetLineWidth(1);
        renderer->AddViewProp(e.surfaceActor);
        // Only the contour modes connect the label and edge mappers, so in the other modes these
        // actors are taken out whatever the item's flags say. That also clears them after a change
        // of mode.
        showOrHide(renderer, e.labelActor, contours && s.showValues);
        showOrHide(renderer, e.edgesActor, contours && s.showLines);
    });
}

// Only the surface actors are compared, not lines or labels. Without a match, or for a null actor,
// the previous selection stays.
bool SectionList::selectByActor(vtkProp *actor) {
    for (std::size_t i = 0; i < count(); ++i)
        if (actor && entry(i).surfaceActor.Get() == actor) {
            selected_ = static_cast<int>(i);
            return true;
        }
    return false;
}

bool SectionList::copySelected(SectionItem &target) const {
    // The selection is a position in the list that a removal does not adjust, so it is checked
    // against the current count before use.
    if (selected_ < 0 || static_cast<std::size_t>(selected_) >= count())
        return false;
    target.copyFrom(entry(static_cast<std::size_t>(selected_)).item);
    return true;
}

// Only stores the values; sections use them once setUserContourValues turns them on. The count is
// checked before the copy, which would otherwise run past the storage.
bool SectionList::setContourValues(int count, const float *values) {
    if (count < 3 || count > kMaxContourValues)
        return false;
    std::copy(values, values + count, contourValues_.begin());
    contourValueCount_ = count;
    return true;
}

void SectionList::reset() {
    // This releases the entries without a renderer at hand. A renderer holds its own reference to
    // its actors, so they have to be taken out through removeActors before.
    ItemList::reset();
    selected_ = -1;
    userContourValues_ = false;
    contourValueCount_ = 0;
}

// ---- Iso-surfaces ----

IsosurfaceEntry::IsosurfaceEntry()
    : pointData(vtkSmartPointer<vtkCellDataToPointData>::New()),
      contour(vtkSmartPointer<vtkContourFilter>::New()),
      surfaceMapper(vtkSmartPointer<vtkPolyDataMapper>::New()),
      surfaceActor(vtkSmartPointer<vtkActor>::New()) {}

void IsosurfaceEntry::removeActors(vtkRenderer *renderer) {
    removeFromRenderer(renderer, surfaceActor);
}

ItemResult IsosurfaceList::add(const std::string &name, float value, int opacity) {
    // Missing data is reported before a full list, and a full list before a name in use. The value
    // is not compared with the data, so one outside it is accepted and draws nothing.
    return grid_.isEmpty() ? ItemResult::NoData : insert(name, {value, name, true, opacity}, kMaxItems);
}

void IsosurfaceList::build(vtkRenderer *renderer) {
    buildEach(renderer, [&](Entry &e) {
        feedData(e.pointData, grid_.dataGrid());
        e.contour->SetInputConnection(e.pointData->GetOutputPort());
        e.contour->SetNumberOfContours(1);
        e.contour->SetValue(0, e.item.value);
        // The subdivision refuses an empty surface (a value outside the data) with an error: such
        // an iso-surface draws the empty contour itself.
        bool smoothed = smooth_;
        // The choice is made per surface: one empty surface goes without smoothing while the
        // shared flag and the other surfaces are unaffected. The contour is run early only when
        // smoothing is on.
        if (smoothed) {
            e.contour->Update();
            smoothed = e.contour->GetOutput()->GetNumberOfPolys() > 0;
        }
        if (smoothed) {
            if (!e.smooth1) {
                e.smooth1 = vtkSmartPointer<vtkLoopSubdivisionFilter>::New();
                e.smooth2 = vtkSmartPointer<vtkLoopSubdivisionFilter>::New();
            }
            // Each Loop pass splits a triangle into four, so the two in a row make 16 of every
            // one.
            e.smooth1->SetInputConnection(e.contour->GetOutputPort());
            e.smooth2->SetInputConnection(e.smooth1->GetOutputPort());
            e.surfaceMapper->SetInputConnection(e.smooth2->GetOutputPort());
        } else {
            e.surfaceMapper->SetInputConnection(e.contour->GetOutputPort());
        }
        colourMapper(e.surfaceMapper, settings_);
        e.surfaceActor->SetMapper(e.surfaceMapper);
        e.surfaceActor->GetProperty()->SetOpacity(e.item.opacity * 0.1);
        e.surfaceActor->GetProperty()->SetInterpolationToPhong();
        renderer->AddViewProp(e.surfaceActor);
    });
}

// ---- Volumes ----

VolumeEntry::VolumeEntry()
    : pointData(vtkSmartPointer<vtkCellDataToPointData>::New()),
      lowerClip(vtkSmartPointer<vtkClipDataSet>::New()), upperClip(vtkSmartPointer<vtkClipDataSet>::New()),
      mapper(vtkSmartPointer<vtkDataSetMapper>::New()), actor(vtkSmartPointer<vtkActor>::New()) {}

void VolumeEntry::removeActors(vtkRenderer *renderer) {
    removeFromRenderer(renderer, actor);
}

ItemResult VolumeList::add(const std::string &name, float minimum, float maximum, int opacity) {
    // The two bounds are not compared: a minimum equal to or above the maximum is stored and gives
    // an empty volume.
    return grid_.isEmpty() ? ItemResult::NoData
                           : insert(name, {minimum, maximum, name, true, opacity}, kMaxItems);
}

void VolumeList::build(vtkRenderer *renderer) {
    buildEach(renderer, [&](Entry &e) {
        feedData(e.pointData, grid_.dataGrid());
        // Two clips in a row cut out the range: the first keeps what lies above the minimum, the
        // second, turned inside out, what lies up to the maximum. For 1.5 to 3.75, cells crossing
        // either value are cut through there, not kept or dropped whole.
        e.lowerClip->SetValue(e.item.minimum);
        e.lowerClip->SetInputConnection(e.pointData->GetOutputPort());
        e.upperClip->InsideOutOn();
        e.upperClip->SetValue(e.item.maximum);
        e.upperClip->SetInputConnection(e.lowerClip->GetOutputPort());
        e.mapper->SetInputConnection(e.upperClip->GetOutputPort());
        colourMapper(e.mapper, settings_);
        e.actor->SetMapper(e.mapper);
        e.actor->GetProperty()->SetOpacity(e.item.opacity * 0.1);
        renderer->AddViewProp(e.actor);
    });
}

// ---- Labels ----

double labelScale(int size) {
    // Each step doubles the size: 5 gives 1, 7 gives 4, 0 gives 1/32 and 10 gives 32. Sizes
    // outside 0..10 take the nearest end.
    return std::ldexp(1.0, std::clamp(size, 0, 10) - 5);
}

LabelEntry::LabelEntry()
    : text(vtkSmartPointer<vtkVectorText>::New()), mapper(vtkSmartPointer<vtkPolyDataMapper>::New()),
      follower(vtkSmartPointer<vtkFollower>::New()) {}

void LabelEntry::removeActors(vtkRenderer *renderer) {
    removeFromRenderer(renderer, follower);
}

ItemResult LabelList::add(const std::string &text, const Vec3 &position, std::uint32_t color, int size) {
    // The key is the text as entered, not as drawn, so two texts that differ only by an accent are
    // two labels although they look alike.
    return insert(text, {text, position, color, size, true}, kMaxItems);
}

void LabelList::build(vtkRenderer *renderer) {
    buildEach(renderer, [&](Entry &e) {
        const LabelItem &l = e.item;
        double rgb[3];
        colourComponents(l.color, rgb);
        e.text->SetText(vectorTextOf(l.text).c_str());
        e.mapper->SetInputConnection(e.text->GetOutputPort());
        e.follower->SetMapper(e.mapper);
        // A follower turns towards the camera it was given, so the renderer's active one is handed
        // over at every build in case it has been replaced.
        e.follower->SetCamera(renderer->GetActiveCamera());
        e.follower->SetPosition(l.position[0], l.position[1], l.position[2]);
        e.follower->GetProperty()->SetColor(rgb);
        const double scale = labelScale(l.size);
        e.follower->SetScale(scale, scale, scale);
        renderer->AddViewProp(e.follower);
    });
}
