// For tests: the engine as a new process has it, with default settings and an empty survey.
#pragma once

#include "engine/config/settings.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/workspace.h"

inline void freshEngine() {
    engineSettings() = EngineSettings{};
    globalElectrodes().clear();
    globalDataset().clear();
    globalTopography().clear();
    globalMesh().clear();
    globalWorkspace().clear();
    globalInversion().clear();
}
