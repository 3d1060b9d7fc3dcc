/*
 * Judges the numbers given for a configuration key and returns the first reason to refuse them, or
 * nullopt when they are accepted. A key is first mapped to a rule by a constant table;
 * refusalOfNumbers then checks each number it reads for finiteness and, under integer rules,
 * wholeness, before a list goes to listRefusal and a scalar to boundRefusal. Anomalies have no
 * entry in the table and go through anomalyRefusal, which hands a radius on to radiusRefusal.
 * decimalWordValue is the step from text to number. The order of the tests matters throughout,
 * because it decides which refusal is reported when a value breaks several rules.
 */
#include "engine/config/rules/keyrules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <unordered_map>

namespace keyrules {

namespace {

using R = ValueRule;

// The table is built on the first call and is constant afterwards; initialization of a local
// static is thread-safe. Its string_view keys point to string literals, which live as long as the
// program, so a key built at run time must not be added this way.
const std::unordered_map<std::string_view, ValueRule> &ruleTable() {
    static const std::unordered_map<std::string_view, ValueRule> kRules = {
        {"elec_no_cable", R::UsedFlag},
        {"elec_cable_col", R::Column},
        {"elec_id_col", R::PositiveInteger},
        {"elec_x_col", R::PositiveInteger},
        {"elec_y_col", R::PositiveInteger},
        {"elec_z_col", R::PositiveInteger},
        {"elec_elev_col", R::Column},
        {"elec_type_col", R::Column},
        {"elec_tx_col", R::Column},
        {"elec_rx_col", R::Column},
        {"elec_skip_col", R::Column},
        {"elec_roll_col", R::Column},
        {"data_id_col", R::Column},
        {"data_a_cable_col", R::Column},
        {"data_a_elec_col", R::Column},
        {"data_b_cable_col", R::Column},
        {"data_b_elec_col", R::Column},
        {"data_m_cable_col", R::Column},
        {"data_m_elec_col", R::Column},
        {"data_n_cable_col", R::Column},
        {"data_n_elec_col", R::Column},
        {"data_quad_x_col", R::Column},
        {"data_quad_y_col", R::Column},
        {"data_quad_z_col", R::Column},
        {"data_geom_fact_col", R::Column},
        {"data_res_col", R::Column},
        {"data_ip_wind_col", R::Column},
        {"data_i_curr_col", R::Column},
        {"data_skip_col", R::Column},
        {"data_std_res_col", R::Column},
        {"data_std_ip_col", R::Column},
        {"data_calc_res_col", R::Column},
        {"data_calc_ip_col", R::Column},
        {"data_calc_std_res_col", R::Column},
        {"data_calc_std_ip_col", R::Column},
        {"data_ip_scale", R::PositiveNumber},
        {"data_appres", R::YesNoFlag},
        {"topo_x_col", R::PositiveInteger},
        {"topo_y_col", R::PositiveInteger},
        {"topo_z_col", R::PositiveInteger},
        {"layer_x_col", R::PositiveInteger},
        {"layer_y_col", R::PositiveInteger},
        {"layer_z_col", R::PositiveInteger},
        {"dim_grid_x", R::PositiveNumberList},
        {"dim_grid_y", R::PositiveNumberList},
        {"dim_grid_z", R::PositiveNumberList},
        {"foreground_x_min", R::Number},
        {"foreground_x_max", R::NumberList},
        {"foreground_y_min", R::Number},
        {"foreground_y_max", R::NumberList},
        {"foreground_z_min", R::Number},
        {"foreground_z_max", R::NumberList},
        {"pads_x_min", R::NonNegativeIntegerList},
        {"pads_x_max", R::NonNegativeIntegerList},
        {"pads_y_min", R::NonNegativeIntegerList},
        {"pads_y_max", R::NonNegativeIntegerList},
        {"pads_z_min", R::NonNegativeIntegerList},
        {"pads_z_max", R::NonNegativeIntegerList},
        {"flat_grid", R::YesNoFlag},
        {"use_elec_in_topography", R::YesNoFlag},
        {"update_z_surface_electrodes", R::YesNoFlag},
        {"flat_z_bottom", R::YesNoFlag},
        {"depth_of_investigation", R::DepthList},
        {"adapt_grid_to_electrodes", R::YesNoFlag},
        {"background_res", R::NonEmptyPositiveNumberList},
        {"background_ip", R::NonEmptyPositiveNumberList},
        {"add_anomalies_to_flat_grid", R::YesNoFlag},
        {"mesh_node_x_size", R::NonNegativeInteger},
        {"mesh_node_y_size", R::NonNegativeInteger},
        {"mesh_node_z_size", R::NonNegativeInteger},
        {"mesh_node_x_col", R::PositiveInteger},
        {"mesh_node_y_col", R::PositiveInteger},
        {"mesh_node_z_col", R::PositiveInteger},
        {"mesh_node_type_col", R::PositiveInteger},
        {"model_res_col", R::Column},
        {"model_ip_col", R::Column},
        {"model_sensitivity_col", R::Column},
        {"pc_num_core", R::PositiveInteger},
        {"boundary_conds", R::BoundaryCodes},
        {"forw_ssor_omega", R::RelaxationFactor},
        {"forw_tolerance", R::PositiveNumber},
        {"forw_max_iterations", R::PositiveInteger},
        {"skip_tx_electrodes_with_no_rx", R::YesNoFlag},
        {"model_ip", R::YesNoFlag},
        {"simple_inversion", R::YesNoFlag},
        {"rough_trials_iter", R::PositiveIntegerList},
        {"constrain_to_starting", R::YesNoFlag},
        {"constrain_to_ref", R::YesNoFlag},
        {"max_num_iterations_rho", R::NonNegativeInteger},
        {"max_num_iterations_ip", R::NonNegativeInteger},
        {"max_internal_pcg_rho", R::PositiveInteger},
        {"max_internal_pcg_ip", R::PositiveInteger},
        {"inv_pcg_tolerance_rho", R::PositiveNumber},
        {"inv_pcg_tolerance_ip", R::PositiveNumber},
        {"optimal_rough_factor_rho", R::PositiveNumber},
        {"optimal_rough_factor_ip", R::PositiveNumber},
        {"rough_multiplier_rho", R::PositiveNumber},
        {"rough_multiplier_ip", R::PositiveNumber},
        {"initial_rough_rho", R::PositiveNumber},
        {"initial_rough_ip", R::PositiveNumber},
        {"x_rough_weight", R::PositiveNumber},
        {"y_rough_weight", R::PositiveNumber},
        {"z_rough_weight", R::PositiveNumber},
        {"res_noise_percent", R::PositiveNumber},
        {"res_noise_constant", R::PositiveNumber},
        {"ip_noise_percent", R::PositiveNumber},
        {"ip_noise_constant", R::PositiveNumber},
        {"use_robust_inv", R::YesNoFlag},
        {"reweight_iterations_rho", R::PositiveInteger},
        {"reweight_iterations_ip", R::PositiveInteger},
        {"plot_bounds", R::BoundsList},
        {"save_iterations", R::YesNoFlag},
        {"save_full_mesh", R::YesNoFlag},
    };
    return kRules;
}

// Applies the test in list order and stops at the first element that breaks it. An empty list
// breaks nothing, so a rule that needs elements has to test for that itself.
template <class T, class Breaks>
std::optional<Refusal> firstBreaking(std::span<const T> list, Breaks breaks) {
    for (const T x : list)
        if (const std::optional<Refusal> refusal = breaks(x))
            return refusal;
    return std::nullopt;
}

template <class T> std::optional<Refusal> listRefusalOf(ValueRule rule, std::span<const T> list) {
    // The conversion to double may round integers above 2 to the 53, but the bounds lie between 0
    // and 2, so rounding cannot change the answer.
    const auto bound = [rule](T x) { return boundRefusal(rule, static_cast<double>(x)); };
    switch (rule) {
    case R::NumberList:
    case R::PositiveNumberList:
    case R::PositiveIntegerList:
    case R::NonNegativeIntegerList:
        return firstBreaking(list, bound);
    case R::DepthList:
        // All signs are checked before any depth is compared with kMaxDepth, so 2e7 followed by -1
        // gives OnlyPositive, not DepthTooLarge.
        if (const std::optional<Refusal> refusal = firstBreaking(list, bound))
            return refusal;
        return firstBreaking(list, [](T x) {
            return x <= kMaxDepth ? std::nullopt : std::optional<Refusal>(Refusal::DepthTooLarge);
        });
    case R::NonEmptyPositiveNumberList:
        if (list.empty())
            return Refusal::NoNumericValue;
        return firstBreaking(list, bound);
    case R::BoundsList:
    case R::BoundaryCodes:
        // The count comes first because the boundary test below reads five elements from the start
        // of the list.
        if (list.size() != 5 && list.size() != 6)
            return Refusal::FiveOrSix;
        // Bounds have only their count checked here; a minimum above its maximum is accepted.
        if (rule == R::BoundsList)
            return std::nullopt;
        if (const std::optional<Refusal> refusal = firstBreaking(list, bound))
            return refusal;
        // The sixth code is left out on purpose: 2 2 2 2 2 0 is refused, while 0 1 1 1 1 is
        // accepted.
        if (std::all_of(list.begin(), list.begin() + 5, [](T code) { return code == 2; }))
            return Refusal::NoBoundaryCondition;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

// The match is exact, with no trimming or change of case: "flat_grid" is found, "Flat_Grid" and
// "#flat_grid" are not.
std::optional<ValueRule> valueRuleOfKey(std::string_view key) {
    const auto found = ruleTable().find(key);
    if (found == ruleTable().end())
        return std::nullopt;
    return found->second;
}

// A rule not named here counts as real, and refusalOfNumbers would then let fractions through.
// BoundaryCodes belongs both here and in isListRule.
bool isIntegerRule(ValueRule rule) {
    switch (rule) {
    case R::PositiveInteger:
    case R::NonNegativeInteger:
    case R::Column:
    case R::YesNoFlag:
    case R::UsedFlag:
    case R::BoundaryCodes:
    case R::PositiveIntegerList:
    case R::NonNegativeIntegerList:
        return true;
    default:
        return false;
    }
}

// Keep this in step with listRefusalOf: a rule named here without a case there falls to its
// default and accepts every finite list, apart from the wholeness test of integer rules.
bool isListRule(ValueRule rule) {
    switch (rule) {
    case R::NumberList:
    case R::PositiveNumberList:
    case R::DepthList:
    case R::NonEmptyPositiveNumberList:
    case R::BoundsList:
    case R::BoundaryCodes:
    case R::PositiveIntegerList:
    case R::NonNegativeIntegerList:
        return true;
    default:
        return false;
    }
}

// Wholeness is not tested here, so 1.5 keeps the Column bound; integerRefusal must run first. The
// switch has no default, which lets a compiler warn about a rule left out.
std::optional<Refusal> boundRefusal(ValueRule rule, double x) {
    // Conditions state what must hold. Comparisons with NaN are false, so every rule with a bound
    // refuses it.
    const auto unless = [](bool kept, Refusal refusal) {
        return kept ? std::nullopt : std::optional<Refusal>(refusal);
    };
    switch (rule) {
    case R::PositiveInteger:
    case R::PositiveNumber:
    case R::PositiveNumberList:
    case R::DepthList:
    case R::NonEmptyPositiveNumberList:
    case R::PositiveIntegerList:
        return unless(x > 0, Refusal::OnlyPositive);
    case R::NonNegativeInteger:
    case R::NonNegativeIntegerList:
        return unless(x >= 0, Refusal::OnlyPositiveOrNull);
    case R::Column:
        return unless(x >= 1 || x == -1, Refusal::ColumnRange);
    case R::YesNoFlag:
        return unless(x == 1 || x == 2, Refusal::YesNoRange);
    case R::UsedFlag:
        return unless(x == 1 || x == -1, Refusal::UsedFlagRange);
    case R::RelaxationFactor:
        return unless(x > 0 && x < 2, Refusal::RelaxationRange);
    case R::BoundaryCodes:
        return unless(x >= 0 && x <= 2, Refusal::BoundaryCodeRange);
    case R::Number:
    case R::NumberList:
    case R::BoundsList:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Refusal> listRefusal(ValueRule rule, std::span<const double> list) {
    return listRefusalOf(rule, list);
}

// Both overloads share one template, so integers and reals get the same refusals in the same
// order.
std::optional<Refusal> listRefusal(ValueRule rule, std::span<const std::int64_t> list) {
    return listRefusalOf(rule, list);
}

std::optional<Refusal> refusalOfNumbers(ValueRule rule, std::span<const double> numbers) {
    // A scalar is its value's first number; what follows it is not read.
    const std::size_t read = isListRule(rule) ? numbers.size() : std::min<std::size_t>(numbers.size(), 1);
    // This loop finishes before any count or bound is tested: -1 followed by 1.5 under
    // PositiveIntegerList gives WholeOnly, not OnlyPositive.
    for (std::size_t i = 0; i < read; ++i) {
        if (!std::isfinite(numbers[i]))
            return Refusal::NoNumericValue;
        if (isIntegerRule(rule))
            if (const std::optional<Refusal> refusal = integerRefusal(numbers[i]))
                return refusal;
    }
    if (isListRule(rule))
        return listRefusal(rule, numbers);
    // An empty list has already been judged by its own rule; an empty scalar must stop here, since
    // front() needs an element.
    if (numbers.empty())
        return Refusal::NoNumericValue;
    return boundRefusal(rule, numbers.front());
}

std::optional<double> decimalWordValue(std::string_view word) {
    // A word of this form has at least one digit, so reading its first character below is valid.
    // The form also keeps out "inf" and "nan", which from_chars would accept.
    if (!isDecimalWord(word))
        return std::nullopt;
    const char *first = word.data();
    const char *last = word.data() + word.size();
    // from_chars takes a leading minus but not a plus, so "+2.5e1" is read from the 2 and gives
    // 25.
    if (*first == '+')
        ++first;
    double x = 0;
    const auto [end, error] = std::from_chars(first, last, x);
    // On a range error x keeps its initial 0, so without the error test 1e400 would be read as 0.
    if (error != std::errc() || end != last || !std::isfinite(x))
        return std::nullopt;
    return x;
}

std::optional<Refusal> radiusRefusal(const AnomalyLimits &limits, double radius) {
    // Written as a negation so that NaN is refused too.
    if (!(radius > 0))
        return Refusal::PositiveRadius;
    int extended = 0;
    // Limits 1 1 0 0 -3 -1 differ by 0, 0 and 2, which counts one extended axis and passes; a box
    // such as 0 1 0 1 -2 -1 counts three and is refused.
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (std::fabs(limits[2 * axis + 1] - limits[2 * axis]) > kNoExtent)
            ++extended;
    if (extended != 1)
        return Refusal::OneDimensionalBorehole;
    return std::nullopt;
}

std::optional<Refusal> anomalyRefusal(std::span<const double> numbers, bool radiusAllowed) {
    // The count guards every index used below, and eight numbers get past it only where a radius
    // is allowed.
    if (radiusAllowed ? numbers.size() != 7 && numbers.size() != 8 : numbers.size() != 7)
        return radiusAllowed ? Refusal::SevenOrEight : Refusal::SevenOnly;
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (numbers[2 * axis] > numbers[2 * axis + 1])
            return Refusal::BadLimits;
    if (numbers[6] < 0)
        return Refusal::OnlyPositiveOrNull;
    if (numbers.size() == 8) {
        AnomalyLimits limits{};
        std::copy(numbers.begin(), numbers.begin() + 6, limits.begin());
        return radiusRefusal(limits, numbers[7]);
    }
    return std::nullopt;
}

// 2 to the 63: the first value that a signed 64-bit integer cannot hold.
constexpr double kIntegerLimit = 9223372036854775808.0;

// Finiteness goes first: NaN differs from its own truncation and would otherwise be reported as
// WholeOnly, and infinity as TooLarge.
std::optional<Refusal> integerRefusal(double x) {
    if (!std::isfinite(x))
        return Refusal::NoNumericValue;
    if (x != std::trunc(x))
        return Refusal::WholeOnly;
    // Doubles this large are all whole, so 1e300 gets past the test above and is refused here. The
    // comparison is strict and symmetric: 2 to the 63 and its negative are both refused, and
    // whatever passes can be converted to a signed 64-bit integer.
    if (!(std::fabs(x) < kIntegerLimit))
        return Refusal::TooLarge;
    return std::nullopt;
}

} // namespace keyrules
