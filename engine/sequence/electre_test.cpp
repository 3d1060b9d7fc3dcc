/*
 * Compares both text forms, character by character, for one small survey, and checks the message
 * when the file cannot be written. The survey mixes a remote electrode, a skipped quadrupole and
 * poles of -1, so the two forms must differ in rows, numbering and number notation.
 */
#include "engine/sequence/electre.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/sequence/survey_fixture_test.h"
#include "engine/testsupport/scratchfolder.h"

namespace {

// Electrodes 0, 1 and 3 ordinary, 2 remote; the second quadrupole skipped, the third a pole-pole.
void fixture(ElectrodeSet &e, Dataset &d) {
    addElectrode(e, 0, 0, 0, 0);
    addElectrode(e, 12.5, -3, 0, 1);
    addElectrode(e, 100, 0, 0, 2, /*remote*/ 1);
    // 1e-7 tells the notations apart: 1e-007 in the export, 0.0 with one decimal.
    addElectrode(e, 1e-7, 2.25, 0, 3, 0, -1.5);
    addQuads(d, {{3, 2, 1, 0}, {0, 1, 3, 2}, {0, -1, 1, -1}});
    d.skip[1] = 1;
}

// Electrode 3 gets number 3 because the remote 2 has no row, and the third quadrupole becomes
// number 2 because the second is skipped.
TEST(ElectreText, ExportLeavesOutRemoteElectrodesAndSkippedQuadrupoles) {
    ElectrodeSet e;
    Dataset d;
    fixture(e, d);
    EXPECT_EQ(electreExportText(e, d).toNarrow(), " #\t X\t Y\t Z\r\n"
                                                  " 1 \t0\t0\t0\r\n"
                                                  " 2 \t12.5\t-3\t0\r\n"
                                                  " 3 \t1e-007\t2.25\t-1.5\r\n"
                                                  " #\t A \t B \t M \t N \r\n"
                                                  " 1 \t 3 \t 0 \t 2 \t 1 \r\n"
                                                  " 2 \t 1 \t 0 \t 2 \t 0 \r\n");
    // Without data both headers remain.
    EXPECT_EQ(electreExportText(ElectrodeSet(), Dataset()).toNarrow(),
              " #\t X\t Y\t Z\r\n #\t A \t B \t M \t N \r\n");
}

// Here the remote electrode keeps its row, so electrode 3 is number 4, and the skipped quadrupole
// is written. 2.25 lies halfway between two printable values and is expected as 2.2.
TEST(ElectreText, SequenceFormWritesEveryElectrodeAndQuadrupoleByPosition) {
    ElectrodeSet e;
    Dataset d;
    fixture(e, d);
    EXPECT_EQ(electreSequenceText(e, d).toNarrow(), " #\t X\t Y\t Z\r\n"
                                                    " 1 \t0.0\t0.0\t0.0\r\n"
                                                    " 2 \t12.5\t-3.0\t0.0\r\n"
                                                    " 3 \t100.0\t0.0\t0.0\r\n"
                                                    " 4 \t0.0\t2.2\t-1.5\r\n"
                                                    " #\t A \t B \t M \t N \r\n"
                                                    " 1 \t 4 \t 3 \t 2 \t 1 \r\n"
                                                    " 2 \t 1 \t 2 \t 4 \t 3 \r\n"
                                                    " 3 \t 1 \t 0 \t 2 \t 0 \r\n");
}

TEST(ElectreText, ExportToAFolderThatCannotBeMadeFails) {
    ElectrodeSet e;
    Dataset d;
    fixture(e, d);
    JobContext job;
    // A plain file takes the place of a folder in the path, so x.txt cannot be created below it.
    const std::string blocker = (freshTestFolder("electre") / "blocker").string();
    {
        std::FILE *f = std::fopen(blocker.c_str(), "w");
        std::fclose(f);
    }
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(exportQuadrupolesElectre(job, FilePath(WString(blocker + "/x.txt")), WString(), e, d));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("ERR: Error: Can not save the file "),
              std::string::npos);
    std::filesystem::remove(blocker);
}

} // namespace
