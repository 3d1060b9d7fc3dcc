#include "engine/mesh/surfacegrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/testsupport/consolelines.h"
#include "engine/testsupport/exactplane.h"

namespace {

// Foreground 0..10 in x and y, -5..0 in z, cells of 0.5, pads of 1 and 4 cells below (and beside)
// and none above: x and y run -2, -0.5, 0, 0.5, ..., 10, 10.5, 12 (25 nodes) and, while the
// ground stays at 0, z runs -7, -5.5, -5, -4.5, ..., 0 (13 levels, foreground bottom 2, top 12).
struct SurfaceGridFixture {
    SurfaceGridOptions settings;
    ForegroundZones zones;
    DoubleVector x, y;
    Topography topography;
    ElectrodeSet electrodes;
    GridSurfaces grid;
    std::string console;

    SurfaceGridFixture() {
        AxisOptions &axes = settings.axes;
        axes.cellSizesX = axes.cellSizesY = axes.cellSizesZ = {0.5};
        axes.padsXMin = axes.padsXMax = axes.padsYMin = axes.padsYMax = {1, 4};
        axes.padsZMin = {1, 4};
        axes.padsZMax = {0};
        axes.depths = {10};
        settings.useElectrodesInTopography = false;
        zones.xMin = 0;
        zones.xZoneEnds = {10};
        zones.yMin = 0;
        zones.yZoneEnds = {10};
        zones.zMin = -5;
        zones.zZoneEnds = {0};
        EXPECT_TRUE(buildHorizontalAxes(x, y, zones, settings.axes));
        EXPECT_EQ(x.count(), 25u);
    }

    void addSurface(const std::vector<double> &px, const std::vector<double> &py,
                    const std::vector<double> &pz, std::uint8_t ground) {
        topography.surfaceX.append(DoubleVector{std::vector<double>(px)});
        topography.surfaceY.append(DoubleVector{std::vector<double>(py)});
        topography.surfaceZ.append(DoubleVector{std::vector<double>(pz)});
        topography.isTopography.append(ground);
    }
    // A surface given on the integer lattice -2..12 (reaching the grid's corners) by a function.
    template <class F> void addLatticeSurface(F height, std::uint8_t ground) {
        std::vector<double> px, py, pz;
        for (int i = -2; i <= 12; ++i)
            for (int j = -2; j <= 12; ++j) {
                px.push_back(i);
                py.push_back(j);
                pz.push_back(height(i, j));
            }
        addSurface(px, py, pz, ground);
    }
    void addFlatSurface(double height, std::uint8_t ground) {
        addSurface({0, 10, 5}, {0, 0, 10}, {height, height, height}, ground);
    }
    void addElectrode(double ex, double ey, double ez, double terrain, bool borehole) {
        electrodes.addElectrode(ex, ey, ez, terrain, 1, 1, 0, borehole ? 1 : 0, 0,
                                static_cast<std::int64_t>(electrodes.count), 0, 0);
    }

    bool run(double originX = 0, double originY = 0) {
        JobContext job;
        testing::internal::CaptureStdout();
        const bool ok =
            buildSurfacesOnGrid(job, topography, electrodes, x, y, zones, originX, originY, grid, settings);
        console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(job.isCancelled(), !ok);
        return ok;
    }

    // The height of surface s at grid point (i, j).
    double at(std::size_t s, std::size_t i, std::size_t j) const { return grid.surfaces[s](j, i); }
    // Every surface's height at the first grid point, bottom to top.
    std::vector<double> firstColumn() const {
        std::vector<double> out;
        for (std::size_t s = 0; s < grid.surfaces.count(); ++s)
            out.push_back(at(s, 0, 0));
        return out;
    }
};

TEST(SurfaceGridTest, PlanarTopographyIsReproducedExactlyAtEveryNodeColumnAndUnderTheElectrodes) {
    SurfaceGridFixture f;
    f.settings.useElectrodesInTopography = true;
    f.settings.axes.padsZMax = {2};
    f.addLatticeSurface(exactPlane, 1);
    // Surface electrodes along one profile (every electrode at y = 5) with their terrain on the
    // plane, and one borehole electrode below it.
    for (double ex : {1.5, 3.5, 5.5, 7.5, 9.5})
        f.addElectrode(ex, 5, exactPlane(ex, 5) + 0.5, exactPlane(ex, 5), false);
    ASSERT_TRUE(f.run()) << f.console;

    const std::size_t g = f.grid.groundIndex;
    ASSERT_EQ(f.grid.surfaces[g].columns(), f.x.count());
    ASSERT_EQ(f.grid.surfaces[g].rows(), f.y.count());
    for (std::size_t i = 0; i < f.x.count(); ++i)
        for (std::size_t j = 0; j < f.y.count(); ++j) {
            ASSERT_EQ(f.at(g, i, j), exactPlane(f.x[i], f.y[j])) << i << ", " << j;
            ASSERT_EQ(f.grid.groundValues[i * f.y.count() + j], exactPlane(f.x[i], f.y[j]));
        }
    // The foreground top followed the ground, and a copy of it was raised to the top pad level.
    EXPECT_EQ(f.grid.levels[g], static_cast<std::int64_t>(f.grid.iz1));
    EXPECT_TRUE(f.grid.topSurfaceAdded);
    ASSERT_EQ(g + 2, f.grid.surfaces.count());
    EXPECT_EQ(f.grid.levels[g + 1], static_cast<std::int64_t>(f.grid.zAxis.count() - 1));
    EXPECT_EQ(f.at(g + 1, 3, 4), exactPlane(f.x[3], f.y[4]) + 1.0);

    // The electrodes land on the plane; the borehole electrode keeps its depth.
    f.addElectrode(4, 5, exactPlane(4, 5) - 10, exactPlane(4, 5) - 1, true);
    JobContext job;
    ASSERT_TRUE(placeElectrodesOnGround(job, f.grid, f.electrodes, f.settings));
    for (std::size_t e = 0; e < 5; ++e) {
        EXPECT_EQ(f.electrodes.terrainElevation[e], exactPlane(f.electrodes.x[e], 5));
        EXPECT_EQ(f.electrodes.z[e], exactPlane(f.electrodes.x[e], 5));
    }
    EXPECT_EQ(f.electrodes.terrainElevation[5], exactPlane(4, 5));
    EXPECT_EQ(f.electrodes.z[5], exactPlane(4, 5) - 10);
}

TEST(SurfaceGridTest, BoreholeElectrodesKeepTheirDepthUnlessTheyWereAtTheirElevation) {
    SurfaceGridFixture f;
    f.addLatticeSurface(exactPlane, 1);
    f.addElectrode(2, 3, 7, 7, false);       // surface electrode: moves
    f.addElectrode(4, 6, 90, 100, true);     // borehole 10 m deep: keeps z
    f.addElectrode(6, 2, 55, 55, true);      // borehole at its elevation: moves
    f.addElectrode(2.25, 7.75, 0, 0, false); // between node columns
    ASSERT_TRUE(f.run());
    const ElectrodeSet before = f.electrodes;

    JobContext job;
    f.settings.updateSurfaceElectrodes = false;
    ASSERT_TRUE(placeElectrodesOnGround(job, f.grid, f.electrodes, f.settings));
    EXPECT_EQ(f.electrodes.z, before.z);
    EXPECT_EQ(f.electrodes.terrainElevation, before.terrainElevation);

    f.settings.updateSurfaceElectrodes = true;
    ASSERT_TRUE(placeElectrodesOnGround(job, f.grid, f.electrodes, f.settings));
    EXPECT_EQ(f.electrodes.terrainElevation,
              (DoubleVector{exactPlane(2, 3), exactPlane(4, 6), exactPlane(6, 2), exactPlane(2.25, 7.75)}));
    EXPECT_EQ(f.electrodes.z, (DoubleVector{exactPlane(2, 3), 90, exactPlane(6, 2), exactPlane(2.25, 7.75)}));
    EXPECT_FALSE(job.isCancelled());
}

TEST(SurfaceGridTest, LayersTakeLevelsBelowTheGroundDownToTheForegroundBottom) {
    struct Case {
        const char *what;
        std::vector<double> layers;
        std::vector<std::int64_t> levels;
        std::vector<double> heights; // at the first grid point, bottom to top
    };
    const std::vector<Case> cases = {
        // Nearest level is the ground's: one below it. Then the foreground bottom (flat at -5) and a
        // copy of it at the lowest level are added.
        {"layer just under the ground", {-0.1}, {0, 2, 11, 12}, {-7, -5, -0.1, 0}},
        // -7 lies below the foreground bottom and takes its level; -8 would have to go lower still and
        // is dropped together with -9. The lowest surface is copied down to the first level.
        {"layers below the bottom", {-8, -1, -9, -7}, {0, 2, 10, 12}, {-9, -7, -1, 0}},
        {"no layer", {}, {0, 2, 12}, {-7, -5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceGridFixture f;
        f.addFlatSurface(0, 1);
        for (double h : c.layers)
            f.addFlatSurface(h, 0);
        ASSERT_TRUE(f.run()) << f.console;
        EXPECT_EQ(f.grid.iz0, 2u);
        EXPECT_EQ(f.grid.iz1, 12u);
        EXPECT_EQ(f.grid.levels.items(), c.levels);
        EXPECT_EQ(f.firstColumn(), c.heights);
        EXPECT_EQ(f.grid.groundIndex, c.levels.size() - 1);
        EXPECT_FALSE(f.grid.topSurfaceAdded);
        EXPECT_EQ(f.zones.zZoneEnds, (DoubleVector{0}));
    }
}

TEST(SurfaceGridTest, ASecondFlaggedSurfaceIsWarnedAboutAndBecomesALayer) {
    SurfaceGridFixture f;
    f.addFlatSurface(-2, 0);
    f.addFlatSurface(0, 1);
    f.addFlatSurface(-1, 1);
    ASSERT_TRUE(f.run());
    EXPECT_EQ(linesWith(f.console, "LOG: "),
              std::vector<std::string>{"Warning: Topografy on surface already definded, skipped"});
    EXPECT_EQ(f.grid.levels.items(), (std::vector<std::int64_t>{0, 2, 8, 10, 12}));
    EXPECT_EQ(f.firstColumn(), (std::vector<double>{-7, -5, -2, -1, 0}));
    EXPECT_EQ(f.grid.groundIndex, 4u);

    // Without a flagged surface an empty, flat ground is added at the foreground top.
    SurfaceGridFixture g;
    g.zones.zZoneEnds = {-0.5};
    g.addFlatSurface(-2, 0);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.firstColumn(), (std::vector<double>{-7, -5, -2, -0.5}));
    EXPECT_EQ(g.grid.groundIndex, 3u);
}

TEST(SurfaceGridTest, TheForegroundTopFollowsTheGroundsRepresentativeElevation) {
    // Depth mode: the zone ends become the ground's upper median alone, and the foreground bottom
    // lies the last depth below it.
    SurfaceGridFixture depth;
    depth.settings.axes.flatBottom = false;
    depth.settings.axes.depths = {4, 10};
    depth.zones.zZoneEnds = {100, 101};
    depth.addFlatSurface(102.5, 1);
    ASSERT_TRUE(depth.run());
    EXPECT_EQ(depth.zones.zZoneEnds, (DoubleVector{102.5}));
    EXPECT_EQ(depth.grid.zAxis[depth.grid.iz1], 102.5);
    EXPECT_EQ(depth.grid.zAxis[depth.grid.iz0], 92.5);

    // With a flat bottom only the last zone end moves; the median of a tilted ground is its value
    // at the middle grid point, here (5, 5).
    SurfaceGridFixture median;
    median.zones.zZoneEnds = {-2, 0};
    median.addLatticeSurface([](double px, double py) { return 0.25 * px + 0.25 * py - 3; }, 1);
    ASSERT_TRUE(median.run());
    EXPECT_EQ(median.zones.zZoneEnds, (DoubleVector{-2, -0.5}));

    // With a reference point the ground's value at the nearest grid point counts (in the local frame).
    SurfaceGridFixture reference;
    reference.settings.layerRef = {1011.9, 2003.1};
    reference.addLatticeSurface([](double px, double py) { return 0.25 * px + 0.25 * py - 3; }, 1);
    ASSERT_TRUE(reference.run(1000, 2000));
    EXPECT_EQ(reference.zones.zZoneEnds, (DoubleVector{0.25 * 12 + 0.25 * 3 - 3}));

    // A flat grid ignores the topography: one flat ground at the foreground top.
    SurfaceGridFixture flat;
    flat.settings.axes.flatGrid = true;
    flat.addLatticeSurface(exactPlane, 1);
    ASSERT_TRUE(flat.run());
    EXPECT_EQ(flat.firstColumn(), (std::vector<double>{-7, -5, 0}));
    EXPECT_EQ(flat.zones.zZoneEnds, (DoubleVector{0}));
    EXPECT_EQ(flat.grid.groundValues[77], 0.0);
}

TEST(SurfaceGridTest, CrossingLayersAreRefusedAtTheFirstGridPointWhereTheyMeet) {
    SurfaceGridFixture f;
    f.addFlatSurface(0, 1);
    // Below the ground at x < 8, on it at x = 8 and above it beyond.
    f.addLatticeSurface([](double px, double) { return -0.5 + 0.0625 * px; }, 0);
    EXPECT_FALSE(f.run());
    char expected[200];
    std::snprintf(expected, sizeof expected, "ERR: Error: Topography is crossing in x=%15f y=%15f z=%15f\r\n",
                  8.0, -2.0, 0.0);
    EXPECT_EQ(f.console, expected);

    // A layer level with the ground at the first grid point meets it there, whichever of the two
    // the ordering puts first.
    for (std::uint8_t first : {0, 1}) {
        SurfaceGridFixture g;
        g.addFlatSurface(0, first);
        g.addLatticeSurface([](double px, double py) { return -0.125 * (px + 2) * (py + 2); }, 1 - first);
        EXPECT_FALSE(g.run());
        std::snprintf(expected, sizeof expected,
                      "ERR: Error: Topography is crossing in x=%15f y=%15f z=%15f\r\n", -2.0, -2.0, 0.0);
        EXPECT_EQ(g.console, expected);
    }
}

TEST(SurfaceGridTest, SettingsThatCannotGiveLevelsAreRefused) {
    const std::string bad = "ERR: Error: Bad Parameter\r\n";
    // The cause follows, with the lowest layer above the ground at the first grid point.
    char layerAbove[160];
    std::snprintf(layerAbove, sizeof layerAbove,
                  "ERR: A layer is above the ground surface in x=%15f y=%15f z=%15f\r\n", -2.0, -2.0, 1.0);
    {
        SCOPED_TRACE("a layer above the ground");
        SurfaceGridFixture f;
        f.addFlatSurface(0, 1);
        f.addFlatSurface(1, 0);
        EXPECT_FALSE(f.run());
        EXPECT_EQ(f.console, bad + layerAbove);
    }
    {
        SCOPED_TRACE("layers above the ground, one of them far enough to leave the foreground; the point in "
                     "survey coordinates");
        SurfaceGridFixture f;
        f.addFlatSurface(0, 1);
        f.addFlatSurface(20, 0);
        f.addFlatSurface(1, 0);
        EXPECT_FALSE(f.run(100, 200));
        std::snprintf(layerAbove, sizeof layerAbove,
                      "ERR: A layer is above the ground surface in x=%15f y=%15f z=%15f\r\n", 98.0, 198.0,
                      1.0);
        EXPECT_EQ(f.console, bad + layerAbove);
    }
    {
        SCOPED_TRACE("foreground bottom above its top");
        SurfaceGridFixture f;
        f.zones.zMin = 1;
        EXPECT_FALSE(f.run());
        EXPECT_EQ(f.console, "ERR: Error: Mesh is needing more elements in the z axe\r\n");
    }
    {
        SCOPED_TRACE("no zone ends");
        SurfaceGridFixture f;
        f.zones.zZoneEnds.clear();
        EXPECT_FALSE(f.run());
        EXPECT_EQ(f.console, bad);
    }
    {
        SCOPED_TRACE("depth mode without depths");
        SurfaceGridFixture f;
        f.settings.axes.flatBottom = false;
        f.settings.axes.depths.clear();
        EXPECT_FALSE(f.run());
        EXPECT_EQ(f.console, bad);
    }
    {
        SCOPED_TRACE("a surface whose points cannot be interpolated");
        SurfaceGridFixture f;
        f.addSurface({1, 1}, {2, 2}, {0, 1}, 1);
        EXPECT_FALSE(f.run());
        EXPECT_EQ(f.console, bad);
    }
}

} // namespace
