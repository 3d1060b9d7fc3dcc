// Scene test files: a lattice whose first array is the depth of each cell's centre, so that the
// node values interpolated from the cells vary linearly with depth between the top and bottom
// layers.
#pragma once

#include <vtkRenderer.h>
#include <vtkSmartPointer.h>

#include "viewer/datafile/datafile_fixture_test.h"
#include "viewer/scene/document.h"

// nx x ny x nz unit cells from z = 0 down to z = -nz; arrays "Depth" and "Twice".
inline ViewerFileImage depthImage(int nx = 4, int ny = 3, int nz = 6) {
    ViewerFileImage image = latticeImage(nx, ny, nz, 1.0, {std::string("Depth\0", 6), "Twice"},
                                         [](std::size_t a, int, int, int k) { return (a + 1) * (k + 0.5); });
    image.electrodeNumbers = {1, 1, 1, 2};
    image.electrodeXYZ = {0, 0, 0, 10, 0, 0};
    return image;
}

class SceneTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        renderer_ = vtkSmartPointer<vtkRenderer>::New();
    }
    // Loads a file into the document the way the frame opens one.
    bool open(const ViewerFileImage &image, const std::string &name = "scene.vwer") {
        const std::string file = save(name, encodeViewerFile(image));
        doc_.clearItems();
        return doc_.loadData(file) && doc_.loadElectrodes(file);
    }
    bool inRenderer(vtkProp *prop) const { return renderer_->HasViewProp(prop) != 0; }

    ViewerDocument doc_;
    vtkSmartPointer<vtkRenderer> renderer_;
};
