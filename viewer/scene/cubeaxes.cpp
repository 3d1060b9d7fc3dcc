#include "viewer/scene/cubeaxes.h"

#include <vtkAxisActor2D.h>
#include <vtkCoordinate.h>
#include <vtkObjectFactory.h>

namespace {

// An axis that keeps its label count: the shared count the cube axes push at each render is
// ignored, and only `keepLabelCount` changes it.
class KeptCountAxis : public vtkAxisActor2D {
public:
    static KeptCountAxis *New();
    vtkTypeMacro(KeptCountAxis, vtkAxisActor2D)

        void SetNumberOfLabels(int) override {}
    void keepLabelCount(int count) { vtkAxisActor2D::SetNumberOfLabels(count); }

protected:
    KeptCountAxis() = default;
};

vtkStandardNewMacro(KeptCountAxis);

// A kept-count axis set up as the cube axes set up the one it replaces.
vtkAxisActor2D *replacement(vtkAxisActor2D *stock) {
    KeptCountAxis *axis = KeptCountAxis::New();
    axis->ShallowCopy(stock);
    axis->GetPositionCoordinate()->SetCoordinateSystem(stock->GetPositionCoordinate()->GetCoordinateSystem());
    axis->GetPosition2Coordinate()->SetCoordinateSystem(
        stock->GetPosition2Coordinate()->GetCoordinateSystem());
    axis->SetAdjustLabels(stock->GetAdjustLabels());
    axis->keepLabelCount(stock->GetNumberOfLabels());
    stock->Delete();
    return axis;
}

} // namespace

vtkStandardNewMacro(CubeAxes);

CubeAxes::CubeAxes() {
    XAxis = replacement(XAxis);
    YAxis = replacement(YAxis);
    ZAxis = replacement(ZAxis);
}

void CubeAxes::setLabelCounts(const std::array<int, 3> &counts) {
    vtkAxisActor2D *axes[3] = {XAxis, YAxis, ZAxis};
    for (std::size_t i = 0; i < 3; ++i)
        static_cast<KeptCountAxis *>(axes[i])->keepLabelCount(counts[i]);
}

std::array<int, 3> CubeAxes::labelCounts() const {
    return {XAxis->GetNumberOfLabels(), YAxis->GetNumberOfLabels(), ZAxis->GetNumberOfLabels()};
}
