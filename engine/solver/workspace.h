// The forward solver's working data and the inversion's state, one process-wide instance of each.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/solver/forwardoptions.h"

// Where the electrodes sit on the mesh and the order of the current electrodes; the forward solver
// gives every member its content (locate.h says what each pair list holds).
struct ElectrodeLocation {
    std::uint64_t pairCount = 0;
    IndexVector pairFirst, pairSecond;
    DoubleVector pairWeight;
    IndexVector pairDatum, electrodeNode, pairStart, pairLength, pairSlot;
    DoubleVector weightSlope;
};

// The forward solver's working data.
class SolverWorkspace {
public:
    SolverWorkspace() { clear(); }

    // Both flags false, the centroid and the counter 0, every vector and matrix freed.
    void clear();

    bool skipTxWithoutRx = false;
    DoubleMatrix potentials;     // one row per electrode, one column per node position
    DoubleVector calcResistance; // per quadrupole; -1 = not computed
    // per quadrupole with weight slopes (locate.h), its reading through A and B less that through M and N
    DoubleVector readingGap;
    DoubleVector calcIpResponse;          // per quadrupole
    DoubleVector calcResistanceInvStd;    // per quadrupole
    DoubleVector calcIpInvStd;            // per quadrupole
    DoubleMatrix systemMatrix;            // band matrix, one row per node position
    bool centroidFixed = false;           // while false the forward set-up recomputes dataCentroid
    std::array<double, 3> dataCentroid{}; // mean position of the quadrupoles' electrodes
    ElectrodeLocation electrodeLocation;
    DoubleMatrix elementMatrices; // one row per model cell, 26 columns
    // The fields through which the Jacobian products read each pair (forwardsolve.h): with point
    // sources the potentials themselves (pointSourceFields), else the point-source fields of every
    // electrode, solved on first use after each forward solve that keeps its fields (skipTxWithoutRx
    // off), for that solve's conductivities and options.
    bool pointSourceFields = true;
    bool readingFieldsCurrent = false;
    // readingFields holds, in place of the fields, each electrode's reading field less its field of the
    // same model: what the next model's reading fields start from (holdReadingCorrections).
    bool readingCorrections = false;
    DoubleMatrix readingFields; // one row per electrode, one column per node position
    DoubleMatrix unitBand;      // the band matrix of unit conductivity, for the closed-form sources
    DoubleVector fieldConductivity;
    // What a layered ground's image weights add to the products (jacobian.cpp): each interface's reading of
    // every pair, column by column, for the fields' model, its pair weights and its reading fields. Computed
    // by the first product that needs them and kept until the fields or the reading fields are solved again.
    bool layerReadingsCurrent = false;
    DoubleVector layerReadings;
    DoubleVector layerQuadrupoleReadings; // the same summed over each quadrupole's weighted pairs
    // The options the fields were solved with; layerImages: their right-hand sides had a layered ground's
    // images.
    ForwardSolveOptions fieldOptions;
};

// Per-cell roughness weights of the inversion, one element per model cell.
class InversionState {
public:
    void clear();

    DoubleVector roughnessWeightX;
    DoubleVector roughnessWeightY;
    DoubleVector roughnessWeightZ;
};

// The process-wide workspace and inversion state, created on first use.
SolverWorkspace &globalWorkspace();
InversionState &globalInversion();
