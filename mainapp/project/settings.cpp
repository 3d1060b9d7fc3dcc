/*
 * Holds the built-in settings and carries them into the project and the grid of the work form.
 * Text flows from kItems into the project's tables and from there into the grid; afterwards
 * settingValue and setSettingValue work on the grid alone, so an edited value lives there and the
 * tables keep the defaults. The tables must be filled before the grid is built, which loadWorkForm
 * does in that order. Lookups go through the grid's current cell, so reading a setting moves that
 * cell just as writing one does.
 */
#include "mainapp/project/settings.h"

#include "mainapp/project/numbers.h"

#include <stdexcept>

namespace {

// The position in this array is the item number that the item constants and the setting tags rely
// on, so an entry put in the middle shifts the numbers after it. Descriptions double as lookup
// keys in the grid, blanks and case included, and must stay unique, because the search stops at
// the first match. Group rows repeat their description as the default, which gives both cells of a
// merged row the same text. An entry too few would still compile and leave null pointers in the
// last item.
const SettingsItem kItems[kSettingItemCount] = {
    {"    ITEM Description  ", "     Default Values     ", "", ""},                      // 0
    {"Electrodes input/output format", "Electrodes input/output format", "", ""},        // 1
    {"Cable specified (Used: 1; Not used: -1)", " 1 ", "#elec_no_cable", ""},            // 2
    {"Cable column", " 1 ", "#elec_cable_col", ""},                                      // 3
    {"ID electrode column", " 2 ", "#elec_id_col", ""},                                  // 4
    {"X column", " 3 ", "#elec_x_col", ""},                                              // 5
    {"Y column", " 4 ", "#elec_y_col", ""},                                              // 6
    {"Z column", " 5 ", "#elec_z_col", ""},                                              // 7
    {"Z terrain elevation column", " -1 ", "#elec_elev_col", ""},                        // 8
    {"Type of electrode column", " -1 ", "#elec_type_col", ""},                          // 9
    {"Data input/output format", "Data input/output format", "", ""},                    // 10
    {"ID quadrupole column", " 1 ", "#data_id_col", ""},                                 // 11
    {"A Cable/Electrode column", " 2, 3 ", "#data_a_cable_col", "#data_a_elec_col"},     // 12
    {"B Cable/Electrode column", " 4, 5 ", "#data_b_cable_col", "#data_b_elec_col"},     // 13
    {"M Cable/Electrode column", " 6, 7 ", "#data_m_cable_col", "#data_m_elec_col"},     // 14
    {"N Cable/Electrode column", " 8, 9 ", "#data_n_cable_col", "#data_n_elec_col"},     // 15
    {"Res. Data column", " 10 ", "#data_res_col", ""},                                   // 16
    {"IP Data columns", " -1 ", "#data_ip_wind_col", ""},                                // 17
    {"I(mA) Currents column", " -1 ", "#data_i_curr_col", ""},                           // 18
    {"Skipped Data column", " -1 ", "#data_skip_col", ""},                               // 19
    {"Res. Data Standard deviation column", " -1 ", "#data_std_res_col", ""},            // 20
    {"IP Data Standard deviation column", " -1 ", "#data_std_ip_col", ""},               // 21
    {"Calculated Res. column", " -1 ", "#data_calc_res_col", ""},                        // 22
    {"Calculated IP column", " -1 ", "#data_calc_ip_col", ""},                           // 23
    {"Calculated Res. Standard deviation column", " -1 ", "#data_calc_std_res_col", ""}, // 24
    {"Calculated IP Standard deviation column", " -1 ", "#data_calc_std_ip_col", ""},    // 25
    {"V/I data: 1; App. res. data: 2", " 1 ", "#data_appres", ""},                       // 26
    {"IP Scale Factor (1000 for Chargebility)", " 1000.0 ", "#data_ip_scale", ""},       // 27
    {"Topography input/output format", "Topography input/output format", "", ""},        // 28
    {"Topography X column", " 1 ", "#topo_x_col", ""},                                   // 29
    {"Topography Y column", " 2 ", "#topo_y_col", ""},                                   // 30
    {"Topography Z column", " 3 ", "#topo_z_col", ""},                                   // 31
    {"Mesh settings", "Mesh settings", "", ""},                                          // 32
    {"Type of mesh", "0-Standard", "#mesh_type", ""},                                    // 33
    {"Interior Grid Element X Size (m)", " 0.5 ", "#dim_grid_x", ""},                    // 34
    {"Interior Grid Element Y Size (m)", " 0.5 ", "#dim_grid_y", ""},                    // 35
    {"Interior Grid Element Z Size (m)", " 0.5 ", "#dim_grid_z", ""},                    // 36
    {"Mesh Minimum X Distance (m)", " 0.0 ", "#foreground_x_min", ""},                   // 37
    {"Mesh Maximum X Distance (m)", " 10.0 ", "#foreground_x_max", ""},                  // 38
    {"Mesh Minimum Y Distance (m)", " 0.0 ", "#foreground_y_min", ""},                   // 39
    {"Mesh Maximum Y Distance (m)", " 10.0 ", "#foreground_y_max", ""},                  // 40
    {"Minimum Z Value (m)", " -5.0 ", "#foreground_z_min", ""},                          // 41
    {"Maximum Z Value (m)", " 0.0 ", "#foreground_Z_max", ""},                           // 42
    {"Grid Right (+X) Pads (interior X grid units)", " 1 2 4 8 16 24 32 40 48 56 64  ", "#pads_x_max",
     ""}, // 43
    {"Grid Left  (-X) Pads (interior X grid units)", " 1 2 4 8 16 24 32 40 48 56 64   ", "#pads_x_min",
     ""}, // 44
    {"Grid Back  (-Y) Pads (interior Y grid units)", " 1 2 4 8 16 24 32 40 48 56 64 ", "#pads_y_min",
     ""}, // 45
    {"Grid Front (+Y) Pads (interior Y grid units)", " 1 2 4 8 16 24 32 40 48 56 64  ", "#pads_y_max",
     ""},                                                                                               // 46
    {"Bottom (-Z) Pads (interior Z grid units)", " 1 2 4 8 16 24 32 40 48 56 64  ", "#pads_z_min", ""}, // 47
    {"Flat terrain: 1; Terrain with topography: 2", " 1 ", "#flat_grid", ""},                           // 48
    {"Add electrodes Z terrain to topography (Yes: 1; No: 2)", " 2 ", "#use_elec_in_topography", ""},   // 49
    {"Update elevation for Surface electrodes (Yes: 1; No: 2)", " 2 ", "#update_z_surface_electrodes",
     ""},                                                                                 // 50
    {"Flat Z bottom foreground (Yes: 1; No: 2)", " 1 ", "#flat_z_bottom", ""},            // 51
    {"Depth of investigation (m)", " 5 ", "#depth_of_investigation", ""},                 // 52
    {"Adapt grid to electrodes (Yes: 1; No: 2)", " 2 ", "#adapt_grid_to_electrodes", ""}, // 53
    {"Starting model", "Starting model", "", ""},                                         // 54
    {"Type of resistivity model", "0-Standard", "#resistivity_model_type", ""},           // 55
    {"Background Resistivity (ohm m)", " 100.0 ", "#background_res", ""},                 // 56
    {"Number of Resistivity Anomalies", " 0 ", "", ""},                                   // 57
    {"Res. Anomalies: -X +X  -Y +Y  -Z +Z  Rho  [Radius]",
     "Res. Anomalies: -X +X  -Y +Y  -Z +Z  Rho  [Radius]", "#res_anomaly", ""}, // 58
    {"Type of IP model", "0-Standard", "#ip_model_type", ""},                   // 59
    {"Background Ip Value", " 0.01 ", "#background_ip", ""},                    // 60
    {"Number of IP Anomalies", " 0 ", "", ""},                                  // 61
    {"IP Anomalies: -X +X  -Y +Y  -Z +Z  IP", "IP Anomalies: -X +X  -Y +Y  -Z +Z  IP", "#ip_anomaly",
     ""},                                                                                              // 62
    {"Add anomalies to flat grid (Yes: 1; No: 2)", " 2 ", "#add_anomalies_to_flat_grid", ""},          // 63
    {"Forward solver parameters", "Forward solver parameters", "", ""},                                // 64
    {"[-/+X;-/+Y;-Z] Boundaries (0-Dir, 1-Mixed, 2-Neu)", " 1 1 1 1 1 ", "#boundary_conds", ""},       // 65
    {"Omega: Used for SSOR precond", " 1.6 ", "#forw_ssor_omega", ""},                                 // 66
    {"Forward Solver Tolerance", " 1.0E-7 ", "#forw_tolerance", ""},                                   // 67
    {"Maximum Number Forward Iterations", " 400 ", "#forw_max_iterations", ""},                        // 68
    {"Skip TX electrodes with no RX: 1; Calc. All: 2", " 2 ", "#skip_tx_electrodes_with_no_rx", ""},   // 69
    {"Model IP Data (Yes: 1; No: 2)", " 2 ", "#model_ip", ""},                                         // 70
    {"Inversion parameters", "Inversion parameters", "", ""},                                          // 71
    {"Number of roughness trials at each iteration", " 4 1 ", "#rough_trials_iter", ""},               // 72
    {"Smoothness constraint (dm and m: 1; dm-only: 2)", " 1 ", "#constrain_to_starting", ""},          // 73
    {"Constrain to reference model (Yes: 1; No: 2)", " 2 ", "#constrain_to_ref", ""},                  // 74
    {"Maximum Number Inversion Iterations-Rho", " 15 ", "#max_num_iterations_rho", ""},                // 75
    {"Maximum Number Inversion Iterations-IP", " 15 ", "#max_num_iterations_ip", ""},                  // 76
    {"Maximum Internal Inverse PCG Iterations-Rho", " 15 ", "#max_internal_pcg_rho", ""},              // 77
    {"Maximum Internal Inverse PCG Iterations-IP", " 15 ", "#max_internal_pcg_ip", ""},                // 78
    {"Tolerance for Inverse PCG iterations-Rho", "0.001 ", "#inv_pcg_tolerance_rho", ""},              // 79
    {"Tolerance for Inverse PCG iterations-IP", "0.001 ", "#inv_pcg_tolerance_ip", ""},                // 80
    {"Factor <1 for choosing optimal Roughness Factor-Rho", " 0.9 ", "#optimal_rough_factor_rho", ""}, // 81
    {"Factor <1 for choosing optimal Roughness Factor-IP", " 0.9 ", "#optimal_rough_factor_ip", ""},   // 82
    {"Multiplier for Changing Roughness Factor-Rho", " 10.0 ", "#rough_multiplier_rho", ""},           // 83
    {"Multiplier for Changing Roughness Factor-IP", " 10.0 ", "#rough_multiplier_ip", ""},             // 84
    {"Initial Roughness Factor-Rho", " 10 ", "#initial_rough_rho", ""},                                // 85
    {"Initial Roughness Factor-IP", " 10 ", "#initial_rough_ip", ""},                                  // 86
    {"Constant Value for Param X Weights", " 1 ", "#x_rough_weight", ""},                              // 87
    {"Constant Value for Param Y Weights", " 1 ", "#y_rough_weight", ""},                              // 88
    {"Constant Value for Param Z Weights", " 0.1", "#z_rough_weight", ""},                             // 89
    {"Noise", "Noise", "", ""},                                                                        // 90
    {"Rho Data Percent Errors (%)", " 5 ", "#res_noise_percent", ""},                                  // 91
    {"Rho Data Constant Error Term", " 0.0001 ", "#res_noise_constant", ""},                           // 92
    {"IP Data Percent Errors (%)", " 5 ", "#ip_noise_percent", ""},                                    // 93
    {"IP Data Constant Error Term", " 0.00001 ", "#ip_noise_constant", ""},                            // 94
    {"Use robust inversion (data errors reweight): 1; No: 2", " 1 ", "#use_robust_inv", ""},           // 95
    {"Number of reweight iterations-Rho", " 3 ", "#reweight_iterations_rho", ""},                      // 96
    {"Number of reweight iterations-IP", " 3 ", "#reweight_iterations_ip", ""},                        // 97
    {"Global parameters", "Global parameters", "", ""},                                                // 98
    {"Plot bounds: -X +X -Y +Y [-Z +Z] or [Depth of inv]", "0.0 10.0 0.0 10.0 -5.0 0.0", "#plot_bounds",
     ""},                                                                                      // 99
    {"Save inverted model for each iteration (Yes: 1; No: 2)", " 1 ", "#save_iterations", ""}, // 100
    {"Export full mesh for each iteration (Yes: 1; No: 2)", " 2 ", "#save_full_mesh", ""},     // 101
    {"Number of CPU threads", " 1 ", "#pc_num_core", ""},                                      // 102
};

// Each block has up to four lines, and a nullptr ends a shorter one. Block 0 uses all four places
// and so has no end mark; the loop in initSettingsTables stops at the array's end there.
const char *const kMeshHeaderLines[8][4] = {
    {"hexa", "#", "# NN", "#"},
    {"#", "# NE", "#", nullptr},
    {"#", "# NP", "#", nullptr},
    {"#", "# NQ", "#", nullptr},
    {"#", "# Nodes coordinates", "#", "#         X          Y           Z       Flag"},
    {"#", "# Elements-resistivity", "#", nullptr},
    {"#", "# Electrodes coordinates", "#", "# CABLE     #         X            Y           Z"},
    {"#", "# Quadrupoles", "#", "#    #   cab A       A   cab B       B   cab M       M   cab N       N"},
};

constexpr std::uint32_t kButtonFaceColour = 0x8000000F;

} // namespace

// Numbers outside 0 to 102 throw, so -1 and 103 are both refused before the array is touched. The
// reference points into static storage and stays valid for the whole run.
const SettingsItem &settingsItem(int k) {
    if (k < 0 || k >= kSettingItemCount)
        throw std::out_of_range("settings item " + std::to_string(k));
    return kItems[k];
}

// Takes an item number, not a grid row: the forward solver group is item 64 but stands in row 62
// of the default grid. The title item 0 is no group, and a number outside the table gives false
// instead of throwing. A new group needs a case here, or its row is neither merged nor bold.
bool isGroupHeader(int k) {
    switch (k) {
    case item::kElectrodeFormatGroup:
    case item::kDataFormatGroup:
    case item::kTopographyFormatGroup:
    case item::kMeshGroup:
    case item::kStartingModelGroup:
    case item::kForwardSolverGroup:
    case item::kInversionGroup:
    case item::kNoiseGroup:
    case item::kGlobalGroup:
        return true;
    default:
        return false;
    }
}

// Puts the project's flags and tables back to their starting state without touching a grid, so
// values already shown stay until buildSettingsGrid runs. Calling it again overwrites the tables
// with the same built-in texts.
void initSettingsTables(Project &p) {
    p.elecLoaded = p.dataLoaded = p.meshPresent = p.resModelImported = p.ipModelImported = false;
    p.hasDataVi = p.hasDataIp = p.hasDataStdVi = p.hasDataStdIp = false;
    p.hasDataCalcVi = p.hasDataCalcIp = p.hasDataCalcStdVi = p.hasDataCalcStdIp = false;
    SettingsTables &t = p.tables;
    // Set before the header blocks are joined below, since they take their line breaks from this
    // field.
    t.crLf = "\r\n";
    t.numSettingItems = kSettingItemCount;
    // The argument is the upper bound, not the count: valid indices run from 0 to 103, and the
    // loop fills 0 to 102.
    t.itemDescription.redim(kSettingItemCount);
    t.itemDefault.redim(kSettingItemCount);
    for (int k = 0; k < kSettingItemCount; ++k) {
        t.itemDescription(k) = kItems[k].description;
        t.itemDefault(k) = kItems[k].defaultText;
    }
    // The default is text with blanks around it; " 2 " reads as the number 2, which means no, so
    // modelIp ends up false.
    if (leadingNumber(t.itemDefault(item::kModelIp)) == 2)
        p.modelIp = false;
    // Gives indices 0 to 10, of which the loop fills 0 to 7.
    t.meshFileHeaders.redim(10);
    for (int e = 0; e < 8; ++e) {
        std::string block;
        for (const char *line : kMeshHeaderLines[e]) {
            if (!line)
                break;
            // The break goes in front of every line but the first, so a block has no break at its
            // end. Block 1 becomes "#", break, "# NE", break, "#".
            if (!block.empty())
                block += t.crLf;
            block += line;
        }
        t.meshFileHeaders(e) = block;
    }
    t.panelBackColor = kButtonFaceColour;
}

// Writes the tables into the grid, one row per item except the two anomaly lists, whose rows are
// added one by one as anomalies are stated. Row and item number therefore drift apart: items 0 to
// 57 stand in the row of their own number, items 59 to 61 one row higher and items 63 to 102 two
// rows higher. Item 70, for example, is in row 68.
void buildSettingsGrid(Project &p, quarvo::Grid &grid) {
    const SettingsTables &t = p.tables;
    // The 2 taken off here matches the two items the loop skips; both must change together, or
    // rows stay blank or run past the end.
    grid.resize(t.numSettingItems - 2, 2);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setColWidth(0, 5000);
    grid.setColWidth(1, 4000);
    int row = 0;
    for (int k = 0; k < t.numSettingItems; ++k) {
        if (k == item::kResAnomaly || k == item::kIpAnomaly)
            continue;
        grid.setText(row, 0, t.itemDescription(k));
        grid.setText(row, 1, t.itemDefault(k));
        const bool group = isGroupHeader(k);
        // Set for ordinary rows as well, with false, so that a grid used before does not keep the
        // look of an earlier group row.
        grid.setRowMerged(row, group);
        grid.setBold(row, 0, group);
        ++row;
    }
    // Only the address is kept, so the grid must outlive every later use of the settings through
    // this project.
    p.settingsGrid = &grid;
}

// The project keeps the addresses of the grid and the log and owns neither. Values typed into the
// grid before are replaced by the defaults, because the grid is built anew from freshly filled
// tables.
void loadWorkForm(Project &p, quarvo::Grid &grid, ErrorLog *log, quarvo::Prompt *prompt) {
    p.settingsGrid = &grid;
    p.sharedParser = LineParser();
    // Done after the parser is replaced, since the assignment above would discard a beep set
    // earlier. The callback holds the bare pointer, so the prompt must live as long as the shared
    // parser may beep.
    if (prompt)
        p.sharedParser.setBeep([prompt] { prompt->beep(); });
    p.logBox = log;
    initSettingsTables(p);
    buildSettingsGrid(p, grid);
}

// Walks the grid from the top by moving its current cell and stops at the first match, so of
// several anomaly rows with the same description the uppermost is found. A result of 0 is
// ambiguous: it stands for the title row as well as for no match, and a caller that must tell them
// apart has to treat 0 as absent, as clearAnomalyRows does.
int findSettingRow(Project &p, const std::string &description, int restoreCol) {
    quarvo::Grid &grid = p.grid();
    // The comparison below reads the current cell, so the description column has to be current
    // during the search.
    grid.setCol(0);
    const int n = grid.rows();
    int found = 0;
    for (int r = 0; r < n; ++r) {
        grid.setRow(r);
        if (grid.text() == description) {
            found = r;
            break;
        }
    }
    // Reached after a match and after a miss alike, so the caller can count on the column in both
    // cases.
    grid.setCol(restoreCol);
    return found;
}

// Gives the text as it stands in the grid, blanks included; callers that need a number pass it
// through leadingNumber.
std::string settingValue(Project &p, int k) {
    const int row = findSettingRow(p, p.tables.itemDescription(k), 1);
    // Needed for a miss: the search then leaves the last row current but returns 0, and without
    // this line the value of the last item would be read in place of the title row's text.
    p.grid().setRow(row);
    return p.grid().text();
}

// Stores the text unchecked, so range checks belong to the caller. The item needs a row of its
// own: items 58 and 62 have none until an anomaly is added, and the lookup would then yield row 0.
void setSettingValue(Project &p, int k, const std::string &text) {
    const int row = findSettingRow(p, p.tables.itemDescription(k), 1);
    p.grid().setRow(row);
    p.grid().setText(text);
}

// The single point where a missing work form is caught: settingValue, setSettingValue and
// findSettingRow all reach the grid through here and so throw instead of following a null pointer.
quarvo::Grid &Project::grid() const {
    if (!settingsGrid)
        throw std::logic_error("No settings grid: no work form is open");
    return *settingsGrid;
}

// Can be const because the log is reached through a pointer that itself does not change.
void Project::logError(std::int32_t number, const std::string &source, const std::string &description) const {
    logTo(logBox, number, source, description);
}

// Keeps the flag and the text of item 70 in step, using that item's own codes: 1 for yes, 2 for
// no. With no grid set only the flag changes; the test for the pointer keeps grid() from throwing.
// With a grid, its current cell moves to the value of item 70.
void ipCheckBoxChanged(Project &p, bool ticked) {
    p.modelIp = ticked;
    if (p.settingsGrid)
        setSettingValue(p, item::kModelIp, ticked ? "1" : "2");
}
