/*
 * Keeps the electrodes as entries with one actor each, matched by index, and puts those actors
 * into a renderer or takes them out. Loading reads the file, clears the item, adds each electrode
 * and then derives the base radius from the spacing; size and colours are applied when the item is
 * shown. The mapper and the actor collection first exist after a clear or an add, so a null
 * collection means there is nothing to show, hide or pick. The selection is an index into the
 * entries and ends with a clear.
 */
#include "viewer/scene/electrodes.h"

#include <cmath>
#include <limits>

#include <vtkActor.h>
#include <vtkActorCollection.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include "viewer/datafile/vwerreader.h"
#include "viewer/scene/drawsettings.h"
#include "viewer/scene/resultgrid.h"

// The low byte is red: 255 gives (1, 0, 0) and 0x00FF0000 gives blue.
void colourComponents(std::uint32_t colour, double rgb[3]) {
    rgb[0] = (colour & 255u) / 255.0;
    rgb[1] = ((colour >> 8) & 255u) / 255.0;
    rgb[2] = ((colour >> 16) & 255u) / 255.0;
}

// Size 3 gives a third of the base radius and size 7 three times it. Below 5 the divisor is at
// least 2, so it cannot reach zero.
double electrodeRadius(double baseRadius, int size) {
    if (size < 5)
        return baseRadius / (6 - size);
    if (size > 5)
        return (size - 4) * baseRadius;
    return baseRadius;
}

ElectrodesItem::ElectrodesItem(const DrawSettings *settings)
    : settings_(settings), sphere_(vtkSmartPointer<vtkSphereSource>::New()) {
    // The centre stays at the origin because each actor's position moves the shared sphere to its
    // electrode.
    sphere_->SetCenter(0, 0, 0);
    sphere_->SetRadius(0.5);
    sphere_->SetThetaResolution(10);
    sphere_->SetPhiResolution(10);
}

vtkActorCollection *ElectrodesItem::actors() const {
    return actors_;
}

vtkSphereSource *ElectrodesItem::sphere() const {
    return sphere_;
}

// Renderers are not touched, so hide has to come first: it finds the actors through the list
// emptied here. The base radius is kept.
void ElectrodesItem::clear() {
    entries_.clear();
    mapper_ = vtkSmartPointer<vtkPolyDataMapper>::New();
    actors_ = vtkSmartPointer<vtkActorCollection>::New();
    actorList_.clear();
    selected_.reset();
}

bool ElectrodesItem::add(float x, float y, float z, std::int32_t cable, std::int32_t number,
                         std::uint32_t colour) {
    if (!actors_)
        clear();
    entries_.push_back({cable, number, x, y, z, colour});
    auto actor = vtkSmartPointer<vtkActor>::New();
    actor->SetMapper(mapper_);
    actor->SetPosition(x, y, z);
    double rgb[3];
    colourComponents(colour, rgb);
    actor->GetProperty()->SetColor(rgb);
    actors_->AddItem(actor);
    // The collection owns the actors; these plain pointers are good only as long as it lives, so
    // both are always replaced together.
    actorList_.push_back(actor);
    return true;
}

bool ElectrodesItem::readElectrodes(const std::string &path, std::string *error) {
    // Read into a local list first, so that a failure leaves the present electrodes alone.
    std::vector<ViewerElectrode> electrodes;
    if (!readViewerElectrodes(path, electrodes, error))
        return false;
    clear();
    for (const ViewerElectrode &e : electrodes)
        add(e.x, e.y, e.z, e.cable, e.number, 255);
    return true;
}

bool ElectrodesItem::loadElectrodes(const std::string &path, std::string *error) {
    if (!readElectrodes(path, error))
        return false;
    double closest = std::numeric_limits<double>::max(), farthest = 0;
    bool anyPair = false;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        for (std::size_t j = i + 1; j < entries_.size(); ++j) {
            const double dx = entries_[i].x - entries_[j].x, dy = entries_[i].y - entries_[j].y,
                         dz = entries_[i].z - entries_[j].z;
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Electrodes at the same place would make the closest distance, and with it the
            // radius, zero.
            if (d <= 0.00001)
                continue;
            anyPair = true;
            closest = std::min(closest, d);
            farthest = std::max(farthest, d);
        }
    // The geometric mean of a tenth of the closest and a hundredth of the farthest distance: 5 and
    // 50 give sqrt(0.5 * 0.5) = 0.5. Without a usable pair the earlier radius stays.
    if (anyPair)
        baseRadius_ = static_cast<float>(std::sqrt(closest * 0.1 * farthest * 0.01));
    return true;
}

vtkActor *ElectrodesItem::actorAt(std::size_t i) const {
    return actorList_[i];
}

void ElectrodesItem::show(vtkRenderer *renderer) {
    if (!actors_)
        return;
    sphere_->SetRadius(electrodeRadius(baseRadius_, settings_ ? settings_->getElectrodeSize() : 5));
    mapper_->SetInputConnection(sphere_->GetOutputPort());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        double rgb[3];
        colourComponents(entries_[i].colour, rgb);
        // The selected electrode is drawn in the complement of its colour, red as cyan; its entry
        // keeps the real one.
        if (selected_ == i)
            for (double &c : rgb)
                c = 1 - c;
        vtkActor *actor = actorAt(i);
        actor->GetProperty()->SetColor(rgb);
        renderer->AddActor(actor);
    }
}

void ElectrodesItem::hide(vtkRenderer *renderer) {
    if (!actors_)
        return;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        removeFromRenderer(renderer, actorAt(i));
}

// Stores the index only; the inverted colour appears at the next show. A miss keeps the earlier
// selection.
bool ElectrodesItem::select(vtkProp *picked) {
    if (!picked || !actors_)
        return false;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (actorAt(i) == picked) {
            selected_ = i;
            return true;
        }
    return false;
}

bool ElectrodesItem::getSelected(ElectrodeEntry &entry) const {
    if (!selected_)
        return false;
    entry = entries_[*selected_];
    return true;
}

bool ElectrodesItem::setSelectedColour(std::uint32_t colour) {
    if (!selected_ || !actors_ || entries_.empty())
        return false;
    entries_[*selected_].colour = colour;
    double rgb[3];
    colourComponents(colour, rgb);
    actorAt(*selected_)->GetProperty()->SetColor(rgb);
    // Ending the selection lets the next show draw the new colour as it is, not inverted.
    selected_.reset();
    return true;
}
