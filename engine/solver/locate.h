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
    DoubleVector &pairWeight;   // per pair, its sign (+1 or -1) times the weight of its dipole's reading
    IndexVector &pairDatum;     // per pair, the quadrupole
    IndexVector &electrodeNode; // per workspace electrode, its mesh node
    IndexVector &pairStart;     // per workspace electrode, its first pair
    IndexVector &pairLength;    // per workspace electrode, its number of pairs
    // per pair, its place in its quadrupole, 0 (A, M), 1 (A, N), 2 (B, M), 3 (B, N), plus
    // kThroughMN when it is read through the fields of M and N
    IndexVector &pairSlot;
    // per quadrupole, where the weights follow the model: the change of the weight of the reading through
    // A and B with the sum of the mean conductivities around A and B, then with the one around M and N (the
    // weight of the reading through M and N changes the other way); empty where no weight follows the model
    DoubleVector &weightSlope;
};
PairFields pairFields(SolverWorkspace &workspace);

// The same lists, read-only.
struct ConstPairFields {
    const std::uint64_t &pairCount;
    const IndexVector &pairFirst, &pairSecond;
    const DoubleVector &pairWeight;
    const IndexVector &pairDatum, &electrodeNode, &pairStart, &pairLength, &pairSlot;
    const DoubleVector &weightSlope;
};
ConstPairFields pairFields(const SolverWorkspace &workspace);

// Whether the field of workspace electrode w reads a pair of weight other than 0. A solve that skips
// electrodes, and the completion of its fields, take the others as those without pairs (with
// PairReadings::Both the weights of the solve's model decide which they are).
template <class Fields> bool readsAnyPair(const Fields &f, std::size_t w) {
    const auto start = static_cast<std::size_t>(f.pairStart[w]),
               length = static_cast<std::size_t>(f.pairLength[w]);
    for (std::size_t p = start; p < start + length; ++p)
        if (f.pairWeight[p] != 0)
            return true;
    return false;
}

// Added to the slot of a pair read through the fields of M and N.
constexpr std::int64_t kThroughMN = 4;

// The cells whose mean conductivity is the ground around a node: those within two cells of it, cells
// [i0, i1) x [j0, j1) x [k0, k1).
struct CellsAround {
    std::size_t i0, i1, j0, j1, k0, k1;
    std::size_t count() const { return (i1 - i0) * (j1 - j0) * (k1 - k0); }
    bool contains(std::size_t i, std::size_t j, std::size_t k) const {
        return i >= i0 && i < i1 && j >= j0 && j < j1 && k >= k0 && k < k1;
    }
};
CellsAround cellsAroundNode(const Mesh &mesh, std::size_t node);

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

// The value of every quadrupole from the value each pair reads (in pair order, before its weight): each
// slot the sum of its weighted pairs (one, or two read from either side, which add to the same bits in
// either order), then sumOfQuadrupole. With gaps (one per quadrupole), a quadrupole with weight slopes also
// gets its reading through A and B less its reading through M and N there, each added as sumOfQuadrupole
// (the others 0). bySlot is scratch.
void quadrupoleValues(const ConstPairFields &f, const double *pairValues, std::vector<double> &bySlot,
                      double *values, std::size_t quads, double *gaps = nullptr);

// Places every electrode on its nearest real node and builds the pair lists (see PairFields). A quadrupole's
// four pairs are read through the fields of one of its dipoles, or through both, the two values weighted.
// With a model (`conductivity`, one per cell) the weights follow the relative difference of the sums of the
// mean conductivities within two cells of the dipoles' electrodes, smoothly, so that the value is continuous
// in the model: where the sums differ by less than a tie they are those of a uniform ground (both equally,
// or the dipole in the larger cells alone) and do not change with the model; beyond it the dipole in the
// more resistive ground takes over, and reads alone once the sums differ clearly; the dipole in the larger
// cells is favoured by as much as one margin of that difference.
// Without a model the larger cells decide, else on a ground that is one plane (where either reading is
// exact) the dipole whose first electrode by position (x, y, z) comes first, else both equally. The value
// depends on the model and the geometry alone, never on the order of the electrode list or the rest of the
// data set. An electrode index that is not below the electrode count (a remote pole included) or an
// electrode at a position that is not a finite number writes ERR "Error: Bad Parameter" and answers false.
//
// With PairReadings::Both every quadrupole has the pairs of both readings, a reading of weight 0 among them
// (it adds nothing to the value): the lists then depend on the positions alone and only the weights follow
// the model, as an inversion needs, whose trials, kept fields and completions rely on the lists staying.
enum class PairReadings { Weighted, Both };
bool locateElectrodes(JobContext &job, const SurveyProblem &problem,
                      const DoubleVector *conductivity = nullptr,
                      PairReadings readings = PairReadings::Weighted);
