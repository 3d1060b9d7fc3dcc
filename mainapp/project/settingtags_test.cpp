/*
 * Loads configuration text into a TestForm and checks what each tag leaves behind in the settings
 * and in the log. Single-line cases come from tables: one shared test body loads the line into a
 * new form, then compares one item and the whole log with what the table row expects. The two
 * standalone tests cover what one line cannot show: how anomaly lines add grid rows that shift the
 * rows below them, and how a tag drives a check box chosen by the project type. In all of them a
 * refused tag leaves the load itself successful, so refusals show only in the log and in the
 * values kept.
 */
#include "mainapp/testsupport/testform.h"

#include <gtest/gtest.h>

namespace {

// One table row. The pointers are not owned and refer to string literals, so a row can be copied
// freely. The two nullable fields are independent: both null means the line changes nothing in the
// item and logs nothing, and both set means a refused line whose item is still compared with a
// given text, as in the #res_anomaly case that expects a count of "0".
struct TagCase {
    const char *line;
    // The number passed to f.value(). It need not belong to the tag on the line: for unknown tags
    // it names some other item that must stay unchanged.
    int item;
    // Compared character for character, so spacing and number format count: list tags such as
    // #pads_x_min expect a leading space, and "2" does not match "2.0".
    const char *stored;  // nullptr: the cell keeps its default
    const char *warning; // nullptr: no warning; a refusal is followed by a warning naming the line
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TagCase. Without it a failing case would be shown as raw bytes instead of its configuration
// line.
void PrintTo(const TagCase &c, std::ostream *os) {
    *os << c.line;
}

// Holds nothing but the parameter. The form is made inside the test body, so cases cannot
// influence each other and may run in any order.
class SettingTagLine : public ::testing::TestWithParam<TagCase> {};

} // namespace

TEST_P(SettingTagLine, StoresTheValueOrWarns) {
    const TagCase &c = GetParam();
    TestForm f;
    // Read before the load, since it is the reference for lines that must leave the item alone;
    // the tables then need not spell out default values.
    const std::string before = f.value(c.item);
    // Read is expected for refused lines too. The assertion stops the case here, as the
    // comparisons below mean nothing if the text was not read.
    ASSERT_EQ(f.load(std::string(c.line) + "\r\n"), ConfigReadResult::Read);
    // The null check must come before the conversion, because building a std::string from a null
    // pointer is undefined.
    EXPECT_EQ(f.value(c.item), c.stored ? std::string(c.stored) : before);
    std::vector<std::string> expected;
    if (c.warning)
        expected.push_back(c.warning);
    // Every refusal names its line; a tag that is not one of the configuration's is not refused but shown.
    if (c.warning && !std::string_view(c.warning).starts_with("Warning: unrecognized"))
        expected.push_back(std::string("Line 1: ") + c.line);
    // Comparing whole vectors makes an extra, missing or reordered entry fail, and with an empty
    // expectation it proves that nothing was logged.
    EXPECT_EQ(f.log.descriptions(), expected);
    // Does nothing for an empty log; the comparison above has already settled how many entries
    // there are.
    for (const auto &e : f.log.entries()) {
        EXPECT_TRUE(e.warning());
        EXPECT_EQ(e.source, "funLoadConfiguration");
    }
}

// The bound on pads applies whichever of the tags causes the excess. With 64 cells beyond x = 10
// m, a cell size of 2e5 reaches 12800010 m and is refused, while 1.5e5 reaches 9600010 m and is
// stored. With 32 m of pads, a limit of 9999990 reaches 10000022 m and is refused, while 9999960
// reaches 9999992 m. Tags match in any letter case: #DIM_GRID_Y is warned about as #dim_grid_y,
// though the line entry quotes it as written.
INSTANTIATE_TEST_SUITE_P(
    MeshAndModel, SettingTagLine,
    ::testing::Values(
        TagCase{"#dim_grid_x= 0", 34, nullptr, "Only positive values allowed for #dim_grid_x setting."},
        TagCase{"#dim_grid_x= 0.250", 34, "0.250", nullptr},
        TagCase{"#DIM_GRID_Y= -1", 35, nullptr, "Only positive values allowed for #dim_grid_y setting."},
        TagCase{"#foreground_z_min= -5.0", 41, "-5.0", nullptr},
        // The engine reads no number in "abc", the main program a 0.
        TagCase{"#foreground_x_max= abc", 38, nullptr,
                "No numeric value specified for #foreground_x_max setting."},
        TagCase{"#foreground_Z_max= 1.5", 42, "1.5", nullptr},
        // The foreground's limits are positions, bounded as positions are.
        TagCase{"#foreground_y_min= 2e7", 39, nullptr,
                "Only values within +/-10000000 m allowed for #foreground_y_min setting."},
        TagCase{"#foreground_x_max= 1E+308", 38, nullptr,
                "Only values within +/-10000000 m allowed for #foreground_x_max setting."},
        TagCase{"#foreground_z_min= -9999900", 41, "-9999900", nullptr},
        // A pad list's outermost node lies out from the foreground's edge: 2e7 cells of 0.5 m below the
        // bottom at -5 m reach -10000005 m.
        TagCase{"#pads_z_min= 2 4 2e7", 47, nullptr,
                "Only pads reaching up to 10000000 m allowed for #pads_z_min setting."},
        TagCase{"#pads_z_min= 2 4 1.99999e7", 47, " 2 4 1.99999e7", nullptr},
        // A cell size that takes the pads held (64 cells beyond x = 10 m) beyond the bound.
        TagCase{"#dim_grid_x= 2e5", 34, nullptr,
                "Only cell sizes whose pads reach up to 10000000 m allowed for #dim_grid_x setting."},
        TagCase{"#dim_grid_x= 1.5e5", 34, "1.5e5", nullptr},
        // A limit that does so: x = 9999990 m with the pads held, 32 m beyond it.
        TagCase{"#foreground_x_max= 9999990", 38, nullptr,
                "Only limits whose pads reach up to 10000000 m allowed for #foreground_x_max setting."},
        TagCase{"#foreground_x_max= 9999960", 38, "9999960", nullptr},
        TagCase{"#flat_z_bottom= 2.0", 51, "2", nullptr},
        TagCase{"#flat_z_bottom= 1.5", 51, nullptr,
                "Only 1 and 2 values allowed for #flat_z_bottom setting."},
        TagCase{"#adapt_grid_to_electrodes= 1.0", 53, "1.0", nullptr},
        TagCase{"#depth_of_investigation= 0", 52, nullptr,
                "Only positive values allowed for #depth_of_investigation setting."},
        TagCase{"#pads_x_min= 1 2 4 8 16", 44, " 1 2 4 8 16", nullptr},
        TagCase{"#pads_y_max= 0 4 8", 46, " 0 4 8", nullptr},
        TagCase{"#pads_y_max= 4 -8 16", 46, nullptr, "Only positive values allowed for #pads_y_max setting."},
        TagCase{"#pads_y_max= 4 8.5 16", 46, nullptr, "Only whole values allowed for #pads_y_max setting."},
        TagCase{"#background_res= 0", 56, nullptr,
                "Only positive values allowed for #background_res setting."},
        TagCase{"#background_ip= 0.02", 60, "0.02", nullptr},
        // The engine refuses a background IP of 0, so it is refused here too.
        TagCase{"#background_ip= 0", 60, nullptr, "Only >0 values allowed for #background_ip setting."},
        TagCase{"#background_ip= -0.01", 60, nullptr, "Only >0 values allowed for #background_ip setting."},
        // Type tags are stored trimmed, so that a save and load cycle keeps them as they are.
        TagCase{"#mesh_type= 0-Standard", 33, "0-Standard", nullptr},
        TagCase{"#mesh_type=1-User-defined  ", 33, "1-User-defined", nullptr},
        TagCase{"#mesh_type = 2-Imported", 33, "= 2-Imported", nullptr},
        TagCase{"#ip_model_type=  1-Imported", 59, "1-Imported", nullptr},
        TagCase{"#resistivity_model_type= 1-Imported", 55, "1-Imported", nullptr}));

// Some tags keep the text as written ("1.60"), others store the number reformatted: "1.0E-7"
// becomes "1E-07" and "4e2" becomes "400". In #plot_bounds the first, third and fifth words are
// reformatted and the rest kept, hence " 0 10.0 0 10.0 -5 0.0". #simple_inversion has no item of
// its own here: it writes item 72, which #rough_trials_iter also sets, as "4 1 " for 1 (the
// trailing space counts) and "4" for 2.
INSTANTIATE_TEST_SUITE_P(
    SolverInversionOutput, SettingTagLine,
    ::testing::Values(
        TagCase{"#forw_ssor_omega= 1.60", 66, "1.60", nullptr},
        // Omega must lie strictly between 0 and 2, as the engine requires.
        TagCase{"#forw_ssor_omega= 2", 66, nullptr,
                "Only >0 and <2 values allowed for #forw_ssor_omega setting."},
        TagCase{"#forw_ssor_omega= 0", 66, nullptr,
                "Only >0 and <2 values allowed for #forw_ssor_omega setting."},
        TagCase{"#forw_ssor_omega= 2.01", 66, nullptr,
                "Only >0 and <2 values allowed for #forw_ssor_omega setting."},
        TagCase{"#forw_tolerance= 1.0E-7", 67, "1E-07", nullptr},
        // A count is a whole number: the engine cuts none, so none is cut here (400.9 was stored as 400).
        TagCase{"#forw_max_iterations= 400.9", 68, nullptr,
                "Only whole values allowed for #forw_max_iterations setting."},
        TagCase{"#forw_max_iterations= 1.7976931348623157e308", 68, nullptr,
                "Only whole values allowed for #forw_max_iterations setting."},
        TagCase{"#forw_max_iterations= 4e2", 68, "400", nullptr},
        TagCase{"#max_num_iterations_rho= 7.5", 75, nullptr,
                "Only whole values allowed for #max_num_iterations_rho setting."},
        TagCase{"#pc_num_core= 1.5", 102, nullptr, "Only whole values allowed for #pc_num_core setting."},
        TagCase{"#max_internal_pcg_rho= 0.5", 77, nullptr,
                "Only whole values allowed for #max_internal_pcg_rho setting."},
        TagCase{"#max_internal_pcg_ip= 0", 78, nullptr,
                "Only >0 values allowed for #max_internal_pcg_ip setting."},
        TagCase{"#reweight_iterations_ip= 0.9", 97, nullptr,
                "Only whole values allowed for #reweight_iterations_ip setting."},
        TagCase{"#max_num_iterations_ip= 0", 76, "0", nullptr},
        TagCase{"#max_num_iterations_rho= -1", 75, nullptr,
                "Only >=0 values allowed for #max_num_iterations_rho setting."},
        TagCase{"#optimal_rough_factor_rho= 1", 81, nullptr,
                "Only positive and <1 values allowed for #optimal_rough_factor_rho setting."},
        TagCase{"#optimal_rough_factor_rho= 0.90", 81, "0.9", nullptr},
        TagCase{"#res_noise_constant= 0.00010", 92, "0.0001", nullptr},
        // The engine needs noise constants above 0; a text without a number reads 0.
        TagCase{"#res_noise_constant= abc", 92, nullptr,
                "Only >0 values allowed for #res_noise_constant setting."},
        TagCase{"#ip_noise_constant= 0", 94, nullptr,
                "Only >0 values allowed for #ip_noise_constant setting."},
        TagCase{"#use_robust_inv= 1.0", 95, "1", nullptr},
        TagCase{"#constrain_to_ref= 1.0", 74, "1.0", nullptr},
        TagCase{"#save_full_mesh= 3", 101, nullptr, "Only 1 or 2 value allowed for #save_full_mesh setting."},
        TagCase{"#pc_num_core= 8", 102, "8", nullptr}, TagCase{"#simple_inversion= 1", 72, "4 1 ", nullptr},
        TagCase{"#simple_inversion= 2", 72, "4", nullptr},
        TagCase{"#simple_inversion= 0", 72, nullptr,
                "Only 1 or 2 value allowed for #simple_inversion setting."},
        TagCase{"#rough_trials_iter= 4 1", 72, " 4 1", nullptr},
        TagCase{"#rough_trials_iter= 4 -1", 72, nullptr,
                "Only positive values allowed for #rough_trials_iter setting."},
        TagCase{"#rough_trials_iter= 4 1.5", 72, nullptr,
                "Only whole values allowed for #rough_trials_iter setting."},
        TagCase{"#boundary_conds= 1 1 1 1", 65, nullptr, "Not enough arguments for #boundary_conds setting."},
        TagCase{"#boundary_conds= 1 1 1 1 1 1", 65, " 1 1 1 1 1 1", nullptr},
        TagCase{"#boundary_conds= 1 3 1 1 1", 65, nullptr,
                "Only 0,1 and 2 values allowed for #boundary_conds setting."},
        TagCase{"#plot_bounds= 0 10 0 10", 99, nullptr, "Invalid number of arguments #plot_bounds setting."},
        TagCase{"#plot_bounds= 0.0 10.0 0.0 10.0 5.0", 99, " 0 10.0 0 10.0 5", nullptr},
        TagCase{"#plot_bounds= 0.0 10.0 0.0 10.0 -5.0 0.0", 99, " 0 10.0 0 10.0 -5 0.0", nullptr},
        TagCase{"#plot_bounds= 10 0 0 10 5", 99, nullptr, "Bad limits for #plot_bounds setting."},
        TagCase{"#plot_bounds= 0 10 0 10 -5 0 3", 99, nullptr,
                "Invalid number of arguments #plot_bounds setting."}));

// Except in the last case, item 34 is only a witness that must not change. A tag without a value
// is reported as lacking one even when it is unknown, as #no_such_tag shows; the unrecognized
// warning appears for #No_Such_Tag, which has a value. In the last case the space before the "!"
// goes along with the comment, leaving "2".
INSTANTIATE_TEST_SUITE_P(
    ReaderWarnings, SettingTagLine,
    ::testing::Values(
        TagCase{"#elec_x_col", 34, nullptr, "No numeric value specified for TAG: #elec_x_col"},
        TagCase{"#no_such_tag", 34, nullptr, "No numeric value specified for TAG: #no_such_tag"},
        TagCase{"#No_Such_Tag= 1 X", 34, nullptr,
                "Warning: unrecognized configuration tag: #No_Such_Tag= 1 X"},
        TagCase{"#quarvo_2_vrk", 34, nullptr, nullptr},
        TagCase{"#quarvo+_2_vrk", 34, nullptr, "No numeric value specified for TAG: #quarvo+_2_vrk"},
        TagCase{"#quarvo+_2_vrk= 1", 34, nullptr, nullptr},
        TagCase{"#layer_start", 34, nullptr, "No numeric value specified for TAG: #layer_start"},
        TagCase{"#elec_count= 12", 34, nullptr, nullptr},
        TagCase{"#dim_grid_x= 2 ! a comment would be cut before", 34, "2", nullptr}));

// A value is kept only when the engine reads each of its words as the same number and takes it: a word that
// the main program reads as a number and the engine as none or another (1d3, &H10, 16abc, 16;, an exponent
// of eleven digits, a stray byte) is refused by its tag, and so is a value the engine refuses by its rule.
INSTANTIATE_TEST_SUITE_P(
    EngineReadings, SettingTagLine,
    ::testing::Values(
        TagCase{"#pc_num_core= 16abc", 102, nullptr, "No numeric value specified for #pc_num_core setting."},
        TagCase{"#pc_num_core= 1d3", 102, nullptr, "No numeric value specified for #pc_num_core setting."},
        TagCase{"#pc_num_core= 16;", 102, nullptr, "No numeric value specified for #pc_num_core setting."},
        TagCase{"#pc_num_core= 4e00000000002", 102, nullptr,
                "No numeric value specified for #pc_num_core setting."},
        TagCase{"#pc_num_core= 4e2", 102, "4e2", nullptr},
        TagCase{"#pads_x_min= 2 1d3", 44, nullptr, "No numeric value specified for #pads_x_min setting."},
        TagCase{"#pads_x_min= 2 &H10", 44, nullptr, "No numeric value specified for #pads_x_min setting."},
        TagCase{"#pads_x_min= 2 abc", 44, nullptr, "No numeric value specified for #pads_x_min setting."},
        TagCase{"#pads_x_min= 2 \xb5", 44, nullptr, "No numeric value specified for #pads_x_min setting."},
        TagCase{"#rough_trials_iter= &H10 2e7", 72, nullptr,
                "No numeric value specified for #rough_trials_iter setting."},
        TagCase{"#forw_tolerance= 1d-7", 67, nullptr,
                "No numeric value specified for #forw_tolerance setting."},
        TagCase{"#boundary_conds= 2 2 2 2 2", 65, nullptr,
                "At least one of the first five values must be 0 or 1 for #boundary_conds setting."},
        TagCase{"#boundary_conds= 1 1 1 1 1 1 1", 65, nullptr,
                "Invalid number of arguments #boundary_conds setting."},
        TagCase{"#res_anomaly= 0 1 0 1 -2 -1 &H10", 57, "0",
                "No numeric value specified for #res_anomaly setting."},
        // A depth reaches no further than a position may lie from 0.
        TagCase{"#depth_of_investigation= 1e308", 52, nullptr,
                "Only depths up to 10000000 m allowed for #depth_of_investigation setting."},
        TagCase{"#depth_of_investigation= 1e7", 52, "1e7", nullptr}));

// Mixes accepted and refused lines in one load, to show that a refused line takes no row, adds
// nothing to the count and does not stop the lines after it.
TEST(SettingTags, AnomalyRowsGoBelowTheirCountInFileOrder) {
    TestForm f;
    // Can be looked up before the load because the new rows go below this one. Rows further down
    // move, so the IP count is looked up only afterwards.
    const int resCount = f.row("Number of Resistivity Anomalies");
    ASSERT_EQ(f.load("#res_anomaly= 0.0 10.0 0.0 10.0 -5.0 0.0 100\r\n"
                     "#res_anomaly= 1 2 3 3 5 5 50 2.5\r\n"
                     "#res_anomaly= 1 2 3 4 5 6\r\n"
                     "#res_anomaly= 10 0 3 4 5 6 50\r\n"
                     "#res_anomaly= 1 2 3 4 5 6 0\r\n"
                     "#res_anomaly= 1 2 3 4 5 6 50 -1\r\n"
                     "#res_anomaly= 5 5 3 4 5 6 50 7 8\r\n"
                     "#ip_anomaly= 1 2 3 4 5 6 0 9\r\n"
                     "#ip_anomaly= 1 2 3 4 5 6 -0.1\r\n"),
              ConfigReadResult::Read);
    const char *res = "Res. Anomalies: -X +X  -Y +Y  -Z +Z  Rho  [Radius]";
    EXPECT_EQ(f.value(57), "3");
    EXPECT_EQ(f.grid.text(resCount + 1, 0), res);
    EXPECT_EQ(f.grid.text(resCount + 1, 1), " 0 10.0 0 10.0 -5 0.0 100");
    // Equal limits pass (3 3 and 5 5), and an eighth number is kept as the radius.
    EXPECT_EQ(f.grid.text(resCount + 2, 1), " 1 2 3 3 5 5 50 2.5");
    // Of nine numbers only the first seven are kept: both 7 and 8 are dropped, without a log
    // entry.
    EXPECT_EQ(f.grid.text(resCount + 3, 1), " 5 5 3 4 5 6 50");
    // The next setting follows directly on the third anomaly, so no refused line left a row
    // behind.
    EXPECT_EQ(f.grid.text(resCount + 4, 0), "Type of IP model");
    const int ipCount = f.row("Number of IP Anomalies");
    // Three anomaly rows, the IP model type and one more row lie between the two counts, which
    // gives the distance of 6.
    EXPECT_EQ(ipCount, resCount + 6);
    EXPECT_EQ(f.value(61), "1");
    EXPECT_EQ(f.grid.text(ipCount + 1, 0), "IP Anomalies: -X +X  -Y +Y  -Z +Z  IP");
    // An anomaly may have an IP of 0, unlike #background_ip. The eighth number is dropped here,
    // since IP rows have no radius.
    EXPECT_EQ(f.grid.text(ipCount + 1, 1), " 1 2 3 4 5 6 0");
    // One leftover or missing anomaly row above would shift this number, so it checks both groups
    // at once.
    EXPECT_EQ(f.row("Number of CPU threads"), 104);
    EXPECT_EQ(f.log.descriptions(), (std::vector<std::string>{
                                        "Not enough arguments for #res_anomaly setting.",
                                        "Line 3: #res_anomaly= 1 2 3 4 5 6",
                                        "Bad limits or negative anomaly for #res_anomaly setting.",
                                        "Line 4: #res_anomaly= 10 0 3 4 5 6 50",
                                        "Bad limits or negative anomaly for #res_anomaly setting.",
                                        "Line 5: #res_anomaly= 1 2 3 4 5 6 0",
                                        "Bad limits or negative Radius for #res_anomaly setting.",
                                        "Line 6: #res_anomaly= 1 2 3 4 5 6 50 -1",
                                        "Bad limits or negative anomaly for #ip_anomaly setting.",
                                        "Line 9: #ip_anomaly= 1 2 3 4 5 6 -0.1",
                                    }));
}

// Three loads act on the same form, so each step starts from the ticks, the flag and the log left
// by the one before.
TEST(SettingTags, ModelIPFollowsTheCheckBoxOfTheProjectType) {
    TestForm f;
    PlainIPCheckBox inv(f.project), fw(f.project);
    // The project receives plain addresses of local objects, so both boxes must exist whenever a
    // load runs.
    f.project.chkIPInv = &inv;
    f.project.chkIPFw = &fw;
    ASSERT_EQ(f.load("#model_ip= 1.0\r\n"), ConfigReadResult::Read);
    EXPECT_TRUE(inv.ticked());
    EXPECT_FALSE(fw.ticked());
    EXPECT_TRUE(f.project.modelIp);
    EXPECT_EQ(f.value(70), "1"); // the box's click handling rewrites the item

    // From here on the tag acts on the other box.
    f.project.explorerCaption = kSurveyDesignProject;
    // Ticked beforehand so that the value 2 has something to clear; otherwise the check that it is
    // unticked would pass even if the load did nothing.
    fw.setTicked(true);
    ASSERT_EQ(f.load("#model_ip= 2\r\n"), ConfigReadResult::Read);
    EXPECT_FALSE(fw.ticked());
    // Still ticked from the first load, which shows that only the box of the current project type
    // is touched.
    EXPECT_TRUE(inv.ticked());
    // The flag follows the box that was just cleared, although the other one remains ticked.
    EXPECT_FALSE(f.project.modelIp);
    EXPECT_EQ(f.value(70), "2");

    ASSERT_EQ(f.load("#model_ip= 3\r\n"), ConfigReadResult::Read);
    EXPECT_FALSE(f.project.modelIp);
    EXPECT_EQ(f.log.descriptions(),
              (std::vector<std::string>{"Only 1 or 2 value allowed for #model_ip setting.",
                                        "Line 1: #model_ip= 3"}));
}
