#include "mainapp/view3d/colours.h"
#include "mainapp/view3d/records.h"
#include "mainapp/view3d/surveyfiles_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace view3d {
namespace {

// Two surface lines at y = 0 and y = 4, a borehole at (3, 2) from z = -1 down to -4, and a remote cable
// listed first (so the first electrode of the project is remote).
const char *smallElectrodes = "R 1 100 100 0\nR 2 -100 -100 0\n"
                              "L1 1 0 0 0\nL1 2 2 0 0\nL1 3 4 0 0\nL1 4 6 0 0\n"
                              "L2 1 0 4 0\nL2 2 2 4 0\nL2 3 4 4 0\nL2 4 6 4 0\n"
                              "BH 1 3 2 -1\nBH 2 3 2 -2\nBH 3 3 2 -3\nBH 4 3 2 -4\n";
const char *smallData = "1 L1 1 L1 2 L1 3 L1 4 1 1 100 0\n"
                        "2 L2 1 L2 2 L2 3 L2 4 1 2 100 0\n"
                        "3 L1 1 L2 1 L1 2 L2 2 1 3 100 0\n"
                        "4 BH 2 R 1 BH 4 R 2 1 4 100 0\n"
                        "5 L1 1 R 1 L1 2 L1 3 1 5 100 0\n"
                        "6 L2 3 L2 4 L1 3 L1 4 1 6 100 0\n";

struct SmallSurvey : fixtures::LoadedSurvey {
    DatumValues values;
    SmallSurvey() {
        if (!load(fixtures::surveyFile(smallElectrodes, smallData)))
            ADD_FAILURE() << error;
        // Factors chosen so that the levels show the 0.001 step: 10, 10.0005, 10.0009 share level 1.
        values.k = {0, 10, 10.0005, 20, 30, -10.0009, 10.0012};
        values.rho = {0, 10, 100, 1000, 0, 31.6227766, 1000};
        values.voltage.assign(7, 0);
        values.quality = {0, 2.5, 3.5, 40000, -1e9, std::numeric_limits<double>::quiet_NaN(), 7};
    }
};

TEST(PseudoPlotRecords, LevelsPositionsAndColoursOfASmallSurvey) {
    SmallSurvey s;
    const PseudoPlot plot = buildPseudoPlot(s.project, s.values, {0, 400, 0, 300});
    ColourScale scale;
    scale.afterBuild(plot);
    ASSERT_EQ(plot.records.size(), 6u);
    EXPECT_EQ(plot.levels, 4);

    // Surface data sit below the barycentre of their non-remote poles by (6/3) x level/4 (6 = the electrode
    // box's largest edge); data with a borehole pole lie between the dipole centres.
    struct Expected {
        int level;
        float x, y, z;
        int colour; // table entry, 0 for the window-text colour
    };
    const Expected expected[] = {
        {1, 3, 0, -0.5f, 154},          // (ln 10 - ln 0.01) / (ln 1000 - ln 0.01) x 256 = 153.6
        {1, 3, 4, -0.5f, 205},          // 204.8
        {3, 1, 2, -1.5f, 256},          // cross-line square
        {4, 3, 2, -2 - 2 * 5.f / 6, 0}, // pole-pole from BH 2 towards BH 4 at (4 + 1)/(4 + 2); rho 0
        {1, 2, 0, -0.5f, 179},          // remote B weighs nothing; |K| 10.0009 still level 1; 179.2
        {2, 5, 2, -1, 256},             // 10.0012 is 0.001 above 10: level 2
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        const auto &r = plot.records[i];
        const auto &e = expected[i];
        EXPECT_EQ(r.datumIndex, i + 1);
        EXPECT_EQ(r.level, e.level);
        EXPECT_NEAR(r.posX, e.x, 1e-5);
        EXPECT_NEAR(r.posY, e.y, 1e-5);
        EXPECT_NEAR(r.posZ, e.z, 1e-5);
        EXPECT_EQ(scale.markerColour(r), e.colour ? colourMap()[e.colour - 1] : kWindowTextColour);
        EXPECT_FLOAT_EQ(r.ip, static_cast<float>(i + 1)); // measured chargeability, window 1
    }
    EXPECT_EQ(plot.records[3].elecB, 1);
    EXPECT_EQ(s.project.cableNames(plot.records[3].cableB), "R");

    // q is rounded halves-to-even and held within 16 bits; nothing stops the build.
    const float quality[] = {2, 4, 32767, -32768, 0, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(plot.records[i].quality, quality[i]) << i + 1;

    // Boxes, centre, extents and the world window of a 400 x 300 picture.
    EXPECT_NEAR(plot.viewCentre.x, 3, 1e-6);
    EXPECT_NEAR(plot.viewCentre.y, 2, 1e-6);
    EXPECT_NEAR(plot.viewCentre.z, (-0.5 - 11 / 3.0) / 2, 1e-5);
    EXPECT_NEAR(plot.maxExtent, 4, 1e-6);
    EXPECT_NEAR(plot.minExtent, 11 / 3.0 - 0.5, 1e-5);
    EXPECT_NEAR(plot.world.bottom, -2, 1e-6);
    EXPECT_NEAR(plot.world.right, 2 * 4 / 3.0, 1e-6);
    // A picture taller than wide spans the electrode box across its width (3 from the centre, beyond the data
    // box's 2), with a third more for the corner labels.
    const WorldWindow tall = plot.worldWindowFor({0, 300, 0, 600});
    EXPECT_NEAR(tall.right - tall.left, 8, 1e-5);
    EXPECT_NEAR(tall.top - tall.bottom, 16, 1e-5);
    // The remote electrodes (the project's first rows) are outside the electrode box.
    EXPECT_NEAR(plot.elecBox.min[0], -3, 1e-5);
    EXPECT_NEAR(plot.elecBox.max[0], 3, 1e-5);
    EXPECT_NEAR(plot.elecBox.max[1], 2, 1e-5);
    EXPECT_NEAR(plot.elecBox.min[2] + plot.viewCentre.z, -4, 1e-5);
    EXPECT_EQ(plot.elecBoxCorners[6],
              (Point3D{plot.elecBox.max[0], plot.elecBox.max[1], plot.elecBox.max[2]}));
    // Rho range 0 .. 1000: the lower end becomes 0.01.
    EXPECT_FLOAT_EQ(plot.rho.min, 0.01f);
    EXPECT_FLOAT_EQ(plot.rho.max, 1000);
    EXPECT_EQ(scale.minText(), "0.01");
    EXPECT_EQ(scale.maxText(), "1000.");
}

TEST(PseudoPlotRecords, LevelsStepFromTheFirstValueOfALevel) {
    std::vector<std::int16_t> levels;
    EXPECT_EQ(assignLevels({10.0012f, 10.0f, -10.0005f, 10.0009f}, levels), 2);
    EXPECT_EQ(levels, (std::vector<std::int16_t>{2, 1, 1, 1}));
    EXPECT_EQ(assignLevels({5, -5, 5}, levels), 1);
    EXPECT_EQ(levels, (std::vector<std::int16_t>{1, 1, 1}));
    EXPECT_EQ(assignLevels({}, levels), 0);
}

TEST(PseudoPlotRecords, OneLevelPutsSurfaceDataAThirdOfTheExtentDownAndDegenerateInputStillBuilds) {
    SmallSurvey s;
    s.values.k.assign(7, 15);
    s.values.rho.assign(7, -2); // no positive resistivity at all
    const PseudoPlot plot = buildPseudoPlot(s.project, s.values, {0, 400, 0, 0}); // picture without height
    ASSERT_EQ(plot.levels, 1);
    EXPECT_NEAR(plot.records[0].posZ, -2, 1e-5);
    EXPECT_FLOAT_EQ(plot.rho.min, 0.01f);
    EXPECT_FLOAT_EQ(plot.rho.max, 1);
    // The world window is square until the picture has a height.
    EXPECT_DOUBLE_EQ(plot.world.right - plot.world.left, plot.world.top - plot.world.bottom);
}

TEST(PseudoPlotRecords, DatumValuesFromTheProjectAndCalculatedChargeability) {
    SmallSurvey s;
    const DatumValues v = datumValuesFromProject(s.project);
    ASSERT_EQ(v.k.size(), 7u);
    // K of the first datum: dipole-dipole a = 2, n = 1 on the surface gives 6 pi a.
    EXPECT_NEAR(std::fabs(v.k[1]), 6 * 3.1416 * 2, 0.01);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_DOUBLE_EQ(v.rho[i], v.k[i] * s.project.dataVi(i));
        EXPECT_DOUBLE_EQ(v.voltage[i], s.project.dataVi(i) * s.project.dataI(i));
    }
    // A survey-design project with calculated chargeability shows it as the file holds it.
    s.project.explorerCaption = kSurveyDesignProject;
    s.project.hasDataCalcIp = true;
    s.project.dataCalcVi.redim(6);
    s.project.dataCalcIp.redim(1, 6);
    s.project.dataCalcVi(2) = -4;
    s.project.dataCalcIp(1, 2) = 0.002;
    s.project.ipScale = 1000;
    s.project.dataCalcIp(1, 1) = 0.01;
    const PseudoPlot plot = buildPseudoPlot(s.project, s.values, {0, 400, 0, 300});
    EXPECT_FLOAT_EQ(plot.records[1].ip, 0.002f);
    EXPECT_FLOAT_EQ(plot.records[0].ip, 0.01f) << "also where the calculated V/I is 0";
    EXPECT_TRUE(plot.ipFromData);
}

TEST(PseudoPlotRecords, NoElectrodesBuildNothingAndNoDataFrameTheElectrodes) {
    fixtures::LoadedSurvey empty;
    EXPECT_TRUE(buildPseudoPlot(empty.project, {}, {0, 10, 0, 10}).elecRel.empty());

    SmallSurvey s;
    s.project.nQuad = 0;
    const PseudoPlot plot = buildPseudoPlot(s.project, datumValuesFromProject(s.project), {0, 10, 0, 10});
    EXPECT_TRUE(plot.records.empty());
    EXPECT_NEAR(plot.maxExtent, 6, 1e-6);
    EXPECT_NEAR(plot.viewCentre.z, -2, 1e-6);
}

} // namespace
} // namespace view3d
