/*
 * Binds the global objects into one record, in its member order.
 */
#include "engine/solver/problem.h"

SurveyProblem globalSurveyProblem() {
    return {globalElectrodes(), globalDataset(), globalTopography(), globalMesh(), globalWorkspace()};
}
