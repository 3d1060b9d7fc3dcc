/*
 * Runs the mesh steps on a default form and checks the results against known numbers. The calls
 * build on each other: buildMeshAxes fills the axes and node counts, prepareSurfaceElevations or a
 * hand-made vector supplies one terrain height per surface node, and buildNodeMesh turns both into
 * nodes and elements. Form settings are changed between steps to show which step reads them. The
 * binning and terrain surface tests exercise the stages that lead to those heights, the last one
 * without a project.
 */
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/meshtext.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/terrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Corner order is x fastest, then y, then z, so element 1 starts at node 2072 and adds 1, 45 and
// 46, then repeats those four 2025 higher for the layer below.
std::array<int, 8> corners(const ProjectData &p, int e) {
    std::array<int, 8> c{};
    for (int i = 0; i < 8; ++i)
        c[static_cast<std::size_t>(i)] = p.meshElems(i, e);
    return c;
}

// Elements are numbered from 1 without padding, x fastest, so each direction has one element fewer
// than nodes. The last one, (42, 42, 21), gives 1 + 41 + 41 * 42 + 20 * 1764 = 37044, the upper
// bound of meshElems.
int element(const ProjectData &p, int a, int b, int c) {
    return 1 + (a - 1) + (b - 1) * (p.meshNx - 1) + (c - 1) * (p.meshNx - 1) * (p.meshNy - 1);
}

TEST(NodeMesh, DefaultMeshHasThePaddedNumberingCornersAndCodes) {
    MeshForm f;
    ProjectData &p = f.project;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    EXPECT_EQ(p.meshNx, 43);
    EXPECT_EQ(p.meshNz, 22);
    // Node strides include one padding node at each end of an axis: 43 + 2 = 45 for a step in y
    // and 45 * 45 = 2025 for a step in z. Element strides have no padding: 42 and 42 * 42 = 1764.
    EXPECT_EQ(p.meshStrides[stride::kNodeY], 45);
    EXPECT_EQ(p.meshStrides[stride::kNodeZ], 2025);
    EXPECT_EQ(p.meshStrides[stride::kElemY], 42);
    EXPECT_EQ(p.meshStrides[stride::kElemZ], 1764);
    EXPECT_EQ(p.meshStrides[stride::kOrder2], 45);
    EXPECT_EQ(p.meshStrides[stride::kOrderCount3], 22);
    // The padded total is 2025 * (22 + 2) = 48600.
    EXPECT_EQ(p.nodeFlag.ub(), 48600);
    EXPECT_EQ(p.meshElems.ub2(), 37044);
    // The expected number is 1 + i + 45 * j + 2025 * k, so (1, 1, 1) gives 1 + 1 + 45 + 2025 =
    // 2072. Layer 1 is the top and layer 22 the bottom.
    EXPECT_EQ(nodeNumber(43, 43, 1, 1, 1), 2072);
    EXPECT_EQ(nodeNumber(43, 43, 43, 43, 22), 46529);
    EXPECT_EQ(corners(p, 1), (std::array<int, 8>{2072, 2073, 2117, 2118, 4097, 4098, 4142, 4143}));
    EXPECT_EQ(p.meshNodes(0, 2072), -32);
    EXPECT_EQ(p.meshNodes(2, 46529), -37);

    struct Code {
        int a, b, c, code;
    };
    // An element on several faces carries one code, and the higher one wins: 1 and 2 for the low
    // and high x sides, 3 and 4 for the low and high y sides, 5 for the bottom. Thus (1, 1, 1)
    // gives 3 rather than 1, and (42, 42, 21) gives 5 rather than 2 or 4. The top alone gives 0,
    // as (2, 2, 1) shows.
    for (const Code &k : std::vector<Code>{{1, 1, 1, 3},
                                           {42, 42, 21, 5},
                                           {1, 42, 1, 4},
                                           {42, 1, 1, 3},
                                           {1, 2, 1, 1},
                                           {42, 2, 1, 2},
                                           {2, 2, 1, 0}})
        EXPECT_EQ(p.elemBoundary(element(p, k.a, k.b, k.c)), k.code) << k.a << " " << k.b << " " << k.c;

    int real = 0;
    for (int n = 0; n <= p.nodeFlag.ub(); ++n) {
        if (p.nodeFlag.raw()[static_cast<std::size_t>(n)]) {
            ++real;
        } else {
            EXPECT_EQ(p.meshNodes(0, n), 0);
            EXPECT_EQ(p.meshNodes(1, n), 0);
            EXPECT_EQ(p.meshNodes(2, n), 0);
        }
    }
    // Just the unpadded nodes are flagged: 43 * 43 * 22 = 40678.
    EXPECT_EQ(real, 40678);
    EXPECT_FALSE(p.nodeFlag.raw()[0] || p.nodeFlag.raw()[1] || p.nodeFlag.raw()[45]); // i = 0 placeholders
}

TEST(NodeMesh, FlatMeshIgnoresTheBottomSettingAndTopographyBendsTheColumns) {
    MeshForm f;
    ProjectData &p = f.project;
    f.set(meshitem::kFlatBottom, "2");
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    // With topography off, each layer is flat at its axis value, whatever the bottom setting.
    for (int k = 1; k <= p.meshNz; ++k)
        EXPECT_EQ(p.meshNodes(2, static_cast<int>(nodeNumber(43, 43, 7, 9, k))), p.meshZ(k));

    // Flat bottom with a surface rising from 1 to 2: layers down to kb (the -5 layer) are stretched.
    MeshForm g;
    ProjectData &q = g.project;
    ASSERT_EQ(buildMeshAxes(g.project), AxesResult::Built);
    std::vector<double> surface(43 * 43);
    // The surface vector is zero-based with j running fastest, the opposite of the node numbering,
    // where i runs fastest.
    for (int i = 1; i <= 43; ++i)
        for (int j = 1; j <= 43; ++j)
            surface[static_cast<std::size_t>((i - 1) * 43 + (j - 1))] = 1 + i / 43.0;
    q.useTopography = true;
    ASSERT_EQ(buildNodeMesh(g.project, &surface), NodeMeshResult::Built);
    const int i = 30, j = 5;
    const double e = 1 + i / 43.0;
    EXPECT_DOUBLE_EQ(q.meshNodes(2, static_cast<int>(nodeNumber(43, 43, i, j, 1))), e);
    EXPECT_DOUBLE_EQ(q.meshNodes(2, static_cast<int>(nodeNumber(43, 43, i, j, 11))), -5);
    // Layer 6 sits at -2.5 on the axis, halfway down the foreground from 0 to -5, so it must stay
    // halfway after stretching. For i = 30, e is about 1.698 and the node lands at about -1.651,
    // the middle between e and -5.
    EXPECT_DOUBLE_EQ(q.meshNodes(2, static_cast<int>(nodeNumber(43, 43, i, j, 6))), e - 2.5 * (e + 5) / 5);
    EXPECT_EQ(q.meshNodes(2, static_cast<int>(nodeNumber(43, 43, i, j, 12))), q.meshZ(12));

    // Without a flat bottom the whole column is shifted.
    g.set(meshitem::kFlatBottom, "2");
    // The axes are not rebuilt here, so the changed bottom setting has to be picked up by
    // buildNodeMesh itself. The bottom layer moves from -37 to e - 37.
    ASSERT_EQ(buildNodeMesh(g.project, &surface), NodeMeshResult::Built);
    EXPECT_DOUBLE_EQ(q.meshNodes(2, static_cast<int>(nodeNumber(43, 43, i, j, 22))), e - 37);
}

TEST(NodeMesh, RefusedBuildsLeaveThePreviousMeshWhole) {
    MeshForm f;
    ProjectData &p = f.project;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    const double z = p.meshNodes(2, 2072);

    std::vector<double> below(43 * 43, 1.0);
    // Index 100 is 2 * 43 + 14, the surface node i = 3, j = 15. One such node is enough to refuse
    // the whole mesh.
    below[100] = -6; // under the foreground bottom of -5
    p.useTopography = true;
    EXPECT_EQ(buildNodeMesh(f.project, &below), NodeMeshResult::TerrainBelowBottom);
    EXPECT_EQ(buildNodeMesh(f.project, nullptr), NodeMeshResult::Failed); // no surface prepared

    // The terrain at 1 is above the new bottom at 0, so the build gets past the terrain check and
    // must fail on the zero height it would divide by.
    f.set(meshitem::kZMin, "0"); // stretch over a foreground without height
    std::vector<double> flat(43 * 43, 1.0);
    EXPECT_EQ(buildNodeMesh(f.project, &flat), NodeMeshResult::Failed);

    // Topography goes off so that a null surface is acceptable and the node limit is the sole
    // reason left to refuse.
    p.useTopography = false;
    MeshLimits small;
    small.meshNodes = 1000;
    EXPECT_EQ(buildNodeMesh(f.project, nullptr, small), NodeMeshResult::Failed);
    EXPECT_EQ(p.meshNodes(2, 2072), z);
    EXPECT_EQ(p.nodeFlag.ub(), 48600);
    // The three Failed results each log one error; TerrainBelowBottom logs none and leaves the
    // message to the caller.
    EXPECT_EQ(f.errors().size(), 3u);
}

TEST(TopographyBinning, FewPointsProfilesCornersAndBins) {
    MeshForm f;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    TopoPoints two;
    two.add(1, 1, 1);
    two.add(2, 2, 2);
    EXPECT_FALSE(binTopography(f.project, f.channel, two));
    EXPECT_EQ(f.progress, "Topography Fatal Error: few points \r\n");
    EXPECT_EQ(two.size(), 2u);

    // A profile at x = 5 is copied to x = -32 and x = 42; four corners join; all in bins of their own.
    TopoPoints profile;
    profile.add(5, 0, 1);
    profile.add(5, 5, 2);
    profile.add(5, 10, 3);
    ASSERT_TRUE(binTopography(f.project, f.channel, profile));
    // Three profile points in three places make 9, and the four corners bring it to 13.
    ASSERT_EQ(profile.size(), 13u);
    // Bins ascend by x bin, then y bin: the corner (-32.001, -32.001) comes first, (42.001, 42.001) last.
    EXPECT_DOUBLE_EQ(profile.x[0], -32.001);
    EXPECT_DOUBLE_EQ(profile.y[0], -32.001);
    EXPECT_EQ(profile.z[0], 1); // the y extreme (y = 0, z 1) is nearer than the x extreme
    EXPECT_DOUBLE_EQ(profile.x[12], 42.001);
    EXPECT_EQ(profile.z[12], 3);
    EXPECT_EQ(profile.x[1], -32);

    // Offsets of 2.5 and 3.5 bins round to even: 2.5 joins bin 2 with 2.0, 3.5 goes to bin 4 with 4.0.
    const double b = 0.125, x0 = -32;
    TopoPoints halves;
    for (double at : {2.0, 2.5, 3.5, 4.0})
        halves.add(x0 + at * b, 3, at);
    // A second y value keeps the set from being a single line like the profile above.
    halves.add(0, 20, 7);
    ASSERT_TRUE(binTopography(f.project, f.channel, halves));
    // Rounding halves upwards would put 2.5 in a bin of its own and give 4 + 4 points. The two
    // corners at low x sort first, which is why the merged bins are checked at indices 2 and 3.
    ASSERT_EQ(halves.size(), 3u + 4u);
    EXPECT_DOUBLE_EQ(halves.z[2], 2.25); // bin (2, 280): the mean of 2 and 2.5
    EXPECT_DOUBLE_EQ(halves.z[3], 3.75); // bin (4, 280): the mean of 3.5 and 4
}

TEST(TopographyBinning, APreviewNeverChangesTheProjectsTopography) {
    MeshForm f;
    ProjectData &p = f.project;
    f.set(meshitem::kElecInTopography, "1");
    f.setElectrodes({{1, 1, 2, 2, 1, 1, 2}, {1, 2, 4, 4, 1.5, 1.5, 2}});
    p.nTopo = 3;
    p.topoX = Array1<double>(3);
    p.topoY = Array1<double>(3);
    p.topoZ = Array1<double>(3);
    const double pts[3][3] = {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}};
    for (int i = 1; i <= 3; ++i) {
        p.topoX(i) = pts[i - 1][0];
        p.topoY(i) = pts[i - 1][1];
        p.topoZ(i) = pts[i - 1][2];
    }
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    std::vector<double> first, second;
    ASSERT_TRUE(prepareSurfaceElevations(f.project, f.channel, first));
    ASSERT_TRUE(prepareSurfaceElevations(f.project, f.channel, second));
    // Equal results show that the first call left nothing behind, such as electrode points added
    // to the stored topography, for the second to pick up.
    EXPECT_EQ(first, second);
    EXPECT_EQ(p.nTopo, 3);
    EXPECT_EQ(values(p.topoZ), (std::vector<double>{1, 2, 3}));
    // The surface passes through every point that has a bin of its own, electrodes included.
    const int i = nearestAxisPoint(p.meshX, 4), j = nearestAxisPoint(p.meshY, 4);
    // The three topography points alone span the plane 1 + 0.1x + 0.2y, which is 2.2 at (4, 4).
    // Getting 1.5 therefore proves that the electrode there took part.
    EXPECT_DOUBLE_EQ(first[static_cast<std::size_t>((i - 1) * 43 + (j - 1))], 1.5);
    p.useTopography = true;
    ASSERT_EQ(buildNodeMesh(f.project, &first), NodeMeshResult::Built);
}

// A planar topography of scattered points over the whole mesh: every top node of the foreground lies on
// the plane.
TEST(TerrainSurface, APlanarTopographyGivesTopNodesOnThePlane) {
    MeshForm f;
    ProjectData &p = f.project;
    f.set(meshitem::kElecInTopography, "2");
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    const double x0 = p.meshX(1), x1 = p.meshX(p.meshX.ub()), y0 = p.meshY(1), y1 = p.meshY(p.meshY.ub());
    const auto plane = [](double x, double y) { return 25.0 + 0.0731 * x - 0.0417 * y; };
    const int n = 3000;
    p.nTopo = n;
    p.topoX = Array1<double>(n);
    p.topoY = Array1<double>(n);
    p.topoZ = Array1<double>(n);
    std::uint64_t state = 7;
    // A fixed seed and wrapping unsigned arithmetic give the same points on every run. The shift
    // keeps the upper 53 bits, which a double holds exactly, and dividing by 2^53 gives values
    // from 0 up to but not including 1.
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 1; i <= n; ++i) {
        p.topoX(i) = x0 + (x1 - x0) * next();
        p.topoY(i) = y0 + (y1 - y0) * next();
        p.topoZ(i) = plane(p.topoX(i), p.topoY(i));
    }
    std::vector<double> surface;
    ASSERT_TRUE(prepareSurfaceElevations(f.project, f.channel, surface));
    p.useTopography = true;
    f.set(meshitem::kZMin, "-200");
    ASSERT_EQ(buildNodeMesh(f.project, &surface), NodeMeshResult::Built);
    int checked = 0;
    double worst = 0;
    for (int i = 1; i <= p.meshNx; ++i)
        for (int j = 1; j <= p.meshNy; ++j) {
            const double x = p.meshX(i), y = p.meshY(j);
            // Nodes outside the foreground are skipped because the corners added in binning take
            // the height of an extreme point, not of the plane, and so can bend the surface near
            // the mesh edge.
            if (x < p.foregroundBox[0] || x > p.foregroundBox[1] || y < p.foregroundBox[2] ||
                y > p.foregroundBox[3])
                continue;
            const auto top = static_cast<int>(nodeNumber(p.meshNx, p.meshNy, i, j, 1));
            worst = std::max(worst, std::abs(p.meshNodes(2, top) - plane(x, y)));
            ++checked;
        }
    // Guards against a pass with few or no nodes compared, since worst starts at 0.
    EXPECT_GT(checked, 100);
    EXPECT_LT(worst, 1e-5);
}

TEST(TerrainSurface, HonoursItsPointsAndStaysWithinTheirRange) {
    TopoPoints points;
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 40; ++j)
            points.add(i * 2.0, j * 3.0, std::sin(i * 0.3) + j * 0.1);
    const TerrainSurface surface(points);
    // (14, 9) is the input point i = 7, j = 3, so its own height must come back without smoothing.
    EXPECT_DOUBLE_EQ(surface.elevation(14, 9), std::sin(7 * 0.3) + 0.3);
    double lo = 1e9, hi = -1e9;
    for (double z : points.z) {
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    // The points cover x from 0 to 98 and y from 0 to 117, so the queries also run past them on
    // all sides, where extrapolating a slope could leave the range.
    for (double x = -10; x < 110; x += 7.3)
        for (double y = -10; y < 130; y += 5.1) {
            const double z = surface.elevation(x, y);
            EXPECT_GE(z, lo);
            EXPECT_LE(z, hi);
        }
    TopoPoints level;
    // The points lie on a parabola, so no three share a line, and the query is far outside them.
    for (int i = 0; i < 5; ++i)
        level.add(i, i * i, 4.25);
    EXPECT_DOUBLE_EQ(TerrainSurface(level).elevation(100, -3), 4.25);
}

} // namespace
