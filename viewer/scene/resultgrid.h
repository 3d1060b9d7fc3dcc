// The result grid: one viewer data file held as VTK unstructured grids on which every visual item
// builds its pipeline, with the objects that draw the mesh outline.
#pragma once

#include <array>
#include <string>
#include <utility>

#include <vtkSmartPointer.h>

class vtkActor;
class vtkOutlineFilter;
class vtkPoints;
class vtkPolyDataMapper;
class vtkProp;
class vtkRenderer;
class vtkUnstructuredGrid;
struct ViewerGridData;

class ResultGrid {
public:
    // Replaces the grids with new, empty ones and makes new outline objects.
    void reset();

    // Reads the file; on success the grids hold its nodes, hexahedra and cell arrays and the bounds
    // are those of its nodes. On failure the previous content stays whole and `error` (when given)
    // says why.
    bool loadGrid(const std::string &path, std::string *error = nullptr);
    bool readDataFile(const std::string &path, std::string *error = nullptr);

    // True before a load and when the loaded file had no hexahedra.
    bool isEmpty() const;
    std::array<float, 6> getBounds() const { return bounds_; }
    std::array<float, 3> getCenter() const;
    // The range of the data grid's active cell array; (0, 0) when it holds no value.
    std::pair<double, double> getScalarRange() const;

    // The black bounding box of all nodes in and out of the renderer.
    void showMesh(vtkRenderer *renderer);
    void hideMesh(vtkRenderer *renderer);

    vtkUnstructuredGrid *backgroundGrid() const;
    vtkUnstructuredGrid *dataGrid() const;
    vtkActor *outlineActor() const;

private:
    // Moves the arrays into VTK, releasing each piece of `data` as soon as it is copied.
    void assign(ViewerGridData &data);

    vtkSmartPointer<vtkUnstructuredGrid> backgroundGrid_;
    vtkSmartPointer<vtkUnstructuredGrid> dataGrid_;
    vtkSmartPointer<vtkPoints> points_;
    vtkSmartPointer<vtkOutlineFilter> outlineFilter_;
    vtkSmartPointer<vtkPolyDataMapper> outlineMapper_;
    vtkSmartPointer<vtkActor> outlineActor_;
    std::array<float, 6> bounds_{};
};

// Takes an actor out of the renderer: out of its actor list and its props.
void removeFromRenderer(vtkRenderer *renderer, vtkProp *prop);
