#include "engine/config/keys.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/config/checks.h"
#include "engine/config/settings.h"
#include "engine/core/messages.h"

namespace {

enum class Kind {
    Ignored,            // accepted with any value, changes nothing
    PositiveInteger,    // scalar integer > 0
    NonNegativeInteger, // scalar integer >= 0
    Number,
    PositiveNumber,
    RelaxationFactor,
    Column,         // written from 1 (-1 absent), stored from 0
    PositiveColumn, // as Column, but cannot be made absent
    YesNoFlag,
    UsedFlag,
    SimpleInversion,
    NumberList,
    PositiveNumberList,
    BackgroundList, // positive numbers, at least one
    BoundsList,
    BoundaryCodes,
    PositiveIntegerList,
    NonNegativeIntegerList,
    EntityColumns,
    EntityNames,
    LayerRef,
    ResAnomaly,
    ResAnomalyFlat,
    IpAnomaly,
    IpAnomalyFlat,
    BoreholeAnomaly,
};

using IntegerMember = std::int64_t EngineSettings::*;
using RealMember = double EngineSettings::*;
using FlagMember = bool EngineSettings::*;
using RealListMember = DoubleVector EngineSettings::*;
using IndexListMember = IndexVector EngineSettings::*;
using Member =
    std::variant<std::monostate, IntegerMember, RealMember, FlagMember, RealListMember, IndexListMember>;

struct KeyEntry {
    Kind kind;
    Member member;
};

using KeyTable = std::unordered_map<std::u16string, KeyEntry>;

const KeyTable &keyTable() {
    using S = EngineSettings;
    static const KeyTable table = [] {
        KeyTable t;
        auto add = [&t](const char *key, Kind kind, Member member = {}) {
            t.emplace(WString(key).units(), KeyEntry{kind, member});
        };
        // Header lines: the reader skips them; here they change nothing either.
        add("version_number", Kind::Ignored);
        add("date", Kind::Ignored);

        add("elec_no_cable", Kind::UsedFlag, &S::elec_no_cable);
        add("elec_cable_col", Kind::Column, &S::elec_cable_col);
        add("elec_id_col", Kind::PositiveColumn, &S::elec_id_col);
        add("elec_x_col", Kind::PositiveColumn, &S::elec_x_col);
        add("elec_y_col", Kind::PositiveColumn, &S::elec_y_col);
        add("elec_z_col", Kind::PositiveColumn, &S::elec_z_col);
        add("elec_elev_col", Kind::Column, &S::elec_elev_col);
        add("elec_type_col", Kind::Column, &S::elec_type_col);
        add("elec_tx_col", Kind::Column, &S::elec_tx_col);
        add("elec_rx_col", Kind::Column, &S::elec_rx_col);
        add("elec_skip_col", Kind::Column, &S::elec_skip_col);
        add("elec_roll_col", Kind::Column, &S::elec_roll_col);

        add("data_id_col", Kind::Column, &S::data_id_col);
        add("data_a_cable_col", Kind::Column, &S::data_a_cable_col);
        add("data_a_elec_col", Kind::Column, &S::data_a_elec_col);
        add("data_b_cable_col", Kind::Column, &S::data_b_cable_col);
        add("data_b_elec_col", Kind::Column, &S::data_b_elec_col);
        add("data_m_cable_col", Kind::Column, &S::data_m_cable_col);
        add("data_m_elec_col", Kind::Column, &S::data_m_elec_col);
        add("data_n_cable_col", Kind::Column, &S::data_n_cable_col);
        add("data_n_elec_col", Kind::Column, &S::data_n_elec_col);
        add("data_quad_x_col", Kind::Column, &S::data_quad_x_col);
        add("data_quad_y_col", Kind::Column, &S::data_quad_y_col);
        add("data_quad_z_col", Kind::Column, &S::data_quad_z_col);
        add("data_geom_fact_col", Kind::Column, &S::data_geom_fact_col);
        add("data_res_col", Kind::Column, &S::data_res_col);
        add("data_ip_wind_col", Kind::Column, &S::data_ip_wind_col);
        add("data_i_curr_col", Kind::Column, &S::data_i_curr_col);
        add("data_skip_col", Kind::Column, &S::data_skip_col);
        add("data_std_res_col", Kind::Column, &S::data_std_res_col);
        add("data_std_ip_col", Kind::Column, &S::data_std_ip_col);
        add("data_calc_res_col", Kind::Column, &S::data_calc_res_col);
        add("data_calc_ip_col", Kind::Column, &S::data_calc_ip_col);
        add("data_calc_std_res_col", Kind::Column, &S::data_calc_std_res_col);
        add("data_calc_std_ip_col", Kind::Column, &S::data_calc_std_ip_col);
        add("data_ip_scale", Kind::PositiveNumber, &S::data_ip_scale);
        add("data_appres", Kind::YesNoFlag, &S::data_appres);

        add("topo_x_col", Kind::PositiveColumn, &S::topo_x_col);
        add("topo_y_col", Kind::PositiveColumn, &S::topo_y_col);
        add("topo_z_col", Kind::PositiveColumn, &S::topo_z_col);
        add("layer_x_col", Kind::PositiveColumn, &S::layer_x_col);
        add("layer_y_col", Kind::PositiveColumn, &S::layer_y_col);
        add("layer_z_col", Kind::PositiveColumn, &S::layer_z_col);
        add("layer_ref", Kind::LayerRef);

        add("mesh_type", Kind::Ignored);
        add("dim_grid_x", Kind::PositiveNumberList, &S::dim_grid_x);
        add("dim_grid_y", Kind::PositiveNumberList, &S::dim_grid_y);
        add("dim_grid_z", Kind::PositiveNumberList, &S::dim_grid_z);
        add("foreground_x_min", Kind::Number, &S::foreground_x_min);
        add("foreground_x_max", Kind::NumberList, &S::foreground_x_max);
        add("foreground_y_min", Kind::Number, &S::foreground_y_min);
        add("foreground_y_max", Kind::NumberList, &S::foreground_y_max);
        add("foreground_z_min", Kind::Number, &S::foreground_z_min);
        add("foreground_z_max", Kind::NumberList, &S::foreground_z_max);
        add("pads_x_min", Kind::NonNegativeIntegerList, &S::pads_x_min);
        add("pads_x_max", Kind::NonNegativeIntegerList, &S::pads_x_max);
        add("pads_y_min", Kind::NonNegativeIntegerList, &S::pads_y_min);
        add("pads_y_max", Kind::NonNegativeIntegerList, &S::pads_y_max);
        add("pads_z_min", Kind::NonNegativeIntegerList, &S::pads_z_min);
        add("pads_z_max", Kind::NonNegativeIntegerList, &S::pads_z_max);
        add("flat_grid", Kind::YesNoFlag, &S::flat_grid);
        add("use_elec_in_topography", Kind::YesNoFlag, &S::use_elec_in_topography);
        add("update_z_surface_electrodes", Kind::YesNoFlag, &S::update_z_surface_electrodes);
        add("flat_z_bottom", Kind::YesNoFlag, &S::flat_z_bottom);
        add("depth_of_investigation", Kind::PositiveNumberList, &S::depth_of_investigation);
        add("adapt_grid_to_electrodes", Kind::YesNoFlag, &S::adapt_grid_to_electrodes);

        add("resistivity_model_type", Kind::Ignored);
        add("background_res", Kind::BackgroundList, &S::background_res);
        add("ip_model_type", Kind::Ignored);
        add("background_ip", Kind::BackgroundList, &S::background_ip);
        add("res_anomaly", Kind::ResAnomaly);
        add("res_anomaly_to_flat_grid", Kind::ResAnomalyFlat);
        add("ip_anomaly", Kind::IpAnomaly);
        add("ip_anomaly_to_flat_grid", Kind::IpAnomalyFlat);
        add("borehole_res_anomaly", Kind::BoreholeAnomaly);
        add("add_anomalies_to_flat_grid", Kind::YesNoFlag, &S::add_anomalies_to_flat_grid);
        add("mesh_node_x_size", Kind::NonNegativeInteger, &S::mesh_node_x_size);
        add("mesh_node_y_size", Kind::NonNegativeInteger, &S::mesh_node_y_size);
        add("mesh_node_z_size", Kind::NonNegativeInteger, &S::mesh_node_z_size);
        add("mesh_node_x_col", Kind::PositiveColumn, &S::mesh_node_x_col);
        add("mesh_node_y_col", Kind::PositiveColumn, &S::mesh_node_y_col);
        add("mesh_node_z_col", Kind::PositiveColumn, &S::mesh_node_z_col);
        add("mesh_node_type_col", Kind::PositiveColumn, &S::mesh_node_type_col);
        add("model_res_col", Kind::Column, &S::model_res_col);
        add("model_ip_col", Kind::Column, &S::model_ip_col);
        add("model_sensitivity_col", Kind::Column, &S::model_sensitivity_col);
        add("model_entity_col", Kind::EntityColumns);
        add("model_entity_name", Kind::EntityNames);

        add("pc_num_core", Kind::PositiveInteger, &S::pc_num_core);

        add("boundary_conds", Kind::BoundaryCodes, &S::boundary_conds);
        add("forw_ssor_omega", Kind::RelaxationFactor, &S::forw_ssor_omega);
        add("forw_tolerance", Kind::PositiveNumber, &S::forw_tolerance);
        add("forw_max_iterations", Kind::PositiveInteger, &S::forw_max_iterations);
        add("skip_tx_electrodes_with_no_rx", Kind::YesNoFlag, &S::skip_tx_electrodes_with_no_rx);
        add("model_ip", Kind::YesNoFlag, &S::model_ip);

        add("rough_trials_iter", Kind::PositiveIntegerList, &S::rough_trials_iter);
        add("simple_inversion", Kind::SimpleInversion, &S::simple_inversion);
        add("constrain_to_starting", Kind::YesNoFlag, &S::constrain_to_starting);
        add("constrain_to_ref", Kind::YesNoFlag, &S::constrain_to_ref);
        add("max_num_iterations_rho", Kind::NonNegativeInteger, &S::max_num_iterations_rho);
        add("max_num_iterations_ip", Kind::NonNegativeInteger, &S::max_num_iterations_ip);
        add("max_internal_pcg_rho", Kind::PositiveInteger, &S::max_internal_pcg_rho);
        add("max_internal_pcg_ip", Kind::PositiveInteger, &S::max_internal_pcg_ip);
        add("inv_pcg_tolerance_rho", Kind::PositiveNumber, &S::inv_pcg_tolerance_rho);
        add("inv_pcg_tolerance_ip", Kind::PositiveNumber, &S::inv_pcg_tolerance_ip);
        add("optimal_rough_factor_rho", Kind::PositiveNumber, &S::optimal_rough_factor_rho);
        add("optimal_rough_factor_ip", Kind::PositiveNumber, &S::optimal_rough_factor_ip);
        add("rough_multiplier_rho", Kind::PositiveNumber, &S::rough_multiplier_rho);
        add("rough_multiplier_ip", Kind::PositiveNumber, &S::rough_multiplier_ip);
        add("initial_rough_rho", Kind::PositiveNumber, &S::initial_rough_rho);
        add("initial_rough_ip", Kind::PositiveNumber, &S::initial_rough_ip);
        add("x_rough_weight", Kind::PositiveNumber, &S::x_rough_weight);
        add("y_rough_weight", Kind::PositiveNumber, &S::y_rough_weight);
        add("z_rough_weight", Kind::PositiveNumber, &S::z_rough_weight);

        add("res_noise_percent", Kind::PositiveNumber, &S::res_noise_percent);
        add("res_noise_constant", Kind::PositiveNumber, &S::res_noise_constant);
        add("ip_noise_percent", Kind::PositiveNumber, &S::ip_noise_percent);
        add("ip_noise_constant", Kind::PositiveNumber, &S::ip_noise_constant);
        add("use_robust_inv", Kind::YesNoFlag, &S::use_robust_inv);
        add("reweight_iterations_rho", Kind::PositiveInteger, &S::reweight_iterations_rho);
        add("reweight_iterations_ip", Kind::PositiveInteger, &S::reweight_iterations_ip);

        add("plot_bounds", Kind::BoundsList, &S::plot_bounds);
        add("save_iterations", Kind::YesNoFlag, &S::save_iterations);
        add("save_full_mesh", Kind::YesNoFlag, &S::save_full_mesh);
        return t;
    }();
    return table;
}

KeyLineResult result(bool ok) {
    return ok ? KeyLineResult::Stored : KeyLineResult::Refused;
}

KeyLineResult refusedMemory() {
    logError(WString(msg::memory));
    return KeyLineResult::Refused;
}

// A checked list replaces its member.
template <class List, class Check>
KeyLineResult storeList(const WString &key, const WString &value, List &member, Check check) {
    List scratch;
    if (!check(key, value, scratch))
        return KeyLineResult::Refused;
    member = std::move(scratch);
    return KeyLineResult::Stored;
}

KeyLineResult storeColumn(const WString &key, const WString &value, std::int64_t &member, bool mayBeAbsent) {
    std::int64_t n = 0;
    bool ok = mayBeAbsent ? parseColumnIndex(key, value, n) : parsePositiveInteger(key, value, n);
    if (!ok)
        return KeyLineResult::Refused;
    member = n == -1 ? -1 : n - 1;
    return KeyLineResult::Stored;
}

KeyLineResult storeLayerRef(const WString &key, const WString &value, EngineSettings &s) {
    DoubleVector point;
    if (!parseNumberList(key, value, point))
        return KeyLineResult::Refused;
    if (point.count() == 1 && point[0] == -1.0) {
        point.clear();
    } else if (point.count() != 0 && point.count() != 2) {
        logError(WString("Error: Needed 2 values (coordinate x and y) for ") + key);
        return KeyLineResult::Refused;
    }
    s.layer_ref = std::move(point);
    return KeyLineResult::Stored;
}

// Each stored anomaly adds one column to its list; a form that the key has no list for passes the
// check and is dropped.
KeyLineResult storeAnomaly(const WString &key, const WString &value, Kind kind, EngineSettings &s) {
    bool boreholeForm =
        kind == Kind::ResAnomaly || kind == Kind::ResAnomalyFlat || kind == Kind::BoreholeAnomaly;
    DoubleMatrix box, borehole;
    if (!parseAnomalyBox(key, value, box, boreholeForm ? &borehole : nullptr))
        return KeyLineResult::Refused;
    DoubleMatrix *target = nullptr;
    DoubleMatrix *column = &box;
    if (box.hasData()) {
        if (kind == Kind::ResAnomalyFlat || kind == Kind::IpAnomalyFlat)
            box(0, 0) = 1.0;
        if (kind == Kind::ResAnomaly || kind == Kind::ResAnomalyFlat)
            target = &s.res_anomaly_boxes;
        else if (kind == Kind::IpAnomaly || kind == Kind::IpAnomalyFlat)
            target = &s.ip_anomaly_boxes;
    } else if (borehole.hasData()) {
        column = &borehole;
        if (kind == Kind::ResAnomaly || kind == Kind::BoreholeAnomaly)
            target = &s.borehole_res_anomalies;
    }
    if (target && !target->appendColumns(*column))
        return refusedMemory();
    return KeyLineResult::Stored;
}

} // namespace

KeyLineResult storeKeyLine(const WString &key, const WString &value) {
    const KeyTable &table = keyTable();
    auto found = table.find(key.units());
    if (found == table.end())
        return KeyLineResult::Unknown;
    const KeyEntry &entry = found->second;
    EngineSettings &s = engineSettings();
    auto integer = [&]() -> std::int64_t & { return s.*std::get<IntegerMember>(entry.member); };
    auto real = [&]() -> double & { return s.*std::get<RealMember>(entry.member); };
    auto flag = [&]() -> bool & { return s.*std::get<FlagMember>(entry.member); };
    auto realList = [&]() -> DoubleVector & { return s.*std::get<RealListMember>(entry.member); };
    auto indexList = [&]() -> IndexVector & { return s.*std::get<IndexListMember>(entry.member); };

    switch (entry.kind) {
    case Kind::Ignored:
        return KeyLineResult::Stored;
    case Kind::PositiveInteger:
        return result(parsePositiveInteger(key, value, integer()));
    case Kind::NonNegativeInteger:
        return result(parseNonNegativeInteger(key, value, integer()));
    case Kind::Number:
        return result(parseNumber(key, value, real()));
    case Kind::PositiveNumber:
        return result(parsePositiveNumber(key, value, real()));
    case Kind::RelaxationFactor:
        return result(parseRelaxationFactor(key, value, real()));
    case Kind::Column:
        return storeColumn(key, value, integer(), true);
    case Kind::PositiveColumn:
        return storeColumn(key, value, integer(), false);
    case Kind::YesNoFlag:
        return result(parseYesNoFlag(key, value, flag()));
    case Kind::UsedFlag:
        return result(parseUsedFlag(key, value, flag()));
    case Kind::SimpleInversion:
        if (!parseYesNoFlag(key, value, flag()))
            return KeyLineResult::Refused;
        s.simple_inversion_given = true;
        return KeyLineResult::Stored;
    case Kind::NumberList:
        return storeList(key, value, realList(), parseNumberList);
    case Kind::PositiveNumberList:
        return storeList(key, value, realList(), parsePositiveNumberList);
    case Kind::BackgroundList:
        return storeList(key, value, realList(), parseNonEmptyPositiveNumberList);
    case Kind::BoundsList:
        return storeList(key, value, realList(), parseBoundsList);
    case Kind::BoundaryCodes:
        return storeList(key, value, indexList(), parseBoundaryCodes);
    case Kind::PositiveIntegerList:
        return storeList(key, value, indexList(), parsePositiveIntegerList);
    case Kind::NonNegativeIntegerList:
        return storeList(key, value, indexList(), parseNonNegativeIntegerList);
    case Kind::EntityColumns: {
        IndexVector columns;
        if (!parsePositiveIntegerList(key, value, columns))
            return KeyLineResult::Refused;
        IndexVector stored = columns.minusOne();
        if (stored.count() != columns.count())
            return refusedMemory();
        s.model_entity_col = std::move(stored);
        return KeyLineResult::Stored;
    }
    case Kind::EntityNames:
        return storeList(key, value, s.model_entity_name, parseWordList);
    case Kind::LayerRef:
        return storeLayerRef(key, value, s);
    case Kind::ResAnomaly:
    case Kind::ResAnomalyFlat:
    case Kind::IpAnomaly:
    case Kind::IpAnomalyFlat:
    case Kind::BoreholeAnomaly:
        return storeAnomaly(key, value, entry.kind, s);
    }
    return KeyLineResult::Unknown;
}
