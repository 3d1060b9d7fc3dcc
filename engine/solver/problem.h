// The survey a kernel works on: topography, electrodes, data set, mesh and the solver's workspace,
// handed over as one object instead of piece by piece. It holds references only; the objects belong to
// the process (globalSurveyProblem) or to whoever builds a survey of its own (a reduced survey, the
// inversion's usable data, a test).
#pragma once

#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/workspace.h"

struct SurveyProblem {
    ElectrodeSet &electrodes;
    Dataset &dataset;
    Topography &topography;
    Mesh &mesh;
    SolverWorkspace &workspace;

    // The same survey with another data set (the inversion's usable quadrupoles).
    SurveyProblem withDataset(Dataset &other) const {
        return {electrodes, other, topography, mesh, workspace};
    }
};

// The process-wide survey.
SurveyProblem globalSurveyProblem();
