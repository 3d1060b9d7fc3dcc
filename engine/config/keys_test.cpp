#include "engine/config/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/config/settings.h"

namespace {

class KeyLines : public ::testing::Test {
protected:
    void SetUp() override { engineSettings() = EngineSettings{}; }
    void TearDown() override { engineSettings() = EngineSettings{}; }

    // Stores one line with standard output captured into `console`.
    KeyLineResult store(const char *key, const char *value) {
        ::testing::internal::CaptureStdout();
        KeyLineResult r = storeKeyLine(WString(key), WString(value));
        console = ::testing::internal::GetCapturedStdout();
        return r;
    }

    EngineSettings &s = engineSettings();
    std::string console;
};

using S = EngineSettings;

} // namespace

// Every key lands in its own member: a table entry pointing at a neighbour's member fails here.
TEST_F(KeyLines, EveryKeyStoresIntoItsOwnMember) {
    struct ColumnKey {
        const char *key;
        std::int64_t S::*member;
    };
    const ColumnKey columns[] = {
        {"elec_cable_col", &S::elec_cable_col},
        {"elec_id_col", &S::elec_id_col},
        {"elec_x_col", &S::elec_x_col},
        {"elec_y_col", &S::elec_y_col},
        {"elec_z_col", &S::elec_z_col},
        {"elec_elev_col", &S::elec_elev_col},
        {"elec_type_col", &S::elec_type_col},
        {"elec_tx_col", &S::elec_tx_col},
        {"elec_rx_col", &S::elec_rx_col},
        {"elec_skip_col", &S::elec_skip_col},
        {"elec_roll_col", &S::elec_roll_col},
        {"data_id_col", &S::data_id_col},
        {"data_a_cable_col", &S::data_a_cable_col},
        {"data_a_elec_col", &S::data_a_elec_col},
        {"data_b_cable_col", &S::data_b_cable_col},
        {"data_b_elec_col", &S::data_b_elec_col},
        {"data_m_cable_col", &S::data_m_cable_col},
        {"data_m_elec_col", &S::data_m_elec_col},
        {"data_n_cable_col", &S::data_n_cable_col},
        {"data_n_elec_col", &S::data_n_elec_col},
        {"data_quad_x_col", &S::data_quad_x_col},
        {"data_quad_y_col", &S::data_quad_y_col},
        {"data_quad_z_col", &S::data_quad_z_col},
        {"data_geom_fact_col", &S::data_geom_fact_col},
        {"data_res_col", &S::data_res_col},
        {"data_ip_wind_col", &S::data_ip_wind_col},
        {"data_i_curr_col", &S::data_i_curr_col},
        {"data_skip_col", &S::data_skip_col},
        {"data_std_res_col", &S::data_std_res_col},
        {"data_std_ip_col", &S::data_std_ip_col},
        {"data_calc_res_col", &S::data_calc_res_col},
        {"data_calc_ip_col", &S::data_calc_ip_col},
        {"data_calc_std_res_col", &S::data_calc_std_res_col},
        {"data_calc_std_ip_col", &S::data_calc_std_ip_col},
        {"topo_x_col", &S::topo_x_col},
        {"topo_y_col", &S::topo_y_col},
        {"topo_z_col", &S::topo_z_col},
        {"layer_x_col", &S::layer_x_col},
        {"layer_y_col", &S::layer_y_col},
        {"layer_z_col", &S::layer_z_col},
        {"mesh_node_x_col", &S::mesh_node_x_col},
        {"mesh_node_y_col", &S::mesh_node_y_col},
        {"mesh_node_z_col", &S::mesh_node_z_col},
        {"mesh_node_type_col", &S::mesh_node_type_col},
        {"model_res_col", &S::model_res_col},
        {"model_ip_col", &S::model_ip_col},
        {"model_sensitivity_col", &S::model_sensitivity_col},
    };
    EXPECT_EQ(std::size(columns), 47u);
    for (const ColumnKey &c : columns) {
        s = EngineSettings{};
        ASSERT_EQ(store(c.key, "42"), KeyLineResult::Stored) << c.key;
        EXPECT_EQ(s.*c.member, 41) << c.key; // written from 1, held from 0
    }

    struct IntegerKey {
        const char *key;
        std::int64_t S::*member;
    };
    for (IntegerKey c : {IntegerKey{"pc_num_core", &S::pc_num_core},
                         {"forw_max_iterations", &S::forw_max_iterations},
                         {"max_num_iterations_rho", &S::max_num_iterations_rho},
                         {"max_num_iterations_ip", &S::max_num_iterations_ip},
                         {"max_internal_pcg_rho", &S::max_internal_pcg_rho},
                         {"max_internal_pcg_ip", &S::max_internal_pcg_ip},
                         {"reweight_iterations_rho", &S::reweight_iterations_rho},
                         {"reweight_iterations_ip", &S::reweight_iterations_ip},
                         {"mesh_node_x_size", &S::mesh_node_x_size},
                         {"mesh_node_y_size", &S::mesh_node_y_size},
                         {"mesh_node_z_size", &S::mesh_node_z_size}}) {
        s = EngineSettings{};
        ASSERT_EQ(store(c.key, "42"), KeyLineResult::Stored) << c.key;
        EXPECT_EQ(s.*c.member, 42) << c.key;
    }

    struct RealKey {
        const char *key;
        double S::*member;
    };
    for (RealKey c : {RealKey{"data_ip_scale", &S::data_ip_scale},
                      {"foreground_x_min", &S::foreground_x_min},
                      {"foreground_y_min", &S::foreground_y_min},
                      {"foreground_z_min", &S::foreground_z_min},
                      {"forw_ssor_omega", &S::forw_ssor_omega},
                      {"forw_tolerance", &S::forw_tolerance},
                      {"inv_pcg_tolerance_rho", &S::inv_pcg_tolerance_rho},
                      {"inv_pcg_tolerance_ip", &S::inv_pcg_tolerance_ip},
                      {"optimal_rough_factor_rho", &S::optimal_rough_factor_rho},
                      {"optimal_rough_factor_ip", &S::optimal_rough_factor_ip},
                      {"rough_multiplier_rho", &S::rough_multiplier_rho},
                      {"rough_multiplier_ip", &S::rough_multiplier_ip},
                      {"initial_rough_rho", &S::initial_rough_rho},
                      {"initial_rough_ip", &S::initial_rough_ip},
                      {"x_rough_weight", &S::x_rough_weight},
                      {"y_rough_weight", &S::y_rough_weight},
                      {"z_rough_weight", &S::z_rough_weight},
                      {"res_noise_percent", &S::res_noise_percent},
                      {"res_noise_constant", &S::res_noise_constant},
                      {"ip_noise_percent", &S::ip_noise_percent},
                      {"ip_noise_constant", &S::ip_noise_constant}}) {
        s = EngineSettings{};
        ASSERT_EQ(store(c.key, "0.25"), KeyLineResult::Stored) << c.key;
        EXPECT_EQ(s.*c.member, 0.25) << c.key;
    }

    struct FlagKey {
        const char *key;
        bool S::*member;
    };
    for (FlagKey c : {FlagKey{"data_appres", &S::data_appres},
                      {"flat_grid", &S::flat_grid},
                      {"use_elec_in_topography", &S::use_elec_in_topography},
                      {"update_z_surface_electrodes", &S::update_z_surface_electrodes},
                      {"flat_z_bottom", &S::flat_z_bottom},
                      {"adapt_grid_to_electrodes", &S::adapt_grid_to_electrodes},
                      {"add_anomalies_to_flat_grid", &S::add_anomalies_to_flat_grid},
                      {"skip_tx_electrodes_with_no_rx", &S::skip_tx_electrodes_with_no_rx},
                      {"model_ip", &S::model_ip},
                      {"simple_inversion", &S::simple_inversion},
                      {"constrain_to_starting", &S::constrain_to_starting},
                      {"constrain_to_ref", &S::constrain_to_ref},
                      {"use_robust_inv", &S::use_robust_inv},
                      {"save_iterations", &S::save_iterations},
                      {"save_full_mesh", &S::save_full_mesh}}) {
        s = EngineSettings{};
        ASSERT_EQ(store(c.key, "1"), KeyLineResult::Stored) << c.key;
        EXPECT_TRUE(s.*c.member) << c.key;
        ASSERT_EQ(store(c.key, "2"), KeyLineResult::Stored) << c.key;
        EXPECT_FALSE(s.*c.member) << c.key;
    }
    ASSERT_EQ(store("elec_no_cable", "-1"), KeyLineResult::Stored);
    EXPECT_FALSE(s.elec_no_cable);

    struct RealListKey {
        const char *key;
        DoubleVector S::*member;
    };
    for (RealListKey c : {RealListKey{"dim_grid_x", &S::dim_grid_x},
                          {"dim_grid_y", &S::dim_grid_y},
                          {"dim_grid_z", &S::dim_grid_z},
                          {"foreground_x_max", &S::foreground_x_max},
                          {"foreground_y_max", &S::foreground_y_max},
                          {"foreground_z_max", &S::foreground_z_max},
                          {"depth_of_investigation", &S::depth_of_investigation},
                          {"background_res", &S::background_res},
                          {"background_ip", &S::background_ip},
                          {"layer_ref", &S::layer_ref}}) {
        s = EngineSettings{};
        ASSERT_EQ(store(c.key, "0.5\t7"), KeyLineResult::Stored) << c.key;
        EXPECT_EQ(s.*c.member, (DoubleVector{0.5, 7})) << c.key;
    }
    ASSERT_EQ(store("plot_bounds", "1 2 3 4 5"), KeyLineResult::Stored);
    EXPECT_EQ(s.plot_bounds, (DoubleVector{1, 2, 3, 4, 5}));

    struct IndexListKey {
        const char *key;
        IndexVector S::*member;
    };
    for (IndexListKey c : {IndexListKey{"pads_x_min", &S::pads_x_min},
                           {"pads_x_max", &S::pads_x_max},
                           {"pads_y_min", &S::pads_y_min},
                           {"pads_y_max", &S::pads_y_max},
                           {"pads_z_min", &S::pads_z_min},
                           {"pads_z_max", &S::pads_z_max},
                           {"rough_trials_iter", &S::rough_trials_iter}}) {
        s = EngineSettings{};
        ASSERT_EQ(store(c.key, "3 5"), KeyLineResult::Stored) << c.key;
        EXPECT_EQ(s.*c.member, (IndexVector{3, 5})) << c.key;
    }
    ASSERT_EQ(store("boundary_conds", "0 2 0 2 0 1"), KeyLineResult::Stored);
    EXPECT_EQ(s.boundary_conds, (IndexVector{0, 2, 0, 2, 0, 1}));
    ASSERT_EQ(store("model_entity_col", "4 5"), KeyLineResult::Stored);
    EXPECT_EQ(s.model_entity_col, (IndexVector{3, 4}));
    ASSERT_EQ(store("model_entity_name", "Clay Sand"), KeyLineResult::Stored);
    ASSERT_EQ(s.model_entity_name.count(), 2u);
    EXPECT_EQ(s.model_entity_name[1], WString("Sand"));
}

TEST_F(KeyLines, ColumnsAreHeldFromZeroAndSomeCannotBeMadeAbsent) {
    ASSERT_EQ(store("elec_x_col", "7"), KeyLineResult::Stored);
    EXPECT_EQ(s.elec_x_col, 6);
    ASSERT_EQ(store("elec_elev_col", " 4 "), KeyLineResult::Stored);
    EXPECT_EQ(s.elec_elev_col, 3);
    ASSERT_EQ(store("elec_elev_col", "-1"), KeyLineResult::Stored);
    EXPECT_EQ(s.elec_elev_col, -1);
    ASSERT_EQ(store("data_id_col", "1"), KeyLineResult::Stored);
    EXPECT_EQ(s.data_id_col, 0);

    // Positive-integer columns refuse -1 and keep their value.
    ASSERT_EQ(store("mesh_node_type_col", "4"), KeyLineResult::Stored);
    EXPECT_EQ(s.mesh_node_type_col, 3);
    EXPECT_EQ(store("mesh_node_type_col", "-1"), KeyLineResult::Refused);
    EXPECT_EQ(console, "ERR: Error: Only positive values allowed for mesh_node_type_col\r\n");
    EXPECT_EQ(s.mesh_node_type_col, 3);
    EXPECT_EQ(store("elec_id_col", "0"), KeyLineResult::Refused);
    EXPECT_EQ(console, "ERR: Error: Only positive values allowed for elec_id_col\r\n");
    EXPECT_EQ(s.elec_id_col, 1);
    EXPECT_EQ(store("data_res_col", "0"), KeyLineResult::Refused);
    EXPECT_EQ(console, "ERR: Error: Only positive (or -1 if not used) values allowed for data_res_col\r\n");
    EXPECT_EQ(s.data_res_col, 9);
}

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
    s.layer_ref = DoubleVector{5, 7};
    const EngineSettings before = s;
    for (const Case &c : cases) {
        EXPECT_EQ(store(c.key, c.value), KeyLineResult::Refused) << c.key << "=" << c.value;
        EXPECT_EQ(console, c.line);
    }
    EXPECT_EQ(s.pc_num_core, before.pc_num_core);
    EXPECT_EQ(s.forw_tolerance, before.forw_tolerance);
    EXPECT_EQ(s.boundary_conds, before.boundary_conds);
    EXPECT_EQ(s.plot_bounds, before.plot_bounds);
    EXPECT_EQ(s.dim_grid_x, before.dim_grid_x);
    EXPECT_EQ(s.pads_z_max, before.pads_z_max);
    EXPECT_EQ(s.model_entity_col, before.model_entity_col);
    EXPECT_EQ(s.background_res, before.background_res);
    EXPECT_EQ(s.background_ip, before.background_ip);
    EXPECT_EQ(s.layer_ref, before.layer_ref);
    EXPECT_TRUE(s.ip_anomaly_boxes.isEmpty());
    EXPECT_TRUE(s.res_anomaly_boxes.isEmpty());
    EXPECT_TRUE(s.borehole_res_anomalies.isEmpty());
}

TEST_F(KeyLines, ListEdgeForms) {
    ASSERT_EQ(store("boundary_conds", "0 0 0 0 0"), KeyLineResult::Stored);
    EXPECT_EQ(s.boundary_conds, (IndexVector{0, 0, 0, 0, 0, 2}));

    ASSERT_EQ(store("layer_ref", "5 7"), KeyLineResult::Stored);
    EXPECT_EQ(s.layer_ref, (DoubleVector{5, 7}));
    ASSERT_EQ(store("layer_ref", "-1"), KeyLineResult::Stored);
    EXPECT_TRUE(s.layer_ref.isEmpty());
    s.layer_ref = DoubleVector{1, 2};
    ASSERT_EQ(store("layer_ref", ""), KeyLineResult::Stored);
    EXPECT_TRUE(s.layer_ref.isEmpty());

    ASSERT_EQ(store("pads_x_min", ""), KeyLineResult::Stored);
    EXPECT_TRUE(s.pads_x_min.isEmpty());
    ASSERT_EQ(store("model_entity_col", ""), KeyLineResult::Stored);
    EXPECT_TRUE(s.model_entity_col.isEmpty());
    ASSERT_EQ(store("foreground_x_max", "1,5\t2"), KeyLineResult::Stored);
    EXPECT_EQ(s.foreground_x_max, (DoubleVector{1, 2}));
    EXPECT_EQ(console, "");
}

TEST_F(KeyLines, AnomalyLinesAppendColumnsToTheirListsAndNeverReplace) {
    ASSERT_EQ(store("res_anomaly", "0 10 0 10 -5 0 100"), KeyLineResult::Stored);
    ASSERT_EQ(store("res_anomaly_to_flat_grid", "1 2 3 4 -2 -1 50"), KeyLineResult::Stored);
    ASSERT_EQ(store("res_anomaly", "0 20 5 5 -3 -3 100 0.5"), KeyLineResult::Stored);
    ASSERT_EQ(store("borehole_res_anomaly", "1 1 2 2 -9 -1 30 0.2"), KeyLineResult::Stored);
    ASSERT_EQ(store("ip_anomaly", "0 1 0 1 -1 0 0.05"), KeyLineResult::Stored);
    ASSERT_EQ(store("ip_anomaly_to_flat_grid", "0 2 0 2 -2 0 0.1"), KeyLineResult::Stored);
    // Forms that their key keeps no list for pass and are stored nowhere.
    ASSERT_EQ(store("res_anomaly_to_flat_grid", "0 20 5 5 -3 -3 100 0.5"), KeyLineResult::Stored);
    ASSERT_EQ(store("borehole_res_anomaly", "0 10 0 10 -5 0 100"), KeyLineResult::Stored);
    EXPECT_EQ(console, "");

    ASSERT_EQ(s.res_anomaly_boxes.columns(), 2u);
    EXPECT_EQ(s.res_anomaly_boxes.column(0), (DoubleVector{0, 0, 10, 0, 10, -5, 0, 100}));
    EXPECT_EQ(s.res_anomaly_boxes.column(1), (DoubleVector{1, 1, 2, 3, 4, -2, -1, 50}));
    ASSERT_EQ(s.ip_anomaly_boxes.columns(), 2u);
    EXPECT_EQ(s.ip_anomaly_boxes.column(0), (DoubleVector{0, 0, 1, 0, 1, -1, 0, 0.05}));
    EXPECT_EQ(s.ip_anomaly_boxes.column(1), (DoubleVector{1, 0, 2, 0, 2, -2, 0, 0.1}));
    ASSERT_EQ(s.borehole_res_anomalies.columns(), 2u);
    EXPECT_EQ(s.borehole_res_anomalies.column(0), (DoubleVector{0, 20, 5, 5, -3, -3, 100, 0.5}));
    EXPECT_EQ(s.borehole_res_anomalies.column(1), (DoubleVector{1, 1, 2, 2, -9, -1, 30, 0.2}));

    // The same line again adds the same column once more.
    ASSERT_EQ(store("res_anomaly", "0 10 0 10 -5 0 100"), KeyLineResult::Stored);
    ASSERT_EQ(s.res_anomaly_boxes.columns(), 3u);
    EXPECT_EQ(s.res_anomaly_boxes.column(2), s.res_anomaly_boxes.column(0));
    EXPECT_EQ(s.res_anomaly_boxes.rows(), 8u);
}

TEST_F(KeyLines, SimpleInversionIsRememberedAndCountsOnlyWithoutTrialList) {
    ASSERT_EQ(store("simple_inversion", "2"), KeyLineResult::Stored);
    EXPECT_TRUE(s.simple_inversion_given);
    EXPECT_FALSE(s.simple_inversion);
    // The default trial list 4 1 still decides.
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 5), 1);
    ASSERT_EQ(store("rough_trials_iter", ""), KeyLineResult::Stored);
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 3), 4);
    ASSERT_EQ(store("simple_inversion", "1"), KeyLineResult::Stored);
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 1), 1);
    // A refused line does not mark the key as given.
    s = EngineSettings{};
    EXPECT_EQ(store("simple_inversion", "3"), KeyLineResult::Refused);
    EXPECT_FALSE(s.simple_inversion_given);
}

TEST_F(KeyLines, PlaceholderKeysAreAcceptedAndUnknownKeysWriteNothing) {
    for (const char *key :
         {"mesh_type", "resistivity_model_type", "ip_model_type", "version_number", "date"}) {
        EXPECT_EQ(store(key, " 1-Something else"), KeyLineResult::Stored) << key;
        EXPECT_EQ(console, "");
    }
    EXPECT_EQ(s.mesh_type, 0u);
    EXPECT_EQ(s.resistivity_model_type, 0u);
    EXPECT_EQ(s.ip_model_type, 0u);

    for (const char *key : {"elec_cable_id_col", "elec_count", "data_count", "topo_id", "topo_count",
                            "rough_anomaly", "pc_num_cores", "", "PC_NUM_CORE"}) {
        EXPECT_EQ(store(key, "1 2 3"), KeyLineResult::Unknown) << key;
        EXPECT_EQ(console, "");
    }
    EXPECT_TRUE(s.rough_anomaly.isEmpty());
    EXPECT_EQ(s.pc_num_core, 1);
}
