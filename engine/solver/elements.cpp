/*
 * Prepares the part of a forward model that depends on geometry and leaves it in the solver
 * workspace. prepareForwardSystem drives the run: it obtains and checks the mesh, locates the
 * electrodes, picks the reference point, integrates each cell as five tetrahedra, and then puts
 * the boundary terms on top of those coefficients. The boundary step needs both the reference
 * point and the finished matrices, so it comes after them. A cell's 26 coefficients follow one of
 * two corner-pair tables chosen by node parity, and the steps that touch them must choose the same
 * one.
 */
#include "engine/solver/elements.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <vector>

#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/mesh/cellsplit.h"

namespace {

// Position of the diagonal coefficient of each corner.
std::array<unsigned, 8> diagonalPositions(bool patternA) {
    std::array<unsigned, 8> out{};
    const CoefficientPairs &pairs = coefficientPairs(patternA);
    // Corners 0 to 7 land at 0, 7, 10, 13, 17, 20, 23, 25 for pattern A. Pattern B differs, with
    // corner 1 at 4, so positions from one pattern must not be used on a cell of the other.
    for (unsigned p = 0; p < pairs.size(); ++p)
        if (pairs[p][0] == pairs[p][1])
            out[pairs[p][0]] = p;
    return out;
}

struct NodePoint {
    double x, y, z;
};

NodePoint nodePoint(const Mesh &mesh, std::size_t node) {
    return {mesh.nodes(0, node), mesh.nodes(1, node), mesh.nodes(2, node)};
}

// The mixed term of one face corner: the face axis picks the component of the normal.
double mixedTerm(int axis, double area, const NodePoint &p, const NodePoint &r) {
    // With z = 0 as mirror plane, diffZ leads to the source and sumZ to its image. Each corner
    // takes a quarter of the area times the mean of the two terms, normal distance over squared
    // distance, hence area / 8. For an x face of area 8 and a corner 10 away along x, both points
    // at z = 0, that is 1 * 10 * (1/100 + 1/100) = 0.2.
    double h2 = (p.x - r.x) * (p.x - r.x) + (p.y - r.y) * (p.y - r.y);
    double sumZ = r.z + p.z, diffZ = r.z - p.z;
    double toImage = h2 + sumZ * sumZ, toSource = h2 + diffZ * diffZ;
    // A corner that coincides with the source or its image contributes nothing from that point
    // (its normal component is 0 there) instead of 0 / 0.
    if (axis == 2) {
        double a = toImage > 0 ? std::fabs(sumZ) / toImage : 0.0;
        double b = toSource > 0 ? std::fabs(diffZ) / toSource : 0.0;
        return area / 8 * (a + b);
    }
    double normal = axis == 0 ? std::fabs(r.x - p.x) : std::fabs(r.y - p.y);
    double bracket = (toImage > 0 ? 1 / toImage : 0.0) + (toSource > 0 ? 1 / toSource : 0.0);
    return area / 8 * normal * bracket;
}

// Adds the mixed terms of one face (corners in the order of the face table) to four coefficients.
void mixedBoundaryFace(int axis, const Mesh &mesh, double *coefficients,
                       const std::array<unsigned, 4> &positions, const std::array<std::size_t, 4> &nodes,
                       const NodePoint &reference) {
    std::array<NodePoint, 4> pts;
    std::array<double, 4> p{}, q{};
    for (int c = 0; c < 4; ++c) {
        pts[c] = nodePoint(mesh, nodes[c]);
        // Drops the coordinate along the face axis: x faces are measured in (y, z), y faces in (x,
        // z) and the bottom in (x, y).
        p[c] = axis == 0 ? pts[c].y : pts[c].x;
        q[c] = axis == 2 ? pts[c].y : pts[c].z;
    }
    double area = 0.5 * (std::fabs((p[1] - p[0]) * (q[2] - q[0]) - (q[1] - q[0]) * (p[2] - p[0])) +
                         std::fabs((q[3] - q[0]) * (p[2] - p[0]) - (p[3] - p[0]) * (q[2] - q[0])));
    for (int c = 0; c < 4; ++c)
        coefficients[positions[c]] += mixedTerm(axis, area, pts[c], reference);
}

} // namespace

const CoefficientPairs &coefficientPairs(bool patternA) {
    return patternA ? kCoefficientPairsA : kCoefficientPairsB;
}

const std::array<std::uint8_t, 20> &splitPattern(bool patternA) {
    return patternA ? kTetrahedraA : kTetrahedraB;
}

// Sorts the pair by its lattice offset. With a <= b the highest differing bit belongs to b, so dz
// is never negative, and neither is dy when dz is 0; those signs need no test. Pair (1, 2) has dx
// = -1, dy = 1 and gets column 9, while (0, 3) with dx = dy = 1 gets 4.
unsigned bandColumn(unsigned a, unsigned b) {
    int dx = static_cast<int>(b & 1u) - static_cast<int>(a & 1u);
    int dy = static_cast<int>((b >> 1) & 1u) - static_cast<int>((a >> 1) & 1u);
    int dz = static_cast<int>((b >> 2) & 1u) - static_cast<int>((a >> 2) & 1u);
    if (dz == 0) {
        if (dy == 0)
            return dx == 0 ? 0 : 1;
        if (dx == 0)
            return 2;
        return dx > 0 ? 4 : 9;
    }
    if (dx == 0 && dy == 0)
        return 3;
    if (dy == 0)
        return dx > 0 ? 5 : 8;
    // Here dx is 0 for each pair in the coefficient tables, since none of them is a space diagonal
    // of the cell. Pair (3, 5) has dy = -1 and gets 7.
    return dy > 0 ? 6 : 7;
}

bool tetrahedronStiffness(const double x[4], const double y[4], const double z[4], double out[4][4]) {
    double j[3][3];
    for (int r = 0; r < 3; ++r) {
        j[r][0] = x[r + 1] - x[0];
        j[r][1] = y[r + 1] - y[0];
        j[r][2] = z[r + 1] - z[0];
    }
    double c00 = j[1][1] * j[2][2] - j[1][2] * j[2][1];
    double c01 = j[1][2] * j[2][0] - j[1][0] * j[2][2];
    double c02 = j[1][0] * j[2][1] - j[1][1] * j[2][0];
    double det = j[0][0] * c00 + j[0][1] * c01 + j[0][2] * c02;
    // An exact zero would make the divisions below meaningless. A negative determinant only
    // reflects the order of the corners, and the volume takes its magnitude.
    if (det == 0) {
        logError(msg::kSoftwareBug);
        logError("funTetrahedron, DET=0");
        return false;
    }
    // Inverse by cofactors: inv[r][c] = cofactor(c, r) / det. The gradient of shape function k
    // (k = 1..3) is column k - 1 of the inverse.
    double inv[3][3];
    inv[0][0] = c00 / det;
    inv[1][0] = c01 / det;
    inv[2][0] = c02 / det;
    inv[0][1] = (j[0][2] * j[2][1] - j[0][1] * j[2][2]) / det;
    inv[1][1] = (j[0][0] * j[2][2] - j[0][2] * j[2][0]) / det;
    inv[2][1] = (j[0][1] * j[2][0] - j[0][0] * j[2][1]) / det;
    inv[0][2] = (j[0][1] * j[1][2] - j[0][2] * j[1][1]) / det;
    inv[1][2] = (j[0][2] * j[1][0] - j[0][0] * j[1][2]) / det;
    inv[2][2] = (j[0][0] * j[1][1] - j[0][1] * j[1][0]) / det;
    double g[4][3];
    for (int k = 1; k < 4; ++k)
        for (int d = 0; d < 3; ++d)
            g[k][d] = inv[d][k - 1];
    // The four shape functions sum to 1, so their gradients sum to 0 and, up to rounding, so does
    // each row of the result: a constant potential drives no current.
    for (int d = 0; d < 3; ++d)
        g[0][d] = -(g[1][d] + g[2][d] + g[3][d]);
    // For corners at the origin and one unit along each axis, det is 1 and the volume 1/6; g[0] is
    // (-1, -1, -1), so out[0][0] is 3/6 and out[0][1] is -1/6.
    double volume = std::fabs(det) / 6;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            out[a][b] = volume * (g[a][0] * g[b][0] + g[a][1] * g[b][1] + g[a][2] * g[b][2]);
    return true;
}

bool hexahedronElementMatrix(const double x[8], const double y[8], const double z[8],
                             const std::array<std::uint8_t, 20> &pattern, double out[8][8]) {
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            out[a][b] = 0;
    for (int t = 0; t < 5; ++t) {
        const std::uint8_t *c = &pattern[static_cast<std::size_t>(4 * t)];
        double tx[4], ty[4], tz[4], m[4][4];
        for (int v = 0; v < 4; ++v) {
            tx[v] = x[c[v]];
            ty[v] = y[c[v]];
            tz[v] = z[c[v]];
        }
        if (!tetrahedronStiffness(tx, ty, tz, m))
            return false;
        // Scatters the local 4 x 4 matrix to the cell's corners. Corners that share no tetrahedron
        // stay at 0, which is why 26 stored coefficients can stand for the whole symmetric matrix.
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                out[c[a]][c[b]] += m[a][b];
    }
    return true;
}

bool isSolverMesh(const Mesh &mesh) {
    // Four nodes are the least that leave one cell, as the outer node layer on either side bounds
    // none: nx = 4 gives cx = 1. Testing this first also keeps nx - 3 from falling below 1.
    if (mesh.nx < 4 || mesh.ny < 4 || mesh.nz < 4)
        return false;
    if (mesh.cx != mesh.nx - 3 || mesh.cy != mesh.ny - 3 || mesh.cz != mesh.nz - 3)
        return false;
    std::size_t nodes = mesh.nx * mesh.ny * mesh.nz, cells = mesh.cx * mesh.cy * mesh.cz;
    return mesh.nodes.rows() == 3 && mesh.nodes.columns() == nodes && mesh.nodeParity.count() == nodes &&
           mesh.cellCorners.columns() == cells;
}

namespace {

// Sizes a per-quadrupole vector to the count, filled with -1 when its length changes.
bool sizeQuadrupoleVector(DoubleVector &v, std::size_t count) {
    if (v.count() == count)
        return true;
    if (!v.allocate(count))
        return false;
    v.fill(-1.0);
    return true;
}

// The mean position of the quadrupoles' electrodes, each counted once per slot. Without quadrupoles
// it is the centre of the box of the real nodes, so that the boundary terms stay finite numbers. The
// sums are rounded once, so that the point, and with it every forward value, is the same whatever the
// order of the electrodes and the data.
std::array<double, 3> referencePoint(const ElectrodeSet &electrodes, const Dataset &dataset,
                                     const Mesh &mesh) {
    // One quadrupole on x = 0, 1, 2, 3 gives 6 / 4 = 1.5. Each slot must hold a real electrode
    // index, as it serves directly as a subscript.
    if (dataset.count != 0) {
        std::array<ExactSum, 3> sum;
        for (std::size_t q = 0; q < dataset.count; ++q)
            for (std::size_t s = 0; s < 4; ++s) {
                auto e = static_cast<std::size_t>(dataset.quadrupoles(s, q));
                sum[0].add(electrodes.x[e]);
                sum[1].add(electrodes.y[e]);
                sum[2].add(electrodes.z[e]);
            }
        double slots = 4.0 * static_cast<double>(dataset.count);
        return {sum[0].value() / slots, sum[1].value() / slots, sum[2].value() / slots};
    }
    std::array<double, 3> lo, hi;
    lo.fill(std::numeric_limits<double>::infinity());
    hi.fill(-std::numeric_limits<double>::infinity());
    // Starts at 1 and stops one short to leave out the outer node layer. isSolverMesh has already
    // ensured at least two real nodes per axis, so each axis gets a lower and an upper bound.
    for (std::size_t k = 1; k + 1 < mesh.nz; ++k)
        for (std::size_t j = 1; j + 1 < mesh.ny; ++j)
            for (std::size_t i = 1; i + 1 < mesh.nx; ++i) {
                std::size_t node = mesh.nodeColumn(i, j, k);
                for (std::size_t d = 0; d < 3; ++d) {
                    lo[d] = std::min(lo[d], mesh.nodes(d, node));
                    hi[d] = std::max(hi[d], mesh.nodes(d, node));
                }
            }
    return {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
}

void applyBoundaryConditions(const Mesh &mesh, SolverWorkspace &workspace, const IndexVector &codes) {
    auto code = [&](std::size_t face) { return face < codes.count() ? codes[face] : 1; };
    const std::array<unsigned, 8> diagA = diagonalPositions(/*patternA=*/true),
                                  diagB = diagonalPositions(/*patternA=*/false);
    const NodePoint reference{workspace.dataCentroid[0], workspace.dataCentroid[1],
                              workspace.dataCentroid[2]};
    // Faces: x min, x max, y min, y max, bottom, with their corners.
    static constexpr unsigned kFaceCorners[5][4] = {
        {0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {4, 5, 6, 7}};
    static constexpr int kFaceAxis[5] = {0, 0, 1, 1, 2};
    auto face = [&](std::size_t f, std::size_t i, std::size_t j, std::size_t k) {
        std::int64_t c = code(f);
        // Other codes add nothing, which in finite elements means no current through the face.
        if (c != 0 && c != 1)
            return;
        std::size_t cell = mesh.cellColumn(i, j, k);
        bool patternA = mesh.nodeParity[mesh.cornerNodeColumn(i, j, k, 0)] == 1;
        const std::array<unsigned, 8> &diag = patternA ? diagA : diagB;
        double *coefficients = workspace.elementMatrices.rowData(cell);
        std::array<unsigned, 4> positions;
        std::array<std::size_t, 4> nodes;
        for (int v = 0; v < 4; ++v) {
            positions[v] = diag[kFaceCorners[f][v]];
            nodes[v] = mesh.cornerNodeColumn(i, j, k, kFaceCorners[f][v]);
        }
        if (c == 0) {
            // Assigned and not added, so a corner shared by two fixed faces holds the penalty
            // once, and a mixed term placed there by an earlier face is dropped.
            for (unsigned position : positions)
                coefficients[position] = kBoundaryPenalty;
        } else {
            mixedBoundaryFace(kFaceAxis[f], mesh, coefficients, positions, nodes, reference);
        }
    };
    // A cell on an edge or corner of the mesh is visited once for each of these faces it touches,
    // so its mixed terms add up. The top at k = 0 is not among them: without a term, no current
    // crosses the ground surface.
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j) {
            face(0, 0, j, k);
            face(1, mesh.cx - 1, j, k);
        }
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t i = 0; i < mesh.cx; ++i) {
            face(2, i, 0, k);
            face(3, i, mesh.cy - 1, k);
        }
    for (std::size_t j = 0; j < mesh.cy; ++j)
        for (std::size_t i = 0; i < mesh.cx; ++i)
            face(4, i, j, mesh.cz - 1);
}

} // namespace

bool prepareForwardSystem(JobContext &job, const SurveyProblem &problem,
                          const IndexVector &boundaryConditions, const MeshBuilder &buildMesh,
                          const DoubleVector *conductivity, PairReadings readings) {
    const ElectrodeSet &electrodes = problem.electrodes;
    const Dataset &dataset = problem.dataset;
    Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0);
    JobContext meshChild(job, 0.2);
    JobContext workChild(job, 0.8);

    if (mesh.cellCorners.columns() == 0 && buildMesh &&
        !buildMesh(meshChild, problem.topography, problem.electrodes, mesh))
        return false;
    // Comes before the loops over nodes and cells, because those index the arrays by nx, ny, nz
    // and cx, cy, cz without further tests.
    if (!isSolverMesh(mesh)) {
        logError(msg::kSoftwareBug);
        logError("Forward model, mesh layout");
        return false;
    }
    if (!locateElectrodes(workChild, problem, conductivity, readings))
        return false;
    // A point marked as fixed stays as it is, so that repeated runs can build their mixed boundary
    // terms about the same place.
    if (!workspace.centroidFixed)
        workspace.dataCentroid = referencePoint(electrodes, dataset, mesh);

    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz;
    if (!workspace.elementMatrices.allocate(26, cells)) {
        return failJob(workChild, msg::kMemory);
    }
    workspace.elementMatrices.fill(0.0);
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                double x[8], y[8], z[8], m[8][8];
                for (unsigned c = 0; c < 8; ++c) {
                    NodePoint p = nodePoint(mesh, mesh.cornerNodeColumn(i, j, k, c));
                    x[c] = p.x;
                    y[c] = p.y;
                    z[c] = p.z;
                }
                // The parity of corner 0 selects both the split and the pair table; mixing the
                // patterns would store entries that are 0 and lose others that are not.
                bool patternA = mesh.nodeParity[mesh.cornerNodeColumn(i, j, k, 0)] == 1;
                if (!hexahedronElementMatrix(x, y, z, splitPattern(patternA), m))
                    return false;
                double *row = workspace.elementMatrices.rowData(mesh.cellColumn(i, j, k));
                const CoefficientPairs &pairs = coefficientPairs(patternA);
                for (std::size_t p = 0; p < pairs.size(); ++p)
                    row[p] = m[pairs[p][0]][pairs[p][1]];
            }
    // Must follow the loop above, which assigns its coefficients and would overwrite boundary
    // terms added earlier.
    applyBoundaryConditions(mesh, workspace, boundaryConditions);

    const std::size_t quads = dataset.count;
    if (!sizeQuadrupoleVector(workspace.calcResistance, quads) ||
        !sizeQuadrupoleVector(workspace.calcIpResponse, quads) ||
        !sizeQuadrupoleVector(workspace.calcResistanceInvStd, quads) ||
        !sizeQuadrupoleVector(workspace.calcIpInvStd, quads)) {
        return failJob(workChild, msg::kMemory);
    }
    if (workChild.isCancelled())
        return false;
    workChild.markComplete();
    return true;
}
