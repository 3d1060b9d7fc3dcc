// The cube axes around the model, each axis with its own number of labels. The stock cube axes give
// all three axes one shared count at every render; here each axis keeps the count it was given.
#pragma once

#include <array>

#include <vtkCubeAxesActor2D.h>

class CubeAxes : public vtkCubeAxesActor2D {
public:
    static CubeAxes *New();
    vtkTypeMacro(CubeAxes, vtkCubeAxesActor2D)

        // The label counts of the x, y and z axes (each clamped to 2..25, as an axis takes them).
        void setLabelCounts(const std::array<int, 3> &counts);
    std::array<int, 3> labelCounts() const;

protected:
    CubeAxes();
    ~CubeAxes() override = default;

private:
    CubeAxes(const CubeAxes &) = delete;
    void operator=(const CubeAxes &) = delete;
};
