// Where the electrodes sit on the mesh, and the electrode pairs whose potentials make up each
// quadrupole.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/problem.h"
#include "engine/solver/workspace.h"

// The electrode pairs of the workspace. Electrodes are numbered in workspace order: by decreasing
// use over the A, B, M and N slots of the quadrupoles.
struct PairFields {
    std::uint64_t &pairCount;   // 4 per quadrupole, 8 per quadrupole read through both dipoles
    IndexVector &pairFirst;     // per pair, the electrode whose field is solved for
    IndexVector &pairSecond;    // per pair, the electrode at whose node that field is read
    DoubleVector &pairWeight;   // per pair, +1 or -1; +1/2 or -1/2 when its quadrupole is read both ways
    IndexVector &pairDatum;     // per pair, the quadrupole
    IndexVector &electrodeNode; // per workspace electrode, its mesh node
    IndexVector &pairStart;     // per workspace electrode, its first pair
    IndexVector &pairLength;    // per workspace electrode, its number of pairs
    IndexVector &pairSlot; // per pair, its place in its quadrupole: 0 (A, M), 1 (A, N), 2 (B, M), 3 (B, N)
};
PairFields pairFields(SolverWorkspace &workspace);

// The same lists, read-only.
struct ConstPairFields {
    const std::uint64_t &pairCount;
    const IndexVector &pairFirst, &pairSecond;
    const DoubleVector &pairWeight;
    const IndexVector &pairDatum, &electrodeNode, &pairStart, &pairLength, &pairSlot;
};
ConstPairFields pairFields(const SolverWorkspace &workspace);

// Whether a pair count suits the quadrupole count: four pairs for each quadrupole and four more for each
// one read through both of its dipoles.
inline bool pairCountFits(std::uint64_t pairs, std::uint64_t quads) {
    return pairs % 4 == 0 && pairs >= 4 * quads && pairs <= 8 * quads;
}

// The value of a quadrupole from its four slot values in slot order (A M, A N, B M, B N): the one order
// of addition, whichever fields read them.
inline double sumOfQuadrupole(const double *bySlot) {
    return ((bySlot[0] + bySlot[1]) + bySlot[2]) + bySlot[3];
}

// The value of every quadrupole from the weighted value of each pair (in pair order): each slot the sum of
// its pairs (one, or two read from either side, which add to the same bits in either order), then
// sumOfQuadrupole. bySlot is scratch of four values per quadrupole.
void quadrupoleValues(const ConstPairFields &f, const double *pairValues, std::vector<double> &bySlot,
                      double *values, std::size_t quads);

// Places every electrode on its nearest real node and builds the pair lists (see PairFields). A quadrupole's
// four pairs are read through the fields of one of its dipoles: the one in the more resistive ground by
// `conductivity` (one per cell; the mean within two cells of each node), else the one in the larger cells.
// Where neither tells them apart, the quadrupole is read through both dipoles and the two values averaged;
// on a ground that is one plane over a uniform model, where either reading is exact, through the dipole
// whose first electrode by position (x, y, z) comes first. The value depends on the model and the geometry
// alone, never on the order of the electrode list or the rest of the data set. Without a model the mesh and
// the positions decide. An electrode index that is not below the electrode count (a remote pole included) or
// an electrode at a position that is not a finite number writes ERR "Error: Bad Parameter" and answers false.
bool locateElectrodes(JobContext &job, const SurveyProblem &problem,
                      const DoubleVector *conductivity = nullptr);
