/*
 * Writes small text files to a scratch folder and runs both links on schedules built in memory,
 * then checks the result, the log and the boxes. The sequence link is tried on its own, through
 * the whole binary import, and, when QUARVO_ENGINE is defined, on a file saved by the engine.
 * Failure cases look at the schedule afterwards as well as at the return value, because a failed
 * link must leave it as it was.
 */
#include "mainapp/fieldimport/sequencelink.h"

#include "mainapp/fieldimport/arrangement.h"
#include "mainapp/fieldimport/binfile_test.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/project/enginerun_test.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace fieldimport;

std::string writeLinkFile(const std::string &name, const std::string &text) {
    // Binary mode keeps the \r\n as written on every platform. The unnamed stream is destroyed at
    // the end of its statement, so the file is closed before the path is returned. A second call
    // with the same name overwrites the first file.
    const auto path = testFolder("seqlink") / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// As the extraction leaves a binary file's schedule: electrode k has identifier k.
TempSchedule extracted(const std::vector<std::array<float, 3>> &places, std::vector<Poles> quads) {
    TempSchedule s;
    for (std::size_t k = 0; k < places.size(); ++k)
        s.electrodes.push_back({static_cast<std::int32_t>(k + 1), places[k][0], places[k][1], places[k][2]});
    // Sized before the move below: quads may be empty once moved from, and data needs one entry
    // per quadrupole.
    s.data.resize(quads.size());
    s.quadrupoles = std::move(quads);
    return s;
}

// Three electrodes (1, 2, 3) and two quadrupoles come out of this text. The leading 2 occurs twice
// among the quadrupole rows without effect, since a quadrupole's own number is not stored. The
// comma in the title splits off " test line", which is skipped like other text before the first #
// line.
const char *const kSequence = "Electre II sequence, test line\r\n"
                              "\r\n"
                              "# El X Y Z\r\n"
                              "1 0 0 0\r\n"
                              "2 1.5 0 -0.5\r\n"
                              "7 3 0 0 extra\r\n" // five tokens: not an electrode
                              "3 3 0 0\r\n"
                              "# Quad A B M N\r\n"
                              "1 1 2 3 0\r\n"
                              "2 2 1 3\r\n" // four tokens: not a quadrupole
                              "2 3 0 1 2\r\n";

TEST(SequenceLink, TakesElectrodesAndQuadrupolesFromTheTablesAndChecksTheCounts) {
    const std::string path = writeLinkFile("seq.txt", kSequence);
    // The counts are those of the schedule; the file stays at 3 electrodes and 2 quadrupoles. A
    // schedule of 2 electrodes links and one of 4 does not, whereas the quadrupole counts must be
    // equal.
    struct Case {
        const char *name;
        std::size_t electrodes, quadrupoles;
        SequenceLinkResult result;
    } cases[] = {
        {"same counts", 3, 2, SequenceLinkResult::Linked},
        {"more electrodes in the sequence", 2, 2, SequenceLinkResult::Linked},
        {"fewer electrodes in the sequence", 4, 2, SequenceLinkResult::FewerElectrodes},
        {"one quadrupole more in the file", 3, 3, SequenceLinkResult::OtherQuadrupoleCount},
        {"one quadrupole fewer in the file", 3, 1, SequenceLinkResult::OtherQuadrupoleCount},
    };
    for (const Case &c : cases) {
        // No electrode of the file lies at 9, 9, 9: this link goes by the tables and their counts,
        // not by coordinates.
        std::vector<std::array<float, 3>> places(c.electrodes, {9, 9, 9});
        TempSchedule s = extracted(places, std::vector<Poles>(c.quadrupoles, Poles{1, 2, 1, 2}));
        const TempSchedule before = s;
        MemoryErrorLog log;
        ASSERT_EQ(linkToSequence(path, s, log), c.result) << c.name;
        // Count mismatches are told by the return value alone, and rows with a wrong number of
        // fields are skipped silently, so the log stays empty in each case.
        EXPECT_TRUE(log.entries().empty()) << c.name;
        if (c.result != SequenceLinkResult::Linked) {
            EXPECT_EQ(s.electrodes.size(), before.electrodes.size()) << c.name;
            EXPECT_EQ(s.quadrupoles, before.quadrupoles) << c.name;
            continue;
        }
        // Still 3 when the schedule had 2: the extra electrode is kept.
        ASSERT_EQ(s.electrodes.size(), 3u) << c.name;
        EXPECT_EQ(s.electrodes[1].id, 2);
        EXPECT_EQ(s.electrodes[1].x, 1.5);
        EXPECT_EQ(s.electrodes[1].z, -0.5);
        EXPECT_EQ(s.electrodes[2].id, 3);
        EXPECT_EQ(s.quadrupoles, (std::vector<Poles>{{1, 2, 3, 0}, {3, 0, 1, 2}}));
    }
}

TEST(SequenceLink, RefusesFilesWithoutTablesOrWithUnknownPoles) {
    struct Case {
        const char *name, *text;
    } cases[] = {
        {"no # line", "1 0 0 0\r\n2 1 0 0\r\n"},
        {"no quadrupole header", "# El\r\n1 0 0 0\r\n2 1 0 0\r\n"},
        {"no quadrupole row", "# El\r\n1 0 0 0\r\n2 1 0 0\r\n# Q\r\n"},
        {"pole names no electrode", "# El\r\n1 0 0 0\r\n2 1 0 0\r\n# Q\r\n1 1 2 1 5\r\n"},
        {"electrode listed twice", "# El\r\n1 0 0 0\r\n1 1 0 0\r\n# Q\r\n1 1 0 1 1\r\n"},
    };
    for (const Case &c : cases) {
        // Two electrodes and one quadrupole are the counts of the last two texts, so those get
        // past the count checks and fail on the identifiers: pole 5 is not in the table, and
        // electrode 1 appears twice.
        TempSchedule s = extracted({{0, 0, 0}, {1, 0, 0}}, {{1, 2, 1, 2}});
        MemoryErrorLog log;
        EXPECT_EQ(linkToSequence(writeLinkFile("bad.txt", c.text), s, log), SequenceLinkResult::Failed)
            << c.name;
        // The link stops at the first reason it finds, so there is one entry.
        ASSERT_EQ(log.entries().size(), 1u) << c.name;
        EXPECT_EQ(log.entries()[0].source, kSequenceLinkSource);
        EXPECT_EQ(s.quadrupoles[0], (Poles{1, 2, 1, 2})) << c.name;
    }
    TempSchedule s = extracted({{0, 0, 0}}, {{1, 0, 1, 1}});
    MemoryErrorLog log;
    EXPECT_EQ(linkToSequence((testFolder("seqlink") / "missing.txt").string(), s, log),
              SequenceLinkResult::Failed);
}

TEST(SequenceLink, AFirstLineWithACommaGoesOnAfterTheComma) {
    // The rest of the first line after its comma is read as a line of its own: here the table's header.
    TempSchedule s = extracted({{0, 0, 0}}, {{1, 0, 1, 1}});
    MemoryErrorLog log;
    ASSERT_EQ(
        linkToSequence(writeLinkFile("comma.txt", "\"Title, quoted\", # El\r\n4 2 0 0\r\n#\r\n1 4 0 4 4\r\n"),
                       s, log),
        SequenceLinkResult::Linked);
    EXPECT_EQ(s.electrodes[0].id, 4);
    EXPECT_EQ(s.quadrupoles[0], (Poles{4, 0, 4, 4}));
}

TEST(SequenceLink, TheBinaryImportShowsTheCountMessagesAndKeepsNoSchedule) {
    // Two records over four places; the sequence lists 3 electrodes and 2 quadrupoles.
    const std::string bin = (testFolder("seqlink") / "line.bin").string();
    bintest::writeFile(bin, bintest::fileBytes({bintest::line(0, 1, 2, 3), bintest::line(1, 2, 3, 0)}));
    const std::string fewer = writeLinkFile("fewer.txt", kSequence);
    const std::string enough = writeLinkFile("enough.txt", "#\r\n1 0 0 0\r\n2 1 0 0\r\n3 2 0 0\r\n4 3 0 0\r\n"
                                                           "5 4 0 0\r\n#\r\n1 1 2 3 4\r\n2 2 3 4 5\r\n");
    const std::string more =
        writeLinkFile("more.txt", "#\r\n1 0 0 0\r\n2 1 0 0\r\n3 2 0 0\r\n4 3 0 0\r\n#\r\n"
                                  "1 1 2 3 4\r\n2 2 3 4 1\r\n3 3 4 1 2\r\n");
    MemoryErrorLog log;
    ScheduleArrangement steps;
    // The import takes the link as a step it calls. This one leaves its own log argument unnamed
    // and writes to the captured log, the one also given to importBinFile.
    steps.linkToSequence = [&](const std::string &path, TempSchedule &s, ErrorLog &) {
        return linkToSequence(path, s, log);
    };
    // The binary file gives 4 electrodes and 2 quadrupoles. The first sequence has one electrode
    // too few, the second one quadrupole too many, and the third an electrode to spare. A null
    // message means that no box is expected.
    struct Case {
        std::string sequence;
        BinImportResult result;
        const char *message;
    } cases[] = {{fewer, BinImportResult::FewerSequenceElectrodes, kFewerSequenceElectrodesText},
                 {more, BinImportResult::OtherSequenceQuadrupoles, kOtherSequenceQuadrupolesText},
                 {enough, BinImportResult::Imported, nullptr}};
    for (const Case &c : cases) {
        BinImportRequest request;
        request.option = BinOption::SequenceLink;
        request.binFile = bin;
        request.sequenceFile = c.sequence;
        TempSchedule schedule;
        std::vector<SyscalRecord> records;
        quarvo::ScriptedPrompt prompt;
        ASSERT_EQ(importBinFile(request, steps, schedule, records, log, prompt), c.result) << c.sequence;
        if (c.message) {
            ASSERT_EQ(prompt.shown().size(), 1u);
            EXPECT_EQ(prompt.shown()[0].text, c.message);
            EXPECT_EQ(prompt.shown()[0].title, "Quarvo64 - Warning");
            // After a count mismatch the import hands back neither schedule nor records, although
            // the link itself leaves the schedule it was given alone.
            EXPECT_TRUE(schedule.empty());
            EXPECT_TRUE(records.empty());
        } else {
            EXPECT_TRUE(prompt.shown().empty());
            EXPECT_EQ(schedule.electrodes.size(), 5u);
            // Electrode 5 exists in the sequence alone, the binary file having four places, so
            // this pole shows that the replacement took place.
            EXPECT_EQ(schedule.quadrupoles[1], (Poles{2, 3, 4, 5}));
        }
    }
}

// A record left out by the reader is said in a box before the link runs, so that the link's own count
// message that follows has its cause in front of the user.
TEST(SequenceLink, RecordsLeftOutAreSaidBeforeTheLinkRuns) {
    const std::string bin = (testFolder("seqlink") / "far.bin").string();
    bintest::Record far = bintest::line(1, 2, 3, 0);
    // One x of 5e7 gets record 2 left out, so two of the three records remain.
    far.x[0] = 5e7f;
    bintest::writeFile(bin, bintest::fileBytes({bintest::line(0, 1, 2, 3), far, bintest::line(1, 2, 3, 0)}));
    // Three quadrupoles match the records in the file but not the two that were read, while four
    // electrodes are enough. The link therefore stops on the quadrupole count.
    const std::string sequence =
        writeLinkFile("three.txt", "#\r\n1 0 0 0\r\n2 1 0 0\r\n3 2 0 0\r\n4 3 0 0\r\n#\r\n"
                                   "1 1 2 3 4\r\n2 2 3 4 1\r\n3 2 3 4 1\r\n");
    MemoryErrorLog log;
    quarvo::ScriptedPrompt prompt;
    std::size_t boxesBeforeLink = 0;
    ScheduleArrangement steps;
    steps.linkToSequence = [&](const std::string &path, TempSchedule &s, ErrorLog &) {
        // Counts the boxes at the moment the link starts. The order of the texts alone would not
        // show that the first box preceded the link, as both could have come after it.
        boxesBeforeLink = prompt.shown().size();
        return linkToSequence(path, s, log);
    };
    BinImportRequest request;
    request.option = BinOption::SequenceLink;
    request.binFile = bin;
    request.sequenceFile = sequence;
    TempSchedule schedule;
    std::vector<SyscalRecord> records;
    EXPECT_EQ(importBinFile(request, steps, schedule, records, log, prompt),
              BinImportResult::OtherSequenceQuadrupoles);
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(boxesBeforeLink, 1u);
    EXPECT_EQ(prompt.shown()[0].text,
              "1 record of the file " + bin + " was left out: record 2.\r\nThe progress box says why.");
    EXPECT_EQ(prompt.shown()[0].title, "Quarvo64 - Warning");
    EXPECT_EQ(prompt.shown()[1].text, kOtherSequenceQuadrupolesText);
}

#ifdef QUARVO_ENGINE
TEST(SequenceLink, ReadsTheSequenceTheEngineSaves) {
    const auto dir = testFolder("seqlink");
    // Six electrodes 2.5 apart, the second lowered by 0.5 so that a lost sign or a mixed-up column
    // in z shows in the checks below.
    std::ofstream(dir / "line.data", std::ios::binary)
        << "#Quarvo_VRK\r\n#elec_start\r\n! Cable ID X Y Z Elev Type\r\n"
           "L1\t1\t0\t0\t0\t0\t2\r\nL1\t2\t2.5\t0\t-0.5\t0\t2\r\nL1\t3\t5\t0\t0\t0\t2\r\n"
           "L1\t4\t7.5\t0\t0\t0\t2\r\nL1\t5\t10\t0\t0\t0\t2\r\nL1\t6\t12.5\t0\t0\t0\t2\r\n#elec_end\r\n";
    // Dipole-dipole with a = 1, n = 1 and 2, and Wenner: eight quadrupoles over six electrodes.
    std::ofstream(dir / "params.json", std::ios::binary)
        << R"({"ArrayType_PP": false, "ArrayType_PD": false, "ArrayType_DD": true, "ArrayType_EqDD": false,
 "ArrayType_Wn": true, "ArrayType_Ws": false, "ArrayType_Gr": false, "ArrayPar_A": [1], "ArrayPar_N": [1, 2],
 "ArrayPar_TXIncr": 1, "ModeDir_Hor": true, "ModeDir_Vert": false, "ModeDir_Diag1": false,
 "ModeDir_Diag2": false, "ModeCable_TX_CC": false, "ModeCable_TX_XC": false, "ModeCable_RX_CC": false,
 "ModeCable_RX_XC": false, "ModeCable_TXs": [false], "ModeCable_RXs": [false],
 "ModeCable_OptimElName": false, "Filter_Kmin": -1, "Filter_Kmax": -1, "CreateReciprocals": false})";
    // The engine loads the layout, generates the quadrupoles and saves them as seq.txt. The result
    // must be 0 before going on, since the link reads that file.
    ASSERT_EQ(runEngine(dir, "LOADCONFIGURATION line.data\r\nGENERATESEQUENCE params.json\r\n"
                             "SAVESEQUENCE seq.txt 2\r\n"),
              0);
    std::vector<std::array<float, 3>> places(6, {9, 9, 9});
    // Dipole-dipole spans 3 spacings for n = 1 and 4 for n = 2, so six electrodes give 3 + 2;
    // Wenner with a = 1 spans 3 and adds 3 more. If the total were not 8, the link would return
    // OtherQuadrupoleCount.
    TempSchedule s = extracted(places, std::vector<Poles>(8, Poles{1, 2, 3, 4}));
    MemoryErrorLog log;
    ASSERT_EQ(linkToSequence((dir / "seq.txt").string(), s, log), SequenceLinkResult::Linked);
    ASSERT_EQ(s.electrodes.size(), 6u);
    EXPECT_EQ(s.electrodes[1].x, 2.5);
    EXPECT_EQ(s.electrodes[1].z, -0.5);
    EXPECT_EQ(s.electrodes[5].id, 6);
    EXPECT_EQ(s.quadrupoles[0], (Poles{1, 2, 3, 4}));
    // The pair 1, 2 stays and the second pair moves one step on, from 3, 4 to 4, 5: this is n = 2.
    EXPECT_EQ(s.quadrupoles[1], (Poles{1, 2, 4, 5}));
}
#endif

// A field beyond the double range, "inf" or "nan" (or a position beyond 1e7 m) refuses its line, named by its
// number; the rest of the file is read as before.
TEST(SequenceLink, NonFiniteOrOutOfBoundFieldsRefuseTheirLineByNumber) {
    MemoryErrorLog log;
    // Sized to what is left after the refusals: electrodes 1 and 5, and the first and third
    // quadrupole rows. If the NaN row were counted as a quadrupole, the link would not succeed.
    TempSchedule s = extracted({{9, 9, 9}, {9, 9, 9}}, {{1, 2, 1, 2}, {1, 2, 1, 2}});
    EXPECT_EQ(
        linkToSequence(writeLinkFile("inf.txt", "Title\r\n#\r\n1 0 0 0\r\n2 1e400 0 0\r\n3 2 0 -INF\r\n"
                                                "4 3 2e7 0\r\n5 4 0 0\r\n#\r\n1 1 5 0 0\r\n2 NaN 5 1 1\r\n"
                                                "3 5 1 0 0\r\n"),
                       s, log),
        SequenceLinkResult::Linked);
    std::vector<std::string> said;
    for (const auto &e : log.entries())
        said.push_back(e.description.substr(0, e.description.find(" of ")));
    EXPECT_EQ(said, (std::vector<std::string>{"Line 4", "Line 5", "Line 6", "Line 10"}));
    EXPECT_NE(log.entries()[0].description.find("field 2 (\"1e400\") is not a finite number"),
              std::string::npos);
    // 2e7 is a finite number, so it is refused by the bound and with a different text from 1e400.
    EXPECT_NE(log.entries()[2].description.find("lies beyond 10000000 m"), std::string::npos);
    ASSERT_EQ(s.electrodes.size(), 2u);
    EXPECT_EQ(s.electrodes[1].id, 5);
    EXPECT_EQ(s.quadrupoles, (std::vector<Poles>{{1, 5, 0, 0}, {5, 1, 0, 0}}));

    quarvo::ScriptedPrompt prompt;
    MemoryErrorLog tableLog;
    TempSchedule t = extracted({{0, 0, 0}, {2.5f, 0, 0}}, {{1, 2, 0, 0}});
    // The inf stands in field 6, a new coordinate, yet the whole row goes, and with it the stored
    // position 2.5 that electrode 2 needs.
    EXPECT_FALSE(linkToConversionTable(writeLinkFile("conv.txt", "11 0 0 0 1 1 1\r\n12 2.5 0 0 1 inf 1\r\n"),
                                       t, tableLog, prompt));
    // One entry for the refused line and one for the failure that follows from it.
    ASSERT_EQ(tableLog.entries().size(), 2u);
    EXPECT_EQ(tableLog.entries()[0].description.substr(0, 7), "Line 2 ");
    EXPECT_EQ(prompt.shown().back().text, "Electrode [2.5, 0, 0] is missing in table of conversion file.");
}

// An identifier beyond the 32-bit range fails the link (the schedule stays as it was), naming the bound, the
// line, the file and the field.
TEST(SequenceLink, AnIdentifierBeyondThirtyTwoBitsFailsTheLinkByItsLineAndField) {
    const std::string bound =
        "Overflow: the value does not fit a 32-bit number (-2147483648 to 2147483647). ";
    struct Case {
        const char *text;
        int line, field;
        const char *token;
    };
    // 3000000000 exceeds the upper bound and -2147483649 is one below the lower. Both are finite,
    // so lineValues lets them through and the conversion raises the error. The first is an
    // electrode's identifier, the second a pole.
    for (const Case &c :
         {Case{"Title\r\n#\r\n1 0 0 0\r\n3000000000 1 0 0\r\n#\r\n1 1 2 0 0\r\n", 4, 1, "3000000000"},
          Case{"Title\r\n#\r\n1 0 0 0\r\n2 1 0 0\r\n#\r\n1 1 -2147483649 0 0\r\n", 6, 3, "-2147483649"}}) {
        SCOPED_TRACE(c.text);
        MemoryErrorLog log;
        TempSchedule s = extracted({{9, 9, 9}, {9, 9, 9}}, {{1, 2, 0, 0}});
        const std::string path = writeLinkFile("overflow.txt", c.text);
        EXPECT_EQ(linkToSequence(path, s, log), SequenceLinkResult::Failed);
        // An overflow ends the link at once, so the failure is the single entry, with no separate
        // refusal of the line.
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].description, bound + "Line " + std::to_string(c.line) + " of " + path +
                                                    ": field " + std::to_string(c.field) + " (\"" + c.token +
                                                    "\").");
        EXPECT_EQ(s.quadrupoles[0], (Poles{1, 2, 0, 0}));
    }

    quarvo::ScriptedPrompt prompt;
    MemoryErrorLog tableLog;
    TempSchedule t = extracted({{0, 0, 0}}, {{1, 0, 0, 0}});
    const std::string table = writeLinkFile("conv-overflow.txt", "11 0 0 0 1 1 1\r\n1e10 2.5 0 0 1 1 1\r\n");
    EXPECT_FALSE(linkToConversionTable(table, t, tableLog, prompt));
    // The field is quoted as the table spells it, 1e10, not as the number it was read into.
    const std::string message = bound + "Line 2 of " + table + ": field 1 (\"1e10\").";
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text, message);
    ASSERT_EQ(tableLog.entries().size(), 1u);
    EXPECT_EQ(tableLog.entries()[0].description, message);
    // Row 1 had already been read when row 2 failed, yet the electrode has not become 11.
    EXPECT_EQ(t.electrodes[0].id, 1);
}

TEST(ConversionTable, MapsElectrodesAtSinglePrecisionAndKeepsEveryRow) {
    // Title line, a row with 8 tokens, a row with identifier 0, two rows at one stored place, a row that no
    // electrode matches, and 0.1 as the table writes it.
    const std::string path = writeLinkFile("conv.txt", "Id Xbin Ybin Zbin Xnew Ynew Znew\r\n"
                                                       "11 0 0 0 100 200 10 comment\r\n"
                                                       "0 5 5 5 1 1 1\r\n"
                                                       "12 0.1 0 0 100.1 200 10\r\n"
                                                       "13 0.1 0 0 999 999 999\r\n"
                                                       "14 50 0 0 150 200 10\r\n"
                                                       "short 1 2\r\n");
    // Electrode 1 is at 0.1f and electrode 2 at the origin, the reverse of the table's order, so
    // the poles come out right only if they follow positions.
    TempSchedule s = extracted({{0.1f, 0, 0}, {0, 0, 0}}, {{1, 0, 2, 1}, {2, 1, 0, 0}});
    MemoryErrorLog log;
    quarvo::ScriptedPrompt prompt;
    // The title has seven fields, so it is tried as a row and refused in the log; the row of three
    // fields is skipped without a word. Neither stops the link.
    ASSERT_TRUE(linkToConversionTable(path, s, log, prompt));
    EXPECT_TRUE(prompt.shown().empty());
    std::vector<std::int32_t> ids;
    for (const TempElectrode &e : s.electrodes)
        ids.push_back(e.id);
    // File order, not schedule order. 13 and 14 stay though no electrode took them, and the row
    // with identifier 0 is gone.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{11, 12, 13, 14}));
    // The new coordinates stay in double precision; 100.1 rounded to float would not compare equal
    // here.
    EXPECT_EQ(s.electrodes[1].x, 100.1);
    // Place 1 became 12, the first of the two rows at 0.1, and place 2 became 11.
    EXPECT_EQ(s.quadrupoles, (std::vector<Poles>{{12, 0, 11, 12}, {11, 12, 0, 0}}));
}

TEST(ConversionTable, AMissingElectrodeIsShownAndLoggedAndChangesNothing) {
    // The duplicate 11 is found before electrodes are looked up, so it gives the message. The
    // header in the second case has four fields, too few to be tried as a row; seven words would
    // add a refusal to the log and break the count of one below.
    struct Case {
        const char *name, *table, *message;
    } cases[] = {
        {"only an identifier-0 row matches", "11 0 0 0 1 1 1\r\n0 2.5 0 0 1 1 1\r\n",
         "Electrode [2.5, 0, 0] is missing in table of conversion file."},
        {"no row at all", "Id Xbin Ybin Zbin\r\n",
         "Electrode [0, 0, 0] is missing in table of conversion file."},
        {"identifier listed twice", "11 0 0 0 1 1 1\r\n12 2.5 0 0 1 1 1\r\n11 9 9 9 1 1 1\r\n",
         "Electrode 11 is listed twice in table of conversion file."},
    };
    for (const Case &c : cases) {
        TempSchedule s = extracted({{0, 0, 0}, {2.5f, 0, 0}}, {{1, 2, 0, 0}});
        MemoryErrorLog log;
        quarvo::ScriptedPrompt prompt;
        EXPECT_FALSE(linkToConversionTable(writeLinkFile("conv.txt", c.table), s, log, prompt)) << c.name;
        ASSERT_EQ(prompt.shown().size(), 1u) << c.name;
        EXPECT_EQ(prompt.shown()[0].text, c.message) << c.name;
        EXPECT_EQ(prompt.shown()[0].title, "Quarvo64 - Warning");
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].source, kProgramErrorSource);
        EXPECT_EQ(s.electrodes[1].id, 2) << c.name;
        EXPECT_EQ(s.quadrupoles[0], (Poles{1, 2, 0, 0})) << c.name;
    }
}

} // namespace
