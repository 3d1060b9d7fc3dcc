#include "engine/config/settings.h"

#include <gtest/gtest.h>

namespace {
const IndexVector defaultPads{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
} // namespace

// Columns are held counted from 0: a file's default column 1 is held as 0.
TEST(EngineSettingsDefaults, ColumnsAndFormatSettings) {
    const EngineSettings s;
    EXPECT_TRUE(s.elec_no_cable);
    EXPECT_EQ((IndexVector{s.elec_cable_col, s.elec_id_col, s.elec_x_col, s.elec_y_col, s.elec_z_col,
                           s.elec_elev_col, s.elec_type_col, s.elec_tx_col, s.elec_rx_col, s.elec_skip_col,
                           s.elec_roll_col}),
              (IndexVector{0, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(
        (IndexVector{
            s.data_id_col,        s.data_a_cable_col,      s.data_a_elec_col,     s.data_b_cable_col,
            s.data_b_elec_col,    s.data_m_cable_col,      s.data_m_elec_col,     s.data_n_cable_col,
            s.data_n_elec_col,    s.data_quad_x_col,       s.data_quad_y_col,     s.data_quad_z_col,
            s.data_geom_fact_col, s.data_res_col,          s.data_ip_wind_col,    s.data_i_curr_col,
            s.data_skip_col,      s.data_std_res_col,      s.data_std_ip_col,     s.data_calc_res_col,
            s.data_calc_ip_col,   s.data_calc_std_res_col, s.data_calc_std_ip_col}),
        (IndexVector{0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -1, -1, -1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(s.data_ip_scale, 1000.0);
    EXPECT_TRUE(s.data_appres);
    EXPECT_EQ(
        (IndexVector{s.topo_x_col, s.topo_y_col, s.topo_z_col, s.layer_x_col, s.layer_y_col, s.layer_z_col}),
        (IndexVector{0, 1, 2, 0, 1, 2}));
    EXPECT_TRUE(s.layer_ref.isEmpty());
    EXPECT_EQ((IndexVector{s.mesh_node_x_size, s.mesh_node_y_size, s.mesh_node_z_size, s.mesh_node_x_col,
                           s.mesh_node_y_col, s.mesh_node_z_col, s.mesh_node_type_col, s.model_res_col,
                           s.model_ip_col, s.model_sensitivity_col}),
              (IndexVector{0, 0, 0, 0, 1, 2, -1, 0, 1, 2}));
    EXPECT_TRUE(s.model_entity_col.isEmpty());
    EXPECT_TRUE(s.model_entity_name.isEmpty());
}

TEST(EngineSettingsDefaults, MeshModelAndSolverSettings) {
    const EngineSettings s;
    EXPECT_EQ(s.mesh_type, 0u);
    EXPECT_EQ(s.resistivity_model_type, 0u);
    EXPECT_EQ(s.ip_model_type, 0u);
    EXPECT_EQ(s.dim_grid_x, DoubleVector{0.5});
    EXPECT_EQ(s.dim_grid_y, DoubleVector{0.5});
    EXPECT_EQ(s.dim_grid_z, DoubleVector{0.5});
    EXPECT_EQ(s.foreground_x_min, 0.0);
    EXPECT_EQ(s.foreground_y_min, 0.0);
    EXPECT_EQ(s.foreground_z_min, -5.0);
    EXPECT_EQ(s.foreground_x_max, DoubleVector{10});
    EXPECT_EQ(s.foreground_y_max, DoubleVector{10});
    EXPECT_EQ(s.foreground_z_max, DoubleVector{0});
    for (const IndexVector *pads :
         {&s.pads_x_min, &s.pads_x_max, &s.pads_y_min, &s.pads_y_max, &s.pads_z_min})
        EXPECT_EQ(*pads, defaultPads);
    EXPECT_EQ(s.pads_z_max, IndexVector{0});
    EXPECT_FALSE(s.flat_grid);
    EXPECT_TRUE(s.use_elec_in_topography);
    EXPECT_TRUE(s.update_z_surface_electrodes);
    EXPECT_TRUE(s.flat_z_bottom);
    EXPECT_EQ(s.depth_of_investigation, DoubleVector{10});
    EXPECT_TRUE(s.adapt_grid_to_electrodes);

    EXPECT_EQ(s.background_res, DoubleVector{100});
    EXPECT_EQ(s.background_ip, DoubleVector{0.01});
    EXPECT_TRUE(s.res_anomaly_boxes.isEmpty());
    EXPECT_TRUE(s.ip_anomaly_boxes.isEmpty());
    EXPECT_TRUE(s.borehole_res_anomalies.isEmpty());
    EXPECT_FALSE(s.add_anomalies_to_flat_grid);

    EXPECT_EQ(s.pc_num_core, 1);
    EXPECT_EQ(s.boundary_conds, (IndexVector{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(s.forw_ssor_omega, 1.6);
    EXPECT_EQ(s.forw_tolerance, 1e-7);
    EXPECT_EQ(s.forw_max_iterations, 400);
    EXPECT_FALSE(s.skip_tx_electrodes_with_no_rx);
    EXPECT_FALSE(s.model_ip);
}

TEST(EngineSettingsDefaults, InversionNoiseAndOutputSettings) {
    const EngineSettings s;
    EXPECT_EQ(s.rough_trials_iter, (IndexVector{4, 1}));
    EXPECT_FALSE(s.simple_inversion);
    EXPECT_FALSE(s.simple_inversion_given);
    EXPECT_TRUE(s.constrain_to_starting);
    EXPECT_FALSE(s.constrain_to_ref);
    EXPECT_EQ((IndexVector{s.max_num_iterations_rho, s.max_num_iterations_ip, s.max_internal_pcg_rho,
                           s.max_internal_pcg_ip, s.reweight_iterations_rho, s.reweight_iterations_ip}),
              (IndexVector{15, 15, 15, 15, 3, 3}));
    EXPECT_EQ((DoubleVector{s.inv_pcg_tolerance_rho, s.inv_pcg_tolerance_ip, s.optimal_rough_factor_rho,
                            s.optimal_rough_factor_ip, s.rough_multiplier_rho, s.rough_multiplier_ip,
                            s.initial_rough_rho, s.initial_rough_ip, s.x_rough_weight, s.y_rough_weight,
                            s.z_rough_weight}),
              (DoubleVector{0.001, 0.001, 0.9, 0.9, 10, 10, 10, 10, 1, 1, 0.1}));
    EXPECT_TRUE(s.rough_anomaly.isEmpty());
    EXPECT_EQ(
        (DoubleVector{s.res_noise_percent, s.res_noise_constant, s.ip_noise_percent, s.ip_noise_constant}),
        (DoubleVector{1, 0.0001, 5, 0.00001}));
    EXPECT_TRUE(s.use_robust_inv);
    EXPECT_EQ(s.plot_bounds, (DoubleVector{0, 10, 0, 10, -5, 0}));
    EXPECT_TRUE(s.save_iterations);
    EXPECT_FALSE(s.save_full_mesh);
}

TEST(EngineSettingsDefaults, TheProcessWideInstanceIsOneObject) {
    EXPECT_EQ(&engineSettings(), &engineSettings());
}

TEST(RoughnessTrials, FollowTheListThenItsLastElementThenTheSimpleInversionFlag) {
    EngineSettings s;
    s.rough_trials_iter = IndexVector{2, 1, 1};
    EXPECT_EQ(roughnessTrials(s, 0), 2);
    EXPECT_EQ(roughnessTrials(s, 1), 1);
    EXPECT_EQ(roughnessTrials(s, 100), 1);
    s.rough_trials_iter = IndexVector{3};
    EXPECT_EQ(roughnessTrials(s, 7), 3);

    s.rough_trials_iter.clear();
    EXPECT_EQ(roughnessTrials(s, 0), 1); // no simple_inversion line read
    s.simple_inversion = true;
    EXPECT_EQ(roughnessTrials(s, 0), 1); // the flag alone does not count
    s.simple_inversion_given = true;
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 1), 1);
    s.simple_inversion = false;
    EXPECT_EQ(roughnessTrials(s, 0), 4);
    EXPECT_EQ(roughnessTrials(s, 9), 4);
}
