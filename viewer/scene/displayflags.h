// The view's display flags: which kinds of objects the view puts into the scene at each draw, and how
// the cube axes draw. Free of VTK so that the viewer scripts set them too.
#pragma once

#include <cstddef>

enum class DisplayFlag {
    MeshOutline, // the bounding box of the mesh
    Electrodes,
    ScalarBar,
    CubeAxes,
    Sections,
    Isosurfaces,
    WholeScene, // when off, no kind is shown whatever its own flag
    Volumes,
    AxisLabels, // the numbers along the cube axes
    AxisTicks,
    AxisTitles,
    Labels, // the 3D text labels
};

constexpr std::size_t kDisplayFlagCount = static_cast<std::size_t>(DisplayFlag::Labels) + 1;

constexpr std::size_t flagIndex(DisplayFlag flag) {
    return static_cast<std::size_t>(flag);
}
