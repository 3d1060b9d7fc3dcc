/*
 * These tests drive the XYZ import through queued prompt answers and then look at what it left
 * behind: prompts shown, log entries, progress text and element values. Most use XYZForm, which
 * writes a small file and calls importXyzModel on a mesh of eight unit cells. Two call
 * fillFromPoints directly, one with coordinates that the importer would refuse and one to compare
 * the lookup with a plain search over all points.
 */
#include "engine/testsupport/scratchfolder.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/xyzimport.h"
#include "mainapp/project/numbers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace meshitem;

// Settings of a mesh of 2 x 2 x 2 unit cells from (0, 0, 0) to (2, 2, -2); no mesh is built yet. Element 1
// has its centre at (0.5, 0.5, -0.5), element 2 at (1.5, 0.5, -0.5), element 8 at (1.5, 1.5, -1.5).
struct XYZForm : MeshForm {
    fs::path dir = freshTestFolder("mesh-xyz");
    XYZForm() { unitCells("2", "2", "-2"); }
    // The answers are queued in the order the import asks: sizes, then columns. Pass nullptr for
    // the columns when the import should end before the second question. The temporary stream
    // closes at the end of its statement, so the file is complete before it is read.
    void import(const std::string &text, const char *sizes, const char *columns) {
        std::ofstream(dir / "model.xyz", std::ios::binary) << text;
        prompt.answer(sizes);
        if (columns)
            prompt.answer(columns);
        importXyzModel(project, channel, (dir / "model.xyz").string(), "model.xyz");
    }
    // The project stores conductivity, so the reciprocal gives back the resistivity of the file.
    double rho(int e) const { return 1 / project.elemConductivity(e); }
    // Undoes the division by the IP scale, which is 1000 in these settings: an IP of 3 is stored
    // as 0.003.
    double ip(int e) const { return project.elemIp(e) * 1000; }
};

// Two heading lines come first because the columns are counted on the third. The first point lies
// at the centre of element 1; the second, at the centre of element 8, has resistivity 0 and must
// be skipped.
const std::string kFiveColumns = "x y z rho ip\r\n! points\r\n0.5 0.5 -0.5 10 3\r\n1.5 1.5 -1.5 0 4\r\n";

TEST(XYZImport, BuildsAFlatMeshAndFillsItFromThePoints) {
    XYZForm f;
    // The elevation 0.3 is off the flat top, so a move of the electrode would show in the last
    // check.
    f.setElectrodes({{1, 1, 0.9, 0.9, 0.3, 0.3, 2}});
    f.import(kFiveColumns, "1 1 1", " 1 2 3 4 5");
    ASSERT_TRUE(f.log.entries().empty()) << f.log.texts()[0];
    EXPECT_EQ(f.prompt.shown()[0].title, "Import XYZ-RHO file");
    EXPECT_EQ(f.prompt.shown()[0].text, "Insert average of x, y, z grid size for xyz file.");
    EXPECT_EQ(f.prompt.shown()[0].defaultText, "1 1 1");
    EXPECT_EQ(f.prompt.shown()[1].title, "Import XYZ-RHO/IP file");
    EXPECT_EQ(f.prompt.shown()[1].defaultText, " 1 2 3 4 5");
    EXPECT_EQ(f.prompt.shown()[2].text, "Mesh generated. Resistivity and IP models correctly loaded.");
    // The first line comes from building the mesh, the second from the finished import.
    EXPECT_EQ(f.progress,
              "Mesh Generated\r\nMesh Generated. Resistivity and IP models correctly loaded from file "
              "model.xyz\r\n");
    EXPECT_TRUE(f.project.meshPresent && f.project.resModelImported && f.project.ipModelImported);
    EXPECT_EQ(f.project.meshNx, 3);
    EXPECT_DOUBLE_EQ(f.rho(1), 10);
    EXPECT_DOUBLE_EQ(f.ip(1), 3);
    EXPECT_DOUBLE_EQ(f.rho(8), 100); // the point of resistivity 0 is no point
    // Element 8 falls back to the background IP as well, not to the 4 of the skipped line.
    EXPECT_DOUBLE_EQ(f.ip(8), 0.01);
    // The flat mesh is not shaped by the topography, which stays as it was, nor are the electrodes moved.
    EXPECT_EQ(f.project.nTopo, 0);
    EXPECT_EQ(f.project.electrodes.z(1), 0.3);
}

TEST(XYZImport, GridSizesAndColumns) {
    struct Case {
        const char *name;
        std::string file;
        const char *sizes, *columns;
        double element1, element2; // resistivities
        bool ip;
    };
    const std::string four = "x y z rho\r\n\r\n0.5 0.5 -0.5 10\r\n";
    const std::string six = "a\r\nb\r\n0.5 0.5 -0.5 1 2 30\r\n";
    // The point at x = 0.5 is tested against the centres 0.5 and 1.5. Size 2.2 reaches 0.5 + 1.1 =
    // 1.6 and takes both elements, size 0.5 reaches only 0.75, and size 2 ends exactly at 1.5,
    // which does not count as inside.
    const std::vector<Case> cases = {
        {"one size for all three", kFiveColumns, "2.2", " 1 2 3 4 5", 10, 10, true},
        {"two sizes repeat the last", kFiveColumns, "0.5 2.2", " 1 2 3 4 5", 10, 100, true},
        {"sizes without numbers", kFiveColumns, "abc", " 1 2 3 4 5", 100, 100, true},
        {"a face is not inside", kFiveColumns, "2 2 2", " 1 2 3 4 5", 10, 100, true},
        {"four columns: a fifth number is ignored", four, "1", "1 2 3 4 5", 10, 100, false},
        {"five columns answered with four", kFiveColumns, "1", " 1 2 3 4 ", 10, 100, false},
        {"six columns, resistivity from the sixth", six, "1", "1 2 3 6", 30, 100, false},
        {"an IP column beyond a short line reads its last token",
         "h\r\nh\r\n0.5 0.5 -0.5 10 3\r\n"
         "1.5 0.5 -0.5 20\r\n",
         "1", "1 2 3 4 5", 10, 20, true},
    };
    for (const Case &c : cases) {
        XYZForm f;
        f.import(c.file, c.sizes, c.columns);
        ASSERT_TRUE(f.log.entries().empty()) << c.name << ": " << f.log.texts()[0];
        EXPECT_DOUBLE_EQ(f.rho(1), c.element1) << c.name;
        EXPECT_DOUBLE_EQ(f.rho(2), c.element2) << c.name;
        // With IP the array has one entry for each of the eight elements; without it the upper
        // bound is 1.
        EXPECT_EQ(f.project.elemIp.ub(), c.ip ? 8 : 1) << c.name;
    }
    // All four points hold the centre of element 1, and the last has the smallest x, so neither
    // the largest coordinate nor the nearest point could pass for the right rule.
    XYZForm last;
    last.import("x\r\ny\r\n0.5 0.5 -0.5 10\r\n0.6 0.5 -0.5 20\r\n0.7 0.5 -0.5 30\r\n0.4 0.5 -0.5 40\r\n", "1",
                "1 2 3 4");
    EXPECT_DOUBLE_EQ(last.rho(1), 40); // the last point in the file whose cell holds the centre
    XYZForm shortLine;
    shortLine.import("h\r\nh\r\n0.5 0.5 -0.5 10 3\r\n1.5 0.5 -0.5 20\r\n", "1", "1 2 3 4 5");
    // The second point has four tokens, so its IP column reads the resistivity 20.
    EXPECT_DOUBLE_EQ(shortLine.ip(2), 20);
}

TEST(XYZImport, AnswersThatEndTheImport) {
    struct Case {
        const char *name;
        std::string file;
        const char *sizes, *columns;
        const char *message;
    };
    // A nullptr marks the cases that must end before the column question is asked.
    const std::vector<Case> cases = {
        {"no grid size", kFiveColumns, "", nullptr, "Invalid grid size"},
        {"three columns", "a\r\nb\r\n1 2 3\r\n", "1", nullptr, "Invalid number of columns (3)"},
        {"three answered", kFiveColumns, "1", "1 2 3", "Invalid number of columns (3)"},
        {"column beyond the file", "a\r\nb\r\n1 2 3 4\r\n", "1", "1 2 3 5",
         "Invalid column number (Max column number is 4)"},
    };
    for (const Case &c : cases) {
        XYZForm f;
        f.import(c.file, c.sizes, c.columns);
        // The refusal must be the last thing shown, so no success message may follow it.
        EXPECT_EQ(f.prompt.shown().back().text, c.message) << c.name;
        EXPECT_FALSE(f.project.resModelImported) << c.name;
    }
    // One line is too few, but that is noticed only after the mesh has been built.
    XYZForm tooShort;
    tooShort.import("1 2 3 4\r\n", "1", nullptr);
    ASSERT_EQ(tooShort.log.entries().size(), 1u);
    EXPECT_EQ(tooShort.log.entries()[0].source, "Explorer - Load XYZ");
    EXPECT_TRUE(tooShort.project.meshPresent); // the mesh built before stays

    // The background of 0 may be logged by more than one step, so only the last entry is checked.
    XYZForm zero;
    zero.set(kBackgroundRes, "0");
    zero.import(kFiveColumns, "1", "1 2 3 4");
    ASSERT_FALSE(zero.log.entries().empty());
    EXPECT_EQ(zero.log.entries().back().source, "Explorer - Load XYZ");
    EXPECT_FALSE(zero.project.resModelImported);

    // The setting is not a number, which must stop the import before a mesh exists.
    XYZForm text;
    text.set(kAdaptGrid, "yes");
    text.import(kFiveColumns, "1", "1 2 3 4");
    ASSERT_EQ(text.log.entries().size(), 1u);
    EXPECT_FALSE(text.project.meshPresent);
}

// A line whose number does not parse to a finite value, whose coordinate lies beyond 1e7 m or whose
// resistivity has no finite conductivity refuses the import with its line number; the model is not touched.
TEST(XYZImport, ValuesThatBreakTheArithmeticRefuseTheImportWithTheirLine) {
    struct Case {
        std::string points;
        const char *background;
        std::string message;
    };
    // Formatted by the same function as the message, so the test does not depend on how such a
    // small number is written.
    const std::string tiny = numberText(1e-320);
    const std::string head = "x y z rho ip\r\n! points\r\n0.5 0.5 -0.5 10 3\r\n";
    for (const Case &c : {
             Case{"1e308 1.5 -1.5 5 4\r\n", "100", "line 4: the coordinate 1E+308 lies beyond +/-10000000 m"},
             Case{"1.5 1e400 -1.5 5 4\r\n", "100", "line 4: \"1e400\" is not a finite number"},
             Case{"1.5 1.5 -1.5 nan 4\r\n", "100", "line 4: \"nan\" is not a finite number"},
             Case{"1.5 1.5 -1.5 1e-320 4\r\n", "100",
                  "line 4: the resistivity " + tiny + " has no finite conductivity"},
             Case{"1.5 1.5 -1.5 5 -inf\r\n", "100", "line 4: \"-inf\" is not a finite number"},
             Case{"1.5 1.5 -1.5 5 4\r\n", "1e-320",
                  "the background resistivity " + tiny + " has no finite conductivity"},
         }) {
        SCOPED_TRACE(c.message);
        XYZForm f;
        f.set(kBackgroundRes, c.background);
        f.import(head + c.points, "1 1 1", " 1 2 3 4 5");
        // A tiny background is refused by the fill of the mesh built first too.
        ASSERT_EQ(f.log.entries().size(), c.background == std::string("100") ? 1u : 2u);
        EXPECT_EQ(f.log.entries().back().source, "Explorer - Load XYZ");
        EXPECT_EQ(f.log.entries().back().description, c.message);
        EXPECT_FALSE(f.project.resModelImported || f.project.ipModelImported);
    }
}

// Cell indices of far points hash without signed overflow (the sanitizer build checks it), and a point far
// outside the mesh fills no element.
TEST(XYZImport, FarPointsHashWithoutOverflow) {
    MeshForm f;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    // Divided by the size 1e-3, 1e12 gives an index of 1e15, just at the limit of cellIndex, while
    // the other coordinates go beyond it and are cut back.
    const std::vector<XYZPoint> points = {{1e12, -1e14, 5e13, 7, 0}, {-1e300, 1e300, 1e300, 8, 0}};
    fillFromPoints(f.project, points, {1e-3, 1e-3, 1e-3}, 100, 0, 1000, false);
    for (int e = 1; e <= f.project.elemConductivity.ub(); ++e)
        ASSERT_EQ(f.project.elemConductivity(e), 0.01) << e;
}

TEST(XYZImport, AnExistingMeshIsKept) {
    XYZForm f;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    // Building the nodes does not set this flag here, and without it the import would build a new
    // mesh over the moved node.
    f.project.meshPresent = true;
    f.project.meshNodes(0, 32) = -0.25; // a moved node keeps its place
    f.import(kFiveColumns, "1", "1 2 3 4");
    EXPECT_EQ(f.project.meshNodes(0, 32), -0.25);
    // The line break matters: the final message also begins with "Mesh Generated", but a full stop
    // follows there.
    EXPECT_EQ(f.progress.find("Mesh Generated\r\n"), std::string::npos);
    EXPECT_EQ(f.prompt.shown().back().text, "Mesh generated. Resistivity model correctly loaded.");
}

TEST(XYZImport, CellLookupEqualsComparingEveryElementWithEveryPoint) {
    MeshForm f;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-5, 15), z(-8, 1);
    std::vector<XYZPoint> points;
    for (int i = 0; i < 400; ++i) // half on the grid's node planes, where the faces lie
        points.push_back(i % 2 ? XYZPoint{x(random), x(random), z(random), 1.0 + i, 0.5 * i}
                               : XYZPoint{0.5 * std::floor(x(random) * 2), 0.5 * std::floor(x(random) * 2),
                                          0.5 * std::floor(z(random) * 2), 1.0 + i, 0.5 * i});
    const std::array<double, 3> cell{1, 1, 0.5};
    fillFromPoints(f.project, points, cell, 100, 0.01, 1000, true);
    int matched = 0;
    for (int e = 1; e <= f.project.elemConductivity.ub(); ++e) {
        const std::array<double, 3> c = elementCentre(f.project, e);
        double rho = 100, ip = 0.01;
        // The loop does not stop at a match: later points overwrite earlier ones, which is the
        // rule that the last point wins.
        for (const XYZPoint &p : points)
            if (p.x - cell[0] / 2 < c[0] && c[0] < p.x + cell[0] / 2 && p.y - cell[1] / 2 < c[1] &&
                c[1] < p.y + cell[1] / 2 && p.z - cell[2] / 2 < c[2] && c[2] < p.z + cell[2] / 2) {
                rho = p.resistivity;
                ip = p.ip;
            }
        matched += rho != 100;
        // Exact equality is meant: both sides come from the same division of the same numbers.
        ASSERT_EQ(f.project.elemConductivity(e), 1 / rho) << e;
        ASSERT_EQ(f.project.elemIp(e), ip / 1000) << e;
    }
    // Without enough matches the comparison would prove little, as background would be compared
    // with background.
    EXPECT_GT(matched, 100);
}

} // namespace
