/*
 * Drives writeConfiguration through a GoogleTest fixture and checks the produced text byte for
 * byte. A test fills the process-wide settings and the fixture's survey objects, writes a file
 * into a directory of its own, reads it back as lines and compares keys, blocks or whole files
 * with expected text. The settings are shared by the whole process, so the fixture saves and
 * resets them before a test and puts them back afterwards. Other tests feed the written file to
 * the reader and write it again, provoke failures and look at the console and the job, compare the
 * two number formatters, and bound the CPU time for a large survey.
 */
#include "engine/config/writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config/confignumber.h"
#include "engine/config/reader.h"
#include "engine/config/settings.h"
#include "engine/sequence/geometry.h"
#include "engine/testsupport/cpuclock.h"
#include "engine/testsupport/latticecells.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Expected values that are not short decimals, such as 2 pi or -1/3, go through the engine's own
// formatter, so the tests need not spell out its digits. The writer's appendConfigNumber is held
// to the same text by NumbersAreWrittenAsTheEngineFormatsThem.
std::string number(double v) {
    return numberToText(v).toNarrow();
}

// Holds one of each object that the writer takes. GoogleTest builds a new fixture for each test,
// so the survey starts out default-constructed; only the global settings need the explicit save
// and restore.
class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy must be taken before the reset on the next line, or TearDown would restore the
        // defaults instead of the settings that were there before the test.
        saved_ = engineSettings();
        engineSettings() = EngineSettings{};
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep test processes that run at the same time out of
        // each other's files.
        dir_ =
            fs::temp_directory_path() / ("quarvo_writer_" + std::to_string(::getpid()) + "_" + info->name());
        // Clears what an earlier run with the same process id may have left behind; a path that
        // does not exist is no error for remove_all.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        engineSettings() = saved_;
        fs::remove_all(dir_);
    }

    FilePath pathOf(const std::string &name) const { return FilePath(WString((dir_ / name).string())); }

    // Returns the writer's result without asserting on it, so that tests of a refused write can
    // use it too. The arguments are the fixture's members as they stand at the moment of the call.
    bool write(bool v1, const std::string &name = "out.data") {
        return writeConfiguration(job_, pathOf(name), v1, electrodes_, dataset_, topography_, mesh_,
                                  workspace_, inversion_);
    }

    // The written file as lines: every line must end with CR LF, and no LF may stand alone.
    Lines writeLines(bool v1) {
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions work only in functions that
        // return void.
        EXPECT_TRUE(write(v1));
        // Binary mode keeps the CR LF pairs as they are on disk; a text-mode stream may translate
        // them on some platforms and hide a wrong line end.
        std::ifstream in(dir_ / "out.data", std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        Lines lines;
        std::size_t start = 0;
        while (start < text.size()) {
            // Only the pair ends a line, so the bytes "a CR LF CR LF b CR LF" give the three lines
            // "a", "" and "b". Text after the last pair is reported and not added to the result.
            std::size_t end = text.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "unterminated last line";
            if (end == std::string::npos)
                break;
            lines.push_back(text.substr(start, end - start));
            // The split consumes only whole CR LF pairs, so an LF without its CR is still inside
            // the line and shows up here.
            EXPECT_EQ(lines.back().find('\n'), std::string::npos) << lines.back();
            start = end + 2;
        }
        return lines;
    }

    // The line of a key ("#key= value"), or "" when the file has none.
    static std::string keyLine(const Lines &lines, const std::string &key) {
        // The "=" belongs to the compared prefix: without it "res_anomaly" would also match
        // "#res_anomaly_to_flat_grid=". When a key occurs more than once, the first line wins.
        for (const std::string &line : lines)
            if (line.rfind("#" + key + "=", 0) == 0)
                return line;
        return "";
    }

    // The lines between a start tag and its end tag.
    static Lines block(const Lines &lines, const std::string &start, const std::string &end) {
        // Returns the first block with this start tag; the title line is its first element, so a
        // block with two rows has size 3. A start tag without its end tag also ends in the failure
        // below, with the lines gathered so far.
        Lines out;
        bool inside = false;
        for (const std::string &line : lines) {
            // The end tag is tested before the push and the start tag after it, which keeps both
            // tags out of the result.
            if (line == end && inside)
                return out;
            if (inside)
                out.push_back(line);
            if (line == start)
                inside = true;
        }
        ADD_FAILURE() << "no block " << start;
        return out;
    }

    // Four surface electrodes on two cables at x = 0, 1, 2, 3: L1 #1, L1 #2, L2 #1, L2 #2.
    void addLineElectrodes() {
        electrodes_.cableNames.append("L1");
        electrodes_.cableNames.append("L2");
        // Integer division and remainder give cable and electrode as 0/0, 0/1, 1/0 and 1/1. These
        // indices count from 0, while the file counts electrodes from 1: e = 3 is written as "L2",
        // 2.
        for (std::int64_t e = 0; e < 4; ++e) {
            double x = double(e);
            std::int64_t cable = e / 2, electrode = e % 2;
            ASSERT_TRUE(electrodes_.addElectrode(x, 0.0, 0.0, 0.0, 1, 1, 0, 0, cable, electrode, 0, 0));
        }
        electrodes_.placeFarPoints();
    }

    // A Wenner quadrupole (A = 0, B = 3, M = 1, N = 2) and a pole-pole one (B and N remote).
    void addTwoQuadrupoles() {
        // An index of -1 marks a remote pole, and a value of -1 an absent one. Only the first
        // quadrupole has a resistance (2) and an IP deviation (0.1); both have a current, 100 and
        // 50, and the second has its skip flag set.
        ASSERT_TRUE(dataset_.appendQuadrupoles({0, 0}, {3, -1}, {1, 1}, {2, -1}, {0, 0}, {0, 1}, {100, 50},
                                               {2, -1}, {-1, -1}, {-1, -1}, {0.1, -1}));
        // Each array holds one value per quadrupole and mixes ordinary values with special ones: a
        // response small enough to be written as 0, a response without a modelled resistance, and
        // the inverse deviations 0, written as -1, and 4, written as 1 / 4 = 0.25.
        workspace_.calcResistance = {1.9, -1};
        workspace_.calcIpResponse = {1e-11, -0.004};
        workspace_.calcResistanceInvStd = {0, 4};
    }

    // The job is shared by all writes of one test. The writer resets its steps at the start, which
    // lets a test write twice, but a job that has been cancelled makes the next write return
    // false.
    JobContext job_;
    ElectrodeSet electrodes_;
    Dataset dataset_;
    Topography topography_;
    Mesh mesh_;
    SolverWorkspace workspace_;
    InversionState inversion_;
    fs::path dir_;

private:
    // Settings found at SetUp, held until TearDown writes them back.
    EngineSettings saved_;
};

// The default settings and an empty survey: every section and key in order, and the empty
// electrode block as the end of the file.
TEST_F(WriterTest, DefaultSettingsAndEmptySurveyGiveTheWholeV2Layout) {
    const std::string pads = "1\t2\t4\t8\t16\t24\t32\t40\t48\t56\t64";
    // "DATE" holds the place of the one line that changes from day to day; its shape is checked
    // separately before the comparison.
    Lines expected = {"#Quarvo_VRK", "#version_number= 2.0.22", "DATE", "! Electrodes input/output format",
                      "#elec_no_cable= 1"};
    const char *elecKeys[] = {"cable", "id", "x", "y", "z", "elev", "type", "tx", "rx", "skip", "roll"};
    for (int i = 0; i < 11; ++i)
        expected.push_back(std::string("#elec_") + elecKeys[i] + "_col= " + std::to_string(i + 1));
    expected.push_back("! Data input/output format");
    // With no quadrupoles all data columns are -1, even those for the id and the skip flag, which
    // are numbered as soon as there is a row.
    for (const char *key :
         {"id",     "a_cable", "a_elec", "b_cable",  "b_elec",    "m_cable",      "m_elec",     "n_cable",
          "n_elec", "quad_x",  "quad_y", "quad_z",   "geom_fact", "res",          "ip_wind",    "i_curr",
          "skip",   "std_res", "std_ip", "calc_res", "calc_ip",   "calc_std_res", "calc_std_ip"})
        expected.push_back(std::string("#data_") + key + "_col= -1");
    // Switches are written as 1 for true and 2 for false, and small numbers carry a three-digit
    // exponent, as in 1e-007. No #data, #topo, #layer, #mesh_node or #model block follows the
    // electrodes, since the survey has nothing to put there.
    Lines rest = {"#data_ip_scale= 1000",
                  "#data_appres= 1",
                  "! Topography input/output format",
                  "#topo_x_col= 1",
                  "#topo_y_col= 2",
                  "#topo_z_col= 3",
                  "#layer_x_col= 1",
                  "#layer_y_col= 2",
                  "#layer_z_col= 3",
                  "#layer_ref= -1",
                  "! Mesh settings",
                  "#mesh_type= 0-Standard",
                  "#dim_grid_x= 0.5",
                  "#dim_grid_y= 0.5",
                  "#dim_grid_z= 0.5",
                  "#foreground_x_min= 0",
                  "#foreground_x_max= 10",
                  "#foreground_y_min= 0",
                  "#foreground_y_max= 10",
                  "#foreground_z_min= -5",
                  "#foreground_z_max= 0",
                  "#pads_x_min= " + pads,
                  "#pads_x_max= " + pads,
                  "#pads_y_min= " + pads,
                  "#pads_y_max= " + pads,
                  "#pads_z_min= " + pads,
                  "#pads_z_max= 0",
                  "#flat_grid= 2",
                  "#use_elec_in_topography= 1",
                  "#update_z_surface_electrodes= 1",
                  "#flat_z_bottom= 1",
                  "#depth_of_investigation= 10",
                  "#adapt_grid_to_electrodes= 1",
                  "! Starting model",
                  "#resistivity_model_type= 0-Standard",
                  "#background_res= 100",
                  "#ip_model_type= 0-Standard",
                  "#background_ip= 0.01",
                  "#mesh_node_x_size= 0",
                  "#mesh_node_y_size= 0",
                  "#mesh_node_z_size= 0",
                  "#mesh_node_x_col= 1",
                  "#mesh_node_y_col= 2",
                  "#mesh_node_z_col= 3",
                  "#mesh_node_type_col= 4",
                  "#model_res_col= -1",
                  "#model_ip_col= -1",
                  "#model_sensitivity_col= -1",
                  "! Processing parameters",
                  "#pc_num_core= 1",
                  "! Forward solver parameters",
                  "#boundary_conds= 1\t1\t1\t1\t1\t2",
                  "#forw_ssor_omega= 1.6",
                  "#forw_tolerance= 1e-007",
                  "#forw_max_iterations= 400",
                  "#skip_tx_electrodes_with_no_rx= 2",
                  "#model_ip= 2",
                  "! Inversion parameters",
                  "#rough_trials_iter= 4\t1",
                  "#constrain_to_starting= 1",
                  "#constrain_to_ref= 2",
                  "#max_num_iterations_rho= 15",
                  "#max_num_iterations_ip= 15",
                  "#max_internal_pcg_rho= 15",
                  "#max_internal_pcg_ip= 15",
                  "#inv_pcg_tolerance_rho= 0.001",
                  "#inv_pcg_tolerance_ip= 0.001",
                  "#optimal_rough_factor_rho= 0.9",
                  "#optimal_rough_factor_ip= 0.9",
                  "#rough_multiplier_rho= 10",
                  "#rough_multiplier_ip= 10",
                  "#initial_rough_rho= 10",
                  "#initial_rough_ip= 10",
                  "#x_rough_weight= 1",
                  "#y_rough_weight= 1",
                  "#z_rough_weight= 0.1",
                  "! Noise parameters",
                  "#res_noise_percent= 1",
                  "#res_noise_constant= 0.0001",
                  "#ip_noise_percent= 5",
                  "#ip_noise_constant= 1e-005",
                  "#use_robust_inv= 1",
                  "#reweight_iterations_rho= 3",
                  "#reweight_iterations_ip= 3",
                  "! Saving and Plotting parameters",
                  "#plot_bounds= 0\t10\t0\t10\t-5\t0",
                  "#save_iterations= 1",
                  "#save_full_mesh= 2",
                  "",
                  "#elec_start",
                  "! \tCable\tID\tX(m)\tY(m)\tZ(m)\tTerr_Elev(m)\tElec_Type\tTX\tRX\tSkip\tRoll",
                  "#elec_end"};
    expected.insert(expected.end(), rest.begin(), rest.end());

    Lines lines = writeLines(false);
    // Fatal on purpose: the code below indexes both lists with the same i, and a different length
    // would read past the end of one of them.
    ASSERT_EQ(lines.size(), expected.size());
    // "#date= yyyy/mm/dd " with a blank after the day.
    const std::string pattern = "#date= 0000/00/00 ";
    bool dateShape = lines[2].size() == pattern.size();
    // A 0 in the pattern stands for any digit and every other character must match itself. The
    // length is compared first and the loop stops at the first mismatch, so lines[2][i] stays in
    // range. The cast is needed because isdigit is undefined for negative char values.
    for (std::size_t i = 0; dateShape && i < pattern.size(); ++i)
        dateShape = pattern[i] == '0' ? std::isdigit(static_cast<unsigned char>(lines[2][i])) != 0
                                      : lines[2][i] == pattern[i];
    EXPECT_TRUE(dateShape) << lines[2];
    lines[2] = "DATE";
    // Non-fatal comparisons, so that one run shows every differing line, numbered from 1 as in an
    // editor.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    EXPECT_TRUE(job_.isComplete());
}

// Covers the keys whose presence, name or value depends on the settings alone: no mesh is built,
// so the mesh and model keys have only the settings to draw on.
TEST_F(WriterTest, ListsAnomaliesAndMeshKeysFollowTheirSettings) {
    EngineSettings &s = engineSettings();
    // An emptied list keeps its key, with nothing after the blank that follows the equals sign.
    s.dimGridX.clear();
    s.padsZMax.clear();
    s.layerRef = {5, 7.25};
    s.dataAppres = false;
    // The first value of a box picks the key and is not written itself: 1 gives
    // #res_anomaly_to_flat_grid, 0 gives #res_anomaly. The other seven values follow in order. A
    // borehole anomaly has no such flag, so all eight of its values are written.
    s.resAnomalyBoxes.appendColumn({1, 0, 1, 0, 1, -2, 0, 50});   // flat grid
    s.resAnomalyBoxes.appendColumn({0, 2, 3, 2, 3, -4, -3, 500}); // plain
    s.ipAnomalyBoxes.appendColumn({0, 0, 1, 0, 1, -1, 0, 0.05});
    s.boreholeResAnomalies.appendColumn({4, 4, 4, 4, -9, -1, 300, 0.5});
    // This key is optional: the default settings, where the list is not set, produce no
    // #rough_anomaly line.
    s.roughAnomaly = {1, 2};
    // The numbers 5 and 6 do not reach the file. The writer renumbers the entity columns to follow
    // the model columns it writes, here none, so they come out as 1 and 2.
    s.modelEntityCol = {5, 6};
    s.modelEntityName.append("Zone");
    s.modelEntityName.append("Layer");
    // Without a mesh the node count comes from the settings; a mesh that has been built supplies
    // its own counts instead.
    s.meshNodeXSize = 12;

    const Lines lines = writeLines(false);
    EXPECT_EQ(keyLine(lines, "dim_grid_x"), "#dim_grid_x= ");
    EXPECT_EQ(keyLine(lines, "pads_z_max"), "#pads_z_max= ");
    EXPECT_EQ(keyLine(lines, "layer_ref"), "#layer_ref= 5\t7.25");
    EXPECT_EQ(keyLine(lines, "data_appres"), "#data_appres= 2");
    EXPECT_EQ(keyLine(lines, "rough_anomaly"), "#rough_anomaly= 1\t2");
    EXPECT_EQ(keyLine(lines, "mesh_node_x_size"), "#mesh_node_x_size= 12");
    EXPECT_EQ(keyLine(lines, "model_entity_col"), "#model_entity_col= 1\t2"); // no model column before them
    EXPECT_EQ(keyLine(lines, "model_entity_name"), "#model_entity_name= Zone\tLayer");

    // Anomalies in list order, boxes before boreholes, right after background_ip.
    auto at = std::find(lines.begin(), lines.end(), "#background_ip= 0.01");
    ASSERT_NE(at, lines.end());
    const Lines anomalies(at + 1, at + 5);
    EXPECT_EQ(anomalies,
              (Lines{"#res_anomaly_to_flat_grid= 0\t1\t0\t1\t-2\t0\t50",
                     "#res_anomaly= 2\t3\t2\t3\t-4\t-3\t500", "#ip_anomaly= 0\t1\t0\t1\t-1\t0\t0.05",
                     "#borehole_res_anomaly= 4\t4\t4\t4\t-9\t-1\t300\t0.5"}));
    // The four anomalies must be followed directly by the next fixed key, which rules out a fifth
    // anomaly line or a stray one.
    EXPECT_EQ(*(at + 5), "#mesh_node_x_size= 12");
}

// A mesh of 5 x 4 x 4 positions: model nodes 3 x 2 x 2 at x = i - 1, y = j - 1, z = 1 - k, two cells.
void buildSmallMesh(Mesh &mesh) {
    // The first three arguments count positions per axis and the last three count cells. One
    // position at each end of an axis lies outside the model, so 5 x 4 x 4 positions leave 3 x 2 x
    // 2 model nodes and 2 x 1 x 1 cells.
    ASSERT_TRUE(mesh.allocate(5, 4, 4, 2, 1, 1));
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t i = 0; i < 5; ++i) {
                std::size_t p = mesh.nodeColumn(i, j, k);
                mesh.nodes(0, p) = double(i) - 1;
                mesh.nodes(1, p) = double(j) - 1;
                mesh.nodes(2, p) = 1.0 - double(k);
            }
    numberLatticeCells(mesh);
    // Position (3, 2, 2) is the last model node, x = 2, y = 1, z = -1. Taking it out of the
    // foreground makes its written type 2 while the other model nodes keep 1.
    mesh.nodeInForeground[mesh.nodeColumn(3, 2, 2)] = 0;
}

// The V1 layout is the V2 layout with exactly the listed differences.
TEST_F(WriterTest, V1DiffersFromV2OnlyInTheLayoutPoints) {
    // The expected V1 lines are derived from the V2 file, so any difference beyond the ones
    // applied in the loop fails. The settings and the mesh are chosen to make V2 write each line
    // that V1 must drop or rename.
    EngineSettings &s = engineSettings();
    s.boreholeResAnomalies.appendColumn({4, 4, 4, 4, -9, -1, 300, 0.5});
    s.resAnomalyBoxes.appendColumn({0, 2, 3, 2, 3, -4, -3, 500});
    s.modelEntityCol = {1};
    s.modelEntityName.append("Zone");
    s.simpleInversion = true;
    buildSmallMesh(mesh_);
    mesh_.conductivity.fill(0.01);

    // Both calls write the same path, the second over the first; the V2 text survives only as the
    // lines held here.
    Lines v2 = writeLines(false);
    Lines v1 = writeLines(true);
    Lines expected;
    // Is never set back: the node and model blocks close the V2 file, so everything from the node
    // block's start tag onward is dropped.
    bool inMeshBlocks = false;
    for (const std::string &line : v2) {
        if (line == "#mesh_node_start")
            inMeshBlocks = true;
        if (inMeshBlocks)
            continue;
        // Drops the keys that describe those blocks. The entity keys are in the V2 file only
        // because the settings above fill their lists.
        if (line.rfind("#mesh_node_", 0) == 0 || line.rfind("#model_res_col=", 0) == 0 ||
            line.rfind("#model_ip_col=", 0) == 0 || line.rfind("#model_sensitivity_col=", 0) == 0 ||
            line.rfind("#model_entity_", 0) == 0)
            continue;
        // Renamed keys stay at their V2 position. For the borehole line the text from "=" on is
        // kept, so "#borehole_res_anomaly= 4 ..." becomes "#res_anomaly= 4 ..." with all eight
        // values.
        if (line.rfind("#version_number=", 0) == 0)
            expected.push_back("#version_number= 1.0.0");
        else if (line.rfind("#rough_trials_iter=", 0) == 0)
            expected.push_back("#simple_inversion= 1");
        else if (line.rfind("#borehole_res_anomaly=", 0) == 0)
            expected.push_back("#res_anomaly" + line.substr(line.find('=')));
        else
            expected.push_back(line);
    }
    ASSERT_EQ(v1.size(), expected.size());
    for (std::size_t i = 0; i < v1.size(); ++i)
        EXPECT_EQ(v1[i], expected[i]) << "line " << i + 1;
    // V1 now has two #res_anomaly lines. keyLine returns the first, which shows that the box still
    // comes before the borehole anomaly.
    EXPECT_EQ(keyLine(v1, "res_anomaly"), "#res_anomaly= 2\t3\t2\t3\t-4\t-3\t500");
    EXPECT_EQ(v1.back(), "#elec_end");
    EXPECT_EQ(v2.back(), "#model_end");
}

// Absent groups take no number, so later columns move up. Columns 1 to 13 are fixed: id, four
// cable and electrode pairs, X, Y, Z and K. RES is 14; with no measured IP the current is 15, skip
// 16, and with no resistance deviation the IP deviation is 17, followed by the modelled groups 18
// to 20.
TEST_F(WriterTest, DataBlockNumbersThePresentGroupsAndWritesEveryRow) {
    addLineElectrodes();
    addTwoQuadrupoles();
    const Lines lines = writeLines(false);

    struct Column {
        const char *key;
        int value;
    };
    for (const Column &c :
         {Column{"data_geom_fact_col", 13}, Column{"data_res_col", 14}, Column{"data_ip_wind_col", -1},
          Column{"data_i_curr_col", 15}, Column{"data_skip_col", 16}, Column{"data_std_res_col", -1},
          Column{"data_std_ip_col", 17}, Column{"data_calc_res_col", 18}, Column{"data_calc_ip_col", 19},
          Column{"data_calc_std_res_col", 20}, Column{"data_calc_std_ip_col", -1}})
        EXPECT_EQ(keyLine(lines, c.key), std::string("#") + c.key + "= " + std::to_string(c.value));

    const Lines rows = block(lines, "#data_start", "#data_end");
    ASSERT_EQ(rows.size(), 3u);
    // The title puts two tabs before each name from RES on, while the rows separate their values
    // with single ones, so title and rows cannot be split the same way.
    EXPECT_EQ(rows[0], "!\tID\tC_A\tE_A\tC_B\tE_B\tC_M\tE_M\tC_N\tE_N\tX\tY\tZ\tK\t\tRES\t\tI(mA)\t\tSkip"
                       "\t\tStdDev_IP\t\tCalc_RES\t\tCalc_IP\t\tCalc_StdDev_RES");
    // Wenner: centre 1.5, depth a third of the 3 m spread; a modelled IP response of 1e-11 is 0 and
    // a modelled deviation stored as 0 is -1.
    const std::string wenner = number(geometricFactor(electrodes_, 0, 3, 1, 2));
    // Checks the geometry independently of the writer: for a Wenner array with spacing 1 m at the
    // surface K is 2 pi times the spacing.
    EXPECT_EQ(wenner, number(2 * M_PI));
    EXPECT_EQ(rows[1],
              "1\tL1\t1\tL2\t2\tL1\t2\tL2\t1\t1.5\t0\t-1\t" + wenner + "\t2\t100\t0\t0.1\t1.9\t0\t-1");
    // Pole-pole: the remote poles are REM 1; the position comes from A and M alone. Without a
    // calculated resistance the calculated IP stays absent.
    const std::string pole = number(geometricFactor(electrodes_, 0, -1, 1, -1));
    // One row can mix absent and present values, because a column exists as soon as any row needs
    // it. The modelled deviation 1 / 4 = 0.25 is written although this row has no modelled
    // resistance.
    EXPECT_EQ(rows[2], "2\tL1\t1\tREM\t1\tL1\t2\tREM\t1\t0.5\t0\t" + number(-1.0 / 3) + "\t" + pole +
                           "\t-1\t50\t1\t-1\t-1\t-1\t0.25");

    const Lines electrodes = block(lines, "#elec_start", "#elec_end");
    ASSERT_EQ(electrodes.size(), 5u);
    // Surface electrodes have type 2, and the last four columns write a set flag as 1 and a clear
    // one as 2.
    EXPECT_EQ(electrodes[4], "L2\t2\t3\t0\t0\t0\t2\t1\t1\t2\t2");
}

// Multiplying blindly by K would turn the marker -1 into -K, which looks like a value. Each scaled
// group therefore gets one present and one absent entry here.
TEST_F(WriterTest, ApparentResistivitiesAreScaledByKWhileAbsentValuesStayMinusOne) {
    addLineElectrodes();
    addTwoQuadrupoles();
    engineSettings().dataAppres = false;
    // Adds the StdDev_RES group that addTwoQuadrupoles leaves absent. It takes column 17 and moves
    // the groups after it by one, hence 21 fields per row instead of 20.
    dataset_.resistanceStd = {0.5, -1};
    workspace_.calcResistanceInvStd = {-1, 4};
    const Lines rows = block(writeLines(false), "#data_start", "#data_end");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("\t\tAPPRES\t\tI(mA)\t\tSkip\t\tStdDev_RES\t\tStdDev_IP"), std::string::npos);

    auto fields = [](const std::string &row) {
        // Splits at each tab, so field i is file column i + 1: first[13] is column 14, APPRES.
        Lines out;
        std::stringstream in(row);
        for (std::string f; std::getline(in, f, '\t');)
            out.push_back(f);
        return out;
    };
    const double k0 = geometricFactor(electrodes_, 0, 3, 1, 2);
    const double k1 = geometricFactor(electrodes_, 0, -1, 1, -1);
    // Columns from 14: APPRES, I, Skip, StdDev_RES, StdDev_IP, Calc_RES, Calc_IP, Calc_StdDev_RES.
    const Lines first = fields(rows[1]), second = fields(rows[2]);
    ASSERT_EQ(first.size(), 21u);
    ASSERT_EQ(second.size(), 21u);
    EXPECT_EQ(first[13], number(2 * k0));
    EXPECT_EQ(first[16], number(0.5 * k0));
    EXPECT_EQ(first[20], "-1");  // stored inverse -1: no modelled deviation
    EXPECT_EQ(second[13], "-1"); // an absent resistance is not turned into -K
    EXPECT_EQ(second[16], "-1");
    // The inverse is taken first and scaled afterwards: a stored 4 becomes the deviation 0.25,
    // written as 0.25 * K.
    EXPECT_EQ(second[20], number(k1 / 4));
}

TEST_F(WriterTest, QuadrupolesWithoutValuesNumberOnlyTheSkipColumn) {
    addLineElectrodes();
    // Every optional value is the marker -1 and the modelled arrays are empty. K still has column
    // 13, as it follows from the electrode positions, and skip comes directly after it.
    ASSERT_TRUE(dataset_.appendQuadrupoles({0}, {3}, {1}, {2}, {0}, {0}, {-1}, {-1}, {-1}, {-1}, {-1}));
    const Lines lines = writeLines(false);
    EXPECT_EQ(keyLine(lines, "data_geom_fact_col"), "#data_geom_fact_col= 13");
    EXPECT_EQ(keyLine(lines, "data_skip_col"), "#data_skip_col= 14");
    for (const char *key : {"data_res_col", "data_ip_wind_col", "data_i_curr_col", "data_std_res_col",
                            "data_calc_res_col", "data_calc_std_ip_col"})
        EXPECT_EQ(keyLine(lines, key), std::string("#") + key + "= -1");
    const Lines rows = block(lines, "#data_start", "#data_end");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "!\tID\tC_A\tE_A\tC_B\tE_B\tC_M\tE_M\tC_N\tE_N\tX\tY\tZ\tK\t\tSkip");
    EXPECT_EQ(rows[1].substr(rows[1].rfind('\t')), "\t0");
}

// Electrodes near the double range, which no reader takes but a survey may hold: the pseudo-position
// is the mean and depth that exact arithmetic gives (checked in a wider type), never an overflow, and a
// depth beyond the range itself is written as the largest finite value.
TEST_F(WriterTest, QuadrupolePositionsOfFarElectrodesStayFinite) {
    // Stops the build where long double is no wider than double, since the expected values would
    // then overflow just as the values under test might.
    static_assert(std::numeric_limits<long double>::max_exponent > std::numeric_limits<double>::max_exponent,
                  "the oracle needs a wider exponent than double");
    constexpr double kMax = std::numeric_limits<double>::max();
    struct Case {
        const char *name;
        double x[4], y[4], z[4];
    };
    // The last two cases lie on either side of the limit. "deep and wide" has depth -1e308 - 2e308
    // / 3, about -1.67e308, which still fits a double; "depth beyond the range" gives -kMax - 2 *
    // kMax / 3, which does not.
    const Case cases[] = {
        {"one electrode at 1e308", {0, 1e308, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"all at 1e308", {1e308, 1e308, 1e308, 1e308}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"spread over the whole range", {-kMax, kMax, 0, 0}, {0, 0, kMax, -kMax}, {0, 0, 0, 0}},
        {"deep and wide", {-1e308, 1e308, 0, 0}, {0, 0, 0, 0}, {-1e308, -1e308, -1e308, -1e308}},
        {"depth beyond the range", {-kMax, kMax, 0, 0}, {0, 0, 0, 0}, {-kMax, -kMax, -kMax, -kMax}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's objects, so the electrodes and quadrupoles of the previous
        // case must go first.
        electrodes_.clear();
        dataset_.clear();
        electrodes_.cableNames.append("L1");
        for (std::int64_t e = 0; e < 4; ++e)
            ASSERT_TRUE(electrodes_.addElectrode(c.x[e], c.y[e], c.z[e], c.z[e], 1, 1, 0, 0, 0, e, 0, 0));
        ASSERT_TRUE(dataset_.appendQuadrupoles({0}, {1}, {2}, {3}, {0}, {0}, {1}, {-1}, {-1}, {-1}, {-1}));
        const Lines rows = block(writeLines(false), "#data_start", "#data_end");
        ASSERT_EQ(rows.size(), 2u);
        std::vector<std::string> fields;
        std::stringstream in(rows[1]);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        ASSERT_GE(fields.size(), 13u);

        // The reference is the mean of the four poles. The depth is then lowered by a third of the
        // diagonal of their horizontal bounding box; z plays no part in the spread. For poles at x
        // = 0 to 3 on a line that is 3 / 3 = 1 below the mean.
        long double mean[3] = {0, 0, 0};
        long double lo[2] = {c.x[0], c.y[0]}, hi[2] = {c.x[0], c.y[0]};
        for (int e = 0; e < 4; ++e) {
            mean[0] += c.x[e] / 4.0L;
            mean[1] += c.y[e] / 4.0L;
            mean[2] += c.z[e] / 4.0L;
            lo[0] = std::min(lo[0], (long double)c.x[e]);
            hi[0] = std::max(hi[0], (long double)c.x[e]);
            lo[1] = std::min(lo[1], (long double)c.y[e]);
            hi[1] = std::max(hi[1], (long double)c.y[e]);
        }
        const long double spread =
            std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]));
        const long double expected[3] = {mean[0], mean[1], mean[2] - spread / 3};
        for (int axis = 0; axis < 3; ++axis) {
            // Fields 9 to 11 are the file columns 10 to 12: X, Y and Z.
            const std::string &text = fields[9 + axis];
            // Finite numbers contain no letter n, while "inf" and "nan" do in either case.
            EXPECT_EQ(text.find_first_of("nN"), std::string::npos) << "axis " << axis << ": " << text;
            if (expected[axis] < -kMax) {
                EXPECT_EQ(text, number(-kMax)) << "axis " << axis;
                continue;
            }
            // Parsed in the wide type so that subtracting the reference cannot overflow. The
            // tolerance is relative, with a tiny absolute part for the axes whose expected value
            // is 0.
            const long double written = std::strtold(text.c_str(), nullptr);
            EXPECT_LE(std::fabs(written - expected[axis]), 1e-14L * std::fabs(expected[axis]) + 1e-300L)
                << "axis " << axis << ": " << text;
        }
    }
}

TEST_F(WriterTest, ElectrodeRowsShowTypesDefaultFlagsAndNamesForUnknownCables) {
    // The arrays are set directly: LOADELECTRODES can leave cable indices that name no cable.
    electrodes_.cableNames.append("Cable_1");
    // The arrays bypass addElectrode, so the count has to be set by hand to match their length.
    electrodes_.count = 4;
    electrodes_.x = {0, 1, 2, 3};
    electrodes_.y = {0, 0, 0, 0};
    electrodes_.z = {-1.5, 0, 0, 0};
    electrodes_.terrainElevation = {0, 0, 0, 0};
    // Together with the next array this covers the four types: borehole 1, remote borehole -1,
    // remote surface -2 and surface 2. The sign tells remote from ordinary, the size tells surface
    // from borehole.
    electrodes_.isRemote = {0, 1, 1, 0};
    electrodes_.isBorehole = {1, 1, 0, 0};
    electrodes_.cableIndex = {0, 0, 5, 7}; // 5 and 7 name no cable
    electrodes_.electrodeNumber = {0, 1, 0, 0};
    // No TX, RX, skip or roll arrays: every electrode may do everything.
    const Lines rows = block(writeLines(false), "#elec_start", "#elec_end");
    // "Cable_1" is already a real cable, so the generated names start at Cable_2. Indices 5 and 7
    // get different names, and the numbers in those names do not come from the indices.
    EXPECT_EQ(rows,
              (Lines{"! \tCable\tID\tX(m)\tY(m)\tZ(m)\tTerr_Elev(m)\tElec_Type\tTX\tRX\tSkip\tRoll",
                     "Cable_1\t1\t0\t0\t-1.5\t0\t1\t1\t1\t1\t1", "Cable_1\t2\t1\t0\t0\t0\t-1\t1\t1\t1\t1",
                     "Cable_2\t1\t2\t0\t0\t0\t-2\t1\t1\t1\t1", "Cable_3\t1\t3\t0\t0\t0\t2\t1\t1\t1\t1"}));
}

TEST_F(WriterTest, GroundSurfacesBecomeTopoBlocksAndTheOthersLayerBlocks) {
    const double points[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (int s = 0; s < 3; ++s) {
        topography_.surfaceX.append({points[s][0]});
        topography_.surfaceY.append({points[s][1]});
        // The integer is negated before the conversion, so the first surface gets a plain 0 and
        // not a negative zero.
        topography_.surfaceZ.append({double(-s)});
    }
    // The ground surface is the middle one, to show that #topo blocks come first whatever the list
    // order, while the layers keep theirs.
    topography_.isTopography = {0, 1, 0};
    const Lines lines = writeLines(false);
    auto at = std::find(lines.begin(), lines.end(), "#elec_end");
    ASSERT_NE(at, lines.end());
    // Compares everything up to the end of the file, so an extra block after the last layer would
    // fail as well.
    EXPECT_EQ(Lines(at + 1, lines.end()),
              (Lines{"#topo_start", "! X\tY\tZ", "3\t4\t-1", "#topo_end", "#layer_start", "! X\tY\tZ",
                     "1\t2\t0", "#layer_end", "#layer_start", "! X\tY\tZ", "5\t6\t-2", "#layer_end"}));
}

TEST_F(WriterTest, V2WritesTheMeshNodesAndTheModelOfItsCells) {
    buildSmallMesh(mesh_);
    // The file holds resistivities, the inverse of these: 1 / 0.01 = 100 and 1 / 0.5 = 2.
    // Chargeabilities come out a thousand times larger, 0.002 as 2.
    mesh_.conductivity = {0.01, 0.5};
    mesh_.chargeability = {0.002, 0.003};
    // Mind the order: allocate takes the number of cells first and the number of entities second,
    // while the element access below takes the entity first and the cell second.
    ASSERT_TRUE(mesh_.entityValues.allocate(2, 1));
    mesh_.entityValues(0, 0) = 7;
    mesh_.entityValues(0, 1) = 8;
    mesh_.entityNames.append("Zone");
    // Two columns are renumbered to 3 and 4, after resistivity and IP. The #model block itself has
    // one entity column, as the mesh names one entity.
    engineSettings().modelEntityCol = {4, 5};

    const Lines lines = writeLines(false);
    // Counts taken from a mesh are written without a blank after the equals sign, unlike the 0 or
    // 12 that comes from the settings.
    EXPECT_EQ(keyLine(lines, "mesh_node_x_size"), "#mesh_node_x_size=3");
    EXPECT_EQ(keyLine(lines, "mesh_node_y_size"), "#mesh_node_y_size=2");
    EXPECT_EQ(keyLine(lines, "mesh_node_z_size"), "#mesh_node_z_size=2");
    EXPECT_EQ(keyLine(lines, "model_res_col"), "#model_res_col= 1");
    EXPECT_EQ(keyLine(lines, "model_ip_col"), "#model_ip_col= 2");
    EXPECT_EQ(keyLine(lines, "model_sensitivity_col"), "#model_sensitivity_col= -1");
    EXPECT_EQ(keyLine(lines, "model_entity_col"), "#model_entity_col= 3\t4");

    const Lines nodes = block(lines, "#mesh_node_start", "#mesh_node_end");
    // One title line and 3 x 2 x 2 = 12 nodes. X runs fastest, so the second node differs from the
    // first in X only.
    ASSERT_EQ(nodes.size(), 13u);
    EXPECT_EQ(nodes[0], "!\t\tX\tY\tZ\tType");
    EXPECT_EQ(nodes[1], "0\t0\t0\t1");
    EXPECT_EQ(nodes[2], "1\t0\t0\t1");
    EXPECT_EQ(nodes[12], "2\t1\t-1\t2");
    EXPECT_EQ(block(lines, "#model_start", "#model_end"),
              (Lines{"!\tRES\tIP\tZone", "100\t2\t7", "2\t3\t8"}));
}

TEST_F(WriterTest, ModelWithoutValuesKeepsACommentTitleAndEmptyRows) {
    buildSmallMesh(mesh_);
    const Lines lines = writeLines(false);
    EXPECT_EQ(keyLine(lines, "model_res_col"), "#model_res_col= -1");
    EXPECT_EQ(keyLine(lines, "model_ip_col"), "#model_ip_col= -1");
    // The two cells keep a line each even with nothing to write on it, so the number of rows still
    // equals the number of cells.
    EXPECT_EQ(block(lines, "#model_start", "#model_end"), (Lines{"!", "", ""}));
}

// What the writer writes, the reader reads back into the same survey: a second write gives the
// same text.
TEST_F(WriterTest, WrittenFileReadsBackToTheSameSurvey) {
    EngineSettings &s = engineSettings();
    // With this off the file holds values multiplied by K, so the reader has to undo the scaling
    // for the second write to give the same text.
    s.dataAppres = false;
    s.layerRef = {1, 2};
    s.resAnomalyBoxes.appendColumn({1, 0, 1, 0, 1, -2, 0, 50});
    s.ipAnomalyBoxes.appendColumn({0, 0, 1, 0, 1, -1, 0, 0.05});
    s.boreholeResAnomalies.appendColumn({4, 4, 4, 4, -9, -1, 300, 0.5});
    addLineElectrodes();
    // Set after the electrodes were added, to take one remote surface electrode (type -2) and one
    // borehole electrode (type 1) through the file.
    electrodes_.isRemote[3] = 1;
    electrodes_.isBorehole[1] = 1;
    ASSERT_TRUE(dataset_.appendQuadrupoles({0, 1}, {3, 2}, {1, 0}, {2, 3}, {0, 0}, {0, 1}, {100, -1}, {2, -1},
                                           {0.01, 0.02}, {0.5, -1}, {-1, -1}));
    workspace_.calcResistance = {1.9, 2.1};
    // The 0 is the lossy case: it is written as -1, and what the reader stores for it must be
    // written as -1 again.
    workspace_.calcResistanceInvStd = {4, 0};
    topography_.surfaceX.append({0, 1});
    topography_.surfaceY.append({0, 1});
    topography_.surfaceZ.append({0, 0.5});
    topography_.surfaceX.append({0});
    topography_.surfaceY.append({0});
    topography_.surfaceZ.append({-3});
    topography_.isTopography = {1, 0};
    buildSmallMesh(mesh_);
    mesh_.conductivity = {0.01, 0.5};
    mesh_.chargeability = {0.002, 0.003};

    Lines first = writeLines(false);
    // Clears the settings before reading, so that the second write can repeat the first one's keys
    // only from what the reader has stored.
    engineSettings() = EngineSettings{};
    ElectrodeSet electrodes;
    Dataset dataset;
    Topography topography;
    Mesh mesh;
    SolverWorkspace workspace;
    JobContext readJob;
    ASSERT_TRUE(
        readConfiguration(readJob, pathOf("out.data"), {electrodes, dataset, topography, mesh, workspace}));
    // The objects that were read replace the fixture's own, because writeLines takes its survey
    // from the members.
    electrodes_ = electrodes;
    dataset_ = dataset;
    topography_ = topography;
    mesh_ = mesh;
    workspace_ = workspace;
    Lines second = writeLines(false);
    ASSERT_EQ(second.size(), first.size());
    // Starts after the third line, the date, which may differ between the two writes.
    for (std::size_t i = 3; i < first.size(); ++i)
        EXPECT_EQ(second[i], first[i]) << "line " << i + 1;
}

// Each case makes the write fail at another point and expects the same outcome: false, a cancelled
// job and the error line with the path.
TEST_F(WriterTest, FailuresReportThePathAndCancelTheJob) {
    struct Case {
        const char *what;
        std::string path;
        bool breakQuadrupole, breakEntities;
    };
    // A directory cannot be opened as a file for writing, which stands for a file that cannot be
    // created.
    const std::string folder = (dir_ / "folder").string();
    fs::create_directories(folder);
    std::vector<Case> cases = {{"path is a folder", folder, false, false},
                               {"quadrupole names no electrode", (dir_ / "q.data").string(), true, false},
                               {"entity rows without names", (dir_ / "e.data").string(), false, true}};
    // On Linux this device opens normally and fails each write for lack of space, so it exercises
    // the failure after a successful open. Where it does not exist the case is left out.
    if (fs::exists("/dev/full"))
        cases.push_back({"disk full", "/dev/full", false, false});
    for (const Case &c : cases) {
        Dataset dataset;
        Mesh mesh;
        ElectrodeSet electrodes;
        if (c.breakQuadrupole) {
            // The electrode set of this case is empty, so none of the four indices names an
            // electrode.
            ASSERT_TRUE(
                dataset.appendQuadrupoles({0}, {1}, {2}, {9}, {0}, {0}, {-1}, {-1}, {-1}, {-1}, {-1}));
        }
        if (c.breakEntities) {
            buildSmallMesh(mesh);
            // Two rows of entity values against an empty list of names.
            ASSERT_TRUE(mesh.entityValues.allocate(2, 2));
        }
        // A new job for each case, since a failed write cancels the one it was given.
        JobContext job;
        ::testing::internal::CaptureStdout();
        const bool ok = writeConfiguration(job, FilePath(WString(c.path)), false, electrodes, dataset,
                                           topography_, mesh, workspace_, inversion_);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(job.isCancelled()) << c.what;
        EXPECT_NE(console.find("ERR: Error: Can not save the file " + c.path + "\r\n"), std::string::npos)
            << c.what << ": " << console;
        // This failure has to be found before the file is opened. Only this case is checked for
        // it, as the other paths may exist or hold partial output.
        if (c.breakQuadrupole) {
            EXPECT_FALSE(fs::exists(c.path)) << c.what;
        }
    }
}

TEST_F(WriterTest, CancelledJobWritesNothing) {
    // Cancelled before the call, so the writer must return false silently: no error line and no
    // file, unlike the failures above.
    job_.cancel();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(write(false));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(dir_ / "out.data"));
}

// Two functions format the same number, one appending to a UTF-16 buffer and one returning a
// string. The files stay consistent only while both give identical text, also for signed zeros,
// subnormals, infinities and NaN.
TEST_F(WriterTest, NumbersAreWrittenAsTheEngineFormatsThem) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1e-7,
                                  0.1,
                                  1.0 / 3,
                                  123456789012345678.0,
                                  -2.5e300,
                                  1e-310,
                                  1e100,
                                  100,
                                  -5,
                                  6.02e23,
                                  1e15,
                                  1e16,
                                  0.0001,
                                  0.00001,
                                  INFINITY,
                                  -INFINITY,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // And a spread of bit patterns over every exponent.
    std::uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps modulo 2^64 by definition, so the sequence is the same on
        // every run and a failure can be repeated.
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        double v;
        // Copies the bit pattern instead of converting the integer's value; memcpy does this
        // without breaking the aliasing rules.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    for (double v : values) {
        // Must be new for each value, because the function adds to the text that is already there.
        std::u16string text;
        appendConfigNumber(text, v);
        EXPECT_EQ(WString(text), numberToText(v)) << numberToText(v).toNarrow();
    }
}

// 200,000 quadrupoles and a mesh of a million model nodes are written in time proportional to
// their size.
TEST_F(WriterTest, LargeSurveysAreWrittenQuickly) {
    for (int c = 0; c < 10; ++c)
        electrodes_.cableNames.append(WString("C" + std::to_string(c)));
    // Ten cables with 100 electrodes each: e = 257 is cable 2, electrode 57.
    for (std::int64_t e = 0; e < 1000; ++e)
        ASSERT_TRUE(
            electrodes_.addElectrode(double(e), double(e % 7), 0.0, 0.0, 1, 1, 0, 0, e / 100, e % 100, 0, 0));
    const std::size_t quads = 200000;
    IndexVector a, b, m, n;
    DoubleVector values, minus;
    ByteVector skip;
    ASSERT_TRUE(a.allocate(quads) && b.allocate(quads) && m.allocate(quads) && n.allocate(quads) &&
                values.allocate(quads) && minus.allocate(quads) && skip.allocate(quads));
    for (std::size_t q = 0; q < quads; ++q) {
        // The remainder is at most 995, so the largest index used is 998 and each quadrupole stays
        // within the 1000 electrodes.
        std::int64_t base = static_cast<std::int64_t>(q % 996);
        a[q] = base;
        b[q] = base + 3;
        m[q] = base + 1;
        n[q] = base + 2;
        values[q] = 0.001 * double(q);
        // Marks the groups that are to stay absent.
        minus[q] = -1;
    }
    ASSERT_TRUE(dataset_.appendQuadrupoles(a, b, m, n, values, skip, values, values, minus, minus, minus));

    const std::uint64_t side = 102; // 100 model nodes per axis
    // Of the 102 positions per axis 100 are model nodes, which gives a million nodes and 99 cells
    // per axis.
    ASSERT_TRUE(mesh_.allocate(side, side, side, side - 3, side - 3, side - 3));
    for (std::size_t k = 0; k < side; ++k)
        for (std::size_t j = 0; j < side; ++j)
            for (std::size_t i = 0; i < side; ++i) {
                std::size_t p = mesh_.nodeColumn(i, j, k);
                mesh_.nodes(0, p) = double(i);
                mesh_.nodes(1, p) = double(j);
                mesh_.nodes(2, p) = -double(k);
            }
    numberLatticeCells(mesh_);
    mesh_.conductivity.fill(0.01);

    // CPU time and not elapsed time, so that other load on the machine does not count against the
    // limit.
    const double start = processCpuSeconds();
    ASSERT_TRUE(write(false));
    const double seconds = processCpuSeconds() - start;

    std::ifstream in(dir_ / "out.data", std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // Lines between a start tag and its end tag, the title line included.
    auto rowsOf = [&text](const std::string &startTag, const std::string &endTag) {
        // The line ends around the tag make it match a whole line only.
        std::size_t from = text.find("\r\n" + startTag + "\r\n");
        std::size_t to = text.find("\r\n" + endTag + "\r\n");
        if (from == std::string::npos || to == std::string::npos)
            return std::size_t(0);
        // Skips the tag and the two CR LF pairs around it, 4 bytes, to reach the start of the
        // title line.
        from += startTag.size() + 4;
        std::size_t lines = 0;
        // Counts line ends up to and including the one just before the end tag, which closes the
        // last row. A title and one row between the tags give 2. A missing tag has already
        // returned 0, which fails the comparisons below.
        for (std::size_t at = text.find("\r\n", from); at != std::string::npos && at <= to;
             at = text.find("\r\n", at + 2))
            ++lines;
        return lines;
    };
    EXPECT_EQ(rowsOf("#data_start", "#data_end"), quads + 1);
    EXPECT_EQ(rowsOf("#mesh_node_start", "#mesh_node_end"), 1000000u + 1);
    EXPECT_EQ(rowsOf("#model_start", "#model_end"), 99u * 99u * 99u + 1);
    // A generous ceiling that only a quadratic writer (or a per-character rebuild) would pass.
    EXPECT_LT(seconds, 60.0);
}

} // namespace
