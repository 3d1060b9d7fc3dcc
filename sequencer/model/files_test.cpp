/*
 * Saves layouts and sequences in the designer's file formats, checks the text written, and reads
 * it back to see that cables, remote points and quadrupoles survive. Damaged input must be refused
 * with the target model unchanged. The tests share a fixture with a scratch folder, a scripted
 * prompt whose answers are queued before the save that asks for them, and a reporter that gathers
 * failures. Neither is emptied between the steps of a test, so counts build up unless the test
 * clears the prompt or looks at the last failure.
 */
#include "platform/scriptedprompt.h"
#include "sequencer/model/cablefile.h"
#include "sequencer/model/geometry.h"
#include "sequencer/model/instrument.h"
#include "sequencer/model/layouts_test.h"
#include "sequencer/model/seqfile.h"
#include "sequencer/model/textfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace quarvo;
using namespace quarvo::seq;
using namespace quarvo::seq::testing;

namespace {

using Quads = std::vector<std::array<int, 4>>;

// GoogleTest builds a new fixture for each test, so the reporter and the prompt start empty. The
// process id and the test's name in the folder keep parallel runs from overwriting each other's
// files.
struct Files : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("seqfiles_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RecordingReporter reporter;
    ScriptedPrompt prompt;

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const char *name) const { return (dir / name).string(); }
    static std::string read(const std::string &p) {
        // Binary mode keeps the \r\n line ends, which the expected texts spell out. A file that
        // cannot be opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string &p, const std::string &text) {
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before anything reads it.
        std::ofstream(p, std::ios::binary) << text;
    }

    // A model with the cables and the sequence, parsed.
    SequencerModel sequence(const std::vector<CableRecord> &cables, const Quads &quads) {
        SequencerModel model = layout(cables);
        fill(model, quads);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a model.
        EXPECT_TRUE(buildQuadrupoleTable(model, reporter));
        return model;
    }
};

// The opening shared by the plain and multiplexer forms, up to the title of the electrode rows.
// The date is the one the tests pass to the save, so the text does not depend on the day of the
// run.
const char *header =
    "#Quarvo_Solver\r\n#version_number= 1.3.0\r\n#date= 17/12/2026\r\n"
    "!Electrodes input format\r\n#elec_no_cable= 1\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n"
    "#elec_x_col= 3\r\n#elec_y_col= 4\r\n#elec_z_col= 5\r\n#elec_elev_col= -1\r\n"
    "#elec_type_col= -1\r\n!Data input format\r\n#data_id_col= 1\r\n#data_a_cable_col= 2\r\n"
    "#data_a_elec_col= 3\r\n#data_b_cable_col= 4\r\n#data_b_elec_col= 5\r\n#data_m_cable_col= 6\r\n"
    "#data_m_elec_col= 7\r\n#data_n_cable_col= 8\r\n#data_n_elec_col= 9\r\n#data_res_col= "
    "-1\r\n#elec_start\r\n"
    "! Cable\tElec\tX\tY\tZ\r\n";

// The rows for cable(4, 0, 0, 0, 3, 0, 0): four electrodes over a length of 3, thus a step of 3 /
// (4 - 1) = 1.
const char *fourElectrodes = " 1 \t 1 \t0.000\t0.000\t0.000\r\n 1 \t 2 \t1.000\t0.000\t0.000\r\n"
                             " 1 \t 3 \t2.000\t0.000\t0.000\r\n 1 \t 4 \t3.000\t0.000\t0.000\r\n";

const char *dataTitle = "#data_start\r\n! ID\tCable_A\tA\tCable_B\tB\tCable_M\tM\tCable_N\tN\r\n";

} // namespace

// The whole file is compared, so a changed tab, padding space or line order shows. All four poles
// of a dipole-dipole are electrodes of the layout, which is why no remote position has to be asked
// for.
TEST_F(Files, SequenceFileOfADipoleIsWrittenExactlyAndAsksNothing) {
    SequencerModel model = sequence({cable(4, 0, 0, 0, 3, 0, 0)}, {{1, 2, 3, 4}});
    saveQuarvoSequence(model, path("dd.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    // The data row is the identifier and then a cable and electrode pair per pole: A is 1/1, B
    // 1/2, M 1/3 and N 1/4.
    std::string expected = std::string(header) + fourElectrodes + "#elec_end\r\n" + dataTitle +
                           " 1 \t 1 \t 1 \t 1 \t 2 \t 1 \t 3 \t 1 \t 4 \r\n#data_end\r\n";
    EXPECT_EQ(read(path("dd.schd")), expected);
    EXPECT_TRUE(prompt.shown().empty());

    // The multiplexer form adds the PIN block of a default table: 40 lines.
    ASSERT_TRUE(prepareMultiplexerSave(model, reporter));
    saveQuarvoSequence(model, path("dd_qob.schd"), MultiplexerSequence, prompt, reporter, "17/12/2026");
    // The block stands between the electrodes and the data, and here pin n leads to electrode n of
    // cable 1.
    std::string block = "#trans_start\r\n! PIN\tWell/Line\tElectrode\r\n 1 \t 1 \t 1 \r\n 2 \t 1 \t 2 \r\n"
                        " 3 \t 1 \t 3 \r\n 4 \t 1 \t 4 \r\n#trans_end\r\n";
    expected = std::string(header) + fourElectrodes + "#elec_end\r\n" + block + dataTitle +
               " 1 \t 1 \t 1 \t 1 \t 2 \t 1 \t 3 \t 1 \t 4 \r\n#data_end\r\n";
    EXPECT_EQ(read(path("dd_qob.schd")), expected);
    EXPECT_TRUE(reporter.failures.empty());

    SequencerModel back;
    ASSERT_TRUE(openQuarvoSequence(back, path("dd_qob.schd"), reporter));
    EXPECT_EQ(back.pinTable, model.pinTable);
    EXPECT_EQ(poles(back.quadrupoleList), (Quads{{1, 2, 3, 4}}));
    // Read into the same model, so the pin rows left by the multiplexer file have to go; the one
    // element that stays is the unused element 0. The quadrupole list is not compared again,
    // because opening appends to it.
    ASSERT_TRUE(openQuarvoSequence(back, path("dd.schd"), reporter));
    EXPECT_EQ(back.pinTable.size(), 1u); // no block, no row
}

// Pole 0 means a remote pole. The plain form needs a position for it, so the save asks for one and
// writes it as electrode 1 of a group numbered after the last cable. Opening must turn that group
// back into a remote point and the pole back into 0.
TEST_F(Files, RemotePolesBecomeAGroupAfterTheCablesAndComeBackAbsent) {
    SequencerModel model = sequence({cable(48, 0, 0, 0, 47, 0, 0)}, {{1, 0, 2, 3}});
    prompt.answer(std::optional<std::string>{}); // Cancel keeps the default point
    saveQuarvoSequence(model, path("pd.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].title, "Remote B (TX-) pole detected");
    // The cable runs from 0 to 47, so the suggested point lies one cable length before electrode
    // 1.
    EXPECT_EQ(prompt.shown()[0].defaultText, "-47;  0;  0");
    std::string text = read(path("pd.schd"));
    EXPECT_NE(text.find(" 1 \t 48 \t47.000\t0.000\t0.000\r\n 2 \t1\t-47.000\t0.000\t0.000\r\n#elec_end"),
              std::string::npos);
    // A is 1/1, B is the remote point 2/1, and M and N are 1/2 and 1/3.
    EXPECT_NE(text.find(" 1 \t 1 \t 1 \t 2 \t1\t 1 \t 2 \t 1 \t 3 \r\n"), std::string::npos);

    SequencerModel back;
    ASSERT_TRUE(openQuarvoSequence(back, path("pd.schd"), reporter));
    ASSERT_EQ(back.cableCounts.cables, 2);
    // The remote point is not counted as an electrode: 48, not 49, although the group takes a
    // place in the cable table.
    EXPECT_EQ(back.cableCounts.electrodes, 48);
    EXPECT_EQ(back.cableTable[2].electrodeCount, 0);
    EXPECT_EQ(back.cableTable[2].remotes, 1);
    EXPECT_FLOAT_EQ(back.cableTable[2].r1x, -47);
    EXPECT_EQ(poles(back.quadrupoleList), (Quads{{1, 0, 2, 3}}));
    EXPECT_EQ(back.electrodeArrayValid, 1);
    EXPECT_EQ(back.quadrupoleArrayValid, 1);

    // Pole-pole: B then the receiving pole; a typed answer with two numbers repeats the last one.
    SequencerModel pp = sequence({cable(48, 0, 0, 0, 47, 0, 0)}, {{1, 0, 2, 0}});
    // Drops the questions recorded by the first save, so the count and the indexes below start
    // again from zero.
    prompt.clear();
    // Answers are used in the order of the questions: the cancel goes to B, the typed text to the
    // receiving pole.
    prompt.answer(std::optional<std::string>{}).answer("100; 5");
    saveQuarvoSequence(pp, path("pp.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.shown()[1].title, "Remote RX pole detected");
    // One cable length beyond the far end: 47 + 47 = 94.
    EXPECT_EQ(prompt.shown()[1].defaultText, " 94;  0;  0");
    text = read(path("pp.schd"));
    EXPECT_NE(text.find(" 2 \t1\t-47.000\t0.000\t0.000\r\n 2 \t2\t100.000\t5.000\t5.000\r\n"),
              std::string::npos);
    EXPECT_NE(text.find(" 1 \t 1 \t 1 \t 2 \t1\t 1 \t 2 \t 2 \t2\r\n"), std::string::npos);
    ASSERT_TRUE(openQuarvoSequence(back, path("pp.schd"), reporter));
    // Remote 1 is bit 1 and Remote 2 is bit 2, so 3 means both points were read.
    EXPECT_EQ(back.cableTable[2].remotes, 3);
    EXPECT_FLOAT_EQ(back.cableTable[2].r2x, 100);
    // This model already held the quadrupole of pd.schd and opening appends, so the new one is the
    // last.
    EXPECT_EQ(poles(back.quadrupoleList).back(), (std::array<int, 4>{1, 0, 2, 0}));
    const auto &e = back.electrodeArray;
    // A and M are neighbours at distance 1, and the pole-pole factor 2 * pi * 1 = 6.283 rounds to
    // 6.3.
    EXPECT_FLOAT_EQ(back.quadrupoleArray.back().k, 6.3f); // the pole-pole factor, as the line shows it
    (void)e;

    // The multiplexer form writes absent poles as cable 0, electrode 0 and asks nothing.
    prompt.clear();
    ASSERT_TRUE(prepareMultiplexerSave(pp, reporter));
    saveQuarvoSequence(pp, path("pp_qob.schd"), MultiplexerSequence, prompt, reporter, "17/12/2026");
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_NE(read(path("pp_qob.schd")).find(" 1 \t 1 \t 1 \t 0 \t 0 \t 1 \t 2 \t 0 \t 0 \r\n"),
              std::string::npos);
    EXPECT_TRUE(reporter.failures.empty());
}

// A, B and N are each remote in one of the quadrupoles and receive different points, which must
// become 2/1, 2/2 and 2/3. Sharing an identifier would move a pole to another pole's position.
TEST_F(Files, ThreeRemotePointsGetDistinctIdentifiers) {
    SequencerModel model = sequence({cable(6, 0, 0, 0, 5, 0, 0)}, {{0, 2, 3, 4}, {1, 0, 3, 4}, {1, 2, 3, 0}});
    prompt.answer("-100; 0; 0").answer("-200; 0; 0").answer("300; 0; 0");
    saveQuarvoSequence(model, path("three.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    std::string text = read(path("three.schd"));
    EXPECT_NE(text.find(" 2 \t1\t-100.000"), std::string::npos);
    EXPECT_NE(text.find(" 2 \t2\t-200.000"), std::string::npos);
    EXPECT_NE(text.find(" 2 \t3\t300.000"), std::string::npos);
    EXPECT_NE(text.find(" 2 \t 1 \t 1 \t 2 \t2\t 1 \t 3 \t 1 \t 4 \r\n"),
              std::string::npos); // B: its own point
    SequencerModel back;
    ASSERT_TRUE(openQuarvoSequence(back, path("three.schd"), reporter));
    EXPECT_EQ(back.cableCounts.electrodes, 6);
    EXPECT_EQ(poles(back.quadrupoleList), (Quads{{0, 2, 3, 4}, {1, 0, 3, 4}, {1, 2, 3, 0}}));
}

// A last group of only two electrodes is as small as a group of remote points. It must keep its
// electrodes, have no remotes, and give poles 7 and 8 back as electrodes rather than as 0.
TEST_F(Files, AShortLastCableStaysACable) {
    SequencerModel model = sequence({cable(6, 0, 0, 0, 5, 0, 0), cable(2, 0, 5, 0, 1, 5, 0)}, {{1, 2, 7, 8}});
    saveQuarvoSequence(model, path("short.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    SequencerModel back;
    ASSERT_TRUE(openQuarvoSequence(back, path("short.schd"), reporter));
    EXPECT_EQ(back.cableCounts.cables, 2);
    EXPECT_EQ(back.cableTable[2].electrodeCount, 2);
    EXPECT_EQ(back.cableTable[2].remotes, 0);
    EXPECT_EQ(poles(back.quadrupoleList), (Quads{{1, 2, 7, 8}}));
}

TEST_F(Files, ABadSequenceFileLeavesTheLayoutAsItWas) {
    SequencerModel model = sequence({cable(6, 0, 0, 0, 5, 0, 0), cable(6, 0, 5, 0, 5, 5, 0)}, {{1, 2, 3, 4}});
    saveQuarvoSequence(model, path("good.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    std::string text = read(path("good.schd"));
    // Electrode 8 of cable 1 does not exist; it must not become electrode 2 of cable 2.
    std::string bad = text;
    // Both strings are 19 characters long, and only pole B changes, from electrode 2 to 8. Counted
    // through the layout, 8 would be 6 + 2, the second electrode of cable 2.
    bad.replace(bad.find(" 1 \t 1 \t 1 \t 1 \t 2 "), 19, " 1 \t 1 \t 1 \t 1 \t 8 ");
    write(path("bad.schd"), bad);
    // This layout differs from the file's in cables, electrodes and quadrupoles, so even a partly
    // installed file would show in the checks below.
    SequencerModel open = sequence({cable(10, 0, 0, 0, 9, 0, 0)}, {{1, 2, 3, 4}, {2, 3, 4, 5}});
    EXPECT_FALSE(openQuarvoSequence(open, path("bad.schd"), reporter));
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(),
              "Error: LeggiSequenzaQuarvo: Line 41: cable 1 has no electrode 8.");
    EXPECT_EQ(open.cableCounts.cables, 1);
    EXPECT_EQ(open.cableCounts.electrodes, 10);
    EXPECT_EQ(open.quadrupoleList.quadrupoleCount(), 2);
    // A missing file and a file without the electrode block change nothing either.
    EXPECT_FALSE(openQuarvoSequence(open, path("none.schd"), reporter));
    write(path("noblock.schd"), "#Quarvo_Solver\r\n");
    EXPECT_FALSE(openQuarvoSequence(open, path("noblock.schd"), reporter));
    // Reported as a warning, yet the open still returns false: the kind of failure sets only the
    // wording.
    EXPECT_EQ(reporter.failures.back().text(),
              "Warning: LeggiSequenzaQuarvo: Invalid input format - no #elec keywords");
    EXPECT_EQ(open.cableCounts.electrodes, 10);
    // Opening a good file appends its quadrupoles after the lines already there.
    ASSERT_TRUE(openQuarvoSequence(open, path("good.schd"), reporter));
    // The quadrupoles add up, 2 + 1, while the electrodes are replaced: 12 as in the file, not 10
    // + 12.
    EXPECT_EQ(open.quadrupoleList.quadrupoleCount(), 3);
    EXPECT_EQ(open.quadrupoleCount, 3);
    EXPECT_EQ(open.cableCounts.electrodes, 12);
}

// One cause gives two reports. The inner procedure shows its own failure, then a second one is
// raised with the caller's code and text and caught by the trap around it, so the order of the two
// is fixed.
TEST_F(Files, SavesNeedASequence) {
    SequencerModel model = layout({cable(4, 0, 0, 0, 3, 0, 0)});
    EXPECT_FALSE(trapped(reporter, "SaveQuarvo_Click", [&] {
        ensureQuadrupoleArray(model, reporter, CodeSeqSaveProblem, kProblemCreating);
    }));
    ASSERT_EQ(reporter.failures.size(), 2u);
    EXPECT_EQ(reporter.failures[0].text(), "Error: CreaTquadrupoli: No quadrapoles have been created.");
    EXPECT_EQ(reporter.failures[1].text(),
              "Error: SaveQuarvo_Click: Problem encountered creating quadrapoles.");
    SequencerModel empty;
    // A model without cables is turned down silently, hence the unchanged count of 2.
    EXPECT_FALSE(prepareMultiplexerSave(empty, reporter));
    EXPECT_EQ(reporter.failures.size(), 2u);
}

// The four quadrupoles cover a remote B beside an ordinary electrode, a remote B beside electrode
// 1, a full dipole-dipole, and a pole-pole.
TEST_F(Files, InstrumentFormatsWriteEachPoleForm) {
    SequencerModel model =
        sequence({cable(8, 0, 0, 0, 7, 0, 0)}, {{5, 0, 6, 7}, {1, 0, 2, 3}, {1, 2, 3, 4}, {5, 0, 6, 0}});
    std::string electre = electreText(model);
    // A search backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(electre.rfind(" #\t X\t Y\t Z\r\n 1 \t0.0\t0.0\t0.0\r\n 2 \t1.0\t0.0\t0.0\r\n", 0), 0u);
    EXPECT_NE(
        electre.find(" #\t A \t B \t M \t N \r\n 1 \t 5 \t 0 \t 6 \t 7 \r\n 2 \t 1 \t 0 \t 2 \t 3 \r\n"),
        std::string::npos);
    // A value no count can have, so the check below proves that the function sets it.
    int leftOut = -1;
    // A remote B is written first as -1000 and A follows, so {5, 0, 6, 7} becomes -1000;5;6;7. The
    // second quadrupole, {1, 0, 2, 3}, is the one left out.
    EXPECT_EQ(maeText(model, leftOut), "-1000;5;6;7\r\n1;2;3;4\r\n-1000;5;6;0\r\n");
    EXPECT_EQ(leftOut, 1);
    // Electrodes are written one lower here: 5, 6 and 7 become 4, 5 and 6, and electrode 1 becomes
    // 0. A remote B is also written 0 while a remote N is -1, and {1, 0, 2, 3} is again left out.
    EXPECT_EQ(aresText(model, leftOut),
              "NoWhere\r\nQuarvoSeq\r\nPozn\r\n01/01\r\n1\r\n0\r\n0\r\n0\r\n7\r\n1\r\n0\r\n"
              "4\t0\t5\t6\r\n0\t1\t2\t3\r\n4\t0\t5\t-1\r\n");
    // Still 1 and not 2: the count is set afresh by each call, not added to.
    EXPECT_EQ(leftOut, 1);
    EXPECT_EQ(brqText(model).rfind(" 4\r\n 1 \t 1 \t 5 \t 0 \t 0 \t 1 \t 6 \t 1 \t 7 \t0\t0\r\n", 0), 0u);

    // The text functions above only count what they leave out; saving is what reports it.
    saveMaeSequence(model, path("s.sem"), reporter);
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_TRUE(reporter.failures[0].isWarning());
    EXPECT_EQ(
        reporter.failures[0].text(),
        "Warning: SalvaSequenzaMAE: 1 quadrupoles with a remote pole beside electrode 1 cannot be written in "
        "this format and were left out.");
}

// The electrode rows of this format hold a number and a position but no cable, so the cables have
// to be recovered from the positions. Here the jump from the end of one line to the start of the
// next, at y 5, separates them.
TEST_F(Files, ElectreTextReadsBackItsCablesAndSequence) {
    SequencerModel model = sequence({cable(48, 0, 0, 0, 47, 0, 0), cable(48, 0, 5, 0, 47, 5, 0)},
                                    {{1, 2, 3, 4}, {49, 0, 50, 51}});
    saveElectreSequence(model, path("e.txt"), reporter);
    SequencerModel back = sequence({cable(4, 0, 0, 0, 3, 0, 0)}, {{1, 2, 3, 4}});
    ASSERT_TRUE(openElectreSequence(back, path("e.txt"), true, reporter));
    EXPECT_EQ(back.cableCounts.cables, 2);
    EXPECT_EQ(back.cableTable[1], model.cableTable[1]);
    EXPECT_EQ(back.cableTable[2].firstElectrode, 49);
    EXPECT_EQ(back.cableTable[2].electrodeCount, 48);
    EXPECT_EQ(back.electrodeArray[50], model.electrodeArray[50]);
    // The first entry was in the model before the file was opened; the two from the file follow
    // it.
    EXPECT_EQ(poles(back.quadrupoleList), (Quads{{1, 2, 3, 4}, {1, 2, 3, 4}, {49, 0, 50, 51}}));
    EXPECT_EQ(back.quadrupoleCount, 3);
    EXPECT_TRUE(reporter.failures.empty());

    // Cables end to end on one line with one spacing read back as one cable.
    SequencerModel line = sequence({cable(4, 0, 0, 0, 3, 0, 0), cable(4, 4, 0, 0, 7, 0, 0)}, {{1, 2, 3, 4}});
    saveElectreSequence(line, path("line.txt"), reporter);
    SequencerModel one;
    ASSERT_TRUE(openElectreSequence(one, path("line.txt"), true, reporter));
    // The eight electrodes lie at x 0 to 7 with no break in step, so nothing in the file marks
    // where the second cable began.
    EXPECT_EQ(one.cableCounts.cables, 1);
    EXPECT_EQ(one.cableTable[1].electrodeCount, 8);

    // A pole beyond the electrodes is refused and the layout kept.
    std::string text = read(path("line.txt"));
    write(path("bad.txt"), text + " 2 \t 1 \t 2 \t 3 \t 99 \r\n");
    EXPECT_FALSE(openElectreSequence(one, path("bad.txt"), true, reporter));
    EXPECT_EQ(reporter.failures.back().text(),
              "Error: LeggiSequenzaElectre: Line 12: electrode 99 does not exist.");
    EXPECT_EQ(one.quadrupoleList.quadrupoleCount(), 1);
    // The electrode numbers jump from 1 to 3, which must be refused rather than renumbered.
    write(path("gap.txt"), " #\t X\t Y\t Z\r\n 1 \t0\t0\t0\r\n 3 \t1\t0\t0\r\n #\r\n");
    EXPECT_FALSE(openElectreSequence(one, path("gap.txt"), true, reporter));
    EXPECT_EQ(one.cableCounts.electrodes, 8);
}

// Cable 1 has both remotes and cable 2 only Remote 2, so the two ways of numbering a remote row
// are covered in one file.
TEST_F(Files, CableFileKeepsCablesElectrodesAndRemotes) {
    CableRecord first = cable(48, 0, 0, 0, 47, 0, 0);
    first.remotes = 3;
    first.r1x = -100, first.r2x = 200, first.r2z = -1.5f;
    CableRecord second = cable(48, 0.5f, 5, 0, 47.5f, 5, 0);
    second.remotes = 2;
    second.r2y = 40;
    SequencerModel model = layout({first, second});
    model.electrodeArray[49].z = -0.25f; // positions off the straight line survive
    // Marks the array as the reference. With 0 here, cableFileText would rebuild it from the
    // cables and the moved z of electrode 49 would be lost.
    model.electrodeArrayValid = 1;
    std::string text = cableFileText(model, reporter);
    // A zone is 14 columns: " 1 " takes 3 and 11 spaces follow, "-100 " takes 5 and 9 follow. The
    // last field gets no filling.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), " 1 " + std::string(11, ' ') + " 0 " + std::string(11, ' ') +
                                                     "-100 " + std::string(9, ' ') + " 0 " +
                                                     std::string(11, ' ') + " 0 ");
    EXPECT_NE(text.find("\r\n 2 " + std::string(11, ' ') + " 49 " + std::string(10, ' ') + " .5 " +
                        std::string(10, ' ') + " 5 " + std::string(11, ' ') + "-.25 \r\n"),
              std::string::npos);
    saveCableConfiguration(model, path("c.txt"), reporter);
    write(path("c.txt"), read(path("c.txt")) + "\r\n"); // a blank line at the end is skipped

    SequencerModel back;
    ASSERT_TRUE(loadCableConfiguration(back, path("c.txt"), reporter));
    EXPECT_TRUE(reporter.failures.empty());
    ASSERT_EQ(back.cableCounts.cables, 2);
    EXPECT_EQ(back.cableCounts.electrodes, 96);
    for (int c = 1; c <= 2; ++c) {
        // Compared by chosen fields, not as whole records: the reader takes cable 2's start from
        // electrode 49, so its z1 comes back as -0.25 where the cable was given 0.
        const CableRecord &a = model.cableTable[static_cast<size_t>(c)],
                          &b = back.cableTable[static_cast<size_t>(c)];
        EXPECT_EQ(b.firstElectrode, a.firstElectrode);
        EXPECT_EQ(b.lastElectrode, a.lastElectrode);
        EXPECT_EQ(b.remotes, a.remotes);
        EXPECT_FLOAT_EQ(b.x2, a.x2);
        EXPECT_FLOAT_EQ(b.dx, a.dx);
        EXPECT_FLOAT_EQ(b.r2x, a.r2x);
        EXPECT_FLOAT_EQ(b.r2y, a.r2y);
    }
    EXPECT_EQ(back.electrodeArray[49], model.electrodeArray[49]);
    EXPECT_EQ(back.electrodeArrayValid, 1);

    // A malformed row is reported with its line and nothing changes.
    write(path("bad.txt"), read(path("c.txt")).insert(0, " 1 0 0\r\n"));
    EXPECT_FALSE(loadCableConfiguration(back, path("bad.txt"), reporter));
    EXPECT_EQ(reporter.failures.back().text(),
              "Error: CaricaConfigurazioneCavi: Line 1: a row needs cable, electrode, x, y and z.");
    EXPECT_EQ(back.cableCounts.electrodes, 96);
    // Electrode 3 comes where 2 is due.
    write(path("gap.txt"), " 1  1  0 0 0\r\n 1  3  1 0 0\r\n");
    EXPECT_FALSE(loadCableConfiguration(back, path("gap.txt"), reporter));
    EXPECT_EQ(back.cableCounts.cables, 2);
    // Numbers beyond what the file can hold: a cable number above its rows (32767 empty cables for
    // the window to lay out) and a remote number that is none of 0, -1 and -2.
    const struct {
        const char *text, *message;
    } refused[] = {
        {" 1  1  0 0 0\r\n 32767  2  1 0 0\r\n",
         "Error: CaricaConfigurazioneCavi: Line 2: cable 32767 is more than the file's 2 rows can hold."},
        {" 1  1  0 0 0\r\n 1  2  1 0 0\r\n 1  -7  -50 0 0\r\n",
         "Error: CaricaConfigurazioneCavi: Line 3: electrode -7 does not exist; remote electrodes are "
         "numbered 0, -1 or -2."},
    };
    for (const auto &r : refused) {
        write(path("big.txt"), r.text);
        EXPECT_FALSE(loadCableConfiguration(back, path("big.txt"), reporter));
        EXPECT_EQ(reporter.failures.back().text(), r.message);
        // The two cables of the earlier good load are still there after each refusal.
        EXPECT_EQ(back.cableCounts.cables, 2);
    }
}

TEST_F(Files, CableFileWrittenBeforeElectrodesExistUsesTheCableSteps) {
    SequencerModel model;
    model.addCable(cable(3, 0, 0, 0, 4, 0, 0));
    model.addCable(cable(2, 0, 1, 0, 0, 1, -1));
    std::string text = cableFileText(model, reporter);
    EXPECT_NE(text.find(" 2 " + std::string(11, ' ')), std::string::npos);
    // Making the electrodes for the file does not turn them into the reference: the flag stays 0
    // and the cables still decide.
    EXPECT_EQ(model.electrodeArrayValid, 0);
    // Three electrodes from 0 to 4 have a step of 4 / 2 = 2, so the second lies at x 2.
    EXPECT_FLOAT_EQ(model.electrodeArray[2].x, 2);
}

// Makes three random edits to a good file, 300 times per format. A damaged file may be refused or
// accepted; what is checked is that a refusal leaves the model empty and that an accepted file
// gives numbers within its own electrode table.
TEST_F(Files, DamagedFilesAreRefusedOrReadNeverMisread) {
    SequencerModel model =
        sequence({cable(6, 0, 0, 0, 5, 0, 0), cable(4, 0, 5, 0, 3, 5, -3)}, {{1, 0, 2, 3}, {7, 8, 9, 10}});
    prompt.answer("-10; 0; 0");
    ASSERT_TRUE(prepareMultiplexerSave(model, reporter));
    saveQuarvoSequence(model, path("s.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    saveElectreSequence(model, path("e.txt"), reporter);
    saveCableConfiguration(model, path("c.txt"), reporter);
    // The fixed seed repeats the same damage in every run, so a failing trial can be reproduced.
    std::mt19937 random(11);
    // Characters the formats themselves use, so many damaged files still look like rows and get
    // past the first checks.
    const char alphabet[] = "0123456789 \t-.;,#\r\nE";
    for (const char *name : {"s.schd", "e.txt", "c.txt"}) {
        const std::string good = read(path(name));
        for (int trial = 0; trial < 300; ++trial) {
            std::string damaged = good;
            for (int k = 0; k < 3; ++k) {
                size_t at = random() % damaged.size();
                switch (random() % 3) {
                case 0:
                    // One less than the array's size leaves out the terminating zero of the
                    // string.
                    damaged[at] = alphabet[random() % (sizeof alphabet - 1)];
                    break;
                case 1:
                    // Removes up to 8 characters; erase stops by itself at the end of the string.
                    damaged.erase(at, 1 + random() % 8);
                    break;
                default:
                    damaged.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                }
                // The next edit takes a remainder by the size, which must not be zero.
                if (damaged.empty())
                    damaged = "x";
            }
            write(path("d"), damaged);
            SequencerModel target;
            // Refusals are expected here, so they go to a reporter of their own and not to the
            // fixture's.
            RecordingReporter quiet;
            // The first letter of the file name selects the reader that belongs to the format.
            bool opened = name[0] == 's'   ? openQuarvoSequence(target, path("d"), quiet)
                          : name[0] == 'e' ? openElectreSequence(target, path("d"), true, quiet)
                                           : loadCableConfiguration(target, path("d"), quiet);
            if (!opened) {
                EXPECT_EQ(target.cableCounts.cables, 0);
                continue;
            }
            // What was read is consistent: every pole names an electrode of the table.
            for (int i = 1; i <= target.quadrupoleList.quadrupoleCount(); ++i) {
                // A pole may be 0, for a remote one. A cable file brings no quadrupoles, so for it
                // this loop does nothing.
                const QuadrupoleLine &q = target.quadrupoleList.line(i);
                for (int p : {q.a, q.b, q.m, q.n})
                    EXPECT_TRUE(p >= 0 && p <= target.cableCounts.electrodes);
            }
            for (int c = 1; c <= target.cableCounts.cables; ++c) {
                const CableRecord &cable = target.cableTable[static_cast<size_t>(c)];
                EXPECT_LE(cable.lastElectrode, target.cableCounts.electrodes);
            }
        }
    }
}

// Opening a file with a remote pole leaves a cable record that has a remote point and no
// electrodes. Saving must write that point once, as the group it came from, and not count the
// record as a cable with a further group behind it.
TEST_F(Files, ARemoteOnlyRecordIsNoCableWhenSavedAgain) {
    SequencerModel model = sequence({cable(6, 0, 0, 0, 5, 0, 0)}, {{1, 0, 2, 3}});
    saveQuarvoSequence(model, path("pd.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    SequencerModel back;
    ASSERT_TRUE(openQuarvoSequence(back, path("pd.schd"), reporter));
    ASSERT_EQ(back.cableCounts.cables, 2); // the cable and the remote-only record
    // Rebuilding the electrodes leaves element 0 empty; saving again gives the same file.
    generateElectrodes(back, reporter);
    EXPECT_EQ(back.electrodeArray[0], ElectrodeRecord{});
    EXPECT_EQ(back.cableCounts.electrodes, 6);
    saveQuarvoSequence(back, path("again.schd"), PlainSequence, prompt, reporter, "17/12/2026");
    // Both saves were given the same date, so the files can be compared byte for byte.
    EXPECT_EQ(read(path("again.schd")), read(path("pd.schd")));
    // The cable file keeps the record's remote point.
    saveCableConfiguration(back, path("c.txt"), reporter);
    SequencerModel cables;
    ASSERT_TRUE(loadCableConfiguration(cables, path("c.txt"), reporter));
    // The record's one row, numbered 0, is enough to bring cable 2 back with Remote 1 set and no
    // electrodes.
    EXPECT_EQ(cables.cableCounts.cables, 2);
    EXPECT_EQ(cables.cableTable[2].remotes, 1);
    // No position was typed for B, so it lies one cable length, 5, before electrode 1, and both
    // file formats keep it there.
    EXPECT_FLOAT_EQ(cables.cableTable[2].r1x, -5);
    EXPECT_EQ(cables.cableCounts.electrodes, 6);
    EXPECT_TRUE(reporter.failures.empty());
}
