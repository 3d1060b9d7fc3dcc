// The import workspace without a display: a binary file read into the temporary schedule, shown, merged
// into the project, and the project's engine input loaded by the engine.
#include "mainapp/fieldimport/binfile_test.h"
#include "mainapp/fieldimport/workspace.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/project/enginerun_test.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/writers.h"
#include "mainapp/qc/numbertext.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace fieldimport;

constexpr double kRho = 80; // ohm m

// A pole-dipole survey over a half-space of Rho: 24 positions 2 m apart at y = 3, records of kinds 0 and 3
// mixed, the remote B marked by both markers in turn, and 100 bytes of junk after the last record. The
// records visit the positions out of order, so first appearance decides the numbering.
std::vector<bintest::Record> poleDipoleRecords() {
    // The loops give 43 records: two for each of the first 21 current positions and one for the
    // 22nd, where n = 2 would run past the last position.
    std::vector<bintest::Record> out;
    const int order[] = {5,  0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11,
                         12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    // Turns a visiting index into metres: index 0 is position 5, so x = 10, and index 1 is
    // position 0, so x = 0.
    auto x = [&](int i) { return static_cast<float>(2 * order[i]); };
    for (int a = 0; a + 2 < 24; ++a)
        for (int n = 1; n <= 2 && a + n + 1 < 24; ++n) {
            bintest::Record r;
            // Kinds 0 and 3 differ in length, so a reader that steps by a fixed record length
            // would lose its place at the second record.
            r.kind = out.size() % 2 ? 3 : 0;
            r.x = {x(a), out.size() % 3 ? bintest::kRemoteX : bintest::kRemoteX2, x(a + n), x(a + n + 1)};
            r.y = {3, 3, 3, 3};
            r.y[1] = 12345; // ignored for a remote pole
            // The distances leave out B, as for a pole at infinity. In the first record A is at
            // 10, M at 0 and N at 2, so 1/10 - 1/8 = -0.025 and the potential is about -79.6. The
            // sign is right for this order of poles, and the resistivity still comes out as 80.
            const double am = std::abs(r.x[0] - r.x[2]), an = std::abs(r.x[0] - r.x[3]);
            r.current = 250;
            r.potential = static_cast<float>(kRho / (2 * M_PI) * (1 / am - 1 / an) * r.current);
            r.m = 0.5f * static_cast<float>(n);
            r.q = 0.1f;
            out.push_back(r);
        }
    return out;
}

// A model over the form's project, with a scripted prompt, a fresh folder for the files and a list
// of what the merge callback was told.
struct Workspace : TestForm {
    // Declared before model, which takes its address when it is constructed.
    quarvo::ScriptedPrompt prompt;
    ImportWorkspaceModel model{project, &prompt};
    std::vector<std::string> mergedFiles;
    fs::path dir = freshTestFolder("importworkspace");

    Workspace() {
        model.merged = [this](const std::string &file) { mergedFiles.push_back(file); };
    }
    std::string write(const std::string &name, const std::string &bytes) {
        const std::string path = (dir / name).string();
        bintest::writeFile(path, bytes);
        return path;
    }
    // Runs the whole chain with a default arrangement and returns the result alone; errors can be
    // looked up in the log.
    BinImportResult importBin(const std::string &path, BinOption option = BinOption::None) {
        BinImportRequest request;
        request.option = option;
        request.binFile = path;
        return model.importBinFile(request, ScheduleArrangement{}, log, prompt).result;
    }
};

// Follows one file from its bytes to the grid texts and the proposed options, without merging it.
TEST(ImportWorkspace, ABinaryFileIsShownWithItsElectrodesFactorsAndRemotePole) {
    Workspace w;
    const auto records = poleDipoleRecords();
    ASSERT_EQ(w.importBin(w.write("survey.bin", bintest::fileBytes(records, 100))),
              BinImportResult::Imported);
    EXPECT_TRUE(w.model.tempShown);
    EXPECT_FALSE(w.model.toolsShown);
    EXPECT_EQ(w.model.syscalRecords.size(), records.size());
    EXPECT_EQ(w.model.temp.file, (w.dir / "survey.bin").string());

    // Electrodes in order of first appearance: x = 10, 0, 2, 4, ... (then 6, 8, 12, ...).
    const quarvo::Grid &e = w.model.tempElectrodes;
    // 24 positions and the header row.
    ASSERT_EQ(e.rows(), 25);
    EXPECT_EQ(e.text(0, 3), " z(m) ");
    const std::vector<std::string> firstRows[] = {{"1", "10.000", "3.000", "0.000"},
                                                  {"2", "0.000", "3.000", "0.000"},
                                                  {"3", "2.000", "3.000", "0.000"}};
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ((std::vector<std::string>{e.text(r, 0), e.text(r, 1), e.text(r, 2), e.text(r, 3)}),
                  firstRows[r - 1]);
    // The last position visited is number 23, at 2 * 23 = 46 m.
    EXPECT_EQ(e.text(24, 1), "46.000");

    const quarvo::Grid &q = w.model.tempData;
    ASSERT_EQ(q.rows(), static_cast<int>(records.size()) + 1);
    // The first record runs from x = 10 to 0 and 2 with B remote. Numbered by first appearance,
    // its poles are 1, 0, 2 and 3.
    EXPECT_EQ(
        (std::vector<std::string>{q.text(1, 0), q.text(1, 1), q.text(1, 2), q.text(1, 3), q.text(1, 4)}),
        (std::vector<std::string>{"1", "1", "0", "2", "3"}));
    for (int j = 1; j < q.rows(); ++j) {
        EXPECT_EQ(q.text(j, tempcol::kB), "0");
        EXPECT_NEAR(std::stod(q.text(j, tempcol::kResistivity)), kRho, 0.051) << "row " << j;
        // Grid rows count from 1 below the header, records from 0.
        const bintest::Record &r = records[static_cast<std::size_t>(j - 1)];
        EXPECT_EQ(q.text(j, tempcol::kPotential), qc::fixedText(r.potential, 3));
        EXPECT_EQ(q.text(j, tempcol::kResistance), qc::fixedText(r.potential / r.current, 6));
        EXPECT_EQ(q.text(j, tempcol::kChargeability), qc::fixedText(r.m, 2));
        EXPECT_EQ(q.text(j, tempcol::kQuality), "0.10");
    }
    // The remote B: "Current Pole 2", one spread beyond the line.
    EXPECT_FALSE(w.model.options.current.visible);
    EXPECT_TRUE(w.model.options.second.visible);
    EXPECT_EQ(w.model.options.second.caption, kCurrentPole2Caption);
    // The line runs from 0 to 46 m, so one more spread of 46 puts the pole at 92. Its y is the
    // line's 3 and not the 12345 written into the records.
    EXPECT_EQ(w.model.options.second.xyz, (std::array<std::string, 3>{"92", "3", "0"}));
    EXPECT_EQ(w.model.options.cableName, "1");
    // Nothing has been merged yet, so there is no cable to choose.
    EXPECT_FALSE(w.model.options.useCableEnabled);
}

// Imports a good file first, so that each refusal has a schedule on show that it could damage.
TEST(ImportWorkspace, ARefusedFileOrOptionLeavesTheWorkspaceAsItWas) {
    Workspace w;
    const std::string good = w.write("good.bin", bintest::fileBytes(poleDipoleRecords()));
    ASSERT_EQ(w.importBin(good), BinImportResult::Imported);
    const std::string shownFirst = w.model.tempData.text(5, tempcol::kPotential);
    std::string cut = bintest::fileBytes({bintest::line(0, 1, 2, 3)});
    // The header takes 1029 bytes, which leaves 71 of a record that needs 248.
    cut.resize(1100);
    bintest::Record unknown = bintest::line(0, 1, 2, 3);
    // The kind is unknown in the first record; the good record after it must not rescue the file.
    unknown.kind = 9;
    for (const std::string &bytes :
         {cut, std::string(1046, '\0'), bintest::fileBytes({unknown, bintest::line(0, 1, 2, 3)})}) {
        EXPECT_EQ(w.importBin(w.write("bad.bin", bytes)), BinImportResult::Failed);
        EXPECT_EQ(w.model.temp.file, good); // the schedule shown stays; nothing of the refused file
        EXPECT_EQ(w.model.tempData.text(5, tempcol::kPotential), shownFirst);
    }
    // Neither the good import nor the refused ones touch the project, since only a merge writes to
    // it.
    EXPECT_EQ(w.project.nElec, 0);
    EXPECT_EQ(w.project.nQuad, 0);
    // One error for each of the three refused files.
    EXPECT_EQ(loggedErrors(w.log).size(), 3u);

    // The links are not available yet: a clear message and nothing read.
    for (BinOption option : {BinOption::SequenceLink, BinOption::ConversionTable, BinOption::Profile2D}) {
        // The file itself is good, so the option alone causes the refusal.
        EXPECT_EQ(w.importBin(good, option), BinImportResult::OptionNotAvailable);
        EXPECT_EQ(w.prompt.shown().back().text, kOptionNotAvailableText);
    }

    // Cancel drops the schedule and the records.
    w.model.cancel();
    EXPECT_FALSE(w.model.tempShown);
    EXPECT_TRUE(w.model.temp.empty());
    EXPECT_TRUE(w.model.temp.file.empty());
    EXPECT_TRUE(w.model.syscalRecords.empty());
}

// Merges two files into the same cable, the first as a new cable and the second through the cable
// list, and checks after each merge what the workspace shows.
TEST(ImportWorkspace, MergedImportsAccumulateInTheLoadedFilesBoxAndTheListsFollow) {
    Workspace w;
    const std::string first = w.write("first.bin", bintest::fileBytes(poleDipoleRecords()));
    ASSERT_EQ(w.importBin(first), BinImportResult::Imported);
    w.model.options.cableName = "North";
    // The potentials were made without B. At 1e7 m its two terms differ by only about 2 / (1e7 *
    // 1e7) = 2e-14, so the resistivity stays at 80; at the proposed 92 m it would be shifted.
    w.model.options.second.xyz = {"1e7", "3", "0"}; // the remote current pole where it really was: far away
    // Kept to show below that the merge itself changed the background.
    const std::string background = w.value(56);
    ASSERT_EQ(w.model.merge(w.prompt).status, MergeStatus::Merged);
    EXPECT_FALSE(w.model.tempShown);
    EXPECT_TRUE(w.model.temp.empty());
    EXPECT_TRUE(w.model.syscalRecords.empty());
    EXPECT_EQ(w.mergedFiles, std::vector<std::string>{first});
    EXPECT_EQ(w.model.loadedFiles, "North] " + first);
    // The current schedule follows: the quadrupole table, the electrode table with the remote cable, the
    // lists, and the background resistivity of the half-space.
    EXPECT_EQ(w.model.qc.cableList, (std::vector<std::string>{"cable", "North", "Rem_1"}));
    EXPECT_EQ(w.model.qc.ipList, std::vector<std::string>{"IP1"});
    // The header, 24 electrodes on the line and the remote one in row 25.
    ASSERT_EQ(w.model.qc.elecGrid.rows(), 26);
    EXPECT_EQ(w.model.qc.elecGrid.text(25, 1), "Rem_1");
    EXPECT_EQ(w.model.qc.elecGrid.text(25, 8), "Remote");
    EXPECT_GT(w.model.qc.quadGrid.rows(), 1);
    EXPECT_NE(w.value(56), background);
    EXPECT_NEAR(std::stod(w.value(56)), kRho, 0.05);
    // Data count from 1 and records from 0, so datum 3 is record 2.
    EXPECT_EQ(w.model.qc.quadPotentials(3),
              static_cast<double>(poleDipoleRecords()[2].potential)); // measured V, kept
    // The quality was a float before it was widened; comparing with the double 0.1 would fail.
    EXPECT_EQ(w.model.qc.quadQualities(3), static_cast<double>(0.1f));

    const std::string second = w.write("second.bin", bintest::fileBytes(poleDipoleRecords()));
    ASSERT_EQ(w.importBin(second), BinImportResult::Imported);
    // The project now holds two cables, North and Rem_1, so the proposed name is 3.
    EXPECT_EQ(w.model.options.cableName, "3");
    EXPECT_TRUE(w.model.options.useCableEnabled);
    // Index 0 is North here, as the second line of the loaded files shows.
    w.model.chooseCable(0);
    EXPECT_FALSE(w.model.options.newCable);
    ASSERT_EQ(w.model.merge(w.prompt).status, MergeStatus::Merged);
    EXPECT_EQ(w.model.loadedFiles, "North] " + first + "\r\nNorth] " + second);
    // Choosing a cable had cleared this; the merge sets it again for the next import.
    EXPECT_TRUE(w.model.options.newCable);
    // Both files hold the same 43 records, and the merge keeps all 86.
    EXPECT_EQ(w.project.nQuad, 2 * static_cast<int>(poleDipoleRecords().size()));
}

#ifdef QUARVO_ENGINE

// Sends the merged project through the engine and back: written as engine input, loaded and saved
// by the engine, then read into a second project and compared datum by datum.
TEST(ImportWorkspace, TheMergedProjectLoadsInTheEngineWithTheSameQuadrupoles) {
    Workspace w;
    ASSERT_EQ(w.importBin(w.write("survey.bin", bintest::fileBytes(poleDipoleRecords()))),
              BinImportResult::Imported);
    ASSERT_EQ(w.model.merge(w.prompt).status, MergeStatus::Merged);
    ASSERT_EQ(writeEngineInput(w.project, (w.dir / "DataInput.data").string()), WriteResult::Written)
        << w.log.texts().back();
    ASSERT_EQ(runEngine(w.dir, "LOADCONFIGURATION DataInput.data\r\nSAVECONFIGURATION \"saved.data\"\r\n"),
              0);

    // A separate form, so nothing of the merged project can stand in for what the load failed to
    // bring.
    TestForm back;
    quarvo::ScriptedPrompt prompt;
    prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
    LoadRecords records;
    LoadChannel channel;
    channel.prompt = &prompt;
    ASSERT_EQ(loadFile(back.project, LoadKind::DataFile, (w.dir / "saved.data").string(), records, channel),
              LoadResult::Loaded);
    const Project &p = w.project, &r = back.project;
    // The counts must agree first, because the loops index both projects by the counts of one.
    ASSERT_EQ(r.nElec, p.nElec);
    ASSERT_EQ(r.nQuad, p.nQuad);
    for (int q = 1; q <= p.nQuad; ++q) {
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            // Cables are compared by name, so a different cable order after the round trip would
            // not matter.
            EXPECT_EQ(r.cableNames(r.quadrupoles.cable(q, pole)), p.cableNames(p.quadrupoles.cable(q, pole)))
                << q;
            EXPECT_EQ(r.quadrupoles.electrode(q, pole), p.quadrupoles.electrode(q, pole)) << q;
        }
        // The tolerance is relative because these values vary in size with the electrode spacing.
        EXPECT_NEAR(r.dataVi(q), p.dataVi(q), 1e-6 * std::abs(p.dataVi(q))) << q;
        EXPECT_NEAR(r.dataIp(1, q), p.dataIp(1, q), 1e-9) << q;
        EXPECT_NEAR(r.dataI(q), p.dataI(q), 1e-9) << q;
    }
}

#endif

} // namespace
