/*
 * Checks the configuration reader and the electrode list loader through real files: each test
 * writes text into a scratch folder, loads it with the console captured, and compares the
 * settings, the survey objects and the exact messages. The settings are shared by the whole
 * process and are put back to their defaults around each test. The job, the survey objects and the
 * last console text belong to the fixture and live through a whole test, so several loads in one
 * test build on each other unless the test resets something. After a failed load the job must be
 * replaced before the next one can read anything.
 */
#include "engine/config/reader.h"
#include "engine/testsupport/consolelines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/config/settings.h"
#include "engine/testsupport/scratchfolder.h"

namespace fs = std::filesystem;

namespace {

// Holds its own survey objects, so the tests read into these and not into the process-wide survey.
// The fixture is built anew for each test, which gives every test empty objects and a fresh job;
// only the settings and the folder need work in SetUp and TearDown.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings outlive the fixture, so a value left by another test would otherwise decide
        // whether this one passes. TearDown resets them again for tests outside this fixture.
        engineSettings() = EngineSettings{};
        dir_ = freshTestFolder("reader");
    }
    void TearDown() override {
        engineSettings() = EngineSettings{};
        fs::remove_all(dir_);
    }

    // Writes the text (LF lines become CR LF) and reads it into the local survey.
    bool load(const std::string &text, const std::string &name = "config.data") {
        // A '\r' goes in front of each '\n', so the tests can write plain "\n" and still cover CR
        // LF files. Line numbers are not changed by it.
        std::string crlf;
        for (char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        path_ = (dir_ / name).string();
        std::ofstream(path_, std::ios::binary) << crlf;
        return loadPath(path_);
    }
    // Reads a file as it stands on disk, without the line end change of load(). console_ is
    // replaced on each call, so errors() and logs() speak of the latest load only.
    bool loadPath(const std::string &path) {
        ::testing::internal::CaptureStdout();
        bool ok = readConfiguration(*job_, FilePath(WString(path)), survey());
        console_ = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    std::vector<std::string> errors() const { return linesWith(console_, "ERR: "); }
    std::vector<std::string> logs() const { return linesWith(console_, "LOG: "); }
    // Built again on each call from the same members, so what one load puts into electrodes_ is
    // there for the next.
    SurveyProblem survey() { return {electrodes_, dataset_, topography_, mesh_, workspace_}; }

    EngineSettings &settings() { return engineSettings(); }

    // A failed read leaves the job cancelled, and a cancelled job reads nothing. Without a new
    // job, each case after a refused one would fail silently with an empty console.
    void resetJob() { job_ = std::make_unique<JobContext>(); }

    std::unique_ptr<JobContext> job_ = std::make_unique<JobContext>();
    std::string console_;
    std::string path_;
    fs::path dir_;
    ElectrodeSet electrodes_;
    Dataset dataset_;
    Topography topography_;
    Mesh mesh_;
    SolverWorkspace workspace_;
};

// Covers the ways a key line may be written: indented, in capitals, with a blank inside the key,
// with '!' right behind the value, and a lone '#'. None of them may draw a message.
TEST_F(ReaderTest, KeyLinesAreCutAtEqualsBlanksVanishAndCommentsEnd) {
    ASSERT_TRUE(load("  #ELEC_X_COL = 4 ! the x column\n"
                     "# elec _y_col=5\n"
                     "#Data_Res_Col= -1\n"
                     "#elec_z_col= 6!comment\n"
                     "\t! a comment after a tab\n"
                     "#\n"))
        << console_;
    // The file counts columns from 1 and the settings from 0, so 4 is stored as 3. The value -1 is
    // not shifted and stays -1.
    EXPECT_EQ(settings().elecXCol, 3);
    EXPECT_EQ(settings().elecYCol, 4);
    EXPECT_EQ(settings().dataResCol, -1);
    EXPECT_EQ(settings().elecZCol, 5);
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(logs().empty()) << console_;
    EXPECT_TRUE(job_->isComplete());
}

// Header lines match in any letter case, with or without '=', and wherever they stand. "#Quarv" is
// one letter short of the prefix and so falls through to the unknown keys, whose warnings show the
// key in lower case and come in file order.
TEST_F(ReaderTest, HeadersAreSkippedAnywhereAndUnknownKeysWarn) {
    ASSERT_TRUE(load("#pc_num_core= 3\n"
                     "#QUARVO_Solver\n"
                     "#quarvo_vrk= anything\n"
                     "#version_number= 9.9.9\n"
                     "#date= 2000/01/01 \n"
                     "#Quarv\n"
                     "#elec_count= 12\n"
                     "#rough_anomaly= 1 2 3\n"
                     "#Quarvo_VRK\n"));
    EXPECT_EQ(settings().pcNumCore, 3);
    EXPECT_EQ(logs(), (std::vector<std::string>{"Warning: Skipped Unknown Tag quarv",
                                                "Warning: Skipped Unknown Tag elec_count",
                                                "Warning: Skipped Unknown Tag rough_anomaly"}));
}

// Each refused line is followed by its place: the line number and the file.
TEST_F(ReaderTest, StructuralErrorsStopTheReadNameTheLineAndCancelTheJob) {
    struct Case {
        const char *text;
        std::vector<std::string> errors;
        int line;
    };
    const Case cases[] = {
        {"#data_start\n#elec_start\n", {"Error: Unexpected tag elec_start"}, 2},
        {"#data_end\n", {"Error: Unexpected tag data_end"}, 1},
        {"#elec_start\n#data_end\n", {"Error: Unexpected tag data_end"}, 2},
        {"#topo_start\n#topo_start\n", {"Error: Unexpected tag topo_start"}, 2},
        {"1 2 3\n", {"Error: Expected a tag"}, 1},
        {"#elec_start\nA 1 0 0 0\n#elec_end\n1 2\n", {"Error: Expected a tag"}, 4},
        {"#elec_start\nA 1 0 0 0\nA 2 1 0\n", {"Error: Wrong line length", "A 2 1 0"}, 3},
        {"#data_start\n1 A 1 A 2 A 3 A 4 5\n#data_end\n#data_start\n 2 A 1 A 2 A 3 A 4 5 6 \n",
         {"Error: Wrong line length", "2 A 1 A 2 A 3 A 4 5 6"},
         5},
        {"#topo_start\n0 0 0\n1 0\n", {"Error: Wrong line length", "1 0"}, 3},
        {"#topo_start\n0 0 e\n", {"Error: No valid value specified", "0 0 e"}, 2},
        // Numbers too large for a double read as infinities: no valid values either.
        {"#topo_start\n0 0 1e309\n", {"Error: No valid value specified", "0 0 1e309"}, 2},
        {"#mesh_node_start\n0 -1e400 0 1\n", {"Error: No valid value specified", "0 -1e400 0 1"}, 2},
        // A data file cut short: the last line keeps one number of its row. Blank and comment lines count.
        {"#model_start\n1 2\n\n! cells\n3\n", {"Error: Wrong line length", "3"}, 5},
        {"#pc_num_core= 2\n#forw_max_iterations= 1d3\n",
         {"Error: No numeric value specified for forw_max_iterations"},
         2},
    };
    for (const Case &c : cases) {
        resetJob();
        EXPECT_FALSE(load(c.text)) << c.text;
        std::vector<std::string> expected = c.errors;
        // path_ is set inside load(), so the expected place can only be put together after the
        // call.
        expected.push_back("At line " + std::to_string(c.line) + " of the file " + path_);
        EXPECT_EQ(errors(), expected) << c.text;
        EXPECT_TRUE(job_->isCancelled()) << c.text;
    }
}

// A value that starts with '!' is empty. A scalar so written is refused by its check; a list that may be
// empty would be read as an empty list, its values hidden behind the '!', and is refused by its line too. An
// empty list written without a comment, and values before a comment, still load.
TEST_F(ReaderTest, AListWhoseValuesStandBehindACommentIsRefusedByItsLine) {
    // Holds lists that may be empty and also keys such as pc_num_core that are refused by their
    // own value check. Both routes must give the same message, so a user cannot tell them apart.
    const std::pair<const char *, const char *> refused[] = {
        {"pads_x_min", "= !2 4"},     {"dim_grid_x", "=!1 1 1"},     {"foreground_x_max", "= \t! 10"},
        {"rough_trials_iter", "= !"}, {"model_entity_col", "= ! 5"}, {"model_entity_name", "= !res"},
        {"layer_ref", "= !3 4"},      {"pc_num_core", "= !4"},       {"depth_of_investigation", "= !10"},
    };
    for (const auto &[key, rest] : refused) {
        resetJob();
        settings() = EngineSettings{};
        // The copy is taken before the load, so comparing with it shows that the refused line did
        // not empty a list on its way out.
        const EngineSettings before = settings();
        EXPECT_FALSE(load(std::string("#pc_num_core= 3\n#") + key + rest + "\n")) << key;
        EXPECT_EQ(errors(),
                  (std::vector<std::string>{std::string("Error: No numeric value specified for ") + key,
                                            "At line 2 of the file " + path_}))
            << key;
        EXPECT_EQ(settings().padsXMin, before.padsXMin) << key;
        EXPECT_EQ(settings().plotBounds, before.plotBounds) << key;
    }

    resetJob();
    settings() = EngineSettings{};
    // The counterpart: values in front of the '!' are read, a blank value without a '!' is an
    // empty list, and "#mesh_type= !any" shows that a blank value behind a comment is not refused
    // for every key.
    ASSERT_TRUE(load("#pads_x_min= 2 4 ! two pads\n#rough_trials_iter= \n#layer_ref=\n#mesh_type= !any\n"))
        << console_;
    EXPECT_EQ(settings().padsXMin, (IndexVector{2, 4}));
    EXPECT_TRUE(settings().roughTrialsIter.isEmpty());
    EXPECT_TRUE(settings().layerRef.isEmpty());
}

// Coordinates and elevations of electrodes and surfaces beyond 1e7 m are refused with their row, as rows
// that are not finite are; the bound itself passes, and a surface column that holds no coordinate may hold
// any number.
TEST_F(ReaderTest, PositionsBeyondTheBoundAreRefusedWithTheirRow) {
    struct Case {
        const char *text;
        std::vector<std::string> errors; // none: the file loads
        int line = 0;                    // of the refused row
    };
    // Electrode rows are kept as words and surface rows as numbers, and the quoted rows show it:
    // 1e308 comes back as "1e308" for an electrode but as "1e+308" for a surface. Both are joined
    // by tabs, whatever blanks the file had. The value -10000000.5 is just half a metre past the
    // bound, while 1e7 and -1e7 themselves load.
    const Case cases[] = {
        {"#elec_elev_col= 6\n#elec_start\nL1 1 -1e7 1e7 -1e7 1e7 2\n#elec_end\n", {}},
        {"#elec_start\nL1 1 1e308 0 0 0 2\n#elec_end\n",
         {"Error: No valid value specified", "L1\t1\t1e308\t0\t0\t0\t2"},
         2},
        {"#elec_start\nL1 1 0 -10000000.5 0 0 2\n#elec_end\n",
         {"Error: No valid value specified", "L1\t1\t0\t-10000000.5\t0\t0\t2"},
         2},
        {"#elec_start\nL1 1 0 0 -2e7 0 2\n#elec_end\n",
         {"Error: No valid value specified", "L1\t1\t0\t0\t-2e7\t0\t2"},
         2},
        {"#elec_elev_col= 6\n#elec_start\nL1 1 0 0 0 1.5e7 2\n#elec_end\n",
         {"Error: No valid value specified", "L1\t1\t0\t0\t0\t1.5e7\t2"},
         3},
        {"#topo_start\n0 0 0\n1e7 -1e7 1e7\n#topo_end\n", {}},
        {"#topo_start\n0 0 0\n1 1e308 2\n#topo_end\n",
         {"Error: No valid value specified", "1\t1e+308\t2"},
         3},
        {"#layer_start\n0 0 -5\n0 0 -20000000\n#layer_end\n",
         {"Error: No valid value specified", "0\t0\t-20000000"},
         3},
        // Points numbered in the first column: the number is no coordinate.
        {"#topo_x_col= 2\n#topo_y_col= 3\n#topo_z_col= 4\n#topo_start\n1e9 0 0 0\n#topo_end\n", {}},
    };
    for (const Case &c : cases) {
        // Some cases set column keys such as elec_elev_col or topo_x_col. Left in force, they
        // would change which columns the next case checks.
        settings() = EngineSettings{};
        resetJob();
        EXPECT_EQ(load(c.text), c.errors.empty()) << c.text << console_;
        std::vector<std::string> expected = c.errors;
        if (c.line != 0)
            expected.push_back("At line " + std::to_string(c.line) + " of the file " + path_);
        EXPECT_EQ(errors(), expected) << c.text;
    }
}

TEST_F(ReaderTest, RefusedValueKeepsWhatEarlierLinesStored) {
    EXPECT_FALSE(load("#pc_num_core= 4\n#forw_max_iterations= 0\n#x_rough_weight= 7\n"));
    EXPECT_EQ(settings().pcNumCore, 4);
    EXPECT_EQ(settings().forwMaxIterations, 400);
    EXPECT_EQ(settings().xRoughWeight, 1.0);
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_NE(errors()[0].find("forw_max_iterations"), std::string::npos);
    EXPECT_EQ(errors()[1], "At line 2 of the file " + path_);
    EXPECT_TRUE(job_->isCancelled());
}

// A file that cannot be loaded has no line to point at, so its error stands alone without a place.
// The second load leaves out resetJob() on purpose, to meet the job that the first one cancelled.
TEST_F(ReaderTest, MissingFileAndCancelledJob) {
    std::string missing = (dir_ / "absent.data").string();
    EXPECT_FALSE(loadPath(missing));
    EXPECT_EQ(errors(), std::vector<std::string>{"Error: Can not load the file " + missing});
    EXPECT_TRUE(job_->isCancelled());

    // A cancelled job reads nothing and says nothing.
    EXPECT_FALSE(load("#pc_num_core= 5\n"));
    EXPECT_EQ(console_, "");
    EXPECT_EQ(settings().pcNumCore, 1);
}

// Two electrode blocks add up to one set of three electrodes, and the topo block is closed by
// layer_end. The second electrode block has no end tag, yet its last row counts. The cable column
// is -1, so the rows hold only the number and the three coordinates.
TEST_F(ReaderTest, BlocksAccumulateAndSurfaceTagsMayCloseEachOther) {
    ASSERT_TRUE(load("#elec_cable_col= -1\n#elec_id_col= 1\n#elec_x_col= 2\n#elec_y_col= 3\n#elec_z_col= 4\n"
                     "#elec_start\n1 0 0 0\n#elec_end\n"
                     "#topo_start\n0 0 1\n1 x 0 2\n#layer_end\n"
                     "#elec_start\n2 1 0 0\n"
                     "! the file ends inside a block\n"
                     "3 2 0 0\n"))
        << console_;
    EXPECT_EQ(electrodes_.count, 3u);
    EXPECT_EQ(electrodes_.x, (DoubleVector{0, 1, 2}));
    ASSERT_EQ(topography_.surfaceX.count(), 1u);
    EXPECT_EQ(topography_.surfaceX[0], (DoubleVector{0, 1})); // "1 x 0 2": the x separates numbers
    EXPECT_EQ(topography_.surfaceY[0], (DoubleVector{0, 0}));
    EXPECT_EQ(topography_.surfaceZ[0], (DoubleVector{1, 2}));
}

// Works because rows are kept as words until the last line has been read. The 5 in the sixth word
// becomes the elevation although the key naming that column comes after the block.
TEST_F(ReaderTest, AColumnKeyAfterTheRowsStillApplies) {
    ASSERT_TRUE(load("#elec_start\nL1 1 0 0 0 5\n#elec_end\n#elec_elev_col= 6\n")) << console_;
    EXPECT_EQ(electrodes_.terrainElevation, DoubleVector{5});
}

// Builds little-endian UTF-16 by hand: the byte order mark FF FE, then each ASCII character
// followed by a zero byte. The file is written here and not by load(), which would put a single
// '\r' byte in front of the '\n' and shift the byte pairs after it.
TEST_F(ReaderTest, ReadsUtf16Files) {
    std::string text = "\xFF\xFE";
    for (char c : std::string("#pc_num_core= 6\r\n"))
        text += std::string{c, '\0'};
    std::string path = (dir_ / "wide.data").string();
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(loadPath(path)) << console_;
    EXPECT_EQ(settings().pcNumCore, 6);
}

// With no lines to read, the blocks are still applied and the settings still checked. Two equal
// depths therefore fail the load, and the error has no place line because no line of the file
// caused it.
TEST_F(ReaderTest, AnEmptyFileSucceedsWhenTheSettingsInForcePass) {
    EXPECT_TRUE(load(""));
    settings().depthOfInvestigation = DoubleVector{5, 5};
    resetJob();
    EXPECT_FALSE(load(""));
    EXPECT_EQ(errors(), std::vector<std::string>{"Error: Bad mesh setting for axe x"});
}

// Unlike load(), loadList() writes the text byte for byte, so a test can mix line ends, and it
// starts a new job on every call. The electrode set is kept, so a second call in one test appends
// to the first.
class ElectrodeListTest : public ReaderTest {
protected:
    bool loadList(const std::string &text) {
        path_ = (dir_ / "electrodes.txt").string();
        std::ofstream(path_, std::ios::binary) << text;
        resetJob();
        ::testing::internal::CaptureStdout();
        bool ok = loadElectrodeList(*job_, FilePath(WString(path_)), electrodes_);
        console_ = ::testing::internal::GetCapturedStdout();
        return ok;
    }
};

// Mixes CR LF and LF line ends in one file.
TEST_F(ElectrodeListTest, FiveNumberLinesBecomeSurfaceElectrodes) {
    ASSERT_TRUE(loadList("1 1 0 0 0\r\n1 2 5 0 0\n2 1 0 5 -1\n")) << console_;
    EXPECT_EQ(electrodes_.count, 3u);
    EXPECT_EQ(electrodes_.x, (DoubleVector{0, 5, 0}));
    EXPECT_EQ(electrodes_.y, (DoubleVector{0, 0, 5}));
    EXPECT_EQ(electrodes_.z, (DoubleVector{0, 0, -1}));
    // The z of the list is stored twice, as the position and as the terrain elevation, which is
    // what puts the electrode on the surface.
    EXPECT_EQ(electrodes_.terrainElevation, (DoubleVector{0, 0, -1}));
    // Cable and electrode numbers count from 1 in the file and from 0 in the set: cable 2 becomes
    // index 1, electrode 2 becomes 1.
    EXPECT_EQ(electrodes_.cableIndex, (IndexVector{0, 0, 1}));
    EXPECT_EQ(electrodes_.electrodeNumber, (IndexVector{0, 1, 0}));
    EXPECT_EQ(electrodes_.canTransmit, (ByteVector{1, 1, 1}));
    EXPECT_EQ(electrodes_.canReceive, (ByteVector{1, 1, 1}));
    EXPECT_EQ(electrodes_.isRemote, (ByteVector{0, 0, 0}));
    EXPECT_EQ(electrodes_.isBorehole, (ByteVector{0, 0, 0}));
    EXPECT_EQ(electrodes_.skip, (ByteVector{0, 0, 0}));
    EXPECT_EQ(electrodes_.roll, (ByteVector{0, 0, 0}));
    ASSERT_EQ(electrodes_.cableNames.count(), 2u);
    EXPECT_EQ(electrodes_.cableNames[0], WString("1"));
    EXPECT_EQ(electrodes_.cableNames[1], WString("2"));
    EXPECT_TRUE(job_->isComplete());
}

// A '#' makes a comment only as the very first character. " #1 1 3 0 0" starts with a blank, so it
// is read as cable 1, electrode 1, x = 3, whereas "#1 9 0 0 0" is skipped without a warning.
TEST_F(ElectrodeListTest, CommentsAndBlankLinesAreSkippedAndEveryOtherSkippedLineIsNamed) {
    ASSERT_TRUE(loadList("# cable electrode x y z\n"
                         "#1 9 0 0 0\n"
                         " #1 1 3 0 0\n" // not a comment: the '#' separates numbers
                         "1 2 0 0\n"
                         "1 3 0 0 0 0\n"
                         "1 4 a 0 0\n" // the letter separates numbers too
                         "\n"
                         " \t\n"
                         "cable elec x y z\n"
                         "2 5 1 2 3\n"))
        << console_;
    EXPECT_EQ(electrodes_.count, 2u);
    EXPECT_EQ(electrodes_.x, (DoubleVector{3, 1}));
    EXPECT_EQ(electrodes_.electrodeNumber, (IndexVector{0, 4}));
    ASSERT_EQ(electrodes_.cableNames.count(), 2u);
    EXPECT_EQ(electrodes_.cableNames[1], WString("2"));
    const std::string skipped = "Warning: Skipped electrode at line ";
    const std::string notFive = " numbers, not the 5 of cable, electrode, x, y and z";
    EXPECT_EQ(logs(), (std::vector<std::string>{skipped + "4: the line holds 4" + notFive,
                                                skipped + "5: the line holds 6" + notFive,
                                                skipped + "6: the line holds 4" + notFive,
                                                skipped + "9: a word of the line is no number"}));
}

// A cable or electrode number with a fraction is skipped, never cut to another electrode: 1 2.5 would be a
// second electrode 2 of cable 1.
TEST_F(ElectrodeListTest, NumbersWithAFractionAreSkippedWithTheirLine) {
    // What counts is the value and not the spelling: "3e0" is the whole number 3 and is stored as
    // 2, while 2.5, 1.9 and 400.9 are skipped.
    ASSERT_TRUE(loadList("1 1 0 0 0\n1 2 1 0 0\n1 2.5 5 0 0\n1.9 3 2 0 0\n1 400.9 3 0 0\n1 3e0 2 0 0\n"))
        << console_;
    EXPECT_EQ(electrodes_.x, (DoubleVector{0, 1, 2}));
    EXPECT_EQ(electrodes_.electrodeNumber, (IndexVector{0, 1, 2}));
    const std::string whole = ": cable and electrode numbers are whole numbers";
    EXPECT_EQ(logs(), (std::vector<std::string>{"Warning: Skipped electrode at line 3" + whole,
                                                "Warning: Skipped electrode at line 4" + whole,
                                                "Warning: Skipped electrode at line 5" + whole}));
    EXPECT_TRUE(job_->isComplete());
}

TEST_F(ElectrodeListTest, EveryCableIndexNamesACableOfTheSet) {
    // A set that already holds a cable, and a list whose cables are not numbered from 1.
    electrodes_.addElectrode(9, 9, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    // Takes index 0 before any list is read. Cable "3" must then get index 1 and cable "7" index
    // 2, which shows that an index follows the order of the names and not the number of the cable.
    electrodes_.cableNames.append(WString("L1"));
    ASSERT_TRUE(loadList("3 1 0 0 0\n3 2 1 0 0\n7 1 2 0 0\n")) << console_;
    ASSERT_EQ(electrodes_.cableNames.count(), 3u);
    EXPECT_EQ(electrodes_.cableNames[1], WString("3"));
    EXPECT_EQ(electrodes_.cableNames[2], WString("7"));
    EXPECT_EQ(electrodes_.cableIndex, (IndexVector{0, 1, 1, 2}));

    // Loading again appends the electrodes and finds their cables by name.
    ASSERT_TRUE(loadList("7 2 3 0 0\n3 3 4 0 0\n")) << console_;
    // Six electrodes but still three names. The new ones come in the order 7, 3 and so get the
    // indices 2 and 1.
    EXPECT_EQ(electrodes_.count, 6u);
    EXPECT_EQ(electrodes_.cableNames.count(), 3u);
    EXPECT_EQ(electrodes_.cableIndex, (IndexVector{0, 1, 1, 2, 2, 1}));
    for (std::int64_t c : electrodes_.cableIndex)
        EXPECT_LT(static_cast<std::size_t>(c), electrodes_.cableNames.count());
}

// Numbers from 1 up to 999999999999999 are cable and electrode numbers; the rest are skipped, each with
// what is wrong with it.
TEST_F(ElectrodeListTest, NumbersBelowOneOrTooLargeAreSkippedWithAWarning) {
    ASSERT_TRUE(loadList("0 1 0 0 0\n1 0.5 0 0 0\n1 1 7 0 0\n1 1e300 0 0 0\n1e15 2 0 0 0\n"
                         "999999999999999 3 8 0 0\n2 1000000000000000 0 0 0\n"))
        << console_;
    EXPECT_EQ(electrodes_.count, 2u);
    EXPECT_EQ(electrodes_.x, (DoubleVector{7, 8}));
    const std::string skipped = "Warning: Skipped electrode at line ";
    const std::string belowOne = ": cable and electrode numbers start at 1";
    const std::string tooLarge = ": a cable or electrode number is too large (at most 999999999999999)";
    EXPECT_EQ(logs(), (std::vector<std::string>{skipped + "1" + belowOne, skipped + "2" + belowOne,
                                                skipped + "4" + tooLarge, skipped + "5" + tooLarge,
                                                skipped + "7" + tooLarge}));
}

// Two electrodes of one cable and number both stay in the set, in file order; a data row that names them
// finds the first. Each repetition is named with both lines, and so is one of an electrode loaded before.
TEST_F(ElectrodeListTest, ARepeatedCableAndNumberIsKeptAndWarnedWithBothLines) {
    ASSERT_TRUE(loadList("# cable electrode x y z\n1 1 0 0 0\n1 3 2 0 0\n1 2 1 0 0\n1 3 10 0 0\n"
                         "1 4 3 0 0\n1 3 20 0 0\n"))
        << console_;
    EXPECT_EQ(electrodes_.x, (DoubleVector{0, 2, 1, 10, 3, 20}));
    EXPECT_EQ(electrodes_.electrodeNumber, (IndexVector{0, 2, 1, 2, 3, 2}));
    const std::string repeated = "Warning: Duplicated electrode at line ";
    const std::string used = "; both are kept, and data rows that name it use the one at line 3";
    EXPECT_EQ(logs(),
              (std::vector<std::string>{repeated + "5: cable 1, electrode 3 is also at line 3" + used,
                                        repeated + "7: cable 1, electrode 3 is also at line 3" + used}));
    EXPECT_TRUE(job_->isComplete());

    ASSERT_TRUE(loadList("1 4 30 0 0\n2 4 40 0 0\n")) << console_;
    EXPECT_EQ(electrodes_.count, 8u);
    // Only one warning, although both lines name electrode 4: the second belongs to cable 2, and a
    // repetition needs the same cable and the same number. The earlier electrode came from another
    // load, so the text says "already loaded" in place of a line.
    EXPECT_EQ(logs(),
              std::vector<std::string>{
                  "Warning: Duplicated electrode at line 1: cable 1, electrode 4 is already loaded; both "
                  "are kept, and data rows that name it use the one loaded before"});

    // A data row that names electrode 3 of cable 1 gets the electrode of line 3, the second of the set.
    resetJob();
    // The file has no electrode block, so its data row is matched against the electrodes that
    // loadList() left in the set. The row reads as A = 1/1, B = 1/4, M = 1/2 and N = 1/3
    // (cable/electrode), followed by the value 10.
    ASSERT_TRUE(load("#data_a_cable_col= 1\n#data_a_elec_col= 2\n#data_b_cable_col= 3\n#data_b_elec_col= 4\n"
                     "#data_m_cable_col= 5\n#data_m_elec_col= 6\n#data_n_cable_col= 7\n#data_n_elec_col= 8\n"
                     "#data_res_col= 9\n#data_start\n1 1 1 4 1 2 1 3 10\n#data_end\n"))
        << console_;
    ASSERT_EQ(dataset_.count, 1u);
    // Index 3 is N, the fourth electrode of the row. Electrode 3 of cable 1 is in the set at the
    // positions 1, 3 and 5, and the first of them must be chosen.
    EXPECT_EQ(dataset_.quadrupoles(3, 0), 1);
}

TEST_F(ElectrodeListTest, CoordinatesThatAreNotFiniteAreSkippedWithAWarning) {
    // A 1 followed by 400 zeros is past the largest double (about 1.8e308), so a plain run of
    // digits overflows just as 1e309 does.
    const std::string huge = "1" + std::string(400, '0');
    ASSERT_TRUE(loadList("1 1 1e309 0 0\n1 2 0 " + huge + " 0\n1 3 0 0 -1e999\n1 4 2 0 0\n")) << console_;
    EXPECT_EQ(electrodes_.x, DoubleVector{2});
    EXPECT_EQ(logs(), (std::vector<std::string>{
                          "Warning: Skipped electrode at line 1: a coordinate is not a finite number",
                          "Warning: Skipped electrode at line 2: a coordinate is not a finite number",
                          "Warning: Skipped electrode at line 3: a coordinate is not a finite number"}));
}

TEST_F(ElectrodeListTest, CoordinatesBeyondTheBoundAreSkippedWithAWarning) {
    ASSERT_TRUE(loadList("1 1 1e308 0 0\n1 2 0 -10000000.5 0\n1 3 0 0 2e7\n1 4 1e7 -1e7 -1e7\n")) << console_;
    EXPECT_EQ(electrodes_.x, DoubleVector{1e7});
    EXPECT_EQ(logs(), (std::vector<std::string>{
                          "Warning: Skipped electrode at line 1: a coordinate lies beyond 10000000 m",
                          "Warning: Skipped electrode at line 2: a coordinate lies beyond 10000000 m",
                          "Warning: Skipped electrode at line 3: a coordinate lies beyond 10000000 m"}));
}

TEST_F(ElectrodeListTest, AMissingFileChangesNothing) {
    // One electrode is put in first, so the count at the end shows that the set was neither
    // cleared nor added to.
    electrodes_.addElectrode(9, 9, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0);
    std::string missing = (dir_ / "none.txt").string();
    resetJob();
    ::testing::internal::CaptureStdout();
    // Called directly because loadList() would write the file before reading it.
    EXPECT_FALSE(loadElectrodeList(*job_, FilePath(WString(missing)), electrodes_));
    console_ = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(errors(), std::vector<std::string>{"Error: Can not load the file " + missing});
    EXPECT_TRUE(job_->isCancelled());
    EXPECT_EQ(electrodes_.count, 1u);
}

} // namespace
