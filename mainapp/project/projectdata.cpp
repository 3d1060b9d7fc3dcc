#include "mainapp/project/projectdata.h"

std::int32_t ProjectData::electrodeRow(std::int32_t cable, std::int32_t electrode) const {
    if (cable < 0 || cable > CableIndex.ub() || electrode < 0 || electrode > ElecNumberIndex.ub())
        return 0;
    // Index 0 stands for a number not in use; slot 0 of a cable's row holds its electrode count, never a row.
    const std::int32_t ci = CableIndex(cable), ei = ElecNumberIndex(electrode);
    if (ci <= 0 || ci > ElecLookup.ub1() || ei <= 0 || ei > ElecLookup.ub2())
        return 0;
    return ElecLookup(ci, ei);
}

namespace {

template <class Step> void step(Step &&body) {
    try {
        body();
    } catch (...) {
        // A step that fails is skipped; the next one still runs.
    }
}

} // namespace

void subResetProjectData(ProjectData &p) {
    step([&] { p.ProjectTreeNodes = 0; });
    step([&] {
        p.nQuad = 0;
        p.QuadTable.redim(9, 0);
        p.ElecLoaded = false;
        p.ElecTable.redim(2, 0);
        p.ElecXYZ.redim(4, 0);
        p.nElec = 0;
        p.DataLoaded = false;
        p.CableNames.redim(0);
    });
    step([&] {
        p.HasDataVI = p.HasDataIP = p.HasDataStdVI = p.HasDataStdIP = false;
        p.HasDataCalcVI = p.HasDataCalcIP = p.HasDataCalcStdVI = p.HasDataCalcStdIP = false;
    });
    step([&] {
        p.RecipID.redim(0);
        p.DuplicOf.redim(0);
        p.ElecType.redim(0);
        p.CableIndex.clear();
        p.ElecNumberIndex.clear();
        p.ElecLookup.redim(0, 0);
    });
    step([&] {
        p.MeshX.redim(0);
        p.MeshY.redim(0);
        p.MeshZ.redim(0);
        p.MeshNX = p.MeshNY = p.MeshNZ = 0;
        p.MeshStrides.fill(0);
        p.MeshPresent = false;
        p.MeshNodes.redim(2, 0);
        p.MeshElems.redim(7, 0);
        p.ElemBoundary.redim(0);
        p.BoundaryCodes.redim(0);
    });
    step([&] {
        p.UseTopography = false;
        p.nTopo = 0;
        p.TopoX.redim(0);
        p.TopoY.redim(0);
        p.TopoZ.redim(0);
    });
    step([&] {
        p.NodeFlag.redim(0);
        p.ElemConductivity.redim(0);
    });
    step([&] {
        p.DataVI.redim(0);
        p.DataCalcVI.redim(0);
        p.DataI.redim(0);
        p.SkipFlag.redim(0);
        p.DataStdVI.redim(0);
        p.DataCalcStdVI.redim(0);
        p.IPWindowsToMerge = 0;
    });
    step([&] { p.ForegroundBox.fill(0); });
    step([&] {
        p.ElemIP.redim(0);
        p.DataCalcIP.redim(0, 0);
        p.DataIP.redim(1, 0);
    });
    step([&] {
        p.ModelIP = false;
        p.IPScale = 1000.0;
    });
    step([&] {
        p.DataStdIP.redim(0, 0);
        p.DataCalcStdIP.redim(0);
    });
    step([&] { p.ResModelImported = p.IPModelImported = false; });
    step([&] { p.MessagesAnswer = 0; });
}
