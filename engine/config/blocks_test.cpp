/*
 * Writes small survey files as text, reads them back through readConfiguration and checks what
 * lands in the electrodes, dataset, topography, mesh and workspace, as well as the messages on the
 * console. The fixture's load() does the round trip: text to scratch file, file to the survey
 * members, captured output to errors() and logs(). Engine settings and survey objects outlive a
 * load, so consecutive loads in one test build on each other. Tests that need independent cases
 * call fresh() between them. Failure tests compare whole message lists, so an additional error
 * line fails them as well.
 */
#include "engine/config/blocks.h"
#include "engine/testsupport/consolelines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/config/reader.h"
#include "engine/config/settings.h"
#include "engine/testsupport/cpuclock.h"
#include "engine/testsupport/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = std::numbers::pi;

// Four electrodes on cable L1 at x = 0, a, 2a, 3a and one Wenner quadrupole (A 1, B 4, M 2, N 3).
std::string wenner(double a, const std::string &resistance = "0.5") {
    // The resistance text is pasted in as the row's tail, so a caller can add further cells with
    // tabs: "10\t5" fills columns 10 and 11.
    std::string text = "#elec_start\n";
    for (int i = 0; i < 4; ++i)
        text += "L1\t" + std::to_string(i + 1) + "\t" + std::to_string(i * a) + "\t0\t0\n";
    // Cells run id, then cable and number for A, B, M and N, then the resistance in column 10. The
    // current electrodes are the outer pair, 1 and 4, and the potential electrodes the inner pair,
    // 2 and 3.
    text += "#elec_end\n#data_start\n1\tL1\t1\tL1\t4\tL1\t2\tL1\t3\t" + resistance + "\n#data_end\n";
    return text;
}

// Holds one survey, the console text of the last load and the job it ran under. The survey members
// keep their contents from load to load; only the job, console text and path are replaced.
class BlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // engineSettings() hands out one shared object, so it is reset before and after each test;
        // otherwise a column setting from one test would change how the next one reads its rows.
        engineSettings() = EngineSettings{};
        dir_ = freshTestFolder("blocks");
    }
    void TearDown() override {
        engineSettings() = EngineSettings{};
        fs::remove_all(dir_);
    }

    // Default settings and an empty survey, for the next case of a table.
    void fresh() {
        // Settings are reset along with the data because a case such as elec_x_col= 6 would
        // otherwise still apply to the next case's rows.
        engineSettings() = EngineSettings{};
        electrodes_.clear();
        dataset_.clear();
        topography_.clear();
        mesh_.clear();
        workspace_.clear();
    }

    // Does not clear the survey first, which lets a test check how a second file combines with
    // what the first one left. Returns the reader's result; the messages are available afterwards
    // through errors() and logs().
    bool load(const std::string &text) {
        // A new job for each load, since a failed load leaves its job cancelled.
        job_ = std::make_unique<JobContext>();
        path_ = (dir_ / "survey.data").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader opens the path. Binary mode writes the line ends just as the text has
        // them.
        std::ofstream(path_, std::ios::binary) << text;
        ::testing::internal::CaptureStdout();
        // Runs between starting and ending the capture; GoogleTest allows one stdout capture at a
        // time, so each must be ended before the next load starts another.
        bool ok = readConfiguration(*job_, FilePath(WString(path_)), survey());
        console_ = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    std::vector<std::string> errors() const { return linesWith(console_, "ERR: "); }
    std::vector<std::string> logs() const { return linesWith(console_, "LOG: "); }
    // Ties the fixture's own objects together, so whatever the reader stores is visible in the
    // members after load() returns.
    SurveyProblem survey() { return {electrodes_, dataset_, topography_, mesh_, workspace_}; }
    EngineSettings &settings() { return engineSettings(); }

    std::unique_ptr<JobContext> job_;
    std::string console_;
    std::string path_;
    fs::path dir_;
    ElectrodeSet electrodes_;
    Dataset dataset_;
    Topography topography_;
    Mesh mesh_;
    SolverWorkspace workspace_;
};

TEST_F(BlocksTest, ElectrodeColumnsFillTheirMembers) {
    // Column settings count from 1: with elec_elev_col= 6 the first row's elevation is its sixth
    // cell, 0.5. In the transmit, receive and skip columns 1 means yes and 2 means no, so the
    // first row's "1 2 2" gives canTransmit 1, canReceive 0 and skip 0.
    ASSERT_TRUE(load("#elec_elev_col= 6\n#elec_type_col= 7\n#elec_tx_col= 8\n#elec_rx_col= 9\n"
                     "#elec_skip_col= 10\n#elec_roll_col= 11\n"
                     "#elec_start\n"
                     "L1 1 0 0 0   0.5  2  1 2 2 1\n"
                     "l1 2 1 0 -1  0.5 -2  2 1 1 1\n"
                     "L2 1 2 0 -2  0    1  1 1 2 2\n"
                     "Rem 7 3 5 0  0   -1  1 1 2 2\n"
                     "#elec_end\n"))
        << console_;
    EXPECT_EQ(electrodes_.count, 4u);
    EXPECT_EQ(electrodes_.x, (DoubleVector{0, 1, 2, 3}));
    EXPECT_EQ(electrodes_.y, (DoubleVector{0, 0, 0, 5}));
    // The elevation column is stored separately and not added to z: the second row keeps z = -1
    // beside its elevation of 0.5.
    EXPECT_EQ(electrodes_.z, (DoubleVector{0, -1, -2, 0}));
    EXPECT_EQ(electrodes_.terrainElevation, (DoubleVector{0.5, 0.5, 0, 0}));
    ASSERT_EQ(electrodes_.cableNames.count(), 3u); // L1 and l1 are one cable
    EXPECT_EQ(electrodes_.cableNames[0], WString("L1"));
    EXPECT_EQ(electrodes_.cableNames[1], WString("L2"));
    EXPECT_EQ(electrodes_.cableNames[2], WString("Rem"));
    EXPECT_EQ(electrodes_.cableIndex, (IndexVector{0, 0, 1, 2}));
    // Numbers are stored counting from 0, so electrode 7 of cable Rem becomes 6. The index is the
    // number within the cable, not the position in the electrode list, which is 3 for that row.
    EXPECT_EQ(electrodes_.electrodeNumber, (IndexVector{0, 1, 0, 6}));
    // The type's sign and size are split: a negative type sets isRemote, and a size of 1 sets
    // isBorehole. Type -1 therefore sets both flags and type 2 neither.
    EXPECT_EQ(electrodes_.isRemote, (ByteVector{0, 1, 0, 1}));   // types 2, -2, 1, -1
    EXPECT_EQ(electrodes_.isBorehole, (ByteVector{0, 0, 1, 1})); //
    EXPECT_EQ(electrodes_.canTransmit, (ByteVector{1, 0, 1, 1}));
    EXPECT_EQ(electrodes_.canReceive, (ByteVector{0, 1, 1, 1}));
    EXPECT_EQ(electrodes_.skip, (ByteVector{0, 1, 0, 0}));
    EXPECT_EQ(electrodes_.roll, (ByteVector{0, 0, 0, 0})); // the roll column is not read
}

TEST_F(BlocksTest, WithoutOptionalColumnsElectrodesTakeDefaults) {
    // A column of -1 is switched off. With no cable cell in the rows the other columns move one
    // place to the left, and all electrodes go to a single cable named "1".
    ASSERT_TRUE(load("#elec_cable_col= -1\n#elec_id_col= 1\n#elec_x_col= 2\n#elec_y_col= 3\n#elec_z_col= 4\n"
                     "#elec_start\n1 0 0 0\n2 1 0 0\n#elec_end\n"))
        << console_;
    ASSERT_EQ(electrodes_.cableNames.count(), 1u);
    EXPECT_EQ(electrodes_.cableNames[0], WString("1"));
    EXPECT_EQ(electrodes_.cableIndex, (IndexVector{0, 0}));
    EXPECT_EQ(electrodes_.terrainElevation, (DoubleVector{0, 0}));
    EXPECT_EQ(electrodes_.canTransmit, (ByteVector{1, 1}));
    EXPECT_EQ(electrodes_.canReceive, (ByteVector{1, 1}));
    EXPECT_EQ(electrodes_.isRemote, (ByteVector{0, 0}));
    EXPECT_EQ(electrodes_.isBorehole, (ByteVector{0, 0}));
    EXPECT_EQ(electrodes_.skip, (ByteVector{0, 0}));
    EXPECT_EQ(electrodes_.roll, (ByteVector{0, 0}));
}

TEST_F(BlocksTest, QuadrupolesTakeEveryValueGroup) {
    // Columns: id, cables and numbers, res, ip, current, skip, std res, std ip, calc res, calc ip,
    // calc std res, calc std ip.
    ASSERT_TRUE(load("#data_ip_wind_col= 11\n#data_i_curr_col= 12\n#data_skip_col= 13\n"
                     "#data_std_res_col= 14\n#data_std_ip_col= 15\n#data_calc_res_col= 16\n"
                     "#data_calc_ip_col= 17\n#data_calc_std_res_col= 18\n#data_calc_std_ip_col= 19\n"
                     "#elec_start\n"
                     "A 1 0 0 0\nA 2 1 0 0\nb 1 2 0 0\nB 2 3 0 0\n"
                     "#elec_end\n#data_start\n"
                     "1 a 1 B 2 A 2 b 1 0.5 3.5 100 0 0.01 0.2 0.4 2.5 4 0\n"
                     "2 A 2 B 1 a 1 b 2 -1 -1 -1 1 -1 -1 -1 -1 -1 0.5\n"
                     "#data_end\n"))
        << console_;
    ASSERT_EQ(dataset_.count, 2u);
    // Each matrix row is one electrode role, in the order A, B, M, N, and each matrix column is
    // one data row. The first data row names a 1, B 2, A 2 and b 1, which are electrodes 0, 3, 1
    // and 2; cable names match whatever their case.
    EXPECT_EQ(dataset_.quadrupoles.row(0), (IndexVector{0, 1}));
    EXPECT_EQ(dataset_.quadrupoles.row(1), (IndexVector{3, 2}));
    EXPECT_EQ(dataset_.quadrupoles.row(2), (IndexVector{1, 0}));
    EXPECT_EQ(dataset_.quadrupoles.row(3), (IndexVector{2, 3}));
    EXPECT_EQ(dataset_.resistance, (DoubleVector{0.5, -1}));
    EXPECT_EQ(dataset_.chargeability, (DoubleVector{3.5, -1}));
    EXPECT_EQ(dataset_.current, (DoubleVector{100, -1}));
    EXPECT_EQ(dataset_.skip, (ByteVector{0, 1}));
    EXPECT_EQ(dataset_.resistanceStd, (DoubleVector{0.01, -1}));
    EXPECT_EQ(dataset_.chargeabilityStd, (DoubleVector{0.2, -1}));
    EXPECT_EQ(workspace_.calcResistance, (DoubleVector{0.4, -1}));
    // The file's calculated chargeability turned back into the response the writer made it from.
    ASSERT_EQ(workspace_.calcIpResponse.size(), 2u);
    // The file's value is per thousand of the calculated resistance and has the opposite sign: 2.5
    // / 1000 * 0.4 gives a response of -0.001.
    EXPECT_DOUBLE_EQ(workspace_.calcIpResponse[0], -(2.5 / 1000) * 0.4);
    // -1 marks an absent value and is passed through; it must not go through the conversion above.
    EXPECT_EQ(workspace_.calcIpResponse[1], -1);
    EXPECT_EQ(workspace_.calcResistanceInvStd, (DoubleVector{0.25, -1})); // 1 / 4; 0 or less: -1
    EXPECT_EQ(workspace_.calcIpInvStd, (DoubleVector{-1, 2}));
    // Wenner order A M N B at spacing 1.
    EXPECT_NEAR(dataset_.geometricFactors[0], 2 * kPi, 1e-12);
    // Here A = 1, B = 2, M = 0 and N = 3, so 1/AM - 1/BM - 1/AN + 1/BN = 1 - 1/2 - 1/2 + 1 = 1,
    // and K is 2 pi divided by that sum.
    EXPECT_NEAR(dataset_.geometricFactors[1], 2 * kPi, 1e-12); // M A B N: the same factor
}

TEST_F(BlocksTest, DataRowsWithoutCableColumnsTakeTheFirstElectrodeOfTheNumber) {
    // Only the cable columns are off; the numbers stay at columns 3, 5, 7 and 9, and the x cells
    // in between are ignored.
    ASSERT_TRUE(load("#data_a_cable_col= -1\n#data_b_cable_col= -1\n#data_m_cable_col= -1\n"
                     "#data_n_cable_col= -1\n"
                     "#elec_start\n"
                     "L1 1 0 0 0\nL1 2 1 0 0\nL2 1 9 0 0\nL2 2 9 1 0\nL1 3 2 0 0\nL1 4 3 0 0\n"
                     "#elec_end\n#data_start\n1 x 1 x 4 x 2 x 3 0.5\n#data_end\n"))
        << console_;
    ASSERT_EQ(dataset_.count, 1u);
    // Numbers 1 and 2 exist on both cables. The L1 electrodes at positions 0 and 1 come first in
    // the file, so they are used instead of the L2 ones at 2 and 3.
    EXPECT_EQ(dataset_.quadrupoles.column(0), (IndexVector{0, 5, 1, 4}));
}

// Two rows of one cable and electrode number both become electrodes, and a data row that names them finds
// the first; each repetition is warned with both lines.
TEST_F(BlocksTest, RepeatedElectrodeRowsAreKeptAndWarnedWithBothLines) {
    ASSERT_TRUE(load("#elec_start\nL1 1 0 0 0\nL1 3 2 0 0\nL1 2 1 0 0\nl1 3 10 0 0\nL2 3 20 0 0\nL1 4 3 0 0\n"
                     "#elec_end\n#data_start\n1 L1 1 L1 4 L1 2 L1 3 0.5\n#data_end\n"))
        << console_;
    EXPECT_EQ(electrodes_.x, (DoubleVector{0, 2, 1, 10, 20, 3}));
    EXPECT_EQ(logs(),
              std::vector<std::string>{"Warning: Duplicated electrode at line 5: cable L1, electrode 3 "
                                       "is also at line 3; both are kept, and data rows that name it "
                                       "use the one at line 3"});
    ASSERT_EQ(dataset_.count, 1u);
    // N names electrode 3 and gets position 1 (x = 2), the earlier of the two rows, not position 3
    // (x = 10).
    EXPECT_EQ(dataset_.quadrupoles.column(0), (IndexVector{0, 5, 2, 1}));
}

// An error of one row is followed by the row's place in the file; a column or mesh setting has none.
TEST_F(BlocksTest, ConversionErrorsNameTheirCauseAndTheLineOfTheirRow) {
    struct Case {
        std::string text;
        std::string error;
        int line; // 0: no place
    };
    const std::string fourElectrodes =
        "#elec_start\nL1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n#elec_end\n";
    const Case cases[] = {
        {"#elec_start\nL1 0 0 0 0\n#elec_end\n", "Error: Only positive ids are valid for electrodes", 2},
        {"#elec_start\nL1 1 zero 0 0\n#elec_end\n", "Error: No valid value specified", 2},
        {"#elec_tx_col= 6\n#elec_start\nL1 1 0 0 0 3\n#elec_end\n", "Error: No valid value specified", 3},
        {"#elec_x_col= 6\n#elec_start\nL1 1 0 0 0\n#elec_end\n", "Error: Bad column index for elec_x_col", 0},
        // Integer cells are whole numbers in whole, never cut: 2.5 would be a second electrode 2.
        {"#elec_start\nL1 1 0 0 0\nL1 2.5 1 0 0\n#elec_end\n", "Error: No valid value specified", 3},
        {"#elec_start\nL1 3abc 0 0 0\n#elec_end\n", "Error: No valid value specified", 2},
        {"#elec_start\nL1 -1 0 0 0\n#elec_end\n", "Error: Only positive ids are valid for electrodes", 2},
        {"#elec_tx_col= 6\n#elec_start\nL1 1 0 0 0 1.5\n#elec_end\n", "Error: No valid value specified", 3},
        {"#elec_type_col= 6\n#elec_start\nL1 1 0 0 0 -1.5\n#elec_end\n", "Error: No valid value specified",
         3},
        {fourElectrodes + "#data_start\n1 L1 1 L1 4 L1 2.5 L1 3 0.5\n", "Error: No valid value specified", 8},
        {fourElectrodes + "#data_skip_col= 11\n#data_start\n1 L1 1 L1 4 L1 2 L1 3 0.5 0.5\n",
         "Error: No valid value specified", 9},
        {fourElectrodes + "#data_start\n1 L1 1 L1 4 L1 2 L1 0 0.5\n",
         "Error: Only positive ids are valid for electrodes", 8},
        {fourElectrodes + "#data_start\n1 L1 1 L1 4 L1 2 L1 x 0.5\n", "Error: No valid value specified", 8},
        {fourElectrodes + "#data_start\n1 L1 1 L1 4 L1 2 L1 3 high\n", "Error: No valid value specified", 8},
        {fourElectrodes + "#data_start\n1 L1 1 L1 4 L1 2 L2 3 0.5\n", "Error: Invalid Cable Name", 8},
        {fourElectrodes + "#data_start\n1 L1 1 L1 9 L1 2 L1 3 0.5\n", "Error: Invalid file {PATH}", 8},
        {"#data_start\n1 L1 1 L1 4 L1 2 L1 3 0.5\n", "Error: Invalid Cable Name", 2}, // no electrode at all
        {fourElectrodes + "#data_ip_wind_col= 11\n#data_start\n1 L1 1 L1 4 L1 2 L1 3 0.5\n",
         "Error: Bad column index for data_ip_wind_col", 0},
        {"#foreground_z_max= 0 0\n", "Error: Bad mesh setting for axe z", 0},
        {"#depth_of_investigation= 3 2\n#foreground_z_max= 0 0\n", "Error: Bad mesh setting for axe x", 0},
    };
    for (const Case &c : cases) {
        fresh();
        EXPECT_FALSE(load(c.text)) << c.text;
        std::vector<std::string> expected{c.error};
        // path_ is still empty when the table is built, so the placeholder is filled in here,
        // after load() has set it. Text after the placeholder would be dropped; it has to end the
        // message.
        if (c.error.find("{PATH}") != std::string::npos)
            expected[0] = c.error.substr(0, c.error.find("{PATH}")) + path_;
        if (c.line != 0)
            expected.push_back("At line " + std::to_string(c.line) + " of the file " + path_);
        EXPECT_EQ(errors(), expected) << c.text;
        EXPECT_TRUE(job_->isCancelled()) << c.text;
    }
}

TEST_F(BlocksTest, NumbersThatAreNotFiniteAreRefusedWithTheirRowAndItsLine) {
    // Too large for a double, the number reads as an infinity.
    const std::string huge = "9" + std::string(400, '9');
    const std::string fourElectrodes =
        "#elec_start\nL1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n#elec_end\n";
    // The expected row has tabs between its cells although the input uses blanks: the message
    // shows the row rebuilt from its cells, not the raw line.
    const struct {
        std::string text;
        std::string row;
        int line;
    } cases[] = {
        {"#elec_start\nL1 1 0 0 0\nL1 2 1e309 0 0\n#elec_end\n", "L1\t2\t1e309\t0\t0", 3},
        {"#elec_start\nL1 1 0 0 -" + huge + "\n#elec_end\n", "L1\t1\t0\t0\t-" + huge, 2},
        {fourElectrodes + "#data_start\n1 L1 1 L1 4 L1 2 L1 3 " + huge + "\n",
         "1\tL1\t1\tL1\t4\tL1\t2\tL1\t3\t" + huge, 8},
        {fourElectrodes + "#data_geom_fact_col= 11\n#data_start\n1 L1 1 L1 4 L1 2 L1 3 1 1e999\n",
         "1\tL1\t1\tL1\t4\tL1\t2\tL1\t3\t1\t1e999", 9},
    };
    for (const auto &c : cases) {
        fresh();
        EXPECT_FALSE(load(c.text)) << c.text;
        // Three lines in a fixed order: the cause, the row, then its place. Cells that are not
        // numbers at all report the cause and place without the row.
        EXPECT_EQ(errors(),
                  (std::vector<std::string>{"Error: No valid value specified", c.row,
                                            "At line " + std::to_string(c.line) + " of the file " + path_}))
            << c.text;
        EXPECT_TRUE(job_->isCancelled()) << c.text;
    }
}

TEST_F(BlocksTest, ApparentResistivitiesBecomeResistancesAndAbsentValuesStayAbsent) {
    // With data_appres= 2 the value column holds apparent resistivities, and both the value and
    // its standard deviation are divided by K on loading. For K = 2 pi, 12.566 becomes 2 and 6.283
    // becomes 1.
    ASSERT_TRUE(load("#data_appres= 2\n#data_std_res_col= 11\n#elec_start\n"
                     "L1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n#elec_end\n#data_start\n"
                     "1 L1 1 L1 4 L1 2 L1 3 12.566370614359172 6.283185307179586\n"
                     "2 L1 1 L1 4 L1 2 L1 3 -1 -1\n"
                     "#data_end\n"))
        << console_;
    ASSERT_EQ(dataset_.count, 2u);
    EXPECT_NEAR(dataset_.resistance[0], 2.0, 1e-12); // divided by K = 2 pi
    EXPECT_NEAR(dataset_.resistanceStd[0], 1.0, 1e-12);
    // The absent mark is left out of the division; -1 / (2 pi) would be about -0.16 and no longer
    // recognised as absent.
    EXPECT_EQ(dataset_.resistance[1], -1.0);
    EXPECT_EQ(dataset_.resistanceStd[1], -1.0);

    // A K column serves the conversion; the stored factor is computed from the electrodes.
    fresh();
    ASSERT_TRUE(load("#data_appres= 2\n#data_geom_fact_col= 11\n" + wenner(1.0, "10\t5")));
    // 10 divided by the 5 from the K column, not by the 2 pi that the electrode positions give.
    EXPECT_DOUBLE_EQ(dataset_.resistance[0], 2.0);
    EXPECT_NEAR(dataset_.geometricFactors[0], 2 * kPi, 1e-12);
}

TEST_F(BlocksTest, ARowWhoseElectrodesRepeatIsLeftOutWithAWarning) {
    // Row 2 uses electrode 1 as both A and M. Such a row is dropped with a warning and the load
    // still succeeds, unlike a cell that cannot be read.
    ASSERT_TRUE(load("#data_calc_res_col= 11\n#elec_start\n"
                     "L1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n#elec_end\n#data_start\n"
                     "1 L1 1 L1 4 L1 2 L1 3 0.5 0.4\n"
                     "2 L1 1 L1 4 L1 1 L1 3 0.7 0.6\n"
                     "3 L1 2 L1 3 L1 1 L1 4 0.9 0.8\n"
                     "#data_end\n"))
        << console_;
    EXPECT_EQ(logs(),
              std::vector<std::string>{"Warning: Skipped data row 2 (line 10): its electrodes A, B, M "
                                       "and N are not all different"});
    ASSERT_EQ(dataset_.count, 2u);
    // The third row moves up to index 1. Every per-row array has to close the gap in the same way,
    // or calculated values and factors would belong to the wrong quadrupole.
    EXPECT_EQ(dataset_.resistance, (DoubleVector{0.5, 0.9}));
    EXPECT_EQ(dataset_.quadrupoles.column(1), (IndexVector{1, 2, 0, 3}));
    EXPECT_EQ(workspace_.calcResistance, (DoubleVector{0.4, 0.8}));
    EXPECT_EQ(dataset_.geometricFactors.count(), 2u);
    EXPECT_NEAR(dataset_.geometricFactors[1], 2 * kPi, 1e-12); // M A B N at spacing 1
}

TEST_F(BlocksTest, ObjectsWithoutRowsStayAndFactorsFollowNewElectrodes) {
    ASSERT_TRUE(load(wenner(1.0) + "#topo_start\n0 0 0\n1 1 1\n#topo_end\n")) << console_;
    ASSERT_EQ(dataset_.count, 1u);
    EXPECT_NEAR(dataset_.geometricFactors[0], 2 * kPi, 1e-12);

    // Settings only: everything stays.
    ASSERT_TRUE(load("#pc_num_core= 2\n"));
    // No fresh() came before the settings-only load, so these values are the ones left by the
    // first file.
    EXPECT_EQ(electrodes_.count, 4u);
    EXPECT_EQ(dataset_.count, 1u);
    EXPECT_EQ(dataset_.resistance[0], 0.5);
    EXPECT_EQ(topography_.surfaceX.count(), 1u);

    // New electrodes at twice the spacing: the kept quadrupole's K follows them.
    std::string spread = "#elec_start\nL1 1 0 0 0\nL1 2 2 0 0\nL1 3 4 0 0\nL1 4 6 0 0\n#elec_end\n";
    ASSERT_TRUE(load(spread)) << console_;
    EXPECT_EQ(dataset_.count, 1u);
    // Doubling all distances halves the sum of inverse distances from 1 to 1/2, so K goes from 2
    // pi to 4 pi even though this file has no data rows.
    EXPECT_NEAR(dataset_.geometricFactors[0], 4 * kPi, 1e-12);
}

TEST_F(BlocksTest, FewerElectrodesThanTheKeptQuadrupolesNameAreRefused) {
    ASSERT_TRUE(load(wenner(1.0))) << console_;
    // The kept quadrupole uses electrode index 3, while three electrodes only offer 0 to 2. The
    // new x values 5 to 7 differ from the old ones, so a partly applied load would show in the
    // checks below.
    ASSERT_FALSE(load("#elec_start\nL1 1 5 0 0\nL1 2 6 0 0\nL1 3 7 0 0\n#elec_end\n"));
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(job_->isCancelled());
    // The survey is as it was.
    EXPECT_EQ(electrodes_.count, 4u);
    EXPECT_EQ(electrodes_.x, (DoubleVector{0, 1, 2, 3}));
    EXPECT_EQ(dataset_.count, 1u);
    EXPECT_NEAR(dataset_.geometricFactors[0], 2 * kPi, 1e-12);
}

TEST_F(BlocksTest, SurfacesKeepTheOrderOfTheirTags) {
    // The topo block has no row of its own but stays, empty, at its place before the layer.
    ASSERT_TRUE(load("#topo_start\n#topo_end\n#layer_start\n0 0 -5\n1 0 -6\n#layer_end\n"
                     "#layer_start\n#layer_end\n"))
        << console_;
    // Three blocks but two surfaces: the empty topo block keeps its place, whereas the empty layer
    // block at the end adds nothing.
    ASSERT_EQ(topography_.surfaceX.count(), 2u);
    EXPECT_EQ(topography_.isTopography, (ByteVector{1, 0}));
    EXPECT_TRUE(topography_.surfaceX[0].isEmpty());
    EXPECT_EQ(topography_.surfaceZ[1], (DoubleVector{-5, -6}));

    // Without topo_start the first surface is the ground, read with the topo_ columns.
    fresh();
    ASSERT_TRUE(load("#topo_z_col= 1\n#topo_x_col= 3\n#layer_start\n7 0 1\n#layer_end\n"
                     "#layer_start\n1 2 3\n#layer_end\n"))
        << console_;
    // The first layer block takes x from column 3 and z from column 1, so "7 0 1" gives x = 1 and
    // z = 7. The second uses the layer columns, where "1 2 3" gives x = 1 and z = 3.
    EXPECT_EQ(topography_.isTopography, (ByteVector{1, 0}));
    EXPECT_EQ(topography_.surfaceX[0], DoubleVector{1});
    EXPECT_EQ(topography_.surfaceZ[0], DoubleVector{7});
    EXPECT_EQ(topography_.surfaceX[1], DoubleVector{1});
    EXPECT_EQ(topography_.surfaceZ[1], DoubleVector{3});
}

// A 3 x 2 x 2 node lattice: node (i, j, k) at x = i, y = 10 j, z = -k, type 1 in the first x column.
std::string meshFile() {
    std::string text = "#mesh_node_x_size= 3\n#mesh_node_y_size= 2\n#mesh_node_z_size= 2\n"
                       "#mesh_node_type_col= 4\n#model_entity_col= 4\n#model_entity_name= depth\n"
                       "#mesh_node_start\n";
    // x runs fastest, then y, then z; the reader places nodes by their order in the file, so the
    // loops must stay nested this way.
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                text += std::to_string(i) + " " + std::to_string(10 * j) + " " + std::to_string(-k) + " " +
                        (i == 0 ? "1" : "2") + "\n";
    text += "#mesh_node_end\n#model_start\n100 5 0.1 1.5\n50 10 0.2 2.5\n#model_end\n";
    return text;
}

TEST_F(BlocksTest, MeshNodesAndModelBuildTheMeshInsideAGhostFrame) {
    ASSERT_TRUE(load(meshFile())) << console_;
    // Each direction gains one ghost layer on both sides: 3 + 2 = 5 nodes in x and 2 + 2 = 4 in y
    // and z. The cell counts leave the frame out.
    EXPECT_EQ(mesh_.nx, 5u);
    EXPECT_EQ(mesh_.ny, 4u);
    EXPECT_EQ(mesh_.nz, 4u);
    EXPECT_EQ(mesh_.cx, 2u);
    EXPECT_EQ(mesh_.cy, 1u);
    EXPECT_EQ(mesh_.cz, 1u);
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t i = 0; i < 5; ++i) {
                std::size_t c = mesh_.nodeColumn(i, j, k);
                // File node (i, j, k) sits at lattice position (i + 1, j + 1, k + 1), which is why
                // the expected coordinates subtract 1. Ghost nodes stay at the origin.
                bool inner = i >= 1 && i <= 3 && j >= 1 && j <= 2 && k >= 1 && k <= 2;
                EXPECT_EQ(mesh_.nodes(0, c), inner ? double(i - 1) : 0.0);
                EXPECT_EQ(mesh_.nodes(1, c), inner ? 10.0 * double(j - 1) : 0.0);
                EXPECT_EQ(mesh_.nodes(2, c), inner ? -double(k - 1) : 0.0);
                // Foreground is set for the type 1 nodes, the first inner x column, and for the
                // entire ghost frame; type 2 nodes get 0.
                EXPECT_EQ(mesh_.nodeInForeground[c], !inner || i == 1 ? 1 : 0);
                // A checkerboard: two nodes that are neighbours along one axis have different
                // parity.
                EXPECT_EQ(mesh_.nodeParity[c], (i + j + k) % 2);
            }
    // Cell (1, 0, 0): corners from (2, 1, 1) to (3, 2, 2).
    EXPECT_EQ(mesh_.cellCorners(0, 1), static_cast<std::int64_t>(mesh_.nodeColumn(2, 1, 1)));
    EXPECT_EQ(mesh_.cellCorners(3, 1), static_cast<std::int64_t>(mesh_.nodeColumn(3, 2, 1)));
    EXPECT_EQ(mesh_.cellCorners(7, 1), static_cast<std::int64_t>(mesh_.nodeColumn(3, 2, 2)));
    // The model's first column is a resistivity stored as its inverse, 100 to 0.01, and the second
    // is divided by 1000, 5 to 0.005. The sensitivity is taken unchanged.
    EXPECT_EQ(mesh_.conductivity, (DoubleVector{0.01, 0.02}));
    EXPECT_EQ(mesh_.chargeability, (DoubleVector{0.005, 0.01}));
    EXPECT_EQ(mesh_.sensitivity, (DoubleVector{0.1, 0.2}));
    ASSERT_EQ(mesh_.entityValues.rows(), 1u);
    EXPECT_EQ(mesh_.entityValues.row(0), (DoubleVector{1.5, 2.5}));
    ASSERT_EQ(mesh_.entityNames.count(), 1u);
    EXPECT_EQ(mesh_.entityNames[0], WString("depth"));
}

TEST_F(BlocksTest, MeshSizesMustMatchTheRows) {
    struct Case {
        std::string extra;
        std::string error;
    };
    // Each extra text is appended to a valid mesh file, which shows that sizes are checked after
    // the whole file is read. In turn: 4 x 2 x 2 = 16 nodes against 12 rows, three model rows for
    // two cells, two names for one entity column, and a column 9 in rows of four cells.
    const Case cases[] = {
        {"#mesh_node_x_size= 4\n", "Error: Wrong mesh size"},
        {"#model_start\n1 1 1 1\n#model_end\n", "Error: Wrong model size"},
        {"#model_entity_name= depth other\n", "Error: Wrong entity size"},
        {"#model_entity_col= 9\n#model_entity_name= far\n", "Error: Bad column index for model_entity_col"},
    };
    for (const Case &c : cases) {
        fresh();
        // A valid mesh is loaded first, so nx is 5 beforehand and the 0 below shows that the
        // failed load emptied it.
        ASSERT_TRUE(load(meshFile())) << console_;
        EXPECT_FALSE(load(meshFile() + c.extra)) << c.extra;
        EXPECT_EQ(errors(), std::vector<std::string>{c.error}) << c.extra;
        EXPECT_EQ(mesh_.nx, 0u) << c.extra; // emptied before the size checks
    }

    // Node rows without model rows: the mesh is emptied and not rebuilt; accepted only when a size
    // of 1 leaves no cell.
    fresh();
    ASSERT_TRUE(load(meshFile()));
    ASSERT_TRUE(load("#mesh_node_x_size= 2\n#mesh_node_y_size= 2\n#mesh_node_z_size= 1\n"
                     "#mesh_node_start\n0 0 0 1\n1 0 0 1\n0 1 0 1\n1 1 0 1\n#mesh_node_end\n"))
        << console_;
    EXPECT_EQ(mesh_.nx, 0u);
    std::string eightNodes = "#mesh_node_start\n";
    for (int n = 0; n < 8; ++n)
        eightNodes +=
            std::to_string(n % 2) + " " + std::to_string(n / 2 % 2) + " " + std::to_string(n / 4) + " 1\n";
    // The x and y sizes of 2 are still set from the load before. Eight nodes now enclose one cell,
    // and without a model row for it the file is refused.
    EXPECT_FALSE(load("#mesh_node_z_size= 2\n" + eightNodes));
    EXPECT_EQ(errors(), std::vector<std::string>{"Error: Wrong model size"});
}

TEST_F(BlocksTest, AMeshWhoseCellsEncloseNoVolumeIsRefused) {
    const std::string noVolume =
        ": the nodes of this cell enclose no volume (a repeated node or a cell folded inside out)";
    const auto withRow = [](const std::string &from, const std::string &to) {
        std::string text = meshFile();
        const std::size_t at = text.find("\n" + from + "\n");
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at + 1, from.size(), to);
    };
    // Moving the second node to x = 0 makes two corners of cell 1 coincide. At x = 2.5 it lies
    // beyond the third node at x = 2, so cell 1 is only stretched while cell 2 turns inside out.
    // The last case lifts a lower node of cell 2 to z = 1, above its upper neighbour at z = 0.
    const struct {
        const char *what;
        std::string text;
        const char *row;
        int line; // of the model row in the file
    } cases[] = {
        {"second node on the first", withRow("1 0 0 2", "0 0 0 2"), "Model row 1", 22},
        {"second node past the third", withRow("1 0 0 2", "2.5 0 0 2"), "Model row 2", 23},
        {"lower node above the upper one", withRow("2 10 -1 2", "2 10 1 2"), "Model row 2", 23},
    };
    for (const auto &c : cases) {
        fresh();
        ASSERT_TRUE(load(meshFile())) << console_;
        EXPECT_FALSE(load(c.text)) << c.what;
        EXPECT_EQ(errors(),
                  (std::vector<std::string>{"Error: Invalid file " + path_, c.row + noVolume,
                                            "At line " + std::to_string(c.line) + " of the file " + path_}))
            << c.what;
        EXPECT_EQ(mesh_.nx, 0u) << c.what; // emptied, as for the size checks
        EXPECT_TRUE(job_->isCancelled()) << c.what;
    }
}

// Many electrodes on many cables and many data rows: the electrode and cable lookups are hashed, so
// four times the electrodes and four times the rows cost about four times as much, not sixteen.
TEST_F(BlocksTest, LoadingGrowsLinearlyWithElectrodesAndRows) {
    auto surveyText = [](int cables, int perCable, int rows) {
        std::string text = "#elec_start\n";
        for (int c = 0; c < cables; ++c)
            for (int e = 1; e <= perCable; ++e)
                text += "Cable_" + std::to_string(c) + "\t" + std::to_string(e) + "\t" +
                        std::to_string(c * 1000 + e) + "\t0\t0\n";
        text += "#elec_end\n#data_start\n";
        for (int r = 0; r < rows; ++r) {
            // Lower case here against "Cable_" in the electrode block, so every lookup also has to
            // fold case. The rows start at the last cable and work backwards.
            std::string cable = "cable_" + std::to_string(cables - 1 - r % cables);
            // e stops at perCable - 3, so the largest number used, e + 3, still exists: with 100
            // per cable, e goes up to 97.
            int e = 1 + r % (perCable - 3);
            text += std::to_string(r + 1);
            for (int k : {0, 3, 1, 2})
                text += "\t" + cable + "\t" + std::to_string(e + k);
            text += "\t1\n";
        }
        return text + "#data_end\n";
    };
    // Measures processor time, not wall time, so waiting for other processes does not count. The
    // text is built before the clock starts, but writing the scratch file is included.
    auto timeLoad = [&](int cables, int rows) {
        std::string text = surveyText(cables, 100, rows);
        double start = processCpuSeconds();
        EXPECT_TRUE(load(text));
        return processCpuSeconds() - start;
    };
    double small = timeLoad(5, 50000);
    double large = timeLoad(20, 200000);
    std::cout << "loading 500 electrodes and 50000 rows: " << small << " s; 2000 and 200000: " << large
              << " s\n";
    // The second load ran without fresh(), and the counts are its own alone: new rows replace the
    // old ones and are not added to them.
    EXPECT_EQ(electrodes_.count, 2000u);
    ASSERT_EQ(dataset_.count, 200000u);
    // Row 199999 names cable_0 and its electrodes 83, 86, 84, 85 (1 + 199999 % 97 = 83).
    EXPECT_EQ(dataset_.quadrupoles.column(199999), (IndexVector{82, 85, 83, 84}));
    // The factor 9 lies between the 4 of linear growth and the 16 of quadratic growth, and the
    // half second absorbs noise in short runs. With small = 0.1 s the limit is 1.4 s: linear
    // growth takes about 0.4 s, quadratic about 1.6 s.
    EXPECT_LT(large, 9 * small + 0.5) << "small " << small << " s, large " << large << " s";
}

} // namespace
