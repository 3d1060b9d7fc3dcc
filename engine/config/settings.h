// The engine's settings: one member per configuration key, each holding its built-in default until a
// loaded file, a settings updater or mesh generation replaces it.
//
// Conventions of the members:
// - column members (names ending in _col, model_entity_col excepted) count columns from 0, -1 for a
//   column that the block does not have; files write them counted from 1;
// - yes/no flags are bool (files write 1 for true and 2 for false; elec_no_cable 1 and -1);
// - the three anomaly lists hold one column of 8 values per anomaly, in the order their lines
//   arrived, and only ever grow:
//   res_anomaly_boxes / ip_anomaly_boxes: flat-grid flag (1 or 0), x min, x max, y min, y max,
//   z min, z max, value (resistivity or chargeability);
//   borehole_res_anomalies: x min, x max, y min, y max, z min, z max, resistivity, radius.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

struct EngineSettings {
    // ---- Electrodes input/output format ----
    bool elec_no_cable = true;
    std::int64_t elec_cable_col = 0;
    std::int64_t elec_id_col = 1;
    std::int64_t elec_x_col = 2;
    std::int64_t elec_y_col = 3;
    std::int64_t elec_z_col = 4;
    std::int64_t elec_elev_col = -1;
    std::int64_t elec_type_col = -1;
    std::int64_t elec_tx_col = -1;
    std::int64_t elec_rx_col = -1;
    std::int64_t elec_skip_col = -1;
    std::int64_t elec_roll_col = -1;

    // ---- Data input/output format ----
    std::int64_t data_id_col = 0;
    std::int64_t data_a_cable_col = 1;
    std::int64_t data_a_elec_col = 2;
    std::int64_t data_b_cable_col = 3;
    std::int64_t data_b_elec_col = 4;
    std::int64_t data_m_cable_col = 5;
    std::int64_t data_m_elec_col = 6;
    std::int64_t data_n_cable_col = 7;
    std::int64_t data_n_elec_col = 8;
    std::int64_t data_quad_x_col = -1;
    std::int64_t data_quad_y_col = -1;
    std::int64_t data_quad_z_col = -1;
    std::int64_t data_geom_fact_col = -1;
    std::int64_t data_res_col = 9;
    std::int64_t data_ip_wind_col = -1;
    std::int64_t data_i_curr_col = -1;
    std::int64_t data_skip_col = -1;
    std::int64_t data_std_res_col = -1;
    std::int64_t data_std_ip_col = -1;
    std::int64_t data_calc_res_col = -1;
    std::int64_t data_calc_ip_col = -1;
    std::int64_t data_calc_std_res_col = -1;
    std::int64_t data_calc_std_ip_col = -1;
    double data_ip_scale = 1000.0;
    // true: resistivity columns hold resistances V/I; false: apparent resistivities.
    bool data_appres = true;

    // ---- Topography input/output format ----
    std::int64_t topo_x_col = 0;
    std::int64_t topo_y_col = 1;
    std::int64_t topo_z_col = 2;
    std::int64_t layer_x_col = 0;
    std::int64_t layer_y_col = 1;
    std::int64_t layer_z_col = 2;
    // Empty, or the point (x, y) where each layer surface takes its reference elevation.
    DoubleVector layer_ref;

    // ---- Mesh settings ----
    std::uint64_t mesh_type = 0; // always 0
    DoubleVector dim_grid_x{0.5};
    DoubleVector dim_grid_y{0.5};
    DoubleVector dim_grid_z{0.5};
    double foreground_x_min = 0.0;
    DoubleVector foreground_x_max{10.0};
    double foreground_y_min = 0.0;
    DoubleVector foreground_y_max{10.0};
    double foreground_z_min = -5.0;
    DoubleVector foreground_z_max{0.0};
    IndexVector pads_x_min{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector pads_x_max{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector pads_y_min{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector pads_y_max{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector pads_z_min{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector pads_z_max{0};
    bool flat_grid = false;
    bool use_elec_in_topography = true;
    bool update_z_surface_electrodes = true;
    bool flat_z_bottom = true;
    // Ends of the successive vertical zones, rising strictly; the last is the total depth.
    DoubleVector depth_of_investigation{10.0};
    bool adapt_grid_to_electrodes = true;

    // ---- Starting model ----
    std::uint64_t resistivity_model_type = 0; // always 0
    DoubleVector background_res{100.0};
    std::uint64_t ip_model_type = 0; // always 0
    DoubleVector background_ip{0.01};
    DoubleMatrix res_anomaly_boxes;      // 8 rows, one column per box
    DoubleMatrix ip_anomaly_boxes;       // 8 rows, one column per box
    DoubleMatrix borehole_res_anomalies; // 8 rows, one column per borehole
    bool add_anomalies_to_flat_grid = false;
    std::int64_t mesh_node_x_size = 0;
    std::int64_t mesh_node_y_size = 0;
    std::int64_t mesh_node_z_size = 0;
    std::int64_t mesh_node_x_col = 0;
    std::int64_t mesh_node_y_col = 1;
    std::int64_t mesh_node_z_col = 2;
    std::int64_t mesh_node_type_col = -1;
    std::int64_t model_res_col = 0;
    std::int64_t model_ip_col = 1;
    std::int64_t model_sensitivity_col = 2;
    IndexVector model_entity_col; // counted from 0, one per entity
    WStringList model_entity_name;

    // ---- Processing parameters ----
    std::int64_t pc_num_core = 1;

    // ---- Forward solver parameters ----
    // One code per face, -x, +x, -y, +y, -z, +z: 0 Dirichlet, 1 mixed, 2 Neumann. Always six.
    IndexVector boundary_conds{1, 1, 1, 1, 1, 2};
    double forw_ssor_omega = 1.6;
    double forw_tolerance = 1e-7;
    std::int64_t forw_max_iterations = 400;
    bool skip_tx_electrodes_with_no_rx = false;
    bool model_ip = false;

    // ---- Inversion parameters ----
    IndexVector rough_trials_iter{4, 1};
    bool simple_inversion = false;
    bool simple_inversion_given = false; // set by every simple_inversion line, never cleared
    bool constrain_to_starting = true;
    bool constrain_to_ref = false;
    std::int64_t max_num_iterations_rho = 15;
    std::int64_t max_num_iterations_ip = 15;
    std::int64_t max_internal_pcg_rho = 15;
    std::int64_t max_internal_pcg_ip = 15;
    double inv_pcg_tolerance_rho = 0.001;
    double inv_pcg_tolerance_ip = 0.001;
    double optimal_rough_factor_rho = 0.9;
    double optimal_rough_factor_ip = 0.9;
    double rough_multiplier_rho = 10.0;
    double rough_multiplier_ip = 10.0;
    double initial_rough_rho = 10.0;
    double initial_rough_ip = 10.0;
    double x_rough_weight = 1.0;
    double y_rough_weight = 1.0;
    double z_rough_weight = 0.1;
    DoubleVector rough_anomaly; // no key fills it

    // ---- Noise parameters ----
    double res_noise_percent = 1.0;
    double res_noise_constant = 0.0001;
    double ip_noise_percent = 5.0;
    double ip_noise_constant = 0.00001;
    bool use_robust_inv = true;
    std::int64_t reweight_iterations_rho = 3;
    std::int64_t reweight_iterations_ip = 3;

    // ---- Saving and plotting parameters ----
    // x min, x max, y min, y max, then z min and z max (6 values) or a depth below the terrain (5).
    DoubleVector plot_bounds{0.0, 10.0, 0.0, 10.0, -5.0, 0.0};
    bool save_iterations = true;
    bool save_full_mesh = false;
};

// The process-wide settings, every default in place before first use.
EngineSettings &engineSettings();

// Number of roughness trials at inversion iteration `iteration` (counted from 0): the matching
// element of rough_trials_iter (its last element beyond its end); with an empty list 1 unless a
// simple_inversion line was read, then 4 at iteration 0 and 1 later (simple) or 4 always.
std::int64_t roughnessTrials(const EngineSettings &settings, std::size_t iteration);
