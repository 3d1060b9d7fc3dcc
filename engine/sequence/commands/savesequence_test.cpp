/*
 * Checks the saved solver data file in two ways: against the exact text of chosen rows and
 * settings, and by loading it back through the configuration reader. Unknown formats are tested
 * for their message and for leaving the job uncancelled. The engine's state is global, so each
 * test begins with a fresh engine and its own scratch folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/config/reader.h"
#include "engine/sequence/commands/commands.h"
#include "engine/sequence/survey_fixture_test.h"
#include "engine/testsupport/consolelines.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/process.h"
#include "engine/testsupport/scratchfolder.h"

namespace {

// Returns the first line that begins with the given text, without its line break, or an empty
// string if there is none. The search includes the preceding line break, so the very first line of
// the file can't be found this way.
std::string lineStarting(const std::string &text, const std::string &start) {
    std::size_t at = text.find("\r\n" + start);
    if (at == std::string::npos)
        return "";
    at += 2;
    return text.substr(at, text.find("\r\n", at) - at);
}

class SaveSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngine();
        folder_ = freshTestFolder("save-sequence").string() + "/";
    }
    std::string folder_;
};

TEST_F(SaveSequenceTest, SolverDataFileRowsPositionsAndSettings) {
    ElectrodeSet e;
    addElectrode(e, 0, 0, 0, 0);
    // Offsets of 3 and 4 put the two electrodes 5 apart, which makes the raised position easy to
    // work out.
    addElectrode(e, 3, 4, 0, 1);
    e.addElectrode(500, 0, 2, 2, 1, 1, 1, 1, 0, 2, 0, 0); // remote borehole electrode
    Dataset d;
    // The first quadrupole has two poles at -1; the second uses the remote electrode 2 as B, which
    // is written by name and number instead of REM.
    addQuads(d, {{0, -1, 1, -1}, {0, 2, 1, -1}}, -12.5);
    EngineSettings settings;
    // Set apart from the defaults so that the empty list and both switch values show up in the
    // text.
    settings.padsXMin = IndexVector();
    settings.flatGrid = false;
    settings.flatZBottom = true;
    JobContext job;
    const std::string path = folder_ + "seq.data";
    ASSERT_TRUE(saveSequence(job, FilePath(WString(path)), e, d, settings, 0));
    const std::string text = readWholeFile(path);
    EXPECT_EQ(text.rfind("#Quarvo_Solver\r\n#version_number= 1.2.0\r\n#date= 01/01/2000\r\n", 0), 0u);
    // Stored number 2 is written as 3, and type -1 means both borehole and remote.
    EXPECT_EQ(lineStarting(text, "C0\t3"),
              "C0\t3\t     500.000000\t       0.000000\t       2.000000\t       2.000000\t-1");
    // Pole-pole: REM 1 for B and N; the mean of A and M raised by a third of their 5 m diagonal.
    EXPECT_EQ(lineStarting(text, "1 "),
              "1 \t C0 \t 1 \t REM \t 1 \t C0 \t 2 \t REM \t 1 \t        1.500000 \t "
              "       2.000000 \t        1.666667 \t      -12.500000 \t ");
    EXPECT_NE(text.find("\r\n2 \t C0 \t 1 \t C0 \t 3 \t C0 \t 2 \t REM \t 1 \t "), std::string::npos);
    EXPECT_NE(text.find("#data_geom_fact_col= 13\r\n#data_start\r\n1 "), std::string::npos);
    EXPECT_NE(text.find("\r\n#pads_x_min= \r\n#pads_x_max= 1\t2\t4"), std::string::npos);
    EXPECT_NE(text.find("\r\n#flat_grid= 2\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n#flat_z_bottom= 1\r\n"), std::string::npos);
    // The last 30 characters are this whole line with its CR LF, so nothing may follow the
    // settings.
    EXPECT_EQ(text.substr(text.size() - 30), "#adapt_grid_to_electrodes= 1\r\n");
}

TEST_F(SaveSequenceTest, UnknownFormatsAreRefused) {
    // The second value is what the command passes on when the user types format 0, because it
    // subtracts 1 from an unsigned number.
    for (std::uint64_t format : {std::uint64_t{2}, ~std::uint64_t{0}}) {
        JobContext job;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(saveSequence(job, FilePath(WString(folder_ + "x")), ElectrodeSet(), Dataset(),
                                  EngineSettings(), format));
        EXPECT_EQ(linesWith(::testing::internal::GetCapturedStdout(), "ERR: "),
                  std::vector<std::string>{"Error Saving: unknown format"});
        EXPECT_FALSE(job.isCancelled());
    }
}

TEST_F(SaveSequenceTest, SolverDataFileLoadsBackToTheSameElectrodesAndQuadrupoles) {
    ElectrodeSet &e = globalElectrodes();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            addElectrode(e, i * 2.5, c * 3.0, c, i, 0, -0.25 * i);
    Dataset &d = globalDataset();
    addQuads(d, {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4, 1, 5}}, 3.0);
    // Copies are needed because e and d refer to the global sets, which the fresh engine below
    // replaces.
    const ElectrodeSet savedElectrodes = e;
    const std::vector<Quad> savedQuads = quadsOf(d);
    JobContext job;
    const std::string path = folder_ + "round.data";
    ASSERT_TRUE(saveSequence(job, FilePath(WString(path)), e, d, engineSettings(), 0));
    freshEngine();
    JobContext load;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(readConfiguration(load, FilePath(WString(path))));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(globalElectrodes().count, savedElectrodes.count);
    EXPECT_EQ(globalElectrodes().x, savedElectrodes.x);
    EXPECT_EQ(globalElectrodes().z, savedElectrodes.z);
    EXPECT_EQ(globalElectrodes().electrodeNumber, savedElectrodes.electrodeNumber);
    EXPECT_EQ(quadsOf(globalDataset()), savedQuads);
    // The position columns are not read as resistances: a sequence has none.
    ASSERT_EQ(globalDataset().resistance.count(), savedQuads.size());
    // A resistance of -1 stands for none; a value from the position columns here would mean that
    // column 10 had been read as data.
    for (double r : globalDataset().resistance)
        EXPECT_EQ(r, -1.0);
}

} // namespace
