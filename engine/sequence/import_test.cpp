/*
 * Tests the import of a binary meter file through importSyscalBin, from the bytes on disk to the
 * electrode set, the data set and the console lines. A test writes a data file and sometimes a
 * conversion table into a scratch folder, builds the options and calls the fixture's run, which
 * collects the errors and warnings. Both sets belong to the fixture and keep their content from
 * one run to the next. What they hold before a run selects the mode, so a test that imports anew
 * within itself must clear both first, and a test of filling loads or imports something
 * beforehand.
 */
#include "engine/sequence/import.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/sequence/binfixture_test.h"
#include "engine/sequence/geometry.h"
#include "engine/testsupport/consolelines.h"

namespace {

namespace fs = std::filesystem;

// Holds the scratch paths, the two sets under test and the lines of the latest run. Neither set is
// emptied between runs, because tests of the fill mode depend on what an earlier step left there.
class Import : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshTestFolder("sequence-import");
        binPath_ = (dir_ / "data.bin").string();
        tablePath_ = (dir_ / "table.txt").string();
    }
    void TearDown() override {
        fs::remove_all(dir_);
        // The limit is a global of the import, so a test that lowers it would make later tests
        // fail with the memory error. The cast of -1 gives the largest std::size_t, which means no
        // practical limit.
        import_detail::recordLimit = static_cast<std::size_t>(-1);
    }

    ImportOptions options(std::uint64_t level, bool withTable = false) const {
        ImportOptions o;
        o.configFilePath = WString(binPath_);
        o.configFileType = "BIN";
        // An empty path means no table. With no electrodes loaded, this flag therefore chooses
        // between conversion and ordering along the line.
        o.convTablePath = withTable ? WString(tablePath_) : WString();
        o.importLevel = level;
        return o;
    }

    // Runs the import; the ERR lines it wrote land in errors.
    bool run(const ImportOptions &o) {
        JobContext job;
        ::testing::internal::CaptureStdout();
        // Both sets are passed as they stand, so a second call in one test sees the result of the
        // first.
        bool ok = importSyscalBin(job, o, electrodes_, dataset_);
        const std::string console = ::testing::internal::GetCapturedStdout();
        // The lists are replaced on each run, and the expected texts carry no prefix. An
        // unexpected extra error also fails a test, since whole lists are compared.
        errors_ = linesWith(console, "ERR: ");
        warnings_ = linesWith(console, "LOG: ");
        // A failed import must also cancel its job, and checking it here covers every failing case
        // without a line in each test.
        if (!ok) {
            EXPECT_TRUE(job.isCancelled());
        }
        return ok;
    }

    void writeTable(const std::string &text) { writeBytes(tablePath_, text); }

    std::vector<double> xs() const { return {electrodes_.x.begin(), electrodes_.x.end()}; }

    fs::path dir_;
    std::string binPath_, tablePath_;
    ElectrodeSet electrodes_;
    Dataset dataset_;
    std::vector<std::string> errors_, warnings_;
};

// Four electrodes on a line read in the order of their positions 3, 1, 4, 2, and a remote pole.
std::vector<BinRecord> scrambledLine() {
    // The resistances are 2.0 / 0.5 = 4 and 1.0 / 0.25 = 4, while the currents 0.5 and 0.25 and
    // the m values 7.5 and 3.0 differ, so a mix-up of records shows in those.
    return {lineRecord(3, 1, 4, 2, 2.0f, 0.5f, 7.5f), lineRecord(3, 9999999.0f, 1, 4, 1.0f, 0.25f, 3.0f)};
}

TEST_F(Import, EveryRecordLengthIsChosenByTheFirstKindWordAndAPartialRecordIsDropped) {
    for (std::uint32_t kind : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(kind);
        // Electrodes left from the previous kind would switch the import to filling, where the
        // record count has to match the quadrupoles.
        electrodes_.clear();
        dataset_.clear();
        std::vector<BinRecord> records{lineRecord(0, 1, 2, 3), lineRecord(4, 5, 6, 7),
                                       lineRecord(8, 9, 10, 11)};
        // The final argument cuts the file inside its last record, so two of the three records can
        // be read whatever the record length of the kind.
        writeBytes(binPath_, binFileBytes(records, kind, 1));
        ASSERT_TRUE(run(options(2)));
        EXPECT_EQ(dataset_.count, 2u); // the third record is cut short
        EXPECT_EQ(electrodes_.count, 8u);
        EXPECT_EQ(xs(), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(warnings_, std::vector<std::string>{
                                 "Warning: The file ends inside record 3, 2 complete records were read"});
    }
    // A file of whole records says nothing.
    electrodes_.clear();
    dataset_.clear();
    writeBytes(binPath_, binFileBytes({lineRecord(0, 1, 2, 3)}, 0, 0));
    ASSERT_TRUE(run(options(2)));
    EXPECT_EQ(dataset_.count, 1u);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(Import, RefusedFilesNameTheirFault) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *error;
    };
    std::string badKind = binFileBytes({lineRecord(0, 1, 2, 3)});
    // Kinds 0 to 3 are accepted by the test above, so 4 is the first value past the accepted
    // range.
    badKind[1031] = 4;
    std::string shortFile = binFileBytes({});
    // A file without records has 1046 bytes, so this one is a single byte too short to hold what
    // precedes the records.
    shortFile.resize(1045);
    const std::vector<Case> cases{
        {"kind 4", badKind, "Error: Incompatible version Syscal bin file"},
        {"1045 bytes", shortFile, "Error: Incompatible version Syscal bin file"},
    };
    // One loaded electrode puts the import into fill mode. The count checked at the end shows that
    // no refused file added to the set or emptied it.
    electrodes_.addElectrode(0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(binPath_, c.bytes);
        EXPECT_FALSE(run(options(3)));
        EXPECT_EQ(errors_, std::vector<std::string>{c.error});
    }
    ImportOptions missing = options(3);
    missing.configFilePath = WString((dir_ / "none.bin").string());
    EXPECT_FALSE(run(missing));
    EXPECT_EQ(errors_,
              std::vector<std::string>{"Error: Can not load the file " + (dir_ / "none.bin").string()});
    EXPECT_EQ(electrodes_.count, 1u);
}

TEST_F(Import, AFileOf1046BytesHoldsNoRecord) {
    writeBytes(binPath_, binFileBytes({}));
    // No records is a success and not an error, and no cable is created for an empty electrode
    // set.
    ASSERT_TRUE(run(options(3)));
    EXPECT_EQ(electrodes_.count, 0u);
    EXPECT_EQ(electrodes_.cableNames.count(), 0u);
}

TEST_F(Import, ResistanceIsThe32BitQuotientClampedAt1e7) {
    // Only the first record has an ordinary quotient. The others divide 5 by zero, by -1e-7 and by
    // 1e-7, and the last two give about -5e7 and 5e7, beyond the clamp on either side.
    std::vector<BinRecord> records{lineRecord(0, 1, 2, 3, 1.0f, 3.0f), lineRecord(0, 1, 2, 3, 5.0f, 0.0f),
                                   lineRecord(0, 1, 2, 3, 5.0f, -0.0000001f),
                                   lineRecord(0, 1, 2, 3, 5.0f, 0.0000001f)};
    writeBytes(binPath_, binFileBytes(records));
    ASSERT_TRUE(run(options(3)));
    ASSERT_EQ(dataset_.count, 4u);
    EXPECT_EQ(dataset_.resistance[0], static_cast<double>(1.0f / 3.0f));
    // One third as a 32-bit float, widened afterwards, differs from one third computed in double.
    // This check fails if the division is done in double.
    EXPECT_NE(dataset_.resistance[0], 1.0 / 3.0);
    EXPECT_EQ(dataset_.resistance[1], 1e7);
    EXPECT_EQ(dataset_.resistance[2], -1e7);
    EXPECT_EQ(dataset_.resistance[3], 1e7);
    // The current is stored as read, whatever is done to the resistance.
    EXPECT_EQ(dataset_.current[0], 3.0);
}

TEST_F(Import, RecordsWithoutFiniteValuesAreLeftOutAndANonFiniteMReadsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<BinRecord> records{lineRecord(3, 1, 4, 2, 2.0f, 0.5f, 7.5f),
                                   lineRecord(0, 1, 2, 3, 1.0f, 0.25f, nan),
                                   lineRecord(3, 9999999.0f, 1, 4, 1.0f, 0.25f, 3.0f),
                                   lineRecord(3, 1, 4, 2, inf),
                                   lineRecord(3, 1, 4, 2, 1.0f, nan),
                                   lineRecord(3, 5e7f, 4, 2),
                                   lineRecord(3, 1, 4, 2, 1.0f, 1.0f, -inf)};
    records[0].y[0] = nan;
    records[2].z[3] = -inf;
    writeBytes(binPath_, binFileBytes(records, 0, 1));
    ASSERT_TRUE(run(options(3)));
    EXPECT_TRUE(errors_.empty());
    // The order counts too: the cut end comes first, then the records by number, then the total.
    // One bad m gets no total line of its own.
    EXPECT_EQ(warnings_, (std::vector<std::string>{
                             "Warning: The file ends inside record 7, 6 complete records were read",
                             "Warning: Record 1 left out: a position, V or I is not a finite number",
                             "Warning: Record 2: m is not a finite number and reads 0",
                             "Warning: Record 3 left out: a position, V or I is not a finite number",
                             "Warning: Record 4 left out: a position, V or I is not a finite number",
                             "Warning: Record 5 left out: a position, V or I is not a finite number",
                             "Warning: Record 6 left out: a position lies beyond 10000000 m",
                             "Warning: 5 of 6 records were left out"}));
    ASSERT_EQ(dataset_.count, 1u);
    // Only the positions of record 2 remain, so electrodes that occur in dropped records alone are
    // not created.
    EXPECT_EQ(xs(), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(dataset_.chargeability[0], 0.0);
    EXPECT_EQ(dataset_.resistance[0], 4.0);

    // Many damaged records: the first ten by number, then the counts.
    std::vector<BinRecord> many(12, lineRecord(0, 1, 2, 3, 1.0f, 1.0f, nan));
    for (std::size_t r = 0; r < 6; ++r)
        many[2 * r].x[1] = nan;
    writeBytes(binPath_, binFileBytes(many));
    electrodes_.clear();
    dataset_.clear();
    ASSERT_TRUE(run(options(3)));
    // Ten lines for records 1 to 10 and two totals. Records 11 and 12 get no line but are counted
    // in the totals.
    ASSERT_EQ(warnings_.size(), 12u);
    EXPECT_EQ(warnings_[9], "Warning: Record 10: m is not a finite number and reads 0");
    EXPECT_EQ(warnings_[10], "Warning: 6 records in all have an m that is not a finite number and reads 0");
    EXPECT_EQ(warnings_[11], "Warning: 6 of 12 records were left out");
    EXPECT_EQ(dataset_.count, 6u);
}

TEST_F(Import, FillModeCountsOnlyTheRecordsKept) {
    for (int q = 0; q < 2; ++q)
        dataset_.addQuadrupole(q, q + 1, q + 2, q + 3, 11.0, 0, 9, 9, 9, 9, 9);
    electrodes_.addElectrode(0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    std::vector<BinRecord> records = scrambledLine();
    // Two records stand in the file for two quadrupoles, but the second has no finite current. The
    // lengths are compared after such records are dropped, so the import finds 1 and refuses.
    records[1].i = std::numeric_limits<float>::quiet_NaN();
    writeBytes(binPath_, binFileBytes(records));
    EXPECT_FALSE(run(options(3)));
    EXPECT_EQ(errors_, std::vector<std::string>{"Bad Dataset length (expected 2, found 1)"});
    // The first record was usable, yet nothing may be written once the lengths disagree.
    EXPECT_EQ(dataset_.resistance[1], 9.0);
}

TEST_F(Import, LineModeOrdersTheElectrodesAndPutsRemotesOnTheirOwnCable) {
    writeBytes(binPath_, binFileBytes(scrambledLine()));
    ASSERT_TRUE(run(options(3)));
    ASSERT_EQ(electrodes_.count, 5u);
    // The ordered electrodes run from 1 to 4, so the remote goes to 1 - |4 - 1| = -2 and comes
    // after them in the set.
    EXPECT_EQ(xs(), (std::vector<double>{1, 2, 3, 4, -2})); // remote at xmin - |xmax - xmin|
    ASSERT_EQ(electrodes_.cableNames.count(), 2u);
    EXPECT_EQ(electrodes_.cableNames[0], WString("Cable_1"));
    EXPECT_EQ(electrodes_.cableNames[1], WString("Rem_1"));
    for (std::size_t e = 0; e < 5; ++e) {
        EXPECT_EQ(electrodes_.electrodeNumber[e], static_cast<std::int64_t>(e));
        EXPECT_EQ(electrodes_.cableIndex[e], e < 4 ? 0 : 1);
        EXPECT_EQ(electrodes_.isRemote[e], e < 4 ? 0 : 1);
    }
    ASSERT_EQ(dataset_.count, 2u);
    // Record 1 was (3, 1, 4, 2): positions 2, 0, 3, 1 along the line.
    EXPECT_EQ(dataset_.quadrupoles(0, 0), 2);
    EXPECT_EQ(dataset_.quadrupoles(1, 0), 0);
    EXPECT_EQ(dataset_.quadrupoles(2, 0), 3);
    EXPECT_EQ(dataset_.quadrupoles(3, 0), 1);
    // Pole B of record 2 is the remote, which has index 4 after the four electrodes on the line.
    // The first index of quadrupoles is the pole and the second the quadrupole.
    EXPECT_EQ(dataset_.quadrupoles(1, 1), 4);
    // K from the stored coordinates, before ordering and remote placement.
    ElectrodeSet stored;
    for (float x : {3.0f, 1.0f, 4.0f, 2.0f, 3.0f, 9999999.0f, 1.0f, 4.0f})
        stored.addElectrode(x, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    // A factor computed after placement would use -2 for the remote in record 2 instead of 9999999
    // and would come out different.
    EXPECT_EQ(dataset_.geometricFactors[0], geometricFactor(stored, 0, 1, 2, 3));
    EXPECT_EQ(dataset_.geometricFactors[1], geometricFactor(stored, 4, 5, 6, 7));
    EXPECT_EQ(dataset_.resistance[0], 4.0);
    EXPECT_EQ(dataset_.chargeability[1], 3.0);
    EXPECT_EQ(dataset_.resistanceStd[0], -1.0);
    EXPECT_EQ(dataset_.chargeabilityStd[0], -1.0);
}

TEST_F(Import, LevelsStoreMoreAndMore) {
    writeBytes(binPath_, binFileBytes(scrambledLine()));
    struct Case {
        std::uint64_t level;
        std::uint64_t electrodes, quadrupoles;
        double current;
    };
    // Level 0 stores nothing and still succeeds, level 1 adds electrodes alone, level 2 adds
    // quadrupoles with -1 as values, and level 7 behaves as level 3.
    for (const Case &c :
         {Case{0, 0, 0, 0}, Case{1, 5, 0, 0}, Case{2, 5, 2, -1}, Case{3, 5, 2, 0.5}, Case{7, 5, 2, 0.5}}) {
        SCOPED_TRACE(c.level);
        // Without clearing, the electrodes of level 1 would turn the next pass into a fill of a
        // data set that has no quadrupoles.
        electrodes_.clear();
        dataset_.clear();
        ASSERT_TRUE(run(options(c.level)));
        EXPECT_EQ(electrodes_.count, c.electrodes);
        EXPECT_EQ(dataset_.count, c.quadrupoles);
        if (c.quadrupoles) {
            EXPECT_EQ(dataset_.current[0], c.current);
            EXPECT_EQ(dataset_.resistance[0], c.level == 2 ? -1.0 : 4.0);
            EXPECT_EQ(dataset_.chargeability[0], c.level == 2 ? -1.0 : 7.5);
        }
    }
}

TEST_F(Import, SharedPositionsMergeAndBothRemoteMarkersCount) {
    // A and B both remote at one stored position: one electrode, and the quadrupole is dropped.
    std::vector<BinRecord> records{lineRecord(0, 1, 2, 3), lineRecord(99999.99f, 99999.99f, 1, 2),
                                   lineRecord(999999.0f, 0, 1, 3)};
    writeBytes(binPath_, binFileBytes(records));
    ASSERT_TRUE(run(options(2)));
    // The first record gives 0, 1, 2 and 3 and the third adds 999999, which is close to a marker
    // but is an ordinary position. The two poles at 99999.99 share one remote.
    ASSERT_EQ(electrodes_.count, 6u); // 0..3, 999999 (not remote), one remote
    // The span runs from 0 to 999999, so the remote lands at 0 - 999999.
    EXPECT_EQ(xs().back(), -999999.0);
    EXPECT_EQ(electrodes_.isRemote[4], 0);
    EXPECT_EQ(electrodes_.isRemote[5], 1);
    // The second record puts A and B on the same electrode and is dropped, while its remote stays
    // in the set.
    EXPECT_EQ(dataset_.count, 2u);
}

// An instrument may store a position on an axis as -0: it is the electrode at 0, with the table and
// without.
TEST_F(Import, AnElectrodeAtMinusZeroIsTheOneAtZero) {
    BinRecord signedZeros = lineRecord(-0.0f, 1, 2, 3);
    // Signs on y differ from pole to pole as well, so a comparison that told -0 from 0 would split
    // electrodes that share a position on more than one axis.
    signedZeros.y = {0.0f, -0.0f, -0.0f, 0.0f};
    writeBytes(binPath_, binFileBytes({signedZeros, lineRecord(0, 1, 2, 3)}));
    writeTable("1 0 0 0 10 0 0\r\n2 1 0 0 11 0 0\r\n3 2 0 0 12 0 0\r\n4 3 0 0 13 0 0\r\n");
    for (bool withTable : {false, true}) {
        SCOPED_TRACE(withTable);
        electrodes_.clear();
        dataset_.clear();
        ASSERT_TRUE(run(options(2, withTable)));
        // Eight poles in two records come down to four electrodes, and both quadrupoles must name
        // the same indexes.
        EXPECT_EQ(electrodes_.count, 4u);
        ASSERT_EQ(dataset_.count, 2u);
        for (std::size_t pole = 0; pole < 4; ++pole)
            EXPECT_EQ(dataset_.quadrupoles(pole, 0), dataset_.quadrupoles(pole, 1)) << pole;
    }
}

TEST_F(Import, FillModeCopiesValuesByPositionFromLevel2) {
    for (int q = 0; q < 2; ++q)
        dataset_.addQuadrupole(q, q + 1, q + 2, q + 3, 11.0, 1, 9, 9, 9, 9, 9);
    electrodes_.addElectrode(0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    writeBytes(binPath_, binFileBytes(scrambledLine()));
    // Level 1 leaves the loaded values alone. The table is named but never written in this test,
    // so success also shows that filling does not need it.
    ASSERT_TRUE(run(options(1, true)));
    EXPECT_EQ(dataset_.resistance[0], 9.0);
    ASSERT_TRUE(run(options(2, true)));
    EXPECT_EQ(electrodes_.count, 1u);
    // Record 1 fills quadrupole 0 although its positions 3, 1, 4, 2 do not match the poles 0, 1,
    // 2, 3. Only the place in the file counts.
    EXPECT_EQ(dataset_.resistance[0], 4.0);
    EXPECT_EQ(dataset_.current[1], 0.25);
    EXPECT_EQ(dataset_.chargeability[1], 3.0);
    EXPECT_EQ(dataset_.resistanceStd[0], -1.0);
    EXPECT_EQ(dataset_.chargeabilityStd[1], -1.0);
    // The geometric factor and the skip mark belong to the loaded sequence and survive the fill,
    // while both standard deviations are reset to -1.
    EXPECT_EQ(dataset_.geometricFactors[0], 11.0);
    EXPECT_EQ(dataset_.skip[0], 1);

    writeBytes(binPath_, binFileBytes({lineRecord(0, 1, 2, 3)}));
    EXPECT_FALSE(run(options(3)));
    EXPECT_EQ(errors_, std::vector<std::string>{"Bad Dataset length (expected 2, found 1)"});
    // The value 4 comes from the earlier fill, so the refused import overwrote nothing.
    EXPECT_EQ(dataset_.resistance[0], 4.0);
}

TEST_F(Import, ConversionMovesEveryElectrodeAndKeepsFileOrder) {
    writeBytes(binPath_, binFileBytes(scrambledLine()));
    // Rows out of order; tabs, semicolons and blanks separate values; the remote has its own row.
    writeTable("4\t1 0 0\t10 5 -1\r\n"
               "2;2;0;0;20;5;-1\n"
               "\n"
               "1 3 0 0 30 5 -1\r"
               "3 4 0 0 40 5 -1\r\n"
               "9 9999999 0 0 0 0 0\r\n");
    ASSERT_TRUE(run(options(3, true)));
    // No ordering: first occurrence order 3, 1, 4, 2, then the remote beside the box.
    EXPECT_EQ(xs(), (std::vector<double>{30, 10, 40, 20, -20}));
    // The table sends the remote to 0, 0, 0, but placement overrides that: x becomes 10 - |40 -
    // 10| = -20, and y and z take the 5 and -1 of the other electrodes.
    EXPECT_EQ(electrodes_.y[4], 5.0);
    EXPECT_EQ(electrodes_.z[4], -1.0);
}

TEST_F(Import, ConversionTableFaultsLeaveTheSurveyEmpty) {
    writeBytes(binPath_, binFileBytes({lineRecord(0, 1, 2, 3)}));
    const std::string rows = "1 0 0 0 0 0 0\r\n2 1 0 0 1 0 0\r\n3 2 0 0 2 0 0\r\n";
    const std::string cannot = "Error: Can not load the file " + tablePath_;
    struct Case {
        const char *name;
        std::string table;
        std::string error;
    };
    // A header line, too few values, rows of unequal length and an empty table all count as an
    // unreadable file. The ids 4.7 and 4 collide because only the whole part is used. A row for x
    // = 8, which the file does not contain, is refused just as a missing row is.
    const std::vector<Case> cases{
        {"names", "elec_ID XBin YBin ZBin XNew YNew ZNew\r\n" + rows + "4 3 0 0 3 0 0\r\n", cannot},
        {"six values", "1 0 0 0 0 0\r\n", cannot},
        {"row lengths", rows + "4 3 0 0 3 0\r\n", cannot},
        {"empty", "\r\n\r\n", cannot},
        {"ids", rows + "4.7 3 0 0 3 0 0\r\n4 9 0 0 3 0 0\r\n",
         "Error: The IDs in the conversion table are not unique"},
        {"missing", rows, "Error: Found electrode not included in the conversion table"},
        {"unused", rows + "4 3 0 0 3 0 0\r\n5 8 0 0 3 0 0\r\n",
         "Error: Not found one or more electrodes specified in the conversion table"},
        {"near", rows + "4 3.0002 0 0 3 0 0\r\n",
         "Error: Found electrode not included in the conversion table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeTable(c.table);
        EXPECT_FALSE(run(options(3, true)));
        EXPECT_EQ(errors_, std::vector<std::string>{c.error});
        // No clearing is needed between the cases, because each failure has to leave both sets
        // empty.
        EXPECT_EQ(electrodes_.count, 0u);
        EXPECT_EQ(electrodes_.cableNames.count(), 0u);
        EXPECT_EQ(dataset_.count, 0u);
    }
    // A table position off by 0.00005 still matches the electrode at 3, whereas 0.0002 in the case
    // above does not. At level 0 the import succeeds without adding anything.
    writeTable(rows + "4 3.00005 0 0 3 0 0\r\n");
    EXPECT_TRUE(run(options(0, true)));
    EXPECT_EQ(electrodes_.count, 0u);
}

TEST_F(Import, MemoryRunningOutEndsTheImportWithFailure) {
    writeBytes(binPath_, binFileBytes(scrambledLine()));
    // The file has two complete records, one more than the limit, so the failure is reached
    // without using up real memory.
    import_detail::recordLimit = 1;
    EXPECT_FALSE(run(options(3)));
    EXPECT_EQ(errors_, std::vector<std::string>{"Error: Memory"});
    EXPECT_EQ(electrodes_.count, 0u);
    EXPECT_EQ(dataset_.count, 0u);
}

TEST_F(Import, ASecondImportFillsTheFirstOnesQuadrupoles) {
    writeBytes(binPath_, binFileBytes(scrambledLine()));
    // The first import loads electrodes and quadrupoles with -1 as values, which is the state that
    // makes the next call a fill.
    ASSERT_TRUE(run(options(2)));
    EXPECT_EQ(dataset_.resistance[0], -1.0);
    ASSERT_TRUE(run(options(3, true))); // the table named is not read
    EXPECT_EQ(electrodes_.count, 5u);
    EXPECT_EQ(dataset_.resistance[0], 4.0);
}

} // namespace
