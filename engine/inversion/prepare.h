// RUNINVERSION's work on the survey: the usable quadrupoles, the mesh when there is none, the starting
// models completed from the background values, the forward set-up, the data and roughness weights, the
// resistivity phase and then, with IP modelling, the IP phase; afterwards the inverted models go to the
// mesh and the calculated data, data weights and standard deviations to the workspace and the data set,
// where SAVEMESH and SAVECONFIGURATION find them.
#pragma once

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/inversion/driver.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/problem.h"
#include "engine/solver/workspace.h"

// The quadrupoles of `dataset` whose skip byte is 0, in their order, with all their values. False, with
// ERR "Error: Memory", when they cannot be copied.
bool usableQuadrupoles(const Dataset &dataset, Dataset &usable);

// One entry per quadrupole of `dataset`: -1 at every quadrupole whose skip byte is not 0, the values of
// `usable` (one per usable quadrupole, in order) at the others; -1 everywhere when `usable` does not
// hold one value per usable quadrupole. False, with ERR "Error: Memory", when `out` cannot be sized.
bool spreadOverDataset(const DoubleVector &usable, const Dataset &dataset, DoubleVector &out);

// Inverts the usable data of the problem's data set into the mesh's conductivity and, with model_ip,
// chargeability. The phases work on the survey in the inversion's own order (inversionorder.h), so that
// the order of the electrode and data rows changes no result; the IDP lines, the iteration files and
// the results written back keep the data set's order. The workspace's fields and pair lists are left
// in the inversion's order. True after success (and at once, after the removal line, for a data set without
// quadrupoles). False when a step failed: it has reported (a memory shortage anywhere, the results'
// write-back included, is ERR "Error: Memory"), and the job tree is cancelled unless the mesh generation
// failed. After a failure the data set is unchanged, except when a phase kept the model of its last good
// iteration (invertModel): that model and its data are written back as after success, the job tree is
// not cancelled, and keepResultOfFailedCommand lets the script's saving commands write them.
bool runInversion(JobContext &job, const InversionOptions &options, const SurveyProblem &problem,
                  InversionState &inversion);

// The forward set-up, the data weights (absent values weigh 0), the roughness weights and the two
// phases on the inversion's data set (the problem's, the usable quadrupoles), improving the two starting
// models in place. A phase that kept its last good model ends the run there. `output` goes to both
// phases (invertModel).
PhaseEnd prepareInversion(JobContext &job, const InversionOptions &options, const SurveyProblem &problem,
                          InversionState &inversion, DoubleVector &conductivity, DoubleVector &chargeability,
                          const PhaseOutput &output = {});
