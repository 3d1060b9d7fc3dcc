// The survey the engine works on: electrodes, quadrupole data, topography, mesh with its model,
// forward-solver workspace and inversion state. One instance of each lives for the whole process
// and is reached through the accessors at the bottom; ElectrodeSet and Dataset are also used as
// local objects (imports, sequence generation).
//
// No operation throws. A failed allocation in an operation that reports writes ERR "Error: Memory"
// and answers false; the count of a set is never raised by a failed operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// Electrodes, one position per electrode in every per-electrode array. A byte flag is 0 for false
// and non-zero for true.
class ElectrodeSet {
public:
    ElectrodeSet() { clear(); }

    // Far points and count 0, every per-electrode array and the cable names freed.
    void clear();

    // One element appended to each of the twelve arrays, then count + 1. The cable names are not
    // touched.
    bool addElectrode(const double &xValue, const double &yValue, const double &zValue,
                      const double &terrainValue, const std::uint8_t &canTransmitValue,
                      const std::uint8_t &canReceiveValue, const std::uint8_t &isRemoteValue,
                      const std::uint8_t &isBoreholeValue, const std::int64_t &cableIndexValue,
                      const std::int64_t &electrodeNumberValue, const std::uint8_t &skipValue,
                      const std::uint8_t &rollValue);

    // Appends twelve arrays in the argument order of addElectrode, count + their length. False
    // without a message, and nothing changed, unless every array has the length of the x array.
    bool appendElectrodes(const DoubleVector &xValues, const DoubleVector &yValues,
                          const DoubleVector &zValues, const DoubleVector &terrainValues,
                          const ByteVector &canTransmitValues, const ByteVector &canReceiveValues,
                          const ByteVector &isRemoteValues, const ByteVector &isBoreholeValues,
                          const IndexVector &cableIndexValues, const IndexVector &electrodeNumberValues,
                          const ByteVector &skipValues, const ByteVector &rollValues);

    // Places the four points that stand for a remote pole in geometric factors, from the extents
    // of the electrodes that are not remote. They are not moved by later changes of the set.
    void placeFarPoints();

    // Rebuilds remoteElectrodeFlags() from this set: one byte per electrode, 1 for an electrode
    // farther (strictly) from the centre of the non-remote electrodes' box, in the 1-norm, than five
    // times the sum of the box's extents. Empty when there is no non-remote electrode.
    void markRemoteElectrodes() const;

    std::array<std::array<double, 3>, 4> farPoints{}; // x, y, z of each far point
    std::uint64_t count = 0;
    DoubleVector x;
    DoubleVector y;
    DoubleVector z;
    DoubleVector terrainElevation; // mirror level of the image terms in geometric factors
    ByteVector canTransmit;        // may be A or B
    ByteVector canReceive;         // may be M or N
    ByteVector isRemote;           // negative type in files; left out of the electrode extents
    ByteVector isBorehole;         // type 1 or -1 in files
    IndexVector cableIndex;        // 0-based position in cableNames
    IndexVector electrodeNumber;   // 0-based number on the cable
    WStringList cableNames;
    ByteVector skip;
    ByteVector roll;
};

// Quadrupoles: column q of `quadrupoles` holds the electrode positions A, B, M, N of quadrupole q
// (-1 for a remote pole); the per-quadrupole arrays use -1 for an absent value.
//
// The per-quadrupole values are passed in this order: A, B, M, N, geometric factor, skip byte,
// current, resistance, chargeability, resistance standard deviation, chargeability standard
// deviation.
class Dataset {
public:
    // True when two of A, B, M, N other than -1 name the same electrode. Such a quadrupole is
    // silently dropped by addQuadrupole and setQuadrupole, which then answer true.
    static bool isDegenerate(std::int64_t a, std::int64_t b, std::int64_t m, std::int64_t n);

    // Count 0, the matrix (0 x 0) and every per-quadrupole array freed.
    void clear();

    // Appends one quadrupole, count + 1, unless it is degenerate.
    bool addQuadrupole(const std::int64_t &a, const std::int64_t &b, const std::int64_t &m,
                       const std::int64_t &n, const double &factor, const std::uint8_t &skipValue,
                       const double &currentValue, const double &resistanceValue,
                       const double &chargeabilityValue, const double &resistanceStdValue,
                       const double &chargeabilityStdValue);

    // 4 x n matrix and n-element arrays, all zero, count 0: room for setQuadrupole, to be closed
    // by truncate. On failure the data set is left empty.
    bool resize(std::size_t n);

    // Keeps the first n quadrupoles of the arrays, count = n; n = 0 empties everything. False, and
    // nothing changed, when an array holds fewer than n elements.
    bool truncate(std::size_t n);

    // Writes quadrupole p in place (count unchanged) unless it is degenerate. The matrix column is
    // written only when the matrix has 4 rows. False, and nothing changed, when p is not below the
    // length of the arrays.
    bool setQuadrupole(std::size_t p, const std::int64_t &a, const std::int64_t &b, const std::int64_t &m,
                       const std::int64_t &n, const double &factor, const std::uint8_t &skipValue,
                       const double &currentValue, const double &resistanceValue,
                       const double &chargeabilityValue, const double &resistanceStdValue,
                       const double &chargeabilityStdValue);

    // Appends the quadrupoles of eleven arrays, count + their length. Degenerate quadrupoles are
    // kept. False without a message, and nothing changed, unless every array has the length of A.
    bool appendQuadrupoles(const IndexVector &a, const IndexVector &b, const IndexVector &m,
                           const IndexVector &n, const DoubleVector &factors, const ByteVector &skipValues,
                           const DoubleVector &currentValues, const DoubleVector &resistanceValues,
                           const DoubleVector &chargeabilityValues, const DoubleVector &resistanceStdValues,
                           const DoubleVector &chargeabilityStdValues);

    // Keeps, in their order, the quadrupoles whose mask byte is non-zero. A mask whose length is not
    // the count writes ERR "Error: Software Bug" and ERR "No quadrupole" and answers false.
    bool keepSelected(const ByteVector &mask);

    std::uint64_t count = 0;
    IndexMatrix quadrupoles; // 4 rows (A, B, M, N), one column per quadrupole
    DoubleVector geometricFactors;
    DoubleVector current;
    DoubleVector resistance;
    DoubleVector chargeability;
    ByteVector skip; // 1 = quadrupole not used
    DoubleVector resistanceStd;
    DoubleVector chargeabilityStd;

private:
    // Every per-quadrupole array holds at least n elements.
    bool arraysHold(std::size_t n) const;
    // Keeps the quadrupoles at the given positions, in that order; "Error: Memory" and false when the
    // reduced arrays cannot be built (the data set then stays as it was).
    bool keepPositionsInOrder(const IndexVector &kept);
};

using SurfaceCoordinateList = ContainerList<DoubleVector>;

// Surfaces as point clouds: element i of the three lists holds the x, y and z of surface i's
// points; isTopography is 1 for the ground surface and 0 for a layer surface.
class Topography {
public:
    void clear();

    SurfaceCoordinateList surfaceX;
    SurfaceCoordinateList surfaceY;
    SurfaceCoordinateList surfaceZ;
    ByteVector isTopography;
};

// A hexahedral mesh on a lattice of nx x ny x nz node positions.
//
// Node position (i, j, k), i along x, j along y, k along z, is column i + nx x (j + ny x k) of
// `nodes`; cell (i, j, k) is column i + cx x (j + cy x k) of `cellCorners` and the element of the
// same number of every per-cell array.
//
// The outermost position at both ends of each axis (i = 0 or nx - 1, j = 0 or ny - 1, k = 0 or
// nz - 1) is a ghost position outside the model grid; its coordinates carry no meaning. The model's
// own nodes are the inner (nx - 2) x (ny - 2) x (nz - 2) positions.
//
// Along x and y the coordinates grow with the position. Along z the lattice runs from the top
// down, as mesh generation builds it: the first inner layer (position k = 1, layer 0 of the
// model's nodes) is the top plane of the frame and k grows with depth.
//
// Corner c (0..7) of cell (i, j, k) is node position (i + 1 + bit 0 of c, j + 1 + bit 1 of c,
// k + 1 + bit 2 of c); corners 0 to 3 therefore form the cell's upper face and 4 to 7 its lower face.
class Mesh {
public:
    Mesh() { clear(); }

    // Sizes the mesh: nodes 3 x (nx ny nz), cellCorners 8 x (cx cy cz), nodeParity (content not
    // set), conductivity, chargeability and sensitivity filled with -1, nodeInForeground filled
    // with 1; then stores the six dimensions. The entity values and names, the mesh text and the
    // mesh generator's lists and matrices are not touched.
    // False without a message, and nothing changed, when a node count is 0, a cell count exceeds
    // its node count - 1, or the sizes overflow or need more memory than the machine has. When an
    // allocation fails all the same, the arrays it sizes are freed and the dimensions become 0.
    bool allocate(std::uint64_t nodesX, std::uint64_t nodesY, std::uint64_t nodesZ, std::uint64_t cellsX,
                  std::uint64_t cellsY, std::uint64_t cellsZ);

    // Frees every array, list and text and sets the six dimensions to 0.
    void clear();

    // nodeParity = 1 at the node positions whose i + j + k is odd, 0 elsewhere (sized to the node
    // count first when it differs). False only when it cannot be sized.
    bool setParityFlags();

    std::size_t nodeColumn(std::size_t i, std::size_t j, std::size_t k) const {
        return i + nx * (j + ny * k);
    }
    std::size_t cellColumn(std::size_t i, std::size_t j, std::size_t k) const {
        return i + cx * (j + cy * k);
    }
    // The node column of corner c of cell (i, j, k).
    std::size_t cornerNodeColumn(std::size_t i, std::size_t j, std::size_t k, unsigned c) const {
        return nodeColumn(i + 1 + (c & 1u), j + 1 + ((c >> 1) & 1u), k + 1 + ((c >> 2) & 1u));
    }

    DoubleMatrix nodes;      // 3 rows (x, y, z), one column per node position
    IndexMatrix cellCorners; // 8 rows, one column per cell
    ByteVector nodeParity;   // picks one of the two five-tetrahedron splits
    DoubleVector conductivity;
    DoubleVector chargeability;
    DoubleVector sensitivity;
    DoubleMatrix entityValues; // one row per extra quantity, one column per cell
    WStringList entityNames;
    WString meshText;
    std::uint64_t nx = 0;
    std::uint64_t ny = 0;
    std::uint64_t nz = 0;
    std::uint64_t cx = 0;
    std::uint64_t cy = 0;
    std::uint64_t cz = 0;
    std::array<IndexVector, 4> meshIndexLists;
    MatrixList meshMatrices;
    ByteVector nodeInForeground; // 1 = node of the foreground region
};

// Where the electrodes sit on the mesh and the order of the current electrodes; the forward solver
// gives the counter and the seven lists their content.
struct ElectrodeLocation {
    std::uint64_t counter = 0;
    std::array<IndexVector, 7> lists;
};

// The forward solver's working data.
class SolverWorkspace {
public:
    SolverWorkspace() { clear(); }

    // Both flags false, the centroid and the counter 0, every vector and matrix freed.
    void clear();

    bool skipTxWithoutRx = false;
    DoubleMatrix potentials;              // one row per electrode, one column per node position
    DoubleVector calcResistance;          // per quadrupole; -1 = not computed
    DoubleVector calcIpResponse;          // per quadrupole
    DoubleVector calcResistanceInvStd;    // per quadrupole
    DoubleVector calcIpInvStd;            // per quadrupole
    DoubleMatrix systemMatrix;            // band matrix, one row per node position
    bool centroidFixed = false;           // while false the forward set-up recomputes dataCentroid
    std::array<double, 3> dataCentroid{}; // mean position of the quadrupoles' electrodes
    ElectrodeLocation electrodeLocation;
    DoubleMatrix elementMatrices; // one row per model cell, 26 columns
};

// Per-cell roughness weights of the inversion, one element per model cell.
class InversionState {
public:
    void clear();

    DoubleVector roughnessWeightX;
    DoubleVector roughnessWeightY;
    DoubleVector roughnessWeightZ;
};

// The process-wide survey. The objects are created together on first use, in the order electrode
// set, data set, topography, mesh, workspace, inversion state, and destroyed in reverse order at
// exit; createSurveyObjects() makes that happen at start-up.
void createSurveyObjects();
ElectrodeSet &globalElectrodes();
Dataset &globalDataset();
Topography &globalTopography();
Mesh &globalMesh();
SolverWorkspace &globalWorkspace();
InversionState &globalInversion();

// One byte per electrode, filled only by ElectrodeSet::markRemoteElectrodes; keeps its last
// content when the electrodes change.
ByteVector &remoteElectrodeFlags();
