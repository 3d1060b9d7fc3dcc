/*
 * Turns noise settings and measured deviations into one weight per datum, and supplies the
 * residual arithmetic and the data log line that the inversion builds on. With IP,
 * convertIpToVoltage must run before assignDataWeights, because its marks record which data are
 * absent and which deviations were measured before both facts are overwritten;
 * convertIpFromVoltage reads the same marks afterwards. The weights live in the workspace, where
 * weightedResidual and dotProduct turn them into the misfit and robustReweight changes them
 * between iterations. Deviations stay in the data set.
 */
#include "engine/inversion/dataweights.h"

#include <cmath>

#include "engine/core/matrix.h"
#include "engine/core/messages.h"
#include "engine/core/wstring.h"
#include "engine/inversion/lognumbers.h"

namespace {

// Answers false so that callers can report and fail in one expression, as in `allocate(n) ||
// memoryError()`.
bool memoryError() {
    logError(msg::kMemory);
    return false;
}

// The standard-deviation vector holds one entry per datum (all -1, no measured value, when it had to
// be made so), then `weights` one per datum.
bool prepareStdAndWeights(DoubleVector &std, DoubleVector &weights, std::size_t count) {
    // A vector of the right length keeps its entries, so a sigma written by an earlier call counts
    // as measured in the next one.
    if (std.count() != count) {
        if (!std.allocate(count))
            return memoryError();
        std.fill(-1.0);
    }
    return weights.allocate(count) || memoryError();
}

// sigma of one datum of value v with the standard deviation s from the data file (scaled to the
// datum's unit: `measured`), the relative error `fraction` and the floor `floor`; std becomes sigma
// unless it was measured. Answers the weight 1 / sigma.
double weightOf(double v, double s, double measured, double fraction, double floor, double &std) {
    double sigma;
    // The test uses the unscaled s because `measured` can be negative or 0 for IP, where it is
    // multiplied by the resistance; squaring removes the sign. For v = 100, fraction 0.01, floor
    // 0.0001 and no measured deviation, sigma is sqrt(1 + 1e-8).
    if (s > 0) {
        sigma = std::sqrt(fraction * fraction * v * v + measured * measured + floor * floor);
    } else if (v == 0) {
        // The floor must be above 0 here, or the weight 1 / sigma is not finite.
        sigma = floor;
        std = floor;
    } else {
        sigma = std::sqrt(fraction * fraction * v * v + floor * floor);
        std = sigma;
    }
    return 1 / sigma;
}

// Datum i of a vector of per-datum marks; a mark vector of the wrong length answers by `fallback`.
bool marked(const ByteVector &marks, std::size_t i, std::size_t count, bool fallback) {
    return marks.count() == count ? marks[i] != 0 : fallback;
}

// ratio[i] = values[i] / res[i] x (-scale): the chargeability of an IP voltage.
void chargeabilityRow(DoubleMatrix &table, std::size_t row, const DoubleVector &values,
                      const DoubleVector &res, double scale, const DoubleVector *weights) {
    const std::size_t n = table.columns();
    // Returning early leaves the row as the caller filled it, which is -1 in logDataTable.
    if (values.count() != n || res.count() != n || (weights && weights->count() != n))
        return;
    bool allAbsent = true;
    for (double v : values)
        allAbsent = allAbsent && isAbsentValue(v);
    if (allAbsent)
        return;
    // Undoes convertIpToVoltage: a voltage of -0.5 over a resistance of 100 at scale 1000 gives 5.
    for (std::size_t i = 0; i < n; ++i)
        if (!weights || (*weights)[i] > 0)
            table(row, i) = values[i] / res[i] * -scale;
}

// The table's text with column i holding the table's column order[i] (the table's own order when an
// entry names no column); empty when memory runs out.
WString shownInOrder(const DoubleMatrix &table, const IndexVector &order) {
    for (std::int64_t column : order)
        if (static_cast<std::uint64_t>(column) >= table.columns())
            return table.toText();
    DoubleMatrix shown;
    // allocate takes columns before rows, while element access takes the row first.
    if (!shown.allocate(table.columns(), table.rows()))
        return WString();
    for (std::size_t r = 0; r < table.rows(); ++r)
        for (std::size_t i = 0; i < table.columns(); ++i)
            shown(r, i) = table(r, static_cast<std::size_t>(order[i]));
    return shown.toText();
}

} // namespace

bool convertIpToVoltage(Dataset &dataset, double dataIpScale, IpVoltageMarks &marks) {
    DoubleVector &ip = dataset.chargeability;
    const DoubleVector &res = dataset.resistance;
    const DoubleVector &std = dataset.chargeabilityStd;
    const std::size_t n = ip.count();
    if (!marks.absent.allocate(n) || !marks.measuredStd.allocate(n)) {
        marks.absent.clear();
        marks.measuredStd.clear();
        return memoryError();
    }
    for (std::size_t i = 0; i < n; ++i) {
        // The length test must precede res[i], since the resistances may be fewer than the
        // chargeabilities.
        const bool absent = isAbsentValue(ip[i]) || i >= res.count() || isAbsentValue(res[i]);
        // The value alone cannot tell absence afterwards: R = 100 and m = 10 at scale 1000 give a
        // genuine voltage of -1.
        marks.absent[i] = absent ? 1 : 0;
        // Must be noted now, because assignDataWeights later writes a positive sigma over the
        // unmeasured entries.
        marks.measuredStd[i] = i < std.count() && std[i] > 0 ? 1 : 0;
        ip[i] = absent ? -1.0 : -(res[i] * ip[i]) / dataIpScale;
    }
    return true;
}

bool assignDataWeights(Dataset &dataset, SolverWorkspace &workspace, bool modelIp,
                       const DataNoiseOptions &noise, const IpVoltageMarks &marks) {
    const DoubleVector &res = dataset.resistance;
    const std::size_t n = res.count();
    DoubleVector &stdRes = dataset.resistanceStd;
    DoubleVector &resWeights = workspace.calcResistanceInvStd;
    if (!prepareStdAndWeights(stdRes, resWeights, n))
        return false;
    const double p = noise.resNoisePercent / 100, c = noise.resNoiseConstant;
    for (std::size_t i = 0; i < n; ++i) {
        if (isAbsentValue(res[i]))
            resWeights[i] = 0;
        else
            resWeights[i] = weightOf(res[i], stdRes[i], stdRes[i], p, c, stdRes[i]);
    }
    if (!modelIp)
        return true;

    const DoubleVector &ip = dataset.chargeability;
    DoubleVector &stdIp = dataset.chargeabilityStd;
    DoubleVector &ipWeights = workspace.calcIpInvStd;
    const std::size_t m = ip.count();
    if (!prepareStdAndWeights(stdIp, ipWeights, m))
        return false;
    const double scale = noise.dataIpScale;
    // The percentage is relative and needs no unit change, but the constant does: 0.00001 at scale
    // 1000 becomes 1e-8.
    const double q = noise.ipNoisePercent / 100, d = noise.ipNoiseConstant / scale;
    for (std::size_t i = 0; i < m; ++i) {
        // The marks decide, and the -1 test only stands in when their length differs. A datum
        // beyond the resistances gets weight 0 because the other branch reads res[i].
        if (marked(marks.absent, i, m, isAbsentValue(ip[i])) || i >= n)
            ipWeights[i] = 0;
        else
            ipWeights[i] = weightOf(ip[i], stdIp[i], stdIp[i] * res[i] / scale, q, d, stdIp[i]);
    }
    return true;
}

void convertIpFromVoltage(Dataset &dataset, double dataIpScale, const IpVoltageMarks &marks) {
    const DoubleVector &res = dataset.resistance;
    DoubleVector &stdIp = dataset.chargeabilityStd;
    const std::size_t n = stdIp.count();
    for (std::size_t i = 0; i < n && i < res.count(); ++i) {
        if (marked(marks.absent, i, n, /*fallback=*/false))
            continue;
        const double r = std::abs(res[i]);
        // Tested before the measured mark, so a resistance near 0 zeroes a measured deviation too.
        if (r <= 1e-10)
            stdIp[i] = 0;
        else if (!marked(marks.measuredStd, i, n, /*fallback=*/false))
            stdIp[i] = stdIp[i] * dataIpScale / r;
    }
}

bool weightedResidual(const DoubleVector &computed, const DoubleVector &observed, const DoubleVector &weights,
                      DoubleVector &out) {
    const std::size_t n = observed.count();
    if (!out.allocate(n))
        return memoryError();
    // The driver adds the step solved from this residual to the model, so the sign must stay
    // observed minus computed. A weight of 0 cancels only a finite difference; a NaN passes
    // through to the misfit, which the driver rejects.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = (observed[i] - computed[i]) * weights[i];
    return true;
}

double dotProduct(const DoubleVector &a, const DoubleVector &b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.count(); ++i)
        sum += a[i] * b[i];
    return sum;
}

double robustReweight(const DoubleVector &w0, const DoubleVector &computed, const DoubleVector &observed,
                      DoubleVector &weights, DoubleVector &factors) {
    const std::size_t n = weights.count();
    double before = 0, after = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double e = std::abs(observed[i] - computed[i]);
        before += e * weights[i];
        // The order matters: `before` needs the old weight and `after` the new one. The 1e-20
        // avoids dividing by 0 for a perfect fit. Residuals 1, 1, 1, 100 with weights 1 give 1, 1,
        // 1, 0.1, sums 103 and 13, and f of about 7.92.
        weights[i] = weights[i] / std::sqrt(e * weights[i] + 1e-20);
        after += e * weights[i];
    }
    const double f = before / (after + 1e-20);
    logMessage(WString("  ") + fixed15(f));
    factors.append(f);
    for (std::size_t i = 0; i < n; ++i) {
        weights[i] = f * weights[i];
        // In that example the first three weights are capped at 1 and the outlier ends near 0.79.
        // After capping, the weighted sum can be below `before`.
        if (weights[i] > w0[i])
            weights[i] = w0[i];
    }
    return f;
}

bool logDataTable(const Dataset &dataset, const SolverWorkspace &workspace, double dataIpScale,
                  const IndexVector *order) {
    const DoubleVector &res = dataset.resistance;
    const std::size_t n = res.count();
    DoubleMatrix table;
    WString text;
    // If this allocation fails the text stays empty, yet the IDP line is still written.
    if (table.allocate(n, 4)) {
        table.fill(-1.0);
        for (std::size_t i = 0; i < n; ++i)
            table(0, i) = res[i];
        chargeabilityRow(table, 1, dataset.chargeability, res, dataIpScale, &workspace.calcIpInvStd);
        if (workspace.calcResistance.count() == n)
            for (std::size_t i = 0; i < n; ++i)
                table(2, i) = workspace.calcResistance[i];
        // Computed voltages are divided by computed resistances, and without a weight filter, so a
        // datum with no observed chargeability still shows its computed one.
        chargeabilityRow(table, 3, workspace.calcIpResponse, workspace.calcResistance, dataIpScale, nullptr);
        if (order && order->count() == n)
            text = shownInOrder(table, *order);
        else
            text = table.toText();
    }
    std::u16string line = text.units();
    // Row ends become tabs so that the whole table stays on one log line.
    for (char16_t &unit : line)
        if (unit == u'\r' || unit == u'\n')
            unit = u'\t';
    logCoded("IDP", WString(std::move(line)));
    return true;
}
