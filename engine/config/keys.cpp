/*
 * Keeps one table that ties each configuration key to its settings member, to the way its text is
 * read and to the way it is written. The table is built once, in the order of the builder's calls,
 * and serves both the ordered view of configKeys() and the lookup by name in storeKeyLine(). A key
 * line is looked up, dispatched on the kind of its row and stored in the shared engineSettings().
 * The lookup holds pointers into the table, so the rows must not change once they are built.
 */
#include "engine/config/keys.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/config/checks.h"
#include "engine/config/settings.h"
#include "engine/core/messages.h"

namespace {

using S = EngineSettings;

// The rows are built section by section; each helper appends one row and returns it for the
// dialog set or the layouts to be added.
class KeyTableBuilder {
public:
    // Holds for all rows added until the next call, so it has to come before the first row of a
    // section.
    void section(KeySection section) { section_ = section; }

    // A key checked by its rule, written from the member.
    ConfigKey &value(const char *key, KeyMember member, KeyKind kind = KeyKind::ByRule) {
        // The type of the member decides in storeByRule() whether the text is read as a number, a
        // flag or a list.
        return add(key, kind, member, KeyWrite::Value);
    }
    // The text to write comes from the row, not from the member, so a value read into the member
    // does not alter it.
    ConfigKey &fixed(const char *key, KeyKind kind, KeyMember member, const char *text) {
        ConfigKey &row = add(key, kind, member, KeyWrite::Fixed);
        row.fixedText = text;
        return row;
    }
    // The member holds a column index counted from 0, while the key line counts from 1;
    // storeColumn() converts between them.
    ConfigKey &column(const char *key, std::int64_t S::*member, ColumnBlock block,
                      ColumnGroup group = ColumnGroup::Always) {
        ConfigKey &row = add(key, KeyKind::Column, member, KeyWrite::BlockColumn);
        row.block = block;
        row.group = group;
        return row;
    }
    // The returned reference points into rows_ and may dangle after the next row is added, because
    // the vector can move its elements. Finish one row, including dialogs and layouts, before
    // adding another.
    ConfigKey &add(const char *key, KeyKind kind, KeyMember member, KeyWrite write) {
        rows_.push_back(ConfigKey{key, member, kind, section_, write});
        // storeKeyLine() dereferences this rule for the kinds ByRule, Column and SimpleInversion.
        // A new key of one of these kinds therefore needs a rule that valueRuleOfKey() can find.
        rows_.back().rule = keyrules::valueRuleOfKey(key);
        return rows_.back();
    }

    // Empties the builder, so this is the last call on it.
    std::vector<ConfigKey> take() { return std::move(rows_); }

private:
    KeySection section_ = KeySection::Header;
    // Kept in the order of the calls, which is also the order configKeys() shows.
    std::vector<ConfigKey> rows_;
};

// Replaces the mask of the row instead of adding to it. The same row is returned so that a layout
// can be set in the same statement.
ConfigKey &dialog(ConfigKey &row, unsigned groups) {
    row.dialogs = groups;
    return row;
}

// To add a key, place it under its section() call, give it a member whose type suits its kind, and
// use a name no other row has. A row without dialog() or a layouts assignment keeps the defaults
// of ConfigKey.
std::vector<ConfigKey> buildKeyTable() {
    KeyTableBuilder t;
    using K = KeyKind;
    using B = ColumnBlock;
    using G = ColumnGroup;
    constexpr unsigned kMesh = MeshDialog, kModel = ModelDialog, kForward = ForwardDialog,
                       kInversion = InversionDialog;

    t.section(KeySection::Header);
    // Both header keys are accepted and dropped on reading, so they need no member.
    t.add("version_number", K::Ignored, {}, KeyWrite::Version);
    t.add("date", K::Ignored, {}, KeyWrite::Date);

    t.section(KeySection::Electrodes);
    // Reading still checks and stores a value for this key, although the row carries the fixed
    // text "1" for writing.
    t.fixed("elec_no_cable", K::ByRule, &S::elecNoCable, "1");
    t.column("elec_cable_col", &S::elecCableCol, B::Electrodes);
    t.column("elec_id_col", &S::elecIdCol, B::Electrodes);
    t.column("elec_x_col", &S::elecXCol, B::Electrodes);
    t.column("elec_y_col", &S::elecYCol, B::Electrodes);
    t.column("elec_z_col", &S::elecZCol, B::Electrodes);
    t.column("elec_elev_col", &S::elecElevCol, B::Electrodes);
    t.column("elec_type_col", &S::elecTypeCol, B::Electrodes);
    t.column("elec_tx_col", &S::elecTxCol, B::Electrodes);
    t.column("elec_rx_col", &S::elecRxCol, B::Electrodes);
    t.column("elec_skip_col", &S::elecSkipCol, B::Electrodes);
    t.column("elec_roll_col", &S::elecRollCol, B::Electrodes);

    t.section(KeySection::Data);
    t.column("data_id_col", &S::dataIdCol, B::Data);
    t.column("data_a_cable_col", &S::dataACableCol, B::Data);
    t.column("data_a_elec_col", &S::dataAElecCol, B::Data);
    t.column("data_b_cable_col", &S::dataBCableCol, B::Data);
    t.column("data_b_elec_col", &S::dataBElecCol, B::Data);
    t.column("data_m_cable_col", &S::dataMCableCol, B::Data);
    t.column("data_m_elec_col", &S::dataMElecCol, B::Data);
    t.column("data_n_cable_col", &S::dataNCableCol, B::Data);
    t.column("data_n_elec_col", &S::dataNElecCol, B::Data);
    t.column("data_quad_x_col", &S::dataQuadXCol, B::Data);
    t.column("data_quad_y_col", &S::dataQuadYCol, B::Data);
    t.column("data_quad_z_col", &S::dataQuadZCol, B::Data);
    t.column("data_geom_fact_col", &S::dataGeomFactCol, B::Data);
    // From here on, columns that hold measured or calculated values name the group they depend on.
    // data_skip_col stands among them but keeps the default group Always.
    t.column("data_res_col", &S::dataResCol, B::Data, G::Resistance);
    t.column("data_ip_wind_col", &S::dataIpWindCol, B::Data, G::Chargeability);
    t.column("data_i_curr_col", &S::dataICurrCol, B::Data, G::Current);
    t.column("data_skip_col", &S::dataSkipCol, B::Data);
    t.column("data_std_res_col", &S::dataStdResCol, B::Data, G::ResistanceStd);
    t.column("data_std_ip_col", &S::dataStdIpCol, B::Data, G::ChargeabilityStd);
    t.column("data_calc_res_col", &S::dataCalcResCol, B::Data, G::CalcResistance);
    t.column("data_calc_ip_col", &S::dataCalcIpCol, B::Data, G::CalcIp);
    t.column("data_calc_std_res_col", &S::dataCalcStdResCol, B::Data, G::CalcResistanceStd);
    t.column("data_calc_std_ip_col", &S::dataCalcStdIpCol, B::Data, G::CalcIpStd);
    t.value("data_ip_scale", &S::dataIpScale);
    t.value("data_appres", &S::dataAppres);

    t.section(KeySection::Topography);
    t.column("topo_x_col", &S::topoXCol, B::Topography);
    t.column("topo_y_col", &S::topoYCol, B::Topography);
    t.column("topo_z_col", &S::topoZCol, B::Topography);
    t.column("layer_x_col", &S::layerXCol, B::Layer);
    t.column("layer_y_col", &S::layerYCol, B::Layer);
    t.column("layer_z_col", &S::layerZCol, B::Layer);
    // Has a kind of its own because the value is either a point of two numbers or a single -1,
    // which no plain list rule tells apart here.
    t.add("layer_ref", K::LayerRef, &S::layerRef, KeyWrite::ValueOrMinusOne);

    t.section(KeySection::Mesh);
    // A key line for this key is accepted but leaves the member alone, as with the two model type
    // keys below.
    dialog(t.fixed("mesh_type", K::Ignored, &S::meshType, "0-Standard"), kMesh);
    dialog(t.value("dim_grid_x", &S::dimGridX), kMesh);
    dialog(t.value("dim_grid_y", &S::dimGridY), kMesh);
    dialog(t.value("dim_grid_z", &S::dimGridZ), kMesh);
    dialog(t.value("foreground_x_min", &S::foregroundXMin), kMesh);
    dialog(t.value("foreground_x_max", &S::foregroundXMax), kMesh);
    dialog(t.value("foreground_y_min", &S::foregroundYMin), kMesh);
    dialog(t.value("foreground_y_max", &S::foregroundYMax), kMesh);
    dialog(t.value("foreground_z_min", &S::foregroundZMin), kMesh);
    dialog(t.value("foreground_z_max", &S::foregroundZMax), kMesh);
    dialog(t.value("pads_x_min", &S::padsXMin), kMesh);
    dialog(t.value("pads_x_max", &S::padsXMax), kMesh);
    dialog(t.value("pads_y_min", &S::padsYMin), kMesh);
    dialog(t.value("pads_y_max", &S::padsYMax), kMesh);
    dialog(t.value("pads_z_min", &S::padsZMin), kMesh);
    dialog(t.value("pads_z_max", &S::padsZMax), kMesh);
    dialog(t.value("flat_grid", &S::flatGrid), kMesh);
    dialog(t.value("use_elec_in_topography", &S::useElecInTopography), kMesh);
    dialog(t.value("update_z_surface_electrodes", &S::updateZSurfaceElectrodes), kMesh);
    dialog(t.value("flat_z_bottom", &S::flatZBottom), kMesh);
    dialog(t.value("depth_of_investigation", &S::depthOfInvestigation), kMesh);
    dialog(t.value("adapt_grid_to_electrodes", &S::adaptGridToElectrodes), kMesh);

    // The anomaly lists have keys of their own in the model dialog; the writer writes every
    // anomaly line at the row of res_anomaly.
    t.section(KeySection::StartingModel);
    dialog(t.fixed("resistivity_model_type", K::Ignored, &S::resistivityModelType, "0-Standard"), kModel);
    dialog(t.value("background_res", &S::backgroundRes), kModel);
    dialog(t.fixed("ip_model_type", K::Ignored, &S::ipModelType, "0-Standard"), kModel);
    dialog(t.value("background_ip", &S::backgroundIp), kModel);
    // These two rows share their members with res_anomaly and ip_anomaly. NotRead keeps them out
    // of the lookup, so a key line with either name is answered with Unknown.
    dialog(t.add("res_anomaly_private", K::NotRead, &S::resAnomalyBoxes, KeyWrite::Never), kModel);
    dialog(t.add("ip_anomaly_private", K::NotRead, &S::ipAnomalyBoxes, KeyWrite::Never), kModel);
    t.add("res_anomaly", K::ResAnomaly, &S::resAnomalyBoxes, KeyWrite::AnomalyLines);
    // Fills the same list as res_anomaly. The two are told apart by the 1 that storeAnomaly() puts
    // into element (0, 0) of the column.
    t.add("res_anomaly_to_flat_grid", K::ResAnomalyFlat, &S::resAnomalyBoxes, KeyWrite::WithAnomalyLines);
    t.add("ip_anomaly", K::IpAnomaly, &S::ipAnomalyBoxes, KeyWrite::WithAnomalyLines);
    t.add("ip_anomaly_to_flat_grid", K::IpAnomalyFlat, &S::ipAnomalyBoxes, KeyWrite::WithAnomalyLines);
    // Can be read like any key with a rule, but is marked as never written, so its value does not
    // return to a saved file.
    dialog(t.add("add_anomalies_to_flat_grid", K::ByRule, &S::addAnomaliesToFlatGrid, KeyWrite::Never),
           kModel);
    dialog(t.add("borehole_res_anomaly", K::BoreholeAnomaly, &S::boreholeResAnomalies,
                 KeyWrite::WithAnomalyLines),
           kModel);
    const std::pair<const char *, std::int64_t S::*> sizes[] = {{"mesh_node_x_size", &S::meshNodeXSize},
                                                                {"mesh_node_y_size", &S::meshNodeYSize},
                                                                {"mesh_node_z_size", &S::meshNodeZSize}};
    // The position in sizes becomes the axis of the row: 0 for x, 1 for y and 2 for z. Reordering
    // the array would attach the counts to the wrong axes.
    for (int axis = 0; axis < 3; ++axis) {
        ConfigKey &row = t.add(sizes[axis].first, K::ByRule, sizes[axis].second, KeyWrite::MeshNodeCount);
        row.layouts = LayoutV2;
        row.axis = axis;
    }
    // column() returns the row inside the builder, so the chained assignment changes the table
    // itself and not a copy.
    t.column("mesh_node_x_col", &S::meshNodeXCol, B::MeshNode).layouts = LayoutV2;
    t.column("mesh_node_y_col", &S::meshNodeYCol, B::MeshNode).layouts = LayoutV2;
    t.column("mesh_node_z_col", &S::meshNodeZCol, B::MeshNode).layouts = LayoutV2;
    t.column("mesh_node_type_col", &S::meshNodeTypeCol, B::MeshNode).layouts = LayoutV2;
    t.column("model_res_col", &S::modelResCol, B::Model, G::Conductivity).layouts = LayoutV2;
    t.column("model_ip_col", &S::modelIpCol, B::Model, G::ModelChargeability).layouts = LayoutV2;
    t.column("model_sensitivity_col", &S::modelSensitivityCol, B::Model, G::Sensitivity).layouts = LayoutV2;
    // One key names several columns here, so the member is a list and the row cannot be made with
    // column().
    t.add("model_entity_col", K::EntityColumns, &S::modelEntityCol, KeyWrite::EntityColumns).layouts =
        LayoutV2;
    t.add("model_entity_name", K::EntityNames, &S::modelEntityName, KeyWrite::EntityNames).layouts = LayoutV2;

    t.section(KeySection::Processing);
    t.value("pc_num_core", &S::pcNumCore);

    t.section(KeySection::Forward);
    dialog(t.value("boundary_conds", &S::boundaryConds), kForward);
    dialog(t.value("forw_ssor_omega", &S::forwSsorOmega), kForward);
    dialog(t.value("forw_tolerance", &S::forwTolerance), kForward);
    dialog(t.value("forw_max_iterations", &S::forwMaxIterations), kForward);
    dialog(t.value("skip_tx_electrodes_with_no_rx", &S::skipTxElectrodesWithNoRx), kForward);
    dialog(t.value("model_ip", &S::modelIp), kForward);

    // V1 writes simple_inversion where V2 writes rough_trials_iter.
    t.section(KeySection::Inversion);
    // The separate kind lets the reader record that the key was given at all. The layouts mark
    // does not restrict reading: storeKeyLine() never looks at it, so this key and
    // rough_trials_iter are accepted from a file of either layout.
    dialog(t.value("simple_inversion", &S::simpleInversion, K::SimpleInversion), kInversion).layouts =
        LayoutV1;
    dialog(t.value("rough_trials_iter", &S::roughTrialsIter), kInversion).layouts = LayoutV2;
    dialog(t.value("constrain_to_starting", &S::constrainToStarting), kInversion);
    dialog(t.value("constrain_to_ref", &S::constrainToRef), kInversion);
    dialog(t.value("max_num_iterations_rho", &S::maxNumIterationsRho), kInversion);
    dialog(t.value("max_num_iterations_ip", &S::maxNumIterationsIp), kInversion);
    dialog(t.value("max_internal_pcg_rho", &S::maxInternalPcgRho), kInversion);
    dialog(t.value("max_internal_pcg_ip", &S::maxInternalPcgIp), kInversion);
    dialog(t.value("inv_pcg_tolerance_rho", &S::invPcgToleranceRho), kInversion);
    dialog(t.value("inv_pcg_tolerance_ip", &S::invPcgToleranceIp), kInversion);
    dialog(t.value("optimal_rough_factor_rho", &S::optimalRoughFactorRho), kInversion);
    dialog(t.value("optimal_rough_factor_ip", &S::optimalRoughFactorIp), kInversion);
    dialog(t.value("rough_multiplier_rho", &S::roughMultiplierRho), kInversion);
    dialog(t.value("rough_multiplier_ip", &S::roughMultiplierIp), kInversion);
    dialog(t.value("initial_rough_rho", &S::initialRoughRho), kInversion);
    dialog(t.value("initial_rough_ip", &S::initialRoughIp), kInversion);
    dialog(t.value("x_rough_weight", &S::xRoughWeight), kInversion);
    dialog(t.value("y_rough_weight", &S::yRoughWeight), kInversion);
    dialog(t.value("z_rough_weight", &S::zRoughWeight), kInversion);
    // No key line fills rough_anomaly: the reader takes the key as unknown.
    dialog(t.add("rough_anomaly", K::NotRead, &S::roughAnomaly, KeyWrite::UnlessEmpty), kInversion);

    t.section(KeySection::Noise);
    // Noise and plotting keys have sections of their own in the file but belong to the inversion
    // dialog.
    dialog(t.value("res_noise_percent", &S::resNoisePercent), kInversion);
    dialog(t.value("res_noise_constant", &S::resNoiseConstant), kInversion);
    dialog(t.value("ip_noise_percent", &S::ipNoisePercent), kInversion);
    dialog(t.value("ip_noise_constant", &S::ipNoiseConstant), kInversion);
    dialog(t.value("use_robust_inv", &S::useRobustInv), kInversion);
    dialog(t.value("reweight_iterations_rho", &S::reweightIterationsRho), kInversion);
    dialog(t.value("reweight_iterations_ip", &S::reweightIterationsIp), kInversion);

    t.section(KeySection::Plotting);
    dialog(t.value("plot_bounds", &S::plotBounds), kInversion);
    dialog(t.value("save_iterations", &S::saveIterations), kInversion);
    dialog(t.value("save_full_mesh", &S::saveFullMesh), kInversion);
    return t.take();
}

const std::vector<ConfigKey> &keyRows() {
    // Built on the first call and never changed afterwards. The pointers in readableKeys() and the
    // span from configKeys() depend on that.
    static const std::vector<ConfigKey> kRows = buildKeyTable();
    return kRows;
}

// The rows that a key line can name, by key.
const std::unordered_map<std::u16string, const ConfigKey *> &readableKeys() {
    // The map stores pointers to the rows, not copies. Names are compared unit by unit, so upper
    // and lower case differ. If two readable rows had the same name, emplace would keep the first
    // and the second could never be reached by a key line.
    static const std::unordered_map<std::u16string, const ConfigKey *> kKeysByName = [] {
        std::unordered_map<std::u16string, const ConfigKey *> m;
        for (const ConfigKey &row : keyRows())
            if (row.kind != KeyKind::NotRead)
                m.emplace(WString(row.key).units(), &row);
        return m;
    }();
    return kKeysByName;
}

using IntegerMember = std::int64_t EngineSettings::*;
using RealMember = double EngineSettings::*;
using FlagMember = bool EngineSettings::*;
using RealListMember = DoubleVector EngineSettings::*;
using IndexListMember = IndexVector EngineSettings::*;
using Kind = KeyKind;

// A failed check means that the key is known but its value is not accepted, which callers can tell
// from Unknown.
KeyLineResult result(bool ok) {
    return ok ? KeyLineResult::Stored : KeyLineResult::Refused;
}

// For list operations that fail after the value itself has passed its check, so the message has to
// be logged here.
KeyLineResult refusedMemory() {
    logError(WString(msg::kMemory));
    return KeyLineResult::Refused;
}

// A checked list replaces its member.
template <class List, class Check>
KeyLineResult storeList(const WString &key, const WString &value, List &member, Check check) {
    // The check fills a scratch list, so a refused value leaves the earlier list of the member
    // untouched.
    List scratch;
    if (!check(key, value, scratch))
        return KeyLineResult::Refused;
    member = std::move(scratch);
    return KeyLineResult::Stored;
}

// A number or a list of numbers, read by the key's rule into the member of its type.
KeyLineResult storeByRule(const WString &key, const WString &value, keyrules::ValueRule rule,
                          const KeyMember &member, EngineSettings &s) {
    // The variant holds a pointer to a member, and its type selects the matching overload of
    // parseByRule(). The types must be tested at compile time, because the visitor is instantiated
    // for every alternative, including those the parser does not take. The member is passed
    // directly, without a scratch value as in storeList().
    return std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, IntegerMember> || std::is_same_v<M, RealMember> ||
                          std::is_same_v<M, FlagMember> || std::is_same_v<M, RealListMember> ||
                          std::is_same_v<M, IndexListMember>)
                return result(parseByRule(rule, key, value, s.*m));
            else
                return KeyLineResult::Unknown;
        },
        member);
}

// The rule of a column that may be absent allows -1, which stays -1.
KeyLineResult storeColumn(const WString &key, const WString &value, keyrules::ValueRule rule,
                          std::int64_t &member) {
    // Parsed into a local first, so a refused column number leaves the member as it was.
    std::int64_t n = 0;
    if (!parseByRule(rule, key, value, n))
        return KeyLineResult::Refused;
    // Key lines count columns from 1 and the engine from 0: a 3 is stored as 2 and a 1 as 0.
    // Subtracting from -1 as well would give -2 and lose the mark of an absent column.
    member = n == -1 ? -1 : n - 1;
    return KeyLineResult::Stored;
}

KeyLineResult storeLayerRef(const WString &key, const WString &value, EngineSettings &s) {
    DoubleVector point;
    if (!parseNumberList(key, value, point))
        return KeyLineResult::Refused;
    // A lone -1 stands for no reference point and is stored as an empty list. "10 20" is stored as
    // it is, an empty list passes too, and "5" or three numbers are refused.
    if (point.count() == 1 && point[0] == -1.0) {
        point.clear();
    } else if (point.count() != 0 && point.count() != 2) {
        logError(WString("Error: Needed 2 values (coordinate x and y) for ") + key);
        return KeyLineResult::Refused;
    }
    // Reached after all checks, so a refused line keeps the earlier point.
    s.layerRef = std::move(point);
    return KeyLineResult::Stored;
}

// Each stored anomaly adds one column to its list; a form that the key has no list for passes the
// check and is dropped. The first accepted line of a kind in a reading first empties the lists of that
// kind (resistivity: boxes and boreholes; IP: boxes), so that loading a file again replaces its
// anomalies instead of adding them a second time.
KeyLineResult storeAnomaly(const WString &key, const WString &value, Kind kind, EngineSettings &s,
                           KeyReading *reading) {
    // For the two IP kinds the parser is given no borehole matrix, since there is no IP list that
    // could take one.
    bool boreholeForm =
        kind == Kind::ResAnomaly || kind == Kind::ResAnomalyFlat || kind == Kind::BoreholeAnomaly;
    DoubleMatrix box, borehole;
    // The line is parsed before any list is emptied. A refused first line therefore keeps the
    // anomalies of an earlier load and does not count as the first accepted one.
    if (!parseAnomalyBox(key, value, box, boreholeForm ? &borehole : nullptr))
        return KeyLineResult::Refused;
    const bool ipKind = kind == Kind::IpAnomaly || kind == Kind::IpAnomalyFlat;
    bool *kindRead = nullptr;
    // Without a reading, kindRead stays null and nothing is emptied: each line then adds to what
    // is already there.
    if (reading)
        kindRead = ipKind ? &reading->ipAnomaliesRead : &reading->resistivityAnomaliesRead;
    // With two res_anomaly lines, the first finds the flag false, empties the lists and adds its
    // column; the second finds it true and just adds. A later borehole_res_anomaly line shares
    // this flag, so it does not wipe the boxes just read.
    if (kindRead && !*kindRead) {
        *kindRead = true;
        if (ipKind) {
            s.ipAnomalyBoxes = DoubleMatrix();
        } else {
            // Both lists go together because a res_anomaly line can fill either one. Emptying just
            // one would mix old boreholes with new boxes.
            s.resAnomalyBoxes = DoubleMatrix();
            s.boreholeResAnomalies = DoubleMatrix();
        }
    }
    // Stays null when the key has no list for the form, such as a box under borehole_res_anomaly
    // or a borehole under res_anomaly_to_flat_grid. Such a line is still answered with Stored, and
    // as the first of its kind it has already emptied the lists.
    DoubleMatrix *target = nullptr;
    DoubleMatrix *column = &box;
    if (box.hasData()) {
        // The mark must be set before the column is appended, since the shared list keeps no other
        // trace of which key the box came from.
        if (kind == Kind::ResAnomalyFlat || kind == Kind::IpAnomalyFlat)
            box(0, 0) = 1.0;
        if (kind == Kind::ResAnomaly || kind == Kind::ResAnomalyFlat)
            target = &s.resAnomalyBoxes;
        else if (kind == Kind::IpAnomaly || kind == Kind::IpAnomalyFlat)
            target = &s.ipAnomalyBoxes;
    } else if (borehole.hasData()) {
        column = &borehole;
        if (kind == Kind::ResAnomaly || kind == Kind::BoreholeAnomaly)
            target = &s.boreholeResAnomalies;
    }
    if (target && !target->appendColumns(*column))
        return refusedMemory();
    return KeyLineResult::Stored;
}

} // namespace

// Returns null for the header, which has no title line, and for a value outside the enumeration,
// so callers must test the result before using it.
const char *sectionTitle(KeySection section) {
    switch (section) {
    case KeySection::Header:
        return nullptr;
    case KeySection::Electrodes:
        return "! Electrodes input/output format";
    case KeySection::Data:
        return "! Data input/output format";
    case KeySection::Topography:
        return "! Topography input/output format";
    case KeySection::Mesh:
        return "! Mesh settings";
    case KeySection::StartingModel:
        return "! Starting model";
    case KeySection::Processing:
        return "! Processing parameters";
    case KeySection::Forward:
        return "! Forward solver parameters";
    case KeySection::Inversion:
        return "! Inversion parameters";
    case KeySection::Noise:
        return "! Noise parameters";
    case KeySection::Plotting:
        return "! Saving and Plotting parameters";
    }
    return nullptr;
}

// The span views the static table, so it owns nothing and stays valid after the call.
std::span<const ConfigKey> configKeys() {
    return keyRows();
}

// Stores one key line in the shared settings. Unknown means that no readable row has this name,
// Refused that the value failed its check or memory ran out. Stored also covers keys that are
// accepted and ignored. The reading may be null; it matters to the anomaly kinds alone, which use
// it to find the first line of a load.
KeyLineResult storeKeyLine(const WString &key, const WString &value, KeyReading *reading) {
    const auto &table = readableKeys();
    auto found = table.find(key.units());
    if (found == table.end())
        return KeyLineResult::Unknown;
    const ConfigKey &entry = *found->second;
    EngineSettings &s = engineSettings();
    // These are lambdas so that std::get runs just for the kinds that use them. It throws when the
    // member has another type, so running it for every row would fail on the lists and matrices.
    auto integer = [&]() -> std::int64_t & { return s.*std::get<IntegerMember>(entry.member); };
    auto flag = [&]() -> bool & { return s.*std::get<FlagMember>(entry.member); };

    switch (entry.kind) {
    // The lookup leaves such rows out, so this case is here to complete the switch.
    case Kind::NotRead:
        return KeyLineResult::Unknown;
    case Kind::Ignored:
        return KeyLineResult::Stored;
    case Kind::ByRule:
        return storeByRule(key, value, *entry.rule, entry.member, s);
    case Kind::Column:
        return storeColumn(key, value, *entry.rule, integer());
    case Kind::SimpleInversion:
        if (!parseByRule(*entry.rule, key, value, flag()))
            return KeyLineResult::Refused;
        // Set after the value has passed, so a refused line does not count as given. The flag
        // tells a value from the file apart from the default.
        s.simpleInversionGiven = true;
        return KeyLineResult::Stored;
    case Kind::EntityColumns: {
        IndexVector columns;
        if (!parsePositiveIntegerList(key, value, columns))
            return KeyLineResult::Refused;
        // Column numbers move from counting from 1 to counting from 0, so "4 5" becomes 3 and 4. A
        // result of a different length is taken as a failed allocation, and the member then keeps
        // its old list.
        IndexVector stored = columns.minusOne();
        if (stored.count() != columns.count())
            return refusedMemory();
        s.modelEntityCol = std::move(stored);
        return KeyLineResult::Stored;
    }
    case Kind::EntityNames:
        // The new names replace the old ones as a whole; they are not added to them.
        return storeList(key, value, s.modelEntityName, parseWordList);
    case Kind::LayerRef:
        return storeLayerRef(key, value, s);
    case Kind::ResAnomaly:
    case Kind::ResAnomalyFlat:
    case Kind::IpAnomaly:
    case Kind::IpAnomalyFlat:
    case Kind::BoreholeAnomaly:
        // The five anomaly kinds share one function, which needs the kind to choose the list and
        // the flat mark.
        return storeAnomaly(key, value, entry.kind, s, reading);
    }
    return KeyLineResult::Unknown;
}
