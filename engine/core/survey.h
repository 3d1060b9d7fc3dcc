// The survey the engine works on: electrodes, quadrupole data and topography (the mesh with its model
// is in engine/mesh/mesh.h, the forward solver's workspace and the inversion state in
// engine/solver/workspace.h). One instance of each lives for the whole process and is reached through
// the accessors at the bottom; ElectrodeSet and Dataset are also used as local objects (imports,
// sequence generation).
//
// No operation throws. A failed allocation in an operation that reports writes ERR "Error: Memory"
// and answers false; the count of a set is never raised by a failed operation.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// The largest coordinate or elevation, in metres, that a reader takes from a file: beyond it the mesh and
// the geometric factors lose every digit of the survey's own extent, and sums of positions come near the
// double range. The main program holds positions to the same bound.
inline constexpr double kPositionBound = 1e7;
// True for a finite value within kPositionBound of 0 (false for NaN).
inline bool withinPositionBound(double value) {
    return std::fabs(value) <= kPositionBound;
}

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

// The process-wide survey. The objects are created together on first use, in the order electrode
// set, data set, topography, and destroyed in reverse order at exit; createSurveyObjects() makes that
// happen at start-up. The mesh, the solver workspace and the inversion state have their own
// accessors beside their types (engine/mesh/mesh.h, engine/solver/workspace.h).
void createSurveyObjects();
ElectrodeSet &globalElectrodes();
Dataset &globalDataset();
Topography &globalTopography();

// One byte per electrode, filled only by ElectrodeSet::markRemoteElectrodes; keeps its last
// content when the electrodes change.
ByteVector &remoteElectrodeFlags();
