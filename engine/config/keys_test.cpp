/*
 * Tests the key table from two sides. The KeyTable tests walk configKeys() itself: they store a
 * sample line for the rows that take one, write the configuration, read it back and compare the
 * files. The KeyLines tests send single lines to storeKeyLine and look at the result, the console
 * text and the members of the process-wide engineSettings(). That object is shared, so the fixture
 * resets it around a test and the table test calls freshEngine(). Anomaly lines also depend on the
 * KeyReading passed along, since it decides whether a line replaces or appends.
 */
#include "engine/config/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/config/reader.h"
#include "engine/config/rules/keyrules.h"
#include "engine/config/settings.h"
#include "engine/config/writer.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/scratchfolder.h"

namespace {

// Fixture for single key lines. Store calls within a test share one KeyReading, so anomaly lines
// add up as they would within one file. GoogleTest builds a new fixture object for a test, so that
// state starts fresh.
class KeyLines : public ::testing::Test {
protected:
    // The settings live outside the fixture, so they are reset before the test and again after it;
    // otherwise stored values would reach tests that expect defaults.
    void SetUp() override { engineSettings() = EngineSettings{}; }
    void TearDown() override { engineSettings() = EngineSettings{}; }

    // Stores one line with standard output captured into `console`.
    KeyLineResult store(const char *key, const char *value) {
        ::testing::internal::CaptureStdout();
        KeyLineResult r = storeKeyLine(WString(key), WString(value), &reading_);
        // Ends the capture begun above. It has to run before a failing check prints, or the
        // failure message would be captured too.
        console_ = ::testing::internal::GetCapturedStdout();
        return r;
    }

    // A reference, not a copy: assigning to settings_ changes the object that storeKeyLine writes
    // to.
    EngineSettings &settings_ = engineSettings();
    KeyReading reading_; // one reading of a file
    // Output of the latest store call alone; the next call overwrites it, so an empty console_
    // says nothing about earlier lines.
    std::string console_;
};

// A valid value line for each key, different from its neighbours' (n: the row's place in the table),
// or nothing for the keys that no line sets.
std::string sampleValue(const ConfigKey &row, std::size_t n) {
    const std::string i = std::to_string(n);
    switch (row.kind) {
    case KeyKind::NotRead:
    case KeyKind::Ignored:
        // An empty text tells the caller to send no line for this row.
        return "";
    case KeyKind::EntityColumns:
        // Tabs, not blanks, separate list values here, because the round trip compares the written
        // text with this one character by character.
        return "5\t6";
    case KeyKind::EntityNames:
        return "Clay\tSand";
    case KeyKind::LayerRef:
        // layer_ref takes exactly two numbers when it is not empty or a lone -1.
        return "1.5\t" + i;
    case KeyKind::ResAnomaly:
    case KeyKind::ResAnomalyFlat:
    case KeyKind::IpAnomaly:
    case KeyKind::IpAnomalyFlat:
        // The four box keys share their first six values, and the table test counts lines by that
        // common start. The last value is the row's number, which tells the lines apart.
        return "0\t1\t0\t1\t-2\t-1\t" + i;
    case KeyKind::BoreholeAnomaly:
        // Eight values, with a start that differs from the boxes', so borehole lines can be
        // counted separately.
        return "1\t1\t0\t0\t-3\t-1\t" + i + "\t0.25";
    case KeyKind::ByRule:
    case KeyKind::Column:
    case KeyKind::SimpleInversion:
        break;
    }
    using R = keyrules::ValueRule;
    // Reached by the three kinds that carry a rule, so the optional holds a value here;
    // EveryKeyIsCheckedByItsSharedRule checks that pairing.
    switch (*row.rule) {
    case R::PositiveInteger:
    case R::NonNegativeInteger:
    case R::Column:
        // Row numbers start at 1, so this is valid even where zero is refused. Column 1 is stored
        // as 0 and has to come back as 1.
        return i;
    case R::Number:
    case R::PositiveNumber:
        return i + ".25";
    case R::RelaxationFactor:
        return "1.25";
    case R::YesNoFlag:
        // A flag has two values to choose from, so odd and even rows alternate to keep adjacent
        // rows different.
        return n % 2 ? "1" : "2";
    case R::UsedFlag:
        return "-1";
    case R::NumberList:
    case R::PositiveNumberList:
    case R::DepthList:
    case R::NonEmptyPositiveNumberList:
        // Two rising values, for example 12.5 and 13.5 for row 12, satisfy the plain, positive and
        // depth lists alike.
        return i + ".5\t" + std::to_string(n + 1) + ".5";
    case R::BoundsList:
        return "1\t2\t3\t4\t" + i;
    case R::BoundaryCodes:
        // All six codes are given. With five, storing would append a 2 and the written line would
        // no longer equal the sample.
        return "0\t1\t2\t0\t1\t2";
    case R::PositiveIntegerList:
    case R::NonNegativeIntegerList:
        return i + "\t" + std::to_string(n + 1);
    }
    // Neither switch has a default, so a compiler can warn about an enumerator without a sample;
    // this return covers the path after them.
    return "";
}

// Reads a written file as lines that can be compared between two writes. Opening in binary keeps
// the carriage returns on every platform, and they are then stripped here by hand.
std::vector<std::string> fileLines(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The date line depends on when the file was written, so two otherwise equal files could
        // differ in it.
        if (line.rfind("#date=", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

bool isKeyLine(const std::string &line, const char *key) {
    // The closing "=" keeps a key from matching a longer one that starts the same: res_anomaly
    // does not match a res_anomaly_to_flat_grid line.
    const std::string head = std::string("#") + key + "=";
    return line.rfind(head, 0) == 0;
}

} // namespace

// Every key gets a value line of its own; the written file holds each key the layout writes, a key
// that carries its value with exactly that value (a table row pointing at another key's member
// gives that key's value instead), and nothing else. Read back by a fresh engine, the file is
// written again unchanged.
TEST(KeyTable, EveryKeyIsWrittenAndReadBack) {
    const std::string dir = freshTestFolder("keys").string() + "/";
    for (bool v1 : {false, true}) {
        const std::string tag = v1 ? "V1" : "V2";
        const unsigned layout = v1 ? LayoutV1 : LayoutV2;
        // Each layout starts from a fresh engine, so the V1 pass cannot succeed on values left by
        // the V2 pass.
        freshEngine();
        std::map<std::string, std::string> given;
        std::size_t n = 0;
        // One reading spans the whole table. With a new one per line, each resistivity anomaly
        // line would empty the lists filled by the line before it, and the counts below would
        // fail.
        KeyReading reading;
        for (const ConfigKey &row : configKeys()) {
            // The counter advances for skipped rows as well, so n stays the row's place in the
            // table, counted from 1.
            const std::string value = sampleValue(row, ++n);
            if (value.empty())
                continue;
            ::testing::internal::CaptureStdout();
            const KeyLineResult stored = storeKeyLine(WString(row.key), WString(value.c_str()), &reading);
            const std::string console = ::testing::internal::GetCapturedStdout();
            ASSERT_EQ(stored, KeyLineResult::Stored) << row.key << ": " << console;
            // Kept as text, since the comparison below is with the written line and not with the
            // stored number.
            given[row.key] = value;
        }

        const std::string first = dir + "quarvo-keys-first-" + tag + ".data";
        const std::string second = dir + "quarvo-keys-second-" + tag + ".data";
        JobContext job;
        ASSERT_TRUE(writeConfiguration(job, FilePath(WString(first)), v1, globalElectrodes(), globalDataset(),
                                       globalTopography(), globalMesh(), globalWorkspace(),
                                       globalInversion()));
        const std::vector<std::string> lines = fileLines(first);

        for (const ConfigKey &row : configKeys()) {
            // Anomaly lines are counted by value further down, and fileLines has already dropped
            // the date line.
            if (row.write == KeyWrite::AnomalyLines || row.write == KeyWrite::WithAnomalyLines ||
                row.write == KeyWrite::Date)
                continue;
            std::vector<std::string> found;
            for (const std::string &line : lines)
                if (isKeyLine(line, row.key))
                    found.push_back(line);
            // A row is expected once if this layout includes it and its write rule is not Never.
            // An UnlessEmpty row also needs a line given above, because its list otherwise writes
            // nothing.
            const bool written = (row.layouts & layout) != 0 && row.write != KeyWrite::Never &&
                                 (row.write != KeyWrite::UnlessEmpty || given.count(row.key) != 0);
            ASSERT_EQ(found.size(), written ? 1u : 0u) << tag << " " << row.key;
            // Fixed texts, versions and block columns come from elsewhere than the member, so for
            // those rows the presence of the line is checked but not its value.
            const bool carriesValue =
                row.write == KeyWrite::Value || row.write == KeyWrite::ValueOrMinusOne ||
                row.write == KeyWrite::MeshNodeCount || row.write == KeyWrite::EntityNames;
            if (written && carriesValue) {
                // If a row pointed at another key's member, the later line would overwrite the
                // earlier one and the two samples would no longer both come back.
                EXPECT_EQ(found[0], std::string("#") + row.key + "= " + given[row.key]) << tag;
            }
        }
        // The reverse check: a "#key=" line in the file must belong to a row of the table. Section
        // titles and data rows are passed over because they lack the "#" or the "=".
        for (const std::string &line : lines) {
            if (line.empty() || line[0] != '#' || line.find('=') == std::string::npos)
                continue;
            bool known = false;
            for (const ConfigKey &row : configKeys())
                known = known || isKeyLine(line, row.key);
            EXPECT_TRUE(known) << tag << " " << line;
        }
        // Every anomaly line, boxes and boreholes, in both layouts.
        for (const char *anomaly : {"0\t1\t0\t1\t-2\t-1\t", "1\t1\t0\t0\t-3\t-1\t"}) {
            std::size_t count = 0;
            for (const std::string &line : lines)
                count += line.find(std::string("= ") + anomaly) != std::string::npos ? 1 : 0;
            // Four box keys and one borehole key were given one line each, so the shared starts
            // must occur 4 times and once.
            EXPECT_EQ(count, anomaly[0] == '0' ? 4u : 1u) << tag << " " << anomaly;
        }

        // Loaded twice in the same process: the second load replaces what the first stored.
        freshEngine();
        // If the second load appended instead of replacing, the box lines would double from 4 to 8
        // and the comparison with the first file would fail.
        ASSERT_TRUE(readConfiguration(job, FilePath(WString(first))));
        ASSERT_TRUE(readConfiguration(job, FilePath(WString(first))));
        ASSERT_TRUE(writeConfiguration(job, FilePath(WString(second)), v1, globalElectrodes(),
                                       globalDataset(), globalTopography(), globalMesh(), globalWorkspace(),
                                       globalInversion()));
        // Compares whole files, so the order of lines, the titles and the number format have to
        // survive the round trip, not just the values.
        EXPECT_EQ(fileLines(second), lines) << tag;
        std::remove(first.c_str());
        std::remove(second.c_str());
    }
    // Leaves no sample values in the global engine objects for tests that run later in this
    // process.
    freshEngine();
}

// The key table itself: keys are lower case and unique, and a dialog key has a member to show.
TEST(KeyTable, KeysAreUniqueLowerCaseAndDialogKeysHaveMembers) {
    std::set<std::string> keys;
    for (const ConfigKey &row : configKeys()) {
        // insert reports false in second when the key is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        for (const char *c = row.key; *c; ++c)
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c))) << row.key;
        if (row.dialogs != 0) {
            // monostate marks a row without a member, and a dialog would then have no setting to
            // show.
            EXPECT_FALSE(std::holds_alternative<std::monostate>(row.member)) << row.key;
        }
        if (row.write == KeyWrite::BlockColumn) {
            EXPECT_NE(row.block, ColumnBlock::None) << row.key;
        }
    }
}

// File columns count from 1 and members from 0, so "7" is held as 6 and "1" as 0. The -1 for an
// absent column is kept as it is and not lowered to -2.
TEST_F(KeyLines, ColumnsAreHeldFromZeroAndSomeCannotBeMadeAbsent) {
    ASSERT_EQ(store("elec_x_col", "7"), KeyLineResult::Stored);
    EXPECT_EQ(settings_.elecXCol, 6);
    ASSERT_EQ(store("elec_elev_col", " 4 "), KeyLineResult::Stored);
    EXPECT_EQ(settings_.elecElevCol, 3);
    ASSERT_EQ(store("elec_elev_col", "-1"), KeyLineResult::Stored);
    EXPECT_EQ(settings_.elecElevCol, -1);
    ASSERT_EQ(store("data_id_col", "1"), KeyLineResult::Stored);
    EXPECT_EQ(settings_.dataIdCol, 0);

    // Positive-integer columns refuse -1 and keep their value.
    ASSERT_EQ(store("mesh_node_type_col", "4"), KeyLineResult::Stored);
    EXPECT_EQ(settings_.meshNodeTypeCol, 3);
    EXPECT_EQ(store("mesh_node_type_col", "-1"), KeyLineResult::Refused);
    EXPECT_EQ(console_, "ERR: Error: Only positive values allowed for mesh_node_type_col\r\n");
    EXPECT_EQ(settings_.meshNodeTypeCol, 3);
    EXPECT_EQ(store("elec_id_col", "0"), KeyLineResult::Refused);
    EXPECT_EQ(console_, "ERR: Error: Only positive values allowed for elec_id_col\r\n");
    // No line has set this column before, so the expected 1 is the default of a fresh
    // EngineSettings; the same goes for the 9 of data_res_col below.
    EXPECT_EQ(settings_.elecIdCol, 1);
    EXPECT_EQ(store("data_res_col", "0"), KeyLineResult::Refused);
    EXPECT_EQ(console_, "ERR: Error: Only positive (or -1 if not used) values allowed for data_res_col\r\n");
    EXPECT_EQ(settings_.dataResCol, 9);
}

// Compares the full console text, so a second message or a different ending would fail too. Eight
// values are refused for ip_anomaly although res_anomaly accepts them, and "e" is refused for
// layer_ref although an empty text is accepted.
TEST_F(KeyLines, RefusedLinesWriteOneErrLineAndChangeNothing) {
    struct Case {
        const char *key;
        const char *value;
        const char *line;
    };
    const Case cases[] = {
        {"pc_num_core", "0", "ERR: Error: Only positive values allowed for pc_num_core\r\n"},
        {"forw_tolerance", "", "ERR: Error: No numeric value specified for forw_tolerance\r\n"},
        {"boundary_conds", "1 1 1 1", "ERR: Error: Required 5 or 6 values for boundary_conds\r\n"},
        {"plot_bounds", "0 10 0 10 -5 0 1", "ERR: Error: Required 5 or 6 values for plot_bounds\r\n"},
        {"dim_grid_x", "0.5 0", "ERR: Error: Only positive values allowed for dim_grid_x\r\n"},
        {"pads_z_max", "-1", "ERR: Error: Only positive or null values allowed for pads_z_max\r\n"},
        {"model_entity_col", "2 0", "ERR: Error: Only positive values allowed for model_entity_col\r\n"},
        {"ip_anomaly", "0 20 5 5 -3 -3 100 0.5", "ERR: Error: Required 7 values for ip_anomaly\r\n"},
        {"res_anomaly", "0 10 0 10 -5", "ERR: Error: Required 7 or 8 values for res_anomaly\r\n"},
        // An empty background list would leave the starting model without a value.
        {"background_res", "", "ERR: Error: No numeric value specified for background_res\r\n"},
        {"background_ip", " ", "ERR: Error: No numeric value specified for background_ip\r\n"},
        {"layer_ref", "5", "ERR: Error: Needed 2 values (coordinate x and y) for layer_ref\r\n"},
        {"layer_ref", "1 2 3", "ERR: Error: Needed 2 values (coordinate x and y) for layer_ref\r\n"},
        {"layer_ref", "e", "ERR: Error: No numeric value specified for layer_ref\r\n"},
    };
    // Gives layer_ref a known pair, so that a refused line which cleared or replaced it would
    // show.
    settings_.layerRef = DoubleVector{5, 7};
    // A real copy, taken after the pair is set, to compare with once the refused lines have run.
    const EngineSettings before = settings_;
    for (const Case &c : cases) {
        EXPECT_EQ(store(c.key, c.value), KeyLineResult::Refused) << c.key << "=" << c.value;
        EXPECT_EQ(console_, c.line);
    }
    EXPECT_EQ(settings_.pcNumCore, before.pcNumCore);
    EXPECT_EQ(settings_.forwTolerance, before.forwTolerance);
    EXPECT_EQ(settings_.boundaryConds, before.boundaryConds);
    EXPECT_EQ(settings_.plotBounds, before.plotBounds);
    EXPECT_EQ(settings_.dimGridX, before.dimGridX);
    EXPECT_EQ(settings_.padsZMax, before.padsZMax);
    EXPECT_EQ(settings_.modelEntityCol, before.modelEntityCol);
    EXPECT_EQ(settings_.backgroundRes, before.backgroundRes);
    EXPECT_EQ(settings_.backgroundIp, before.backgroundIp);
    EXPECT_EQ(settings_.layerRef, before.layerRef);
    // The fixture started with fresh settings and no anomaly line here is accepted, so the anomaly
    // lists must still be empty.
    EXPECT_TRUE(settings_.ipAnomalyBoxes.isEmpty());
    EXPECT_TRUE(settings_.resAnomalyBoxes.isEmpty());
    EXPECT_TRUE(settings_.boreholeResAnomalies.isEmpty());
}

// Accepted forms at the edges of the list keys: a missing sixth boundary code, the two ways to
// empty layer_ref, lists left blank and a decimal comma.
TEST_F(KeyLines, ListEdgeForms) {
    ASSERT_EQ(store("boundary_conds", "0 0 0 0 0"), KeyLineResult::Stored);
    EXPECT_EQ(settings_.boundaryConds, (IndexVector{0, 0, 0, 0, 0, 2}));

    ASSERT_EQ(store("layer_ref", "5 7"), KeyLineResult::Stored);
    EXPECT_EQ(settings_.layerRef, (DoubleVector{5, 7}));
    ASSERT_EQ(store("layer_ref", "-1"), KeyLineResult::Stored);
    EXPECT_TRUE(settings_.layerRef.isEmpty());
    settings_.layerRef = DoubleVector{1, 2};
    ASSERT_EQ(store("layer_ref", ""), KeyLineResult::Stored);
    EXPECT_TRUE(settings_.layerRef.isEmpty());

    ASSERT_EQ(store("pads_x_min", ""), KeyLineResult::Stored);
    EXPECT_TRUE(settings_.padsXMin.isEmpty());
    ASSERT_EQ(store("model_entity_col", ""), KeyLineResult::Stored);
    EXPECT_TRUE(settings_.modelEntityCol.isEmpty());
    ASSERT_EQ(store("foreground_x_max", "1,5\t2"), KeyLineResult::Stored);
    // The word "1,5" counts as 1: it gives neither 1.5 nor a separate 5, so the list has two
    // elements.
    EXPECT_EQ(settings_.foregroundXMax, (DoubleVector{1, 2}));
    EXPECT_EQ(console_, "");
}

// Follows the anomaly lists through two readings. The number of values selects the list for
// res_anomaly: seven make a box and eight a borehole.
TEST_F(KeyLines, AnomalyLinesAppendWithinAReadingAndReplaceTheirKindInTheNext) {
    ASSERT_EQ(store("res_anomaly", "0 10 0 10 -5 0 100"), KeyLineResult::Stored);
    ASSERT_EQ(store("res_anomaly_to_flat_grid", "1 2 3 4 -2 -1 50"), KeyLineResult::Stored);
    ASSERT_EQ(store("res_anomaly", "0 20 5 5 -3 -3 100 0.5"), KeyLineResult::Stored);
    ASSERT_EQ(store("borehole_res_anomaly", "1 1 2 2 -9 -1 30 0.2"), KeyLineResult::Stored);
    ASSERT_EQ(store("ip_anomaly", "0 1 0 1 -1 0 0.05"), KeyLineResult::Stored);
    ASSERT_EQ(store("ip_anomaly_to_flat_grid", "0 2 0 2 -2 0 0.1"), KeyLineResult::Stored);
    // Forms that their key keeps no list for pass and are stored nowhere.
    ASSERT_EQ(store("res_anomaly_to_flat_grid", "0 20 5 5 -3 -3 100 0.5"), KeyLineResult::Stored);
    ASSERT_EQ(store("borehole_res_anomaly", "0 10 0 10 -5 0 100"), KeyLineResult::Stored);
    EXPECT_EQ(console_, "");

    ASSERT_EQ(settings_.resAnomalyBoxes.columns(), 2u);
    // A box column has eight rows: a leading 0 for the key without flat grid or 1 for the
    // flat-grid key, then the seven values of the line.
    EXPECT_EQ(settings_.resAnomalyBoxes.column(0), (DoubleVector{0, 0, 10, 0, 10, -5, 0, 100}));
    EXPECT_EQ(settings_.resAnomalyBoxes.column(1), (DoubleVector{1, 1, 2, 3, 4, -2, -1, 50}));
    ASSERT_EQ(settings_.ipAnomalyBoxes.columns(), 2u);
    EXPECT_EQ(settings_.ipAnomalyBoxes.column(0), (DoubleVector{0, 0, 1, 0, 1, -1, 0, 0.05}));
    EXPECT_EQ(settings_.ipAnomalyBoxes.column(1), (DoubleVector{1, 0, 2, 0, 2, -2, 0, 0.1}));
    ASSERT_EQ(settings_.boreholeResAnomalies.columns(), 2u);
    // Borehole columns hold the eight values as written, without a leading flag. The first 0 here
    // is the line's own first value, and the column came from the eight-value res_anomaly line.
    EXPECT_EQ(settings_.boreholeResAnomalies.column(0), (DoubleVector{0, 20, 5, 5, -3, -3, 100, 0.5}));
    EXPECT_EQ(settings_.boreholeResAnomalies.column(1), (DoubleVector{1, 1, 2, 2, -9, -1, 30, 0.2}));

    // Within a reading, the same line again adds the same column once more.
    ASSERT_EQ(store("res_anomaly", "0 10 0 10 -5 0 100"), KeyLineResult::Stored);
    ASSERT_EQ(settings_.resAnomalyBoxes.columns(), 3u);
    EXPECT_EQ(settings_.resAnomalyBoxes.column(2), settings_.resAnomalyBoxes.column(0));
    EXPECT_EQ(settings_.resAnomalyBoxes.rows(), 8u);

    // A new reading: its first resistivity line replaces the boxes and the boreholes, and leaves the IP
    // boxes to the first IP line; a refused line replaces nothing.
    reading_ = KeyReading{};
    // Differs from the accepted line above by its first two values, 10 0 instead of 0 10. The
    // refusal must also leave the reading unmarked, so that the next valid line still empties the
    // old lists.
    ASSERT_EQ(store("res_anomaly", "10 0 0 10 -5 0 100"), KeyLineResult::Refused);
    ASSERT_EQ(settings_.resAnomalyBoxes.columns(), 3u);
    // This first accepted resistivity line empties boxes and boreholes together; the box line
    // after it must add to the result without removing this borehole.
    ASSERT_EQ(store("borehole_res_anomaly", "1 1 2 2 -9 -1 30 0.2"), KeyLineResult::Stored);
    ASSERT_EQ(store("res_anomaly_to_flat_grid", "1 2 3 4 -2 -1 50"), KeyLineResult::Stored);
    ASSERT_EQ(settings_.resAnomalyBoxes.columns(), 1u);
    EXPECT_EQ(settings_.resAnomalyBoxes.column(0), (DoubleVector{1, 1, 2, 3, 4, -2, -1, 50}));
    ASSERT_EQ(settings_.boreholeResAnomalies.columns(), 1u);
    EXPECT_EQ(settings_.boreholeResAnomalies.column(0), (DoubleVector{1, 1, 2, 2, -9, -1, 30, 0.2}));
    EXPECT_EQ(settings_.ipAnomalyBoxes.columns(), 2u);
    ASSERT_EQ(store("ip_anomaly", "0 1 0 1 -1 0 0.05"), KeyLineResult::Stored);
    ASSERT_EQ(settings_.ipAnomalyBoxes.columns(), 1u);
    EXPECT_EQ(settings_.ipAnomalyBoxes.column(0), (DoubleVector{0, 0, 1, 0, 1, -1, 0, 0.05}));
}

// roughnessTrials looks at the trial list first and falls back to simple_inversion when the list
// is empty. With the default list 4 1, index 0 gives 4 and index 5, past the end, gives 1.
TEST_F(KeyLines, SimpleInversionIsRememberedAndCountsOnlyWithoutTrialList) {
    ASSERT_EQ(store("simple_inversion", "2"), KeyLineResult::Stored);
    EXPECT_TRUE(settings_.simpleInversionGiven);
    EXPECT_FALSE(settings_.simpleInversion);
    // The default trial list 4 1 still decides.
    EXPECT_EQ(roughnessTrials(settings_, 0), 4);
    EXPECT_EQ(roughnessTrials(settings_, 5), 1);
    ASSERT_EQ(store("rough_trials_iter", ""), KeyLineResult::Stored);
    EXPECT_EQ(roughnessTrials(settings_, 0), 4);
    // With an empty list and simple_inversion at 2, later indexes keep 4 trials; with 1, as
    // checked below, they drop to 1 after index 0.
    EXPECT_EQ(roughnessTrials(settings_, 3), 4);
    ASSERT_EQ(store("simple_inversion", "1"), KeyLineResult::Stored);
    EXPECT_EQ(roughnessTrials(settings_, 0), 4);
    EXPECT_EQ(roughnessTrials(settings_, 1), 1);
    // A refused line does not mark the key as given.
    settings_ = EngineSettings{};
    EXPECT_EQ(store("simple_inversion", "3"), KeyLineResult::Refused);
    EXPECT_FALSE(settings_.simpleInversionGiven);
}

// Separates two outcomes that both leave the settings unchanged: placeholder keys report Stored,
// while keys that are not read report Unknown. The upper-case key is unknown because the caller
// has to pass lower case.
TEST_F(KeyLines, PlaceholderKeysAreAcceptedAndUnknownKeysWriteNothing) {
    for (const char *key :
         {"mesh_type", "resistivity_model_type", "ip_model_type", "version_number", "date"}) {
        EXPECT_EQ(store(key, " 1-Something else"), KeyLineResult::Stored) << key;
        EXPECT_EQ(console_, "");
    }
    EXPECT_EQ(settings_.meshType, 0u);
    EXPECT_EQ(settings_.resistivityModelType, 0u);
    EXPECT_EQ(settings_.ipModelType, 0u);

    for (const char *key : {"elec_cable_id_col", "elec_count", "data_count", "topo_id", "topo_count",
                            "rough_anomaly", "pc_num_cores", "", "PC_NUM_CORE"}) {
        EXPECT_EQ(store(key, "1 2 3"), KeyLineResult::Unknown) << key;
        EXPECT_EQ(console_, "");
    }
    EXPECT_TRUE(settings_.roughAnomaly.isEmpty());
    EXPECT_EQ(settings_.pcNumCore, 1);
}

namespace {

// The blank-separated decimal words of a value text, as numbers.
std::vector<double> wordNumbers(const std::string &text) {
    std::vector<double> numbers;
    std::size_t i = 0;
    while ((i = text.find_first_not_of(' ', i)) != std::string::npos) {
        // The last word has no blank after it, so find returns npos, which min cuts to the text's
        // length. In "3 0" the words end at 1 and 3.
        const std::size_t end = std::min(text.find(' ', i), text.size());
        numbers.push_back(*keyrules::decimalWordValue(std::string_view(text).substr(i, end - i)));
        i = end;
    }
    return numbers;
}

} // namespace

// The main program refuses by the shared rules what this reader refuses: every key that is checked as numbers
// has a shared rule (a column one that allows -1 where the column may be absent, a flag one for
// simple_inversion), no other key has one, and for each rule's edge values in decimal words the key table
// stores or refuses with the rule's own words.
TEST_F(KeyLines, EveryKeyIsCheckedByItsSharedRule) {
    // Edges for the rules: zero, negatives, fractions, whole numbers in exponent form, 1e7 and
    // just above it for depths, 1e19 beyond a signed 64-bit integer, and lists of five and seven
    // values.
    const char *values[] = {
        "0",    "1",         "-1",        "2",           "1.5",           "-0.5", "1e7", "1.0001e7", "4e2",
        "1e19", "2 2 2 2 2", "0 1 2 0 1", "1 1 1 1 1.5", "1 2 3 4 5 6 7", "",     "3 0", "1 2 3 4 5"};
    using R = keyrules::ValueRule;
    for (const ConfigKey &row : configKeys()) {
        const bool byRule = row.kind == KeyKind::ByRule || row.kind == KeyKind::Column ||
                            row.kind == KeyKind::SimpleInversion;
        EXPECT_EQ(row.rule.has_value(), byRule) << row.key;
        if (row.kind == KeyKind::Column) {
            EXPECT_TRUE(row.rule == R::Column || row.rule == R::PositiveInteger) << row.key;
        }
        if (row.kind == KeyKind::SimpleInversion) {
            EXPECT_EQ(row.rule, R::YesNoFlag);
        }
        const std::optional<R> expected = row.rule;
        if (!expected)
            continue;
        for (const char *value : values) {
            SCOPED_TRACE(std::string(row.key) + "= " + value);
            // Every value starts from default settings, so an earlier accepted value has no
            // influence on this one.
            engineSettings() = EngineSettings{};
            // The shared rule judges the numbers and storeKeyLine judges the raw text; the test
            // requires the two to agree.
            const auto refusal = keyrules::refusalOfNumbers(*expected, wordNumbers(value));
            const KeyLineResult result = store(row.key, (std::string(" ") + value).c_str());
            if (!refusal) {
                EXPECT_EQ(result, KeyLineResult::Stored) << console_;
                continue;
            }
            std::string line = keyrules::kErrorWords;
            line.append(keyrules::refusalWords(*refusal).engine).append(row.key);
            // Searches for the message instead of comparing the whole output, which also has the
            // "ERR: " prefix and a line ending around these words.
            EXPECT_NE(console_.find(line), std::string::npos) << console_;
        }
    }
}

// The limit itself is allowed: 10000000 passes, while 1e308, a valid double, is refused and leaves
// the list stored before it in place.
TEST_F(KeyLines, TheDepthOfInvestigationReachesNoFurtherThanAPosition) {
    EXPECT_EQ(store("depth_of_investigation", " 5 10000000"), KeyLineResult::Stored);
    EXPECT_EQ(settings_.depthOfInvestigation.count(), 2u);
    EXPECT_EQ(store("depth_of_investigation", " 5 1e308"), KeyLineResult::Refused);
    EXPECT_NE(console_.find("Error: Only depths up to 10000000 m allowed for depth_of_investigation"),
              std::string::npos)
        << console_;
    EXPECT_EQ(settings_.depthOfInvestigation[1], 10000000.0);
}
