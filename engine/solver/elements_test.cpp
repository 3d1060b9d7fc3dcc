#include "engine/solver/elements.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testsupport/solverfixture.h"
#include "engine/testsupport/testsurvey.h"

namespace {

void boxCell(bool patternA, double m[8][8]) {
    const double size[3] = {1.0, 2.0, 3.0};
    double x[8], y[8], z[8];
    for (unsigned c = 0; c < 8; ++c) {
        x[c] = (c & 1u) * size[0];
        y[c] = ((c >> 1) & 1u) * size[1];
        z[c] = -static_cast<double>((c >> 2) & 1u) * size[2];
    }
    ASSERT_TRUE(hexahedronElementMatrix(x, y, z, splitPattern(patternA), m));
}

TEST(ElementMatrix, BoxCellIsAStiffnessMatrixAndThePatternsMirrorEachOther) {
    double a[8][8], b[8][8];
    boxCell(true, a);
    boxCell(false, b);
    for (int r = 0; r < 8; ++r) {
        double sumA = 0, sumB = 0;
        for (int c = 0; c < 8; ++c) {
            sumA += a[r][c];
            sumB += b[r][c];
            EXPECT_DOUBLE_EQ(a[r][c], a[c][r]);
            // Exchanging the upper and lower face (0<->4, 1<->5, ...) turns one split into the other.
            EXPECT_NEAR(b[r][c], a[r ^ 4][c ^ 4], 1e-12);
        }
        EXPECT_GT(a[r][r], 0);
        EXPECT_GT(b[r][r], 0);
        EXPECT_NEAR(sumA, 0, 1e-12);
        EXPECT_NEAR(sumB, 0, 1e-12);
    }
    // Only the 26 listed positions may hold values.
    for (bool patternA : {true, false}) {
        double(&m)[8][8] = patternA ? a : b;
        std::vector<std::vector<bool>> listed(8, std::vector<bool>(8, false));
        for (const auto &pair : coefficientPairs(patternA))
            listed[pair[0]][pair[1]] = listed[pair[1]][pair[0]] = true;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (!listed[r][c]) {
                    EXPECT_EQ(m[r][c], 0.0) << r << " " << c;
                }
    }
    EXPECT_EQ(bandColumn(0, 3), 4u);
    EXPECT_EQ(bandColumn(3, 5), 7u);
    EXPECT_EQ(bandColumn(1, 2), 9u);
    EXPECT_EQ(bandColumn(3, 6), 8u);
}

TEST(ElementMatrix, FlatTetrahedronIsASoftwareBug) {
    const double x[4] = {0, 1, 0, 1}, y[4] = {0, 0, 1, 1}, z[4] = {0, 0, 0, 0};
    double m[4][4];
    bool ok = true;
    std::string console = captureConsole([&] { ok = tetrahedronStiffness(x, y, z, m); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(linesWith(console, "ERR: "),
              (std::vector<std::string>{"Error: Software Bug", "funTetrahedron, DET=0"}));
}

struct SmallSurvey : TestSurvey {
    SmallSurvey() {
        buildRegularMesh(mesh, {0, 1, 2, 3}, {0, 1, 2}, {0, -1, -2});
        addSurfaceElectrode(electrodes, 0, 0);
        addSurfaceElectrode(electrodes, 1, 0);
        addSurfaceElectrode(electrodes, 2, 1);
        addSurfaceElectrode(electrodes, 3, 2);
        addQuad(data, 0, 1, 2, 3);
    }
    bool prepare(const IndexVector &boundaryConditions = {1, 1, 1, 1, 1, 2}) {
        JobContext job;
        return prepareForwardSystem(job, problem(), boundaryConditions);
    }
    // The diagonal coefficient of corner c of cell (i, j, k).
    double diagonal(std::size_t i, std::size_t j, std::size_t k, unsigned c) const {
        bool patternA = mesh.nodeParity[mesh.cornerNodeColumn(i, j, k, 0)] == 1;
        const CoefficientPairs &pairs = coefficientPairs(patternA);
        for (std::size_t p = 0; p < pairs.size(); ++p)
            if (pairs[p][0] == c && pairs[p][1] == c)
                return workspace.elementMatrices(mesh.cellColumn(i, j, k), p);
        return std::numeric_limits<double>::quiet_NaN();
    }
};

TEST(BoundaryConditions, PenaltyAndMixedTermsFollowTheFaceOrder) {
    SmallSurvey natural;
    ASSERT_TRUE(natural.prepare({2, 2, 2, 2, 2, 2}));

    SmallSurvey fixed;
    ASSERT_TRUE(fixed.prepare({0, 0, 0, 0, 0, 2}));
    const Mesh &mesh = fixed.mesh;
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i)
                for (unsigned c = 0; c < 8; ++c) {
                    bool onFace = (i == 0 && (c & 1u) == 0) || (i == mesh.cx - 1 && (c & 1u) != 0) ||
                                  (j == 0 && (c & 2u) == 0) || (j == mesh.cy - 1 && (c & 2u) != 0) ||
                                  (k == mesh.cz - 1 && (c & 4u) != 0);
                    if (onFace) {
                        EXPECT_EQ(fixed.diagonal(i, j, k, c), kBoundaryPenalty) << i << j << k << c;
                    } else {
                        EXPECT_EQ(fixed.diagonal(i, j, k, c), natural.diagonal(i, j, k, c))
                            << i << j << k << c;
                    }
                }

    SmallSurvey mixed;
    ASSERT_TRUE(mixed.prepare({1, 1, 0, 0, 1, 2}));
    SmallSurvey bottomOnly;
    ASSERT_TRUE(bottomOnly.prepare({2, 2, 2, 2, 1, 2}));
    // Cell (0, 0, 1): corner 0 lies on the x minimum and y minimum faces: the y penalty overwrites
    // the x mixed term. Corner 5 lies on the y minimum face and the bottom: penalty plus bottom term.
    const std::size_t bottom = mesh.cz - 1;
    EXPECT_EQ(mixed.diagonal(0, 0, bottom, 0), kBoundaryPenalty);
    double bottomTerm = bottomOnly.diagonal(0, 0, bottom, 5) - natural.diagonal(0, 0, bottom, 5);
    EXPECT_GT(bottomTerm, 0);
    EXPECT_DOUBLE_EQ(mixed.diagonal(0, 0, bottom, 5), kBoundaryPenalty + bottomTerm);
    // Corner 4 of that cell lies on the x minimum, y minimum and bottom faces: penalty, then bottom.
    EXPECT_GT(mixed.diagonal(0, 0, bottom, 4), kBoundaryPenalty);
    // The top face never gets a term: corner 0 of an inner top cell keeps the natural value.
    EXPECT_EQ(mixed.diagonal(1, 0, 0, 1), kBoundaryPenalty) << "y minimum";
    EXPECT_EQ(mixed.diagonal(1, 1, 0, 0), natural.diagonal(1, 1, 0, 0)) << "inner top corner";
}

TEST(BoundaryConditions, MixedTermsStayFiniteWhenAFaceNodeMeetsTheMirroredSource) {
    SmallSurvey s;
    // Electrodes at z = 1 over a mesh whose bottom lies at z = -1 right below them: the mirrored
    // reference point (z = -1) is a bottom node.
    s.mesh.clear();
    buildRegularMesh(s.mesh, {0, 1, 2}, {0, 1, 2}, {1, 0, -1});
    s.electrodes.clear();
    for (int e = 0; e < 4; ++e)
        addSurfaceElectrode(s.electrodes, 1, 1, 1);
    s.data.clear();
    addQuad(s.data, 0, 1, 2, 3);
    ASSERT_TRUE(s.prepare());
    for (std::size_t c = 0; c < s.workspace.elementMatrices.rows(); ++c)
        for (std::size_t p = 0; p < 26; ++p)
            EXPECT_TRUE(std::isfinite(s.workspace.elementMatrices(c, p))) << c << " " << p;
}

TEST(LocateElectrodes, NodesOrderAndPairs) {
    SmallSurvey s;
    s.electrodes.clear();
    addSurfaceElectrode(s.electrodes, 0.5, 0);    // equidistant from x = 0 and x = 1: the lower i wins
    addSurfaceElectrode(s.electrodes, 2.9, 1.2);  // nearest (3, 1)
    addSurfaceElectrode(s.electrodes, 1.0, 2.0);  // on a node
    addSurfaceElectrode(s.electrodes, 9.0, -5.0); // outside the mesh: nearest corner (3, 0)
    addSurfaceElectrode(s.electrodes, 1.0, 1.0, -1.6);
    s.data.clear();
    addQuad(s.data, 4, 1, 2, 3); // electrode 4 used twice, the others once or less
    addQuad(s.data, 4, 0, 1, 2);
    JobContext job;
    ASSERT_TRUE(locateElectrodes(job, s.problem()));
    PairFields f = pairFields(s.workspace);
    const Mesh &m = s.mesh;
    // Nearest nodes: (0.5, 0) ties between x = 0 and x = 1 and takes x = 0; z = -1.6 is nearer -2.
    const std::size_t expectedNode[5] = {m.nodeColumn(1, 1, 1), m.nodeColumn(4, 2, 1), m.nodeColumn(2, 3, 1),
                                         m.nodeColumn(4, 1, 1), m.nodeColumn(2, 2, 3)};
    // Workspace order, the most used first: uses are e0 1, e1 2, e2 2, e3 1, e4 2.
    std::vector<std::int64_t> workspaceOf(5, -1);
    for (std::size_t e = 0; e < 5; ++e) {
        for (std::size_t w = 0; w < 5; ++w)
            if (f.electrodeNode[w] == static_cast<std::int64_t>(expectedNode[e]))
                workspaceOf[e] = static_cast<std::int64_t>(w);
        ASSERT_GE(workspaceOf[e], 0) << "electrode " << e << " on its nearest node";
    }
    EXPECT_GE(workspaceOf[0], 3);
    EXPECT_GE(workspaceOf[3], 3);
    EXPECT_LE(workspaceOf[1], 2);
    EXPECT_LE(workspaceOf[2], 2);
    EXPECT_LE(workspaceOf[4], 2);

    ASSERT_EQ(f.pairCount, 8u);
    std::vector<std::int64_t> electrodeOf(5);
    for (std::size_t e = 0; e < 5; ++e)
        electrodeOf[static_cast<std::size_t>(workspaceOf[e])] = static_cast<std::int64_t>(e);
    // Without a model, with the boxes of cells around the dipoles alike, the dipole whose first electrode
    // by position (x, then y, then z) comes first reads all four pairs of its quadrupole, whatever the list
    // and workspace orders: e0 (x 0.5), e4 (x 1, y 1), e2 (x 1, y 2), e1 (x 2.9), e3 (x 9). That is A B
    // (4 1, then 4 0) in both quadrupoles.
    const std::int64_t readers[2][2] = {{4, 1}, {4, 0}};
    for (std::size_t p = 0; p < 8; ++p) {
        const std::int64_t *reader = readers[static_cast<std::size_t>(f.pairDatum[p])];
        const std::int64_t first = electrodeOf[static_cast<std::size_t>(f.pairFirst[p])],
                           second = electrodeOf[static_cast<std::size_t>(f.pairSecond[p])];
        EXPECT_TRUE(first == reader[0] || first == reader[1]) << "pair " << p << " read by " << first;
        EXPECT_TRUE(second != reader[0] && second != reader[1]) << "pair " << p << " reads " << second;
        if (p > 0) {
            // By first electrode, then by the node of the second.
            auto node = [&](std::int64_t w) { return f.electrodeNode[static_cast<std::size_t>(w)]; };
            EXPECT_TRUE(
                f.pairFirst[p - 1] < f.pairFirst[p] ||
                (f.pairFirst[p - 1] == f.pairFirst[p] && node(f.pairSecond[p - 1]) <= node(f.pairSecond[p])));
        }
    }
    std::int64_t total = 0;
    for (std::size_t w = 0; w < 5; ++w) {
        for (std::int64_t p = f.pairStart[w]; p < f.pairStart[w] + f.pairLength[w]; ++p)
            EXPECT_EQ(f.pairFirst[static_cast<std::size_t>(p)], static_cast<std::int64_t>(w));
        total += f.pairLength[w];
    }
    EXPECT_EQ(total, 8);
    // The last electrode by position only ever is a second member.
    EXPECT_EQ(f.pairLength[static_cast<std::size_t>(workspaceOf[3])], 0);
    // Signs: per quadrupole +1 - 1 - 1 + 1.
    std::vector<double> signSum(2, 0);
    for (std::size_t p = 0; p < 8; ++p) {
        EXPECT_EQ(std::fabs(f.pairWeight[p]), 1.0);
        signSum[static_cast<std::size_t>(f.pairDatum[p])] += f.pairWeight[p];
    }
    EXPECT_EQ(signSum, (std::vector<double>{0, 0}));
}

TEST(LocateElectrodes, EqualUseCountsKeepTheHeapSortOrder) {
    SmallSurvey s;
    s.electrodes.clear();
    addSurfaceElectrode(s.electrodes, 0, 0);
    addSurfaceElectrode(s.electrodes, 1, 0);
    addSurfaceElectrode(s.electrodes, 2, 0);
    s.data.clear();
    JobContext job;
    ASSERT_TRUE(locateElectrodes(job, s.problem()));
    PairFields f = pairFields(s.workspace);
    // Three unused electrodes: the heap sort leaves them as 1, 2, 0 ascending, so the workspace
    // order (descending) is 0, 2, 1.
    const Mesh &m = s.mesh;
    EXPECT_EQ(f.electrodeNode, (IndexVector{static_cast<std::int64_t>(m.nodeColumn(1, 1, 1)),
                                            static_cast<std::int64_t>(m.nodeColumn(3, 1, 1)),
                                            static_cast<std::int64_t>(m.nodeColumn(2, 1, 1))}));
    EXPECT_EQ(f.pairCount, 0u);
    EXPECT_EQ(f.pairLength, (IndexVector{0, 0, 0}));
}

TEST(LocateElectrodes, PrunedSearchFindsTheSameNodeAsAFullScan) {
    Mesh mesh;
    std::vector<double> xs, ys, zs;
    for (int i = 0; i < 12; ++i)
        xs.push_back(i * 1.0);
    for (int j = 0; j < 9; ++j)
        ys.push_back(j * 1.5);
    for (int k = 0; k < 7; ++k)
        zs.push_back(-k * 0.7);
    buildRegularMesh(mesh, xs, ys, zs);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> shift(-0.3, 0.3), place(-4, 20);
    // Irregular nodes, some of them exact copies, so that ties occur.
    for (std::size_t n = 0; n < mesh.nodes.columns(); ++n)
        for (std::size_t d = 0; d < 3; ++d)
            mesh.nodes(d, n) += std::round(shift(random) * 4) / 4;
    ElectrodeSet electrodes;
    for (int e = 0; e < 60; ++e)
        addSurfaceElectrode(electrodes, std::round(place(random) * 2) / 2, std::round(place(random) * 2) / 2,
                            -std::round(std::fabs(place(random)) * 2) / 8);
    // One electrode at a time, so that workspace electrode 0 is the electrode itself.
    std::vector<std::int64_t> found;
    for (std::size_t e = 0; e < 60; ++e) {
        ElectrodeSet single;
        addSurfaceElectrode(single, electrodes.x[e], electrodes.y[e], electrodes.z[e]);
        Dataset data;
        Topography topography;
        SolverWorkspace workspace;
        JobContext job;
        ASSERT_TRUE(locateElectrodes(job, {single, data, topography, mesh, workspace}));
        found.push_back(pairFields(workspace).electrodeNode[0]);
    }
    std::vector<std::int64_t> expected;
    for (std::size_t e = 0; e < 60; ++e) {
        double best = std::numeric_limits<double>::infinity();
        std::int64_t bestNode = -1;
        for (std::size_t i = 1; i + 1 < mesh.nx; ++i)
            for (std::size_t j = 1; j + 1 < mesh.ny; ++j)
                for (std::size_t k = 1; k + 1 < mesh.nz; ++k) {
                    std::size_t node = mesh.nodeColumn(i, j, k);
                    double dx = electrodes.x[e] - mesh.nodes(0, node),
                           dy = electrodes.y[e] - mesh.nodes(1, node),
                           dz = electrodes.z[e] - mesh.nodes(2, node);
                    double d = dx * dx + dy * dy + dz * dz;
                    if (d < best) {
                        best = d;
                        bestNode = static_cast<std::int64_t>(node);
                    }
                }
        expected.push_back(bestNode);
    }
    EXPECT_EQ(found, expected);
}

} // namespace
