// The mesh text file (both versions, exact lines), the option words and refusals of saveMesh, the
// axis counts of a foreground file, and SAVEMESH TXT2 followed by LOADMESH.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/commands/commands.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/mesh/mesh.h"
#include "engine/testsupport/consolelines.h"
#include "engine/testsupport/filebytes.h"
#include "engine/testsupport/scratchfolder.h"
#include "engine/testsupport/smallmesh.h"
#include "engine/testsupport/words.h"

namespace fs = std::filesystem;

namespace {

// The last piece of a text that does not end in CR LF gets a marker, so a missing line end shows
// up as a wrong line in the comparisons. A text that ends in CR LF adds no empty line after it,
// and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// 3 x 2 x 2 model nodes, two cells along x, one node outside the foreground, three electrodes on two
// cables and two quadrupoles with a remote pole each.
class MeshTextTest : public ::testing::Test {
protected:
    // Resetting the settings first keeps values set by another test, such as plotBounds, from
    // changing what is written here.
    void SetUp() override {
        dir_ = freshTestFolder("meshtext");
        engineSettings() = EngineSettings{};

        ASSERT_TRUE(buildSmallMesh(mesh_));
        // This is the third node of the first row, at 12, 20, 5. It stays a model node, so
        // whole-mesh files list it with class 2.
        mesh_.nodeInForeground[mesh_.nodeColumn(3, 1, 1)] = 0;
        // The version 2.0.0 file shows these as resistivities 100 and 250, and the chargeabilities
        // below as 0.02 and 0.01, which is a factor of 1000 under the default settings.
        mesh_.conductivity = {0.01, 0.004};
        mesh_.chargeability = {2e-5, 1e-5};
        ASSERT_TRUE(mesh_.setParityFlags());

        electrodes_.cableNames.append("L1");
        electrodes_.cableNames.append("B2");
        const std::uint8_t yes = 1, no = 0;
        const double x[] = {10, 12, 11}, y[] = {20, 20, 20.5}, z[] = {5, 5, 3.5};
        // Cable and electrode numbers count from 0 in memory and from 1 in the file, so the third
        // electrode, cable 1 number 0, is written as "B2" and 1.
        const std::int64_t cable[] = {0, 0, 1}, number[] = {0, 1, 0};
        for (int e = 0; e < 3; ++e)
            ASSERT_TRUE(electrodes_.addElectrode(x[e], y[e], z[e], z[e], yes, yes, no, e == 2 ? yes : no,
                                                 cable[e], number[e], no, no));
        const double value = 1;
        const std::uint8_t used = 0;
        // The poles come in the order A, B, M, N as electrode indices, with -1 for a remote pole.
        // Here B is remote, in the next quadrupole N is, so "REM" is tested in two different
        // columns.
        ASSERT_TRUE(dataset_.addQuadrupole(0, -1, 1, 2, value, used, value, value, value, value, value));
        ASSERT_TRUE(dataset_.addQuadrupole(1, 0, 2, -1, value, used, value, value, value, value, value));
    }
    // The command tests put data into the global mesh, electrodes and data set. Clearing them here
    // keeps that data out of later tests.
    void TearDown() override {
        fs::remove_all(dir_);
        globalMesh().clear();
        globalElectrodes().clear();
        globalDataset().clear();
    }

    FilePath pathOf(const std::string &name) const { return FilePath(WString((dir_ / name).string())); }

    // saveMesh into a file; the console it wrote.
    std::string save(const std::string &name, const WStringList &words, bool fore = false,
                     std::int32_t format = 0, bool expectOk = true) {
        // Each save gets its own job, because a refused save cancels the job and a cancelled job
        // makes the next save return false at once.
        JobContext job;
        testing::internal::CaptureStdout();
        bool ok = saveMesh(job, pathOf(name), mesh_, electrodes_, dataset_, fore, format, words);
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, expectOk) << console;
        // A refused save must also cancel its job, and a good one must leave it running, so both
        // signals are checked together for every call.
        EXPECT_EQ(job.isCancelled(), !expectOk);
        return console;
    }

    fs::path dir_;
    Mesh mesh_;
    ElectrodeSet electrodes_;
    Dataset dataset_;
};

std::vector<std::string> tail(const std::vector<std::string> &lines, std::size_t from) {
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

// These lines close the file in both versions, so the tests share them. Quadrupole (0, -1, 1, 2)
// becomes L1 1, REM 1, L1 2, B2 1: each index is looked up as cable name and 1-based number, and a
// tab follows the last field too.
const std::vector<std::string> kElectrodeAndQuadrupoleLines = {
    "#",
    "# Electrodes coordinates",
    "#",
    "# CABLE     #         X            Y           Z",
    "L1\t1\t10\t20\t5",
    "L1\t2\t12\t20\t5",
    "B2\t1\t11\t20.5\t3.5",
    "#",
    "# Quadrupoles",
    "#",
    "# id   cab A       A   cab B       B   cab M       M   cab N       N",
    "1\tL1\t1\tREM\t1\tL1\t2\tB2\t1\t",
    "2\tL1\t2\tL1\t1\tB2\t1\tREM\t1\t",
};

TEST_F(MeshTextTest, Version2WholeMeshLineByLine) {
    EXPECT_EQ(save("mesh.txt", WStringList()), "");
    const std::string text = readFileBytes(dir_ / "mesh.txt");
    ASSERT_GE(text.size(), 2u);
    // The last line needs its own CR LF.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The "# 1" after the date stands for resistivity, and the next three lines are the axis
    // counts 3, 2 and 2. Nodes run along x first, then y, then z, and the only class 2 is the node
    // taken out of the foreground in SetUp.
    std::vector<std::string> expected = {
        "# version_info",
        "# 2.0.0",
        "# " + meshTextDate().toNarrow() + " ",
        "# 1",
        "# 3",
        "# 2",
        "# 2",
        "hexa",
        "#",
        "# NN",
        "#",
        "12",
        "#",
        "# NE",
        "#",
        "2",
        "#",
        "# NP",
        "#",
        "3",
        "#",
        "# NQ",
        "#",
        "2",
        "#",
        "# Nodes coordinates",
        "#",
        "#         X          Y           Z       Flag",
        "10\t20\t5\t1",
        "11\t20\t5\t1",
        "12\t20\t5\t2",
        "10\t20.5\t5\t1",
        "11\t20.5\t5\t1",
        "12\t20.5\t5\t1",
        "10\t20\t3.5\t1",
        "11\t20\t3.5\t1",
        "12\t20\t3.5\t1",
        "10\t20.5\t3.5\t1",
        "11\t20.5\t3.5\t1",
        "12\t20.5\t3.5\t1",
        "#",
        "# Elements-resistivity",
        "#",
        "100\t0.02",
        "250\t0.01",
    };
    expected.insert(expected.end(), kElectrodeAndQuadrupoleLines.begin(), kElectrodeAndQuadrupoleLines.end());
    const std::vector<std::string> lines = linesOf(text);
    EXPECT_EQ(lines, expected);
    // The 39 fixed lines are 28 before the nodes, 3 titles before the elements and 4 each before
    // the electrodes and the quadrupoles. The other terms are nodes, cells, electrodes and
    // quadrupoles; the other tests build their line counts in the same way.
    EXPECT_EQ(lines.size(), 39u + 12 + 2 + 3 + 2);
}

TEST_F(MeshTextTest, Version1KeepsGhostPositionsAndListsCorners) {
    save("mesh.txt", wordsOf({"TXT", "IP"}));
    const std::vector<std::string> lines = linesOf(readFileBytes(dir_ / "mesh.txt"));
    // Version 1.0.0 also lists the frame, one plane on each side of every axis: 3 + 2, 2 + 2 and 2
    // + 2 positions.
    const std::size_t positions = 5 * 4 * 4;
    ASSERT_EQ(lines.size(), 39u + positions + 2 + 3 + 2);
    EXPECT_EQ(lines[1], "# 1.0.0");
    EXPECT_EQ(lines[3], "# 2"); // chargeability
    EXPECT_EQ(lines[4], "# 3"); // the axis counts still leave the ghost planes out
    EXPECT_EQ(lines[5], "# 2");
    EXPECT_EQ(lines[6], "# 2");
    // The node count in the header covers all 80 positions, although the axis counts above
    // describe only the 12 model nodes.
    EXPECT_EQ(lines[11], "80");
    EXPECT_EQ(lines[27], "#         X          Y           Z       Flag");
    // Position 0 is a ghost; position 26 = (1, 1, 1) is the first model node. No class column.
    EXPECT_EQ(lines[28], "0\t0\t0\t");
    // The offset is i + 5 (j + 4 k) with all three at 1, so 1 + 5 x 5 = 26.
    EXPECT_EQ(lines[28 + 26], "10\t20\t5\t");
    EXPECT_EQ(lines[28 + 79], "0\t0\t0\t");
    // The element lines begin after 28 lines up to the node titles, the positions and three title
    // lines.
    const std::size_t elements = 28 + positions + 3;
    EXPECT_EQ(lines[elements - 2], "# Elements-resistivity");
    // Corners as 1-based position numbers: (1 + bit 0, 1 + bit 1, 1 + bit 2) is i + 5 (j + 4 k).
    EXPECT_EQ(lines[elements], "27\t28\t32\t33\t47\t48\t52\t53\t0.02");
    // The second cell lies one step further along x, so each of its corner numbers is one higher
    // than in the first. The last field is the chargeability, chosen by "IP".
    EXPECT_EQ(lines[elements + 1], "28\t29\t33\t34\t48\t49\t53\t54\t0.01");
    EXPECT_EQ(tail(lines, elements + 2), kElectrodeAndQuadrupoleLines);
}

TEST_F(MeshTextTest, OptionWordsChooseFormatQuantityAndBounds) {
    // x up to 11.5 keeps the first cell only; the six-value box is used by BOUNDS.
    engineSettings().plotBounds = {9, 11.5, 0, 100, -10, 10};
    // Each row gives the option words and what the file must then show. The rows cover the last
    // word of a kind winning, "BOUNDS" cutting version 1.0.0 to one cell but leaving version 2.0.0
    // whole, "IP" having no effect on version 2.0.0, and lower-case words being reported and
    // ignored.
    struct Case {
        std::vector<const char *> words;
        const char *firstLine; // nullptr: the viewer data file
        const char *quantity;
        // Null skips the check of the first element line; the cut file is checked by its element
        // count alone.
        const char *firstElement;
        std::size_t elements;
        std::vector<std::string> warned;
    } cases[] = {
        {{}, "# 2.0.0", "# 1", "100\t0.02", 2, {}},
        {{"TXT"}, "# 1.0.0", "# 1", "27\t28\t32\t33\t47\t48\t52\t53\t100", 2, {}},
        {{"TXT", "IP", "RES"}, "# 1.0.0", "# 1", "27\t28\t32\t33\t47\t48\t52\t53\t100", 2, {}},
        {{"IP", "TXT2"}, "# 2.0.0", "# 1", "100\t0.02", 2, {}},
        {{"BIN", "TXT"}, "# 1.0.0", "# 1", "27\t28\t32\t33\t47\t48\t52\t53\t100", 2, {}},
        {{"TXT2", "BOUNDS"}, "# 2.0.0", "# 1", "100\t0.02", 2, {}},
        {{"BOUNDS", "TXT"}, "# 1.0.0", "# 1", nullptr, 1, {}},
        {{"bin", "FULL"},
         "# 2.0.0",
         "# 1",
         "100\t0.02",
         2,
         {"Warning: Bad command parameter, ignored", "bin", "Warning: Bad command parameter, ignored",
          "FULL"}},
        {{"IP", "BIN"}, nullptr, nullptr, nullptr, 0, {}},
    };
    for (const Case &c : cases) {
        std::string label;
        WStringList words;
        for (const char *w : c.words) {
            words.append(w);
            label += std::string(w) + " ";
        }
        SCOPED_TRACE(label);
        const std::string console = save("mesh.out", words);
        // The comparison covers all LOG lines, so a row with an empty list also proves that its
        // words gave no warning.
        EXPECT_EQ(linesWith(console, "LOG: "), c.warned);
        const std::string text = readFileBytes(dir_ / "mesh.out");
        if (!c.firstLine) {
            // The viewer data file starts with the letters E, R, T as 16-bit little-endian values.
            // The length 6 is passed because the literal holds zero bytes, at which a plain C
            // string would end.
            EXPECT_EQ(text.substr(0, 6), std::string("E\0R\0T\0", 6));
            continue;
        }
        const std::vector<std::string> lines = linesOf(text);
        ASSERT_GT(lines.size(), 20u);
        EXPECT_EQ(lines[1], c.firstLine);
        EXPECT_EQ(lines[3], c.quantity);
        EXPECT_EQ(lines[15], std::to_string(c.elements));
        // The node count is read from the file itself because "BOUNDS" and the version change it.
        // The element lines then start at 28 + nodes + 3.
        const std::size_t nodes = std::stoul(lines[11]);
        ASSERT_GT(lines.size(), 31 + nodes);
        if (c.firstElement) {
            EXPECT_EQ(lines[31 + nodes], c.firstElement);
        }
    }
}

// Foreground axis counts are maxima over rows and levels rather than the lattice size, and a
// foreground file lists only foreground nodes.
TEST_F(MeshTextTest, ForegroundCountsAndClasses) {
    // Foreground: two nodes of the top level's first row only.
    mesh_.nodeInForeground.fill(0);
    mesh_.nodeInForeground[mesh_.nodeColumn(1, 1, 1)] = 1;
    mesh_.nodeInForeground[mesh_.nodeColumn(2, 1, 1)] = 1;
    // Both nodes lie in one x row of one level, which gives 2, 1 and 1.
    MeshAxisCounts fore = meshAxisCounts(mesh_, true);
    EXPECT_EQ(fore.x, 2u);
    EXPECT_EQ(fore.y, 1u);
    EXPECT_EQ(fore.z, 1u);
    MeshAxisCounts whole = meshAxisCounts(mesh_, false);
    EXPECT_EQ(whole.x, 3u);
    EXPECT_EQ(whole.y, 2u);
    EXPECT_EQ(whole.z, 2u);

    save("fore.txt", WStringList(), true);
    const std::vector<std::string> lines = linesOf(readFileBytes(dir_ / "fore.txt"));
    // Two nodes cannot make up a cell with eight corners, so the element table is empty, but its
    // titles are still written.
    ASSERT_EQ(lines.size(), 39u + 2 + 0 + 3 + 2);
    EXPECT_EQ((std::vector<std::string>(lines.begin() + 4, lines.begin() + 7)),
              (std::vector<std::string>{"# 2", "# 1", "# 1"}));
    EXPECT_EQ(lines[11], "2");
    EXPECT_EQ(lines[15], "0");
    EXPECT_EQ(lines[28], "10\t20\t5\t1");
    EXPECT_EQ(lines[29], "11\t20\t5\t1");

    // Whole mesh with the same flags: class 2 outside, never 3.
    save("whole.txt", WStringList());
    const std::vector<std::string> all = linesOf(readFileBytes(dir_ / "whole.txt"));
    ASSERT_EQ(all.size(), 39u + 12 + 2 + 3 + 2);
    EXPECT_EQ(all[28], "10\t20\t5\t1");
    EXPECT_EQ(all[30], "12\t20\t5\t2");
    EXPECT_EQ(all[39], "12\t20.5\t3.5\t2");
}

// Without quadrupoles the count reads 0 and the title lines still appear, so the file ends with
// the column titles.
TEST_F(MeshTextTest, EmptyDataSetEndsAfterTheQuadrupoleTitles) {
    dataset_.clear();
    save("mesh.txt", WStringList());
    const std::string text = readFileBytes(dir_ / "mesh.txt");
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 39u + 12 + 2 + 3);
    EXPECT_EQ(lines[23], "0");
    EXPECT_EQ(lines.back(), "# id   cab A       A   cab B       B   cab M       M   cab N       N");
}

TEST_F(MeshTextTest, RefusalsLeaveNoFile) {
    {
        SCOPED_TRACE("formats 1 and 2");
        // Only format 0 is implemented. Any other number must be refused before the file is
        // created.
        for (std::int32_t format : {1, 2}) {
            EXPECT_EQ(save("refused.txt", WStringList(), false, format, false),
                      "ERR: Error: File Format not implemented iet\r\n");
            EXPECT_FALSE(fs::exists(dir_ / "refused.txt"));
        }
    }
    {
        SCOPED_TRACE("a job already cancelled");
        JobContext job;
        // A job cancelled beforehand makes saveMesh return false without any message, unlike the
        // other refusals.
        job.cancel();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(
            saveMesh(job, pathOf("refused.txt"), mesh_, electrodes_, dataset_, false, 0, WStringList()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(fs::exists(dir_ / "refused.txt"));
    }
    {
        SCOPED_TRACE("a quadrupole naming an electrode the set does not hold");
        // This turns pole N of the second quadrupole, so far remote, into electrode 7, while the
        // set holds only 0 to 2. The refusal has to come before the file is created, which the
        // missing file shows.
        dataset_.quadrupoles(3, 1) = 7;
        EXPECT_EQ(save("refused.txt", WStringList(), false, 0, false),
                  "ERR: Error: Can not save the file " + (dir_ / "refused.txt").string() + "\r\n");
        EXPECT_FALSE(fs::exists(dir_ / "refused.txt"));
    }
    {
        SCOPED_TRACE("a folder of the path is a file");
        std::ofstream(dir_ / "blocker") << "x";
        EXPECT_EQ(save("blocker/mesh.txt", WStringList(), false, 0, false),
                  "ERR: Error: Can not save the file " + (dir_ / "blocker" / "mesh.txt").string() + "\r\n");
    }
}

// ---- LOADMESH ----

bool runCommand(std::initializer_list<const char *> words, std::string &console) {
    // The comma expression installs the commands and yields true. As a static local it runs once
    // per process, at the first call, however many tests use this helper.
    static const bool kInstalled = (installMeshFileCommands(), true);
    (void)kInstalled;
    WStringList list = wordsOf(words);
    // A fresh job per command keeps the cancellation left by a refused load from stopping the next
    // command.
    JobContext job;
    testing::internal::CaptureStdout();
    const bool ok = executeCommand(list, job);
    console = testing::internal::GetCapturedStdout();
    return ok;
}

TEST_F(MeshTextTest, SaveThenLoadGivesTheSameMeshAndModel) {
    // The commands take no mesh arguments; they work on the global objects, so the fixture's data
    // is copied there first.
    globalMesh() = mesh_;
    globalElectrodes() = electrodes_;
    globalDataset() = dataset_;
    const std::string path = (dir_ / "round.txt").string();
    std::string console;
    ASSERT_TRUE(runCommand({"SAVEMESH", path.c_str(), "txt2"}, console)) << console;
    EXPECT_NE(console.find("Mesh Correctly Saved\r\nDone\r\n"), std::string::npos) << console;

    // Emptying the mesh makes sure that the comparisons below see what was loaded and not what was
    // saved.
    globalMesh().clear();
    // The command name is in lower case here and in upper case elsewhere; both spellings have to
    // work.
    ASSERT_TRUE(runCommand({"loadmesh", path.c_str()}, console)) << console;
    EXPECT_EQ(linesWith(console, "LOG: ").back(), "Mesh Correctly Loaded");
    EXPECT_EQ(linesWith(console, "ERR: "), std::vector<std::string>{});

    const Mesh &loaded = globalMesh();
    EXPECT_EQ(loaded.nx, mesh_.nx);
    EXPECT_EQ(loaded.ny, mesh_.ny);
    EXPECT_EQ(loaded.nz, mesh_.nz);
    EXPECT_EQ(loaded.cx, mesh_.cx);
    EXPECT_EQ(loaded.cy, mesh_.cy);
    EXPECT_EQ(loaded.cz, mesh_.cz);
    EXPECT_TRUE(loaded.nodes == mesh_.nodes);
    EXPECT_TRUE(loaded.cellCorners == mesh_.cellCorners);
    EXPECT_EQ(loaded.nodeInForeground, mesh_.nodeInForeground);
    EXPECT_EQ(loaded.nodeParity, mesh_.nodeParity);
    ASSERT_EQ(loaded.conductivity.count(), 2u);
    ASSERT_EQ(loaded.chargeability.count(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        // The comparison allows for rounding, because the file holds resistivity and scaled
        // chargeability, and loading has to turn both back into the stored quantities.
        EXPECT_DOUBLE_EQ(loaded.conductivity[c], mesh_.conductivity[c]);
        EXPECT_DOUBLE_EQ(loaded.chargeability[c], mesh_.chargeability[c]);
    }
    // The file carries no sensitivity, so each cell must hold -1 after loading.
    EXPECT_EQ(loaded.sensitivity, (DoubleVector{-1.0, -1.0}));

    // Saved again, the file is the same.
    const std::string again = (dir_ / "again.txt").string();
    // No option word is given, so this also shows that version 2.0.0 is the default.
    ASSERT_TRUE(runCommand({"SAVEMESH", again.c_str()}, console)) << console;
    EXPECT_EQ(readFileBytes(again), readFileBytes(path));
}

TEST_F(MeshTextTest, LoadRefusesOtherFilesAndKeepsTheMesh) {
    globalMesh() = mesh_;
    globalElectrodes() = electrodes_;
    globalDataset() = dataset_;
    const std::string good = (dir_ / "good.txt").string();
    std::string console;
    ASSERT_TRUE(runCommand({"SAVEMESH", good.c_str()}, console)) << console;
    const std::string text = readFileBytes(good);
    // The first node line is the anchor for two of the broken files below: the one cut inside the
    // node table and the one with a wrong class.
    const std::size_t nodes = text.find("10\t20\t5\t1");
    ASSERT_NE(nodes, std::string::npos);

    std::string fore;
    {
        // A foreground file that is not a whole lattice.
        Mesh saved = mesh_;
        // With this node also out of the foreground, the file lists 10 of the 12 nodes. The axis
        // counts are still 3, 2 and 2, since some row and level remains full, so 10 nodes cannot
        // fill the stated lattice of 12.
        globalMesh().nodeInForeground[globalMesh().nodeColumn(1, 2, 2)] = 0;
        const std::string path = (dir_ / "fore.txt").string();
        ASSERT_TRUE(runCommand({"SAVEMESH", path.c_str(), "FORE"}, console)) << console;
        fore = readFileBytes(path);
        // The whole mesh has to be back before the version 1.0.0 file is written, as that file
        // must load without a fault.
        globalMesh() = saved;
    }
    std::string v1;
    {
        const std::string path = (dir_ / "v1.txt").string();
        ASSERT_TRUE(runCommand({"SAVEMESH", path.c_str(), "TXT"}, console)) << console;
        v1 = readFileBytes(path);
    }
    // The first element line of the version 1.0.0 file names corner 1, a frame position.
    std::string v1MovedCorner = v1;
    const std::string elementTitles = "# Elements-resistivity\r\n#\r\n";
    // Adding the length of the titles moves from their first character to the first character of
    // the first element line.
    const std::size_t firstElement = v1MovedCorner.find(elementTitles) + elementTitles.size();
    // Only the digits up to the first tab are replaced, so 27 becomes 1 and the other seven
    // corners stay as they were.
    v1MovedCorner.replace(firstElement, v1MovedCorner.find('\t', firstElement) - firstElement, "1");
    // The line number is the count of line feeds before the element line plus one: 28 + 80 + 3
    // lines come first, which gives 112.
    const std::size_t v1FirstElementLine =
        static_cast<std::size_t>(
            std::count(v1.begin(), v1.begin() + static_cast<std::ptrdiff_t>(firstElement), '\n')) +
        1;
    std::string badClass = text;
    // The node line is nine characters long without its line end, and the replacement has the same
    // length, so only the class changes.
    badClass.replace(nodes, 9, "10\t20\t5\t3");
    std::string lfOnly;
    for (char ch : text)
        if (ch != '\r')
            lfOnly += ch;
    // The text with one line replaced (the first line that reads `from`).
    const auto withLine = [&text](const std::string &from, const std::string &to) {
        std::string changed = text;
        // Searching with the line feed in front and CR LF behind matches whole lines only. For the
        // same reason the very first line of the file cannot be replaced, and the replacement
        // starts at at + 1 to keep the line feed.
        const std::size_t at = changed.find("\n" + from + "\r\n");
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? changed : changed.replace(at + 1, from.size(), to);
    };
    const std::string notFinite = "a value that is not a finite number within the range of a double";
    const std::string noVolume = "the nodes of this element enclose no volume (a repeated node or a cell "
                                 "folded inside out)";

    const struct {
        const char *name;
        std::string content;
        std::string fault; // empty: loads
    } cases[] = {
        {"version 1.0.0", v1, ""},
        {"version 1.0.0 with a corner of another cell", v1MovedCorner,
         "Line " + std::to_string(v1FirstElementLine) +
             ": the corners of this element are not those of its lattice cell"},
        {"version 3.0.0", withLine("# 2.0.0", "# 3.0.0"),
         "Line 2: only versions \"# 1.0.0\" and \"# 2.0.0\" can be loaded"},
        {"not a whole lattice", fore,
         "Line 12: the nodes and elements do not fill the lattice of the stated node counts"},
        {"cut in the node table", text.substr(0, nodes + 40), "Line 29: the file ends before its tables"},
        {"node class 3", badClass, "Line 29: a node line \"x y z class\" with class 1 or 2 expected"},
        {"empty", "", "Line 1: the file ends inside its header"},
        {"header only", text.substr(0, text.find("# Nodes coordinates")),
         "Line 26: the file ends inside its header"},
        {"LF line ends", lfOnly, ""},
        {"infinite coordinate", withLine("11\t20\t5\t1", "inf\t20\t5\t1"), "Line 30: " + notFinite},
        {"coordinate NaN", withLine("11\t20\t5\t1", "11\tnan\t5\t1"), "Line 30: " + notFinite},
        {"coordinate beyond a double", withLine("11\t20\t5\t1", "11\t20\t1e309\t1"), "Line 30: " + notFinite},
        {"infinite resistivity", withLine("250\t0.01", "250\t-inf"), "Line 45: " + notFinite},
        // The second node on the first: the first cell is flat.
        {"repeated node", withLine("11\t20\t5\t1", "10\t20\t5\t1"), "Line 44: " + noVolume},
        // The second node past the third: the second cell turns inside out.
        {"node past its x neighbour", withLine("11\t20\t5\t1", "13\t20\t5\t1"), "Line 45: " + noVolume},
        // A lower node above the upper one: both cells turn inside out.
        {"node above its z neighbour", withLine("11\t20\t3.5\t1", "11\t20\t6\t1"), "Line 44: " + noVolume},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir_ / "case.txt").string();
        // Binary mode keeps the line ends exactly as the case gives them. The temporary stream
        // closes at the end of the statement, so the file is complete before the command reads it.
        std::ofstream(path, std::ios::binary) << c.content;
        // A case that loads replaces the global mesh, so every case starts from a fresh copy.
        globalMesh() = mesh_;
        globalMesh().conductivity[0] = 0.5; // a mark that a refused load must keep
        const bool ok = runCommand({"LOADMESH", path.c_str()}, console);
        EXPECT_EQ(ok, c.fault.empty()) << console;
        if (!c.fault.empty()) {
            // A refused file gives exactly two ERR lines, first the path and then the fault.
            EXPECT_EQ(linesWith(console, "ERR: "),
                      (std::vector<std::string>{"Error: Invalid file " + path, c.fault}));
            EXPECT_EQ(globalMesh().conductivity[0], 0.5);
        } else {
            // The file's resistivity of 100 must have replaced the mark of 0.5, which proves that
            // the load really took place.
            EXPECT_DOUBLE_EQ(globalMesh().conductivity[0], 0.01);
        }
    }

    // A file that cannot be read gives a single ERR line without a fault line.
    ASSERT_FALSE(runCommand({"LOADMESH", (dir_ / "missing.txt").string().c_str()}, console));
    EXPECT_EQ(linesWith(console, "ERR: "),
              std::vector<std::string>{"Error: Can not load the file " + (dir_ / "missing.txt").string()});
}

} // namespace
