/*
 * Turns the project's settings into a filled preview mesh and writes the two files the viewer
 * opens. The build works in place on the project: terrain surface, node mesh, electrodes, grid
 * adaptation and element fill follow in that order, each step using what the earlier ones left
 * there. The mesh is marked present only after the last step, so a build that stops early is never
 * taken for a finished one. Writing the files refills the elements first, so it expects a mesh
 * that has been built.
 */
#include "mainapp/mesh/preview.h"

#include "mainapp/mesh/adapt.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/terrain.h"
#include "mainapp/mesh/viewerfile.h"
#include "mainapp/project/numbers.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

std::string nodeCounts(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    return std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz);
}

// An imported model is kept by a new mesh of the same node counts (its elements are the same cells); a mesh
// of other counts makes it meaningless, so it is cleared and the settings' model fills the elements.
void dropImportedModels(Project &p, const MeshChannel &channel, const std::array<std::int32_t, 3> &before) {
    // The project already holds the new counts here; `before` is the caller's copy from ahead of
    // the build. The order counts too: 20 x 30 x 10 and 30 x 20 x 10 differ although their totals
    // agree.
    if (before == std::array<std::int32_t, 3>{p.meshNx, p.meshNy, p.meshNz})
        return;
    // The two flags are independent: false handles resistivity, true handles IP, and each cleared
    // model gets its own message.
    for (const bool ip : {false, true}) {
        bool &imported = ip ? p.ipModelImported : p.resModelImported;
        if (!imported)
            continue;
        imported = false;
        channel.write(std::string("Imported ") + (ip ? "IP" : "resistivity") + " model cleared: made for " +
                      nodeCounts(before[0], before[1], before[2]) + ", the new mesh has " +
                      nodeCounts(p.meshNx, p.meshNy, p.meshNz) +
                      ".\r\nThe elements take the background and anomalies of the settings.\r\n");
    }
}

// The first surface point beyond the physical bound, as "x y z" text; empty when there is none. The readers
// refuse such points; one that comes another way must not reach the surface's arithmetic.
std::string pointBeyondBound(const TopoPoints &points) {
    // Stops at the first point with a coordinate out of bounds, and its text always contains the
    // two separating spaces, so an empty result can only mean that no point was refused.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!withinCoordinateBound(points.x[i]) || !withinCoordinateBound(points.y[i]) ||
            !withinCoordinateBound(points.z[i]))
            return numberText(points.x[i]) + " " + numberText(points.y[i]) + " " + numberText(points.z[i]);
    return {};
}

} // namespace

MakeMeshOutcome makePreviewMesh(Project &p, const MeshChannel &channel, std::string &adaptWarning) {
    try {
        // Cleared before anything can fail: the early returns and the catch below all leave the
        // project without a valid mesh.
        p.meshPresent = false;
        const bool withElectrodes = itemNumber(p, meshitem::kElecInTopography) == 1;
        // Electrodes count as terrain points only when item 49 is 1, so a project without
        // topography points can still get a surface from its electrodes. With no points at all the
        // mesh is flat, whatever item 48 says.
        const std::int64_t points = p.nTopo + (withElectrodes ? p.nElec : 0);
        p.useTopography = itemNumber(p, meshitem::kFlatGrid) != 1 && points != 0;
        std::vector<double> surface;
        if (p.useTopography) {
            // Checked before the surface is formed. The refusal returns instead of throwing, so it
            // is logged under its own source and gives Failed, not SettingsFailed.
            if (const std::string far = pointBeyondBound(projectTopography(p, withElectrodes));
                !far.empty()) {
                p.logError(kErrorNumber, "BinandSort",
                           "The topography point " + far + " lies beyond +/-" + numberText(kMaxCoordinate) +
                               " m: the terrain surface cannot be formed.");
                return MakeMeshOutcome::Failed;
            }
            if (!prepareSurfaceElevations(p, channel, surface))
                return MakeMeshOutcome::Failed;
        }
        // Copied before the build, because afterwards the project's counts describe the new mesh.
        const std::array<std::int32_t, 3> before{p.meshNx, p.meshNy, p.meshNz};
        const NodeMeshResult built = buildNodeMesh(p, p.useTopography ? &surface : nullptr);
        if (built == NodeMeshResult::TerrainBelowBottom)
            return MakeMeshOutcome::TerrainBelowBottom;
        if (built != NodeMeshResult::Built)
            return MakeMeshOutcome::Failed;
        // Runs only once the node mesh stands, so a failed build keeps the imported model, and
        // before the fill, which must see the cleared flags.
        dropImportedModels(p, channel, before);
        double update = 0, adapt = 0;
        // Both items are read before either is acted on: text in item 53 stops the build before
        // item 50 has moved an electrode.
        if (!itemWholeNumber(p, meshitem::kUpdateZSurface, update) ||
            !itemWholeNumber(p, meshitem::kAdaptGrid, adapt))
            throw std::runtime_error("Type mismatch: items 50 and 53 must each hold a number");
        // Elevations are updated before the adaptation, which therefore works with the electrodes
        // where they now lie.
        if (update == 1) {
            updateElectrodeElevations(p);
            if (channel.electrodesMoved)
                channel.electrodesMoved();
        }
        // Cleared even when item 53 is not 1, so a warning from an earlier build does not linger.
        adaptWarning.clear();
        if (adapt == 1 && adaptMeshToElectrodes(p, adaptWarning) == AdaptResult::SomeLeft)
            channel.write(adaptWarning + "\r\n");
        fillResistivityAndIpBlocks(p);
        p.meshPresent = true;
        channel.write("Mesh Generated\r\n");
        return MakeMeshOutcome::Built;
    } catch (const std::exception &failure) {
        // An exception from any step ends here, not only the one for items 50 and 53, and gives
        // the same outcome.
        p.logError(kErrorNumber, "cmdmakeMesh_click", failure.what());
        return MakeMeshOutcome::SettingsFailed;
    }
}

std::string previewScript(const std::string &dataPath, double cx, double cy, double cz,
                          const viewerscript::SectionDisplay &display) {
    return viewerscript::writeSectionsScript(dataPath, {numberText(cx), numberText(cy), numberText(cz)},
                                             display);
}

bool writePreviewFiles(Project &p, const std::string &folder, const std::string &model,
                       const std::string &script, const std::array<double, 3> &centre) {
    std::error_code made;
    // The error code is not examined: a folder that cannot be made shows up below, when the script
    // inside it cannot be opened.
    std::filesystem::create_directories(folder, made);
    {
        // Binary mode keeps the script's CR LF endings as they are on every platform.
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << previewScript(model, centre[0], centre[1], centre[2]);
        // Closing flushes the buffer, so the test after it also catches a write that fails only at
        // that point, such as on a full disk.
        out.close();
        if (!out) {
            p.logError(kErrorNumber, "cmdViewMesh_click",
                       "Error: the viewer script " + script + " cannot be written.");
            return false;
        }
    }
    // The preview always carries an IP model.
    fillResistivityAndIpBlocks(p, IpModelFill::Always);
    // The script is already on disk at this point and stays there when the model fails; only the
    // return value tells the caller not to start the viewer.
    if (writeModelViewerFile(p, model, "RHO") != VwerResult::Written) {
        p.logError(kErrorNumber, "cmdViewMesh_click",
                   "Error: the model file " + model + " could not be written: the viewer is not started.");
        return false;
    }
    return true;
}
