/*
 * Runs the export dispatcher against a tiny survey and compares the written files byte for byte
 * with literal text. SetUp fills the electrodes, topography and two-cell mesh with numbers chosen
 * so that a mixed-up column or source shows in the output. Each test calls run, which keeps the
 * return value apart from the captured LOG and ERR lines, then reads the file back with output.
 * Tests may change the fixture's objects between two runs, as SetUp builds them afresh for every
 * test.
 */
#include "engine/sequence/export/export.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/config/settings.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/testsupport/consolelines.h"
#include "engine/testsupport/smallmesh.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the \r\n pairs that the expected strings spell out. A file that does not exist
// also reads as an empty string, so an empty result proves something only together with the return
// value of run.
std::string readAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the source objects and a scratch folder for one test. logs_ and errors_ describe the
// latest run alone, since each run replaces both.
class Export : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshTestFolder("sequence-export");
        electrodes_.addElectrode(1.5, 2, -0.25, 0, 1, 1, 0, 0, 0, 0, 0, 0);
        // This electrode is the remote one: the ELECTRE text leaves it out of its numbering, while
        // ELECTRODES/XYZ still writes its line.
        electrodes_.addElectrode(3, 4, 5, 0, 1, 1, 1, 0, 0, 1, 0, 0);
        // The first surface is not flagged as topography. Its nines must never reach a file, so a
        // 9 line in the output would mean that the flag was ignored.
        topography_.surfaceX.append(DoubleVector{9});
        topography_.surfaceY.append(DoubleVector{9});
        topography_.surfaceZ.append(DoubleVector{9});
        topography_.isTopography.append(0);
        // 1e-7 and 123456789.125 pin the number format: the first is expected with a three-digit
        // exponent, 1e-007, the second with all its digits.
        topography_.surfaceX.append(DoubleVector{0, 1e-7});
        topography_.surfaceY.append(DoubleVector{123456789.125, 2});
        topography_.surfaceZ.append(DoubleVector{-3, 0.1});
        topography_.isTopography.append(1);
        ASSERT_TRUE(buildSmallMesh(mesh_));
        // The expected columns are derived from these: conductivity 0.01 and 0.02 come out as
        // resistivity 100 and 50, chargeability 0.012 and 0.001 as 12 and 1.
        mesh_.conductivity[0] = 0.01;
        mesh_.conductivity[1] = 0.02;
        mesh_.chargeability[0] = 0.012;
        mesh_.chargeability[1] = 0.001;
        // The first index is the entity, the second the cell, so "Second" has the values 3 and 4.
        ASSERT_TRUE(mesh_.entityValues.allocate(2, 2));
        mesh_.entityValues(0, 0) = 1;
        mesh_.entityValues(0, 1) = 2;
        mesh_.entityValues(1, 0) = 3;
        mesh_.entityValues(1, 1) = 4;
        mesh_.entityNames.append("Depth");
        mesh_.entityNames.append("Second");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs EXPORT's dispatcher; the LOG and ERR lines land in logs and errors.
    bool run(const char *entity, const char *method, const char *params,
             const std::string &name = "out.txt") {
        ExportOptions o;
        o.outputFilePath = WString((dir_ / name).string());
        o.exportEntity = entity;
        o.exportMethod = method;
        o.exportParams = params;
        // A refused export cancels its job, so every run gets a new one and a refusal can't spill
        // over into the next call.
        JobContext job;
        ::testing::internal::CaptureStdout();
        bool ok = exportData(job, o, electrodes_, dataset_, topography_, mesh_);
        std::string console = ::testing::internal::GetCapturedStdout();
        logs_ = linesWith(console, "LOG: ");
        errors_ = linesWith(console, "ERR: ");
        return ok;
    }
    std::string output(const std::string &name = "out.txt") const { return readAll(dir_ / name); }

    fs::path dir_;
    ElectrodeSet electrodes_;
    Dataset dataset_;
    Topography topography_;
    Mesh mesh_;
    std::vector<std::string> logs_, errors_;
};

TEST_F(Export, EveryPairWritesItsLayout) {
    struct Case {
        const char *entity, *method, *params;
        std::string bytes;
        std::vector<std::string> logs;
    };
    // The entity and method are matched in any case, but the word "full" is not known to MODEL/XYZ
    // and draws a warning. In the GSLIB header, 5 counts X, Y, Z and two value columns. The last
    // case asks for Second before the sensitivity, yet Sensitivity is written first: the columns
    // keep their own order. It also shows a tab parting words, "entity" and "second" accepted in
    // small letters, and an ENTITY with no name after it giving only a warning.
    const std::vector<Case> cases{
        {"electrodes", "xyz", "", "1.5\t2\t-0.25\r\n3\t4\t5\r\n", {}},
        {"Topography", "XYZ", "RES", "0\t123456789.125\t-3\r\n1e-007\t2\t0.1\r\n", {}},
        {"MODEL", "XYZ", "", "10.5\t20.25\t4.25\t\r\n11.5\t20.25\t4.25\t\r\n", {}},
        {"MODEL",
         "XYZ",
         "full",
         "10.5\t20.25\t4.25\t\r\n11.5\t20.25\t4.25\t\r\n",
         {"Warning: Unknown tag (full)"}},
        {"Model",
         "Gslib",
         "RES IP",
         "Quarvo model cells\r\n5\r\nX\r\nY\r\nZ\r\nResistivity\r\nChargeability\r\n"
         "10.5\t20.25\t4.25\t100\t12\t\r\n11.5\t20.25\t4.25\t50\t1\t\r\n",
         {}},
        {"MODEL",
         "GSLIB",
         "entity second ENTITY nothing sensitivity\tENTITY",
         "Quarvo model cells\r\n5\r\nX\r\nY\r\nZ\r\nSensitivity\r\nSecond\r\n"
         "10.5\t20.25\t4.25\t-1\t3\t\r\n11.5\t20.25\t4.25\t-1\t4\t\r\n",
         {"Warning: Unknown entity name (nothing)", "Warning: Missing the entity name"}},
    };
    // All cases write to the same out.txt, so each also checks that the earlier content is
    // replaced and not added to.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entity) + " " + c.method + " " + c.params);
        ASSERT_TRUE(run(c.entity, c.method, c.params));
        EXPECT_EQ(output(), c.bytes);
        EXPECT_EQ(logs_, c.logs);
        EXPECT_TRUE(errors_.empty());
    }
}

TEST_F(Export, ModelPointsKeepTheForegroundAndThePlotBounds) {
    // One corner outside is enough to drop a cell. This node belongs to the second cell alone, so
    // the first cell, centred at x 10.5, stays.
    mesh_.nodeInForeground[mesh_.nodeColumn(3, 1, 1)] =
        0; // a corner of the second cell leaves the foreground
    ASSERT_TRUE(run("MODEL", "XYZ", "FORE"));
    EXPECT_EQ(output(), "10.5\t20.25\t4.25\t\r\n");
    mesh_.nodeInForeground[mesh_.nodeColumn(3, 1, 1)] = 1;
    // The plot bounds are global settings; they are copied here and put back after the run so that
    // other tests see the old ones.
    EngineSettings saved = engineSettings();
    // The bounds are pairs for x, y and z. Only the lower x limit of 10.9 cuts: 10.5 falls below
    // it and 11.5 does not, while y 20.25 and z 4.25 lie well within theirs.
    engineSettings().plotBounds = DoubleVector{10.9, 20, 0, 100, -100, 100};
    ASSERT_TRUE(run("MODEL", "XYZ", "BOUNDS"));
    engineSettings() = saved;
    EXPECT_EQ(output(), "11.5\t20.25\t4.25\t\r\n");
}

TEST_F(Export, ElectreTextNumbersTheNonRemoteElectrodesAndTheKeptQuadrupoles) {
    electrodes_.addElectrode(12.5, 100, 0, 0, 1, 1, 0, 0, 0, 2, 0, 0);
    dataset_.addQuadrupole(2, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1);
    dataset_.addQuadrupole(0, 2, -1, -1, 1, 1, 1, 1, 1, 1, 1); // skipped
    dataset_.addQuadrupole(0, -1, 2, -1, 1, 0, 1, 1, 1, 1, 1);
    // The test does not make the folder "seq", so the export has to create it.
    ASSERT_TRUE(run("quadrupoles", "Electre", "", "seq/out.txt"));
    EXPECT_EQ(output("seq/out.txt"), " #\t X\t Y\t Z\r\n"
                                     " 1 \t1.5\t2\t-0.25\r\n"
                                     " 2 \t12.5\t100\t0\r\n"
                                     " #\t A \t B \t M \t N \r\n"
                                     " 1 \t 2 \t 0 \t 1 \t 0 \r\n"
                                     " 2 \t 1 \t 0 \t 2 \t 0 \r\n");
    // With nothing to list, both header lines are still written.
    electrodes_.clear();
    dataset_.clear();
    ASSERT_TRUE(run("QUADRUPOLES", "ELECTRE", ""));
    EXPECT_EQ(output(), " #\t X\t Y\t Z\r\n #\t A \t B \t M \t N \r\n");
}

TEST_F(Export, EmptySourcesGiveEmptyFiles) {
    // With no surface flagged as topography, the export succeeds and writes an empty file.
    topography_.isTopography[1] = 0;
    ASSERT_TRUE(run("TOPOGRAPHY", "XYZ", ""));
    EXPECT_EQ(output(), "");
    electrodes_.clear();
    ASSERT_TRUE(run("ELECTRODES", "XYZ", ""));
    EXPECT_EQ(output(), "");
}

TEST_F(Export, ViewerExportPassesItsOtherWordsAsWritten) {
    JobContext job;
    WStringList bin;
    bin.append("BIN");
    ::testing::internal::CaptureStdout();
    // The reference file comes straight from the mesh writer, given the single word BIN. The
    // export has to match it with FULL and FORE taken out of its words.
    ASSERT_TRUE(saveMesh(job, FilePath(WString((dir_ / "direct.vwer").string())), mesh_, electrodes_,
                         dataset_, true, 0, bin));
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(run("model", "vwer", "FULL BIN FORE", "exported.vwer"));
    EXPECT_EQ(output("exported.vwer"), output("direct.vwer"));
    // "fore" is understood in small letters, but "bin" goes through unchanged and the mesh writer
    // refuses it with the two log lines checked below.
    ASSERT_TRUE(run("MODEL", "VWER", "fore bin", "lower.vwer"));
    EXPECT_NE(output("lower.vwer"), output("direct.vwer"));
    EXPECT_EQ(logs_, (std::vector<std::string>{"Warning: Bad command parameter, ignored", "bin"}));
}

TEST_F(Export, RefusalsNameTheirFault) {
    // Both words are known, but not as a pair; the refusal comes before any file is made.
    EXPECT_FALSE(run("QUADRUPOLES", "XYZ", ""));
    EXPECT_EQ(errors_, std::vector<std::string>{"Error: Unknown export type"});
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
    // A folder standing where the file should go makes the save fail, whichever writer was picked.
    fs::create_directories(dir_ / "taken");
    for (const char *entity : {"ELECTRODES", "MODEL"}) {
        EXPECT_FALSE(run(entity, "XYZ", "", "taken"));
        EXPECT_EQ(errors_,
                  std::vector<std::string>{"Error: Can not save the file " + (dir_ / "taken").string()});
    }
}

} // namespace
