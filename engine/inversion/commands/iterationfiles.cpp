/*
 * Saves the files of one inversion iteration by lending the given models to the global mesh and
 * then running the ordinary configuration and mesh writers on the global state. Two scope guards
 * do the lending: one swaps the models in, the other spreads the workspace's vectors over the
 * global data set, and their destructors swap everything back on each way out. Other threads must
 * not use the mesh or the workspace meanwhile.
 */
#include "engine/inversion/commands/iterationfiles.h"

#include <utility>

#include "engine/config/settings.h"
#include "engine/config/writer.h"
#include "engine/core/files.h"
#include "engine/core/messagepaths.h"
#include "engine/core/messages.h"
#include "engine/inversion/prepare.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/workspace.h"

namespace {

// Holds the given models in the mesh for as long as it lives, and the mesh's own models meanwhile.
class MeshModels {
public:
    // Keeps references to the two vectors, which hold the mesh's own models until the destructor
    // swaps again, so they must outlive this object.
    MeshModels(Mesh &mesh, DoubleVector &conductivity, DoubleVector &chargeability)
        : mesh_(mesh), conductivity_(conductivity), chargeability_(chargeability) {
        std::swap(mesh_.conductivity, conductivity_);
        std::swap(mesh_.chargeability, chargeability_);
    }
    ~MeshModels() {
        std::swap(mesh_.conductivity, conductivity_);
        std::swap(mesh_.chargeability, chargeability_);
    }
    MeshModels(const MeshModels &) = delete;
    MeshModels &operator=(const MeshModels &) = delete;

private:
    Mesh &mesh_;
    DoubleVector &conductivity_;
    DoubleVector &chargeability_;
};

// The workspace's per-quadrupole vectors, one entry per usable quadrupole during the inversion, laid
// out over every quadrupole of the global data set for as long as it lives.
class SpreadWorkspace {
public:
    explicit SpreadWorkspace(SolverWorkspace &workspace) : workspace_(workspace) {}
    ~SpreadWorkspace() {
        if (spread_)
            exchange();
    }
    SpreadWorkspace(const SpreadWorkspace &) = delete;
    SpreadWorkspace &operator=(const SpreadWorkspace &) = delete;

    // Fills all four vectors before the workspace is touched, so a failure part way leaves it as
    // it was and the destructor has nothing to undo. With the third of four quadrupoles skipped,
    // 0.5, 0.25, 0.125 becomes 0.5, 0.25, -1, 0.125. Call it once per object: a second call would
    // overwrite the original vectors, which vectors_ holds after the first.
    bool spread(const Dataset &dataset) {
        if (!spreadOverDataset(workspace_.calcResistance, dataset, vectors_[0]) ||
            !spreadOverDataset(workspace_.calcIpResponse, dataset, vectors_[1]) ||
            !spreadOverDataset(workspace_.calcResistanceInvStd, dataset, vectors_[2]) ||
            !spreadOverDataset(workspace_.calcIpInvStd, dataset, vectors_[3]))
            return false;
        exchange();
        spread_ = true;
        return true;
    }

private:
    // Its own inverse: a second call restores the workspace, provided the pairs keep the order
    // used in spread().
    void exchange() {
        std::swap(workspace_.calcResistance, vectors_[0]);
        std::swap(workspace_.calcIpResponse, vectors_[1]);
        std::swap(workspace_.calcResistanceInvStd, vectors_[2]);
        std::swap(workspace_.calcIpInvStd, vectors_[3]);
    }

    SolverWorkspace &workspace_;
    DoubleVector vectors_[4];
    bool spread_ = false;
};

void reportWritten(const FilePath &path) {
    logCoded("ISP", WString("\"") + path.text() + WString("\""));
}

} // namespace

WString iterationFileName(std::uint64_t iteration, bool resistivityPhase) {
    FilePath base(defaultOutputBase());
    FilePath name(base.folder() + base.stem() + WString(resistivityPhase ? "_Rho" : "_IP") +
                  WString("_Iter_") + formatInteger(iteration + 1, WString(), WString("I64u")));
    return name.text();
}

bool saveIterationFiles(std::uint64_t iteration, bool resistivityPhase, const DoubleVector &conductivity,
                        const DoubleVector &chargeability, const Dataset &phaseData, JobContext &job) {
    const EngineSettings &settings = engineSettings();
    if (!settings.saveFullMesh && !settings.saveIterations)
        return true;
    // Copies are needed because the guard swaps its vectors while the parameters are const.
    // Declared before the guard, they are destroyed after it, once the mesh has its own models
    // back.
    DoubleVector conductivityCopy, chargeabilityCopy;
    if (!conductivityCopy.assign(conductivity) || !chargeabilityCopy.assign(chargeability))
        return failJob(job, msg::kMemory);
    Mesh &mesh = globalMesh();
    MeshModels models(mesh, conductivityCopy, chargeabilityCopy);
    const WString name = iterationFileName(iteration, resistivityPhase);

    if (settings.saveFullMesh) {
        const FilePath path(name + WString(".data"));
        SolverWorkspace &workspace = globalWorkspace();
        // Lives only in this block, so the workspace is compact again before the viewer file is
        // written.
        SpreadWorkspace spread(workspace);
        if (!spread.spread(globalDataset()))
            return failJob(job);
        if (!writeConfiguration(job, path, /*saveAsV1=*/false, globalElectrodes(), globalDataset(),
                                globalTopography(), mesh, workspace, globalInversion()))
            return false;
        // Reached only after the writer succeeded, so a failed file gets no ISP line.
        reportWritten(path);
    }
    if (settings.saveIterations) {
        const FilePath path(name + WString(".vwer"));
        WStringList options;
        if (!options.append(WString(resistivityPhase ? "RES" : "IP")) || !options.append(WString("BIN")) ||
            !options.append(WString("BOUNDS")))
            return failJob(job, msg::kMemory);
        if (!saveMesh(job, path, mesh, globalElectrodes(), phaseData, /*foregroundOnly=*/true, 0, options))
            return false;
        reportWritten(path);
    }
    return true;
}
