// A survey that owns its objects, for the solver's tests: the kernels' problem object over its own
// topography, electrodes, data set, mesh and workspace, and the forward options a test tunes.
#pragma once

#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/forward.h"
#include "engine/solver/problem.h"
#include "engine/solver/workspace.h"

struct TestSurvey {
    Topography topography;
    ElectrodeSet electrodes;
    Dataset data;
    Mesh mesh;
    SolverWorkspace workspace;
    ForwardOptions options;

    SurveyProblem problem() { return {electrodes, data, topography, mesh, workspace}; }
};
