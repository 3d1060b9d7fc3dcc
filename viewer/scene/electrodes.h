// The electrodes item: one sphere per electrode of the data file, all sharing one sphere source
// and one mapper, sized from the electrode spacing and the document's size setting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <vtkSmartPointer.h>

class DrawSettings;
class vtkActor;
class vtkActorCollection;
class vtkPolyDataMapper;
class vtkProp;
class vtkRenderer;
class vtkSphereSource;

struct ElectrodeEntry {
    std::int32_t cable = 0;
    std::int32_t number = 0;
    float x = 0, y = 0, z = 0;
    std::uint32_t colour = 255; // red in the low byte, then green, then blue
};

// The sphere radius at size setting s: the base radius at 5, a fraction below, a multiple above.
double electrodeRadius(double baseRadius, int size);

class ElectrodesItem {
public:
    // The radius follows the size setting of `settings`, or the middle size without them.
    explicit ElectrodesItem(const DrawSettings *settings);

    void clear();
    bool add(float x, float y, float z, std::int32_t cable, std::int32_t number, std::uint32_t colour);
    // The file's electrodes section. Reading fails without changing the item.
    bool readElectrodes(const std::string &path, std::string *error = nullptr);
    // Reads the electrodes and recomputes the base radius from their spacing.
    bool loadElectrodes(const std::string &path, std::string *error = nullptr);

    void show(vtkRenderer *renderer);
    void hide(vtkRenderer *renderer);

    bool select(vtkProp *picked);
    bool getSelected(ElectrodeEntry &entry) const;
    void clearSelection() { selected_.reset(); }
    bool setSelectedColour(std::uint32_t colour);

    const std::vector<ElectrodeEntry> &entries() const { return entries_; }
    vtkActorCollection *actors() const;
    vtkSphereSource *sphere() const;
    float baseRadius() const { return baseRadius_; }

private:
    vtkActor *actorAt(std::size_t i) const;

    const DrawSettings *settings_;
    std::vector<ElectrodeEntry> entries_;
    vtkSmartPointer<vtkActorCollection> actors_;
    std::vector<vtkActor *> actorList_; // the collection's actors, for indexed access
    vtkSmartPointer<vtkSphereSource> sphere_;
    vtkSmartPointer<vtkPolyDataMapper> mapper_;
    std::optional<std::size_t> selected_;
    float baseRadius_ = 0.5f;
};

// Red, green and blue of a colour as VTK takes them, each byte divided by 255.
void colourComponents(std::uint32_t colour, double rgb[3]);
