/*
 * Turns a list of values into statistics, equal-width bins, axis ticks and pixel geometry, and
 * turns two filter bars back into value limits. A build sorts a copy of the values, chooses the
 * bins, counts into them and then makes the ticks, in that order because the Y ticks need the
 * highest count; a replot repeats this with the panel's texts. Making the ticks overwrites the
 * stored minimum and maximum of values and counts with the ends of the axes. The geometry
 * therefore follows the axes, while the sorted values keep the true extremes.
 */
#include "mainapp/qc/histogram.h"

#include "mainapp/project/numbers.h"
#include "mainapp/qc/numbertext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qc {

namespace {
// The tokenizer with ':' added to its separators: a run of separators counts as one.
std::vector<std::string> rangeItems(const std::string &text) {
    std::vector<std::string> items;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == ':') {
            // Separators at the start or end give no empty item, so ":10:95" yields two items, not
            // three with a blank start.
            if (!current.empty())
                items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        items.push_back(current);
    return items;
}

// Ticks from "Ticks nr." or from a start:step:end range; empty when fewer than 2 would result.
std::vector<double> ticks(bool range, const std::string &countText, const std::string &rangeText, double lo,
                          double hi, bool integral) {
    std::vector<double> out;
    if (!range) {
        // The comparison is negated so that NaN is refused too, and the upper bound keeps the cast
        // to int and the size of the list within reason.
        const double count = std::nearbyint(leadingNumber(countText));
        if (!(count >= 2) || count > 100000)
            return out;
        const int n = static_cast<int>(count);
        for (int i = 1; i <= n; ++i) {
            // Dividing by n - 1 puts the first tick on lo and the last on hi. With 0, 7 and five
            // integral ticks the raw values 0, 1.75, 3.5, 5.25, 7 become 0, 2, 4, 5, 7.
            const double v =
                integral ? std::fabs(hi - lo) * (i - 1) / (n - 1) + lo : lo + (hi - lo) * (i - 1) / (n - 1);
            out.push_back(integral ? std::nearbyint(v) : v);
        }
        return out;
    }
    const auto items = rangeItems(rangeText);
    const double start = items.size() > 0 ? leadingNumber(items[0]) : 0;
    const double step = items.size() > 1 ? leadingNumber(items[1]) : 0;
    const double end = items.size() > 2 ? leadingNumber(items[2]) : 0;
    if (step == 0)
        return out;
    // The end is reached only when it lies a whole number of steps from the start: 0:10:95 gives
    // floor(9.5) + 1 = 10 ticks, the last at 90. A step pointing away from the end gives a count
    // below 2 and so no ticks.
    const double count = std::floor((end - start) / step) + 1;
    if (!(count >= 2) || count > 100000)
        return out;
    for (int i = 1; i <= static_cast<int>(count); ++i) {
        const double v = (i - 1) * step + start;
        out.push_back(integral ? std::nearbyint(v) : v);
    }
    return out;
}
} // namespace

std::string unitCaptionOf(const std::string &type) {
    if (type == "V/I")
        return "V/I (Ohm)";
    if (type == "V")
        return "V (mV)";
    if (type == "I")
        return "I (mA)";
    if (type == "Rho")
        return "Rho (Ohm m)";
    return type; // "K", "q", "IP"
}

// Also sets how coarse the texts in the boxes are, and those texts are read back for the ticks,
// the bar width and the filters.
int digitsOf(const std::string &type) {
    return type == "V/I" ? 6 : 3;
}

double PlotFrame::axisLeft() const {
    return kAxisMargin;
}
// For a width of 10000 the axis ends at 10000 - 134 = 9866, and the plot inside it runs from 80 to
// 9853.
double PlotFrame::axisRight() const {
    return std::fabs(width - 2 * kAxisMargin);
}
double PlotFrame::axisBottom() const {
    return std::fabs(height - 2 * kAxisMargin);
}
double PlotFrame::axisTop() const {
    return kAxisMargin;
}

std::string Histogram::rounded(double v) const {
    return roundedText(v, digits);
}

HistogramBuild Histogram::build(const std::vector<double> &values, const std::string &type) {
    // Cleared first, so that each early return below leaves the panel hidden even after an earlier
    // successful build.
    built = false;
    typeOfData = type;
    caption = type + " data histogram";
    unitCaption = unitCaptionOf(type);
    digits = digitsOf(type);
    sortedValues = values;
    valueCount = static_cast<std::int32_t>(values.size());
    const std::int32_t n = valueCount;
    if (n == 0)
        return HistogramBuild::Failed;
    // The same ordering as the shared ascending heap sort; equal values are indistinguishable here.
    std::sort(sortedValues.begin(), sortedValues.end());
    minValue = sortedValues.front();
    maxValue = sortedValues.back();
    double sum = 0;
    for (double v : sortedValues)
        sum += v;
    average = sum / n;
    if (n < 2)
        return HistogramBuild::Failed; // the deviation divides zero by zero
    double squares = 0;
    for (double v : sortedValues)
        squares += (v - average) * (v - average);
    standardDeviation = std::sqrt(squares / (n - 1));
    // With an even count the lower of the two middle values is taken, not their mean: 1, 2, 3, 4
    // gives 2.
    median = n % 2 == 0 ? sortedValues[static_cast<std::size_t>(n / 2 - 1)]
                        : sortedValues[static_cast<std::size_t>((n + 1) / 2 - 1)];
    minValueText = rounded(minValue);
    maxValueText = rounded(maxValue);
    averageText = rounded(average);
    medianText = rounded(median);
    deviationText = rounded(standardDeviation);
    // The filter texts are remembered as built; applyLimits compares against them to tell whether
    // a box was edited.
    minFilterText = builtMinFilter_ = minValueText;
    maxFilterText = builtMaxFilter_ = maxValueText;
    if (!defaultBins())
        return HistogramBuild::Failed;
    fillBars();
    if (!loadTicks())
        return HistogramBuild::Failed;
    // By now the minimum and maximum are the first and last tick, so the step shown is the
    // distance between ticks.
    xRangeText = rounded(xTicks.front()) + ":" + roundedText((maxValue - minValue) / (xTicks.size() - 1), 3) +
                 ":" + rounded(xTicks.back());
    yRangeText = numberText(yTicks.front()) + ":" +
                 roundedText(static_cast<double>(maxCount - minCount) / (yTicks.size() - 1), 0) + ":" +
                 numberText(yTicks.back());
    // Distinct values can still give an empty axis, because the ticks start from rounded texts:
    // 1.0001 and 1.0002 both read 1 at three decimals.
    if (maxValue == minValue || maxCount == minCount)
        return HistogramBuild::Failed;
    built = true;
    return HistogramBuild::Built;
}

// Scott's rule gives a first width of 3.5 s / cbrt(n). The bin count is rounded to a whole number
// and the width is then recomputed, so that the bins cover the span exactly. For 1 and 3 the rule
// gives about 3.93, 2 / 3.93 rounds to one bin, and its width becomes 2.
bool Histogram::defaultBins() {
    const double w = 3.5 * standardDeviation / std::cbrt(static_cast<double>(valueCount));
    const double span = std::fabs(sortedValues.back() - sortedValues.front());
    // Equal values have zero deviation and stop here, before the division could give a count that
    // cannot be cast.
    if (!(w > 0) || !std::isfinite(span / w))
        return false;
    const double count = std::nearbyint(span / w);
    if (count < 1 || count > 32767)
        return false;
    barWidth = span / count;
    bins.assign(static_cast<std::size_t>(count), {});
    // A replot reads this rounded text, not the exact width, so its bins can differ slightly from
    // the default ones.
    barWidthText = rounded(barWidth);
    numberLabel = "Number of bins: " + intText(static_cast<long long>(count));
    return true;
}

// Relies on the values being sorted: the cursor only moves forward, so one pass over values and
// bins is enough. Bins include their start and exclude their end, except the last, which includes
// both.
void Histogram::fillBars() {
    const double first = sortedValues.empty() ? 0 : sortedValues.front();
    const std::size_t nb = bins.size();
    for (std::size_t j = 0; j < nb; ++j) {
        bins[j].start = static_cast<double>(j) * barWidth + first;
        bins[j].end = bins[j].start + barWidth;
        bins[j].count = 0;
    }
    std::size_t cursor = 0;
    for (double v : sortedValues) {
        while (cursor < nb) {
            const auto &bin = bins[cursor];
            if ((bin.start <= v && v < bin.end) || (cursor == nb - 1 && v == bin.end))
                break;
            ++cursor;
        }
        // Past the last bin the larger values that remain cannot fit either, so counting stops.
        if (cursor >= nb)
            break;
        ++bins[cursor].count;
    }
}

// Must run after fillBars, whose counts set the top of the Y axis. The ends come from the rounded
// texts of the extremes, so that the axis begins and ends on the numbers the panel shows.
bool Histogram::loadTicks() {
    const double lo = leadingNumber(minValueText), hi = leadingNumber(maxValueText);
    xTicks = ticks(xRange, xTickCountText, xRangeText, lo, hi, /*integral=*/false);
    if (xTicks.size() < 2)
        return false;
    // From here on these are the axis ends and no longer the data's extremes. With a typed range
    // of 0:10:95 the maximum becomes 90, whatever the data.
    minValue = xTicks.front();
    maxValue = xTicks.back();
    minCount = 0;
    maxCount = 0;
    for (const auto &bin : bins)
        maxCount = std::max(maxCount, bin.count);
    yTicks = ticks(yRange, yTickCountText, yRangeText, minCount, maxCount, /*integral=*/true);
    if (yTicks.size() < 2)
        return false;
    minCount = static_cast<std::int32_t>(yTicks.front());
    maxCount = static_cast<std::int32_t>(yTicks.back());
    return true;
}

ReplotOutcome Histogram::replot() {
    // Both range texts are checked even when the axes use a tick count, and before anything is
    // changed, so a refused text leaves the histogram as it was.
    if (rangeItems(xRangeText).size() != 3)
        return {0, "Invalid range in X axis specification."};
    const auto yItems = rangeItems(yRangeText);
    if (yItems.size() != 3)
        return {0, "Invalid range in Y axis specification."};
    if (leadingNumber(yItems[0]) != 0)
        return {0, "Y axis should start from 0"};
    if (sortedValues.empty())
        return {99, ""};
    ReplotOutcome outcome;
    // Takes the data's extremes again, since the last loadTicks left the axis ends here and the
    // bins must span the data.
    minValue = sortedValues.front();
    maxValue = sortedValues.back();
    barWidth = leadingNumber(barWidthText);
    if (!(barWidth > 0))
        return {99, ""};
    const double d = (maxValue - minValue) / barWidth;
    // An exact quotient is used as it is, otherwise one more bin takes the rest: 10 / 2 gives 5
    // bins, 10 / 3 gives 4, the last reaching 12.
    const double count = d == std::floor(d) ? std::fabs(d) : std::floor(d) + 1;
    if (count > 10000) {
        // Also rewrites the bar width and its text, so the box shows the width in use; the result
        // stays 0 and only the message reports the change.
        if (!defaultBins())
            return {99, ""};
        outcome.message = "Number of bins > 10000. Defaults restored.";
    } else {
        // Reached when all values are equal, as the quotient is then 0.
        if (count < 1)
            return {99, outcome.message};
        bins.assign(static_cast<std::size_t>(count), {});
        numberLabel = "Number of bins: " + intText(static_cast<long long>(count));
    }
    fillBars();
    if (!loadTicks() || maxValue == minValue || maxCount == minCount) {
        outcome.result = 99;
        return outcome;
    }
    return outcome;
}

// Every bar, the empty ones too, rises this many pixels above the X axis.
constexpr double kBarFoot = 3;

// Returns one rectangle per bin, in bin order, with empty bins marked invisible instead of left
// out. Nothing is clipped: with a chosen X range a bar can lie beyond the plot's edges.
std::vector<BarRect> Histogram::barRects(const PlotFrame &f) const {
    std::vector<BarRect> out;
    const double left = f.plotLeft(), right = f.plotRight(), bottom = f.plotBottom(), top = f.plotTop();
    const double span = maxValue - minValue;
    const double counts = maxCount - minCount;
    if (span == 0 || counts == 0)
        return out;
    for (const auto &bin : bins) {
        BarRect r;
        r.width = (right - left) * barWidth / span;
        r.left = left + (right - left) * (bin.start - minValue) / span;
        r.height = bin.count * (bottom - top) / counts + kBarFoot;
        r.top = bottom - r.height;
        r.toolTip = intText(bin.count) + " of " + intText(valueCount) + " (" +
                    roundedText(bin.count * 100.0 / std::max(valueCount, 1), 2) + "%) in the range (" +
                    roundedText(bin.start, 6) + "; " + roundedText(bin.end, 6) + ")";
        r.visible = bin.count > 0;
        out.push_back(r);
    }
    return out;
}

// Positions come from the tick's index, not its value, which needs evenly spaced ticks. Fewer than
// two ticks give no positions, so m - 1 is never a zero divisor.
std::vector<double> Histogram::xTickPositions(const PlotFrame &f) const {
    std::vector<double> out;
    const std::size_t m = xTicks.size();
    for (std::size_t k = 0; k < m && m > 1; ++k)
        out.push_back(f.plotLeft() + std::fabs(f.plotRight() - f.plotLeft()) * static_cast<double>(k) /
                                         static_cast<double>(m - 1));
    return out;
}

std::vector<double> Histogram::yTickPositions(const PlotFrame &f) const {
    std::vector<double> out;
    const std::size_t m = yTicks.size();
    // Pixels grow downwards, so higher ticks are subtracted from the bottom.
    for (std::size_t k = 0; k < m && m > 1; ++k)
        out.push_back(f.plotBottom() - std::fabs(f.plotTop() - f.plotBottom()) * static_cast<double>(k) /
                                           static_cast<double>(m - 1));
    return out;
}

std::string Histogram::xTickLabel(std::size_t i) const {
    return i < xTicks.size() ? rounded(xTicks[i]) : std::string();
}
std::string Histogram::yTickLabel(std::size_t i) const {
    return i < yTicks.size() ? roundedText(yTicks[i], 0) : std::string();
}

// Maps the filter texts linearly onto the plot: on an axis from 1 to 9 drawn from 80 to 9853, a
// limit of 5 lands at 80 + 4 * 9773 / 8 = 4966.5. On an empty span the bars stay where they were.
bool Histogram::placeFilters(const PlotFrame &f) {
    const double span = maxValue - minValue;
    if (span == 0)
        return false;
    const double left = f.plotLeft(), right = f.plotRight();
    barMinLeft = std::max(left, left + (leadingNumber(minFilterText) - minValue) * (right - left) / span);
    barMaxLeft = std::min(right, left + (right - left) * (leadingNumber(maxFilterText) - minValue) / span);
    filtersShown = true;
    return true;
}

void Histogram::moveFilterBar(bool maxBar, double x, const PlotFrame &f) {
    if (maxBar) {
        if (x >= barMinLeft)
            barMaxLeft = x;
    } else if (x <= barMaxLeft) {
        barMinLeft = x;
    }
    const double left = f.plotLeft(), right = f.plotRight();
    // A plot without width would make the conversions below divide by zero.
    if (right == left)
        return;
    const double span = maxValue - minValue;
    minFilterText = rounded(minValue + (barMinLeft - left) * span / (right - left));
    placeFilters(f);
    maxFilterText = rounded(minValue + (barMaxLeft - left) * span / (right - left));
    placeFilters(f);
}

// With `outside` a bar is green as soon as part of it touches the stretch between the filter bars;
// otherwise it must lie wholly on or beyond one of them.
bool Histogram::barGreen(const BarRect &bar) const {
    const double a = bar.left, b = bar.left + bar.width;
    if (outside)
        return !(b < barMinLeft || a > barMaxLeft);
    return a >= barMaxLeft || b <= barMinLeft;
}

std::pair<double, double> Histogram::applyLimits() const {
    // Compares texts, not numbers: a largest value of 5.0004 shows as 5 at three decimals, and
    // reading that box back would put the value outside its own limit.
    const bool minUntouched = minFilterText == builtMinFilter_;
    const bool maxUntouched = maxFilterText == builtMaxFilter_;
    const double exactMin = sortedValues.empty() ? 0 : sortedValues.front();
    const double exactMax = sortedValues.empty() ? 0 : sortedValues.back();
    if (!outside && minUntouched && maxUntouched)
        return {exactMin, exactMin}; // nothing lies strictly between
    return {minUntouched ? exactMin : leadingNumber(minFilterText),
            maxUntouched ? exactMax : leadingNumber(maxFilterText)};
}

} // namespace qc
