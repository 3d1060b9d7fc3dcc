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
        const double count = std::nearbyint(leadingNumber(countText));
        if (!(count >= 2) || count > 100000)
            return out;
        const int n = static_cast<int>(count);
        for (int i = 1; i <= n; ++i) {
            const double v = integral ? std::fabs(hi - lo) * (i - 1) / (n - 1) + lo : lo + (hi - lo) * (i - 1) / (n - 1);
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

int digitsOf(const std::string &type) {
    return type == "V/I" ? 6 : 3;
}

double PlotFrame::axisLeft() const {
    return 1000;
}
double PlotFrame::axisRight() const {
    return std::fabs(width - 2000);
}
double PlotFrame::axisBottom() const {
    return std::fabs(height - 2000);
}
double PlotFrame::axisTop() const {
    return 1000;
}

std::string Histogram::rounded(double v) const {
    return roundedText(v, iDigits);
}

std::int32_t Histogram::build(const std::vector<double> &values, const std::string &type) {
    built = false;
    typeOfData = type;
    caption = type + " data histogram";
    unitCaption = unitCaptionOf(type);
    iDigits = digitsOf(type);
    dValues = values;
    lNumValues = static_cast<std::int32_t>(values.size());
    const std::int32_t n = lNumValues;
    if (n == 0)
        return 99;
    // The same ordering as the shared ascending heap sort; equal values are indistinguishable here.
    std::sort(dValues.begin(), dValues.end());
    dMinValue = dValues.front();
    dMaxValue = dValues.back();
    double sum = 0;
    for (double v : dValues)
        sum += v;
    dAverage = sum / n;
    if (n < 2)
        return 99; // the deviation divides zero by zero
    double squares = 0;
    for (double v : dValues)
        squares += (v - dAverage) * (v - dAverage);
    dStDev = std::sqrt(squares / (n - 1));
    dMedian = n % 2 == 0 ? dValues[static_cast<std::size_t>(n / 2 - 1)] : dValues[static_cast<std::size_t>((n + 1) / 2 - 1)];
    txtMIN = rounded(dMinValue);
    txtMAX = rounded(dMaxValue);
    txtAver = rounded(dAverage);
    txtMedian = rounded(dMedian);
    txtStDev = rounded(dStDev);
    txtMINFilter = builtMinFilter_ = txtMIN;
    txtMAXFilter = builtMaxFilter_ = txtMAX;
    if (!defaultBins())
        return 99;
    fillBars();
    if (!loadTicks())
        return 99;
    txtXnr1 = rounded(xTicks.front()) + ":" + roundedText((dMaxValue - dMinValue) / (xTicks.size() - 1), 3) + ":" +
              rounded(xTicks.back());
    txtYnr1 = numberText(yTicks.front()) + ":" +
              roundedText(static_cast<double>(lMaxCount - lMinCount) / (yTicks.size() - 1), 0) + ":" +
              numberText(yTicks.back());
    if (dMaxValue == dMinValue || lMaxCount == lMinCount)
        return 99;
    built = true;
    return 0;
}

bool Histogram::defaultBins() {
    const double w = 3.5 * dStDev / std::cbrt(static_cast<double>(lNumValues));
    const double span = std::fabs(dValues.back() - dValues.front());
    if (!(w > 0) || !std::isfinite(span / w))
        return false;
    const double count = std::nearbyint(span / w);
    if (count < 1 || count > 32767)
        return false;
    dBarWidth = span / count;
    bins.assign(static_cast<std::size_t>(count), {});
    txtBarWidth = rounded(dBarWidth);
    lblNumber = "Number of bins: " + intText(static_cast<long long>(count));
    return true;
}

void Histogram::fillBars() {
    const double first = dValues.empty() ? 0 : dValues.front();
    const std::size_t nb = bins.size();
    for (std::size_t j = 0; j < nb; ++j) {
        bins[j].dStart = static_cast<double>(j) * dBarWidth + first;
        bins[j].dEnd = bins[j].dStart + dBarWidth;
        bins[j].lCount = 0;
    }
    std::size_t cursor = 0;
    for (double v : dValues) {
        while (cursor < nb) {
            const auto &bin = bins[cursor];
            if ((bin.dStart <= v && v < bin.dEnd) || (cursor == nb - 1 && v == bin.dEnd))
                break;
            ++cursor;
        }
        if (cursor >= nb)
            break;
        ++bins[cursor].lCount;
    }
}

bool Histogram::loadTicks() {
    const double lo = leadingNumber(txtMIN), hi = leadingNumber(txtMAX);
    xTicks = ticks(xRange, txtXnr0, txtXnr1, lo, hi, false);
    if (xTicks.size() < 2)
        return false;
    dMinValue = xTicks.front();
    dMaxValue = xTicks.back();
    lMinCount = 0;
    lMaxCount = 0;
    for (const auto &bin : bins)
        lMaxCount = std::max(lMaxCount, bin.lCount);
    yTicks = ticks(yRange, txtYnr0, txtYnr1, lMinCount, lMaxCount, true);
    if (yTicks.size() < 2)
        return false;
    lMinCount = static_cast<std::int32_t>(yTicks.front());
    lMaxCount = static_cast<std::int32_t>(yTicks.back());
    return true;
}

ReplotOutcome Histogram::replot() {
    if (rangeItems(txtXnr1).size() != 3)
        return {0, "Invalid range in X axis specification."};
    const auto yItems = rangeItems(txtYnr1);
    if (yItems.size() != 3)
        return {0, "Invalid range in Y axis specification."};
    if (leadingNumber(yItems[0]) != 0)
        return {0, "Y axis should start from 0"};
    if (dValues.empty())
        return {99, ""};
    ReplotOutcome outcome;
    dMinValue = dValues.front();
    dMaxValue = dValues.back();
    dBarWidth = leadingNumber(txtBarWidth);
    if (!(dBarWidth > 0))
        return {99, ""};
    const double d = (dMaxValue - dMinValue) / dBarWidth;
    const double count = d == std::floor(d) ? std::fabs(d) : std::floor(d) + 1;
    if (count > 10000) {
        if (!defaultBins())
            return {99, ""};
        outcome.message = "Number of bins > 10000. Defaults restored.";
    } else {
        if (count < 1)
            return {99, outcome.message};
        bins.assign(static_cast<std::size_t>(count), {});
        lblNumber = "Number of bins: " + intText(static_cast<long long>(count));
    }
    fillBars();
    if (!loadTicks() || dMaxValue == dMinValue || lMaxCount == lMinCount) {
        outcome.result = 99;
        return outcome;
    }
    return outcome;
}

std::vector<BarRect> Histogram::barRects(const PlotFrame &f) const {
    std::vector<BarRect> out;
    const double left = f.plotLeft(), right = f.plotRight(), bottom = f.plotBottom(), top = f.plotTop();
    const double span = dMaxValue - dMinValue;
    const double counts = lMaxCount - lMinCount;
    if (span == 0 || counts == 0)
        return out;
    for (const auto &bin : bins) {
        BarRect r;
        r.width = (right - left) * dBarWidth / span;
        r.left = left + (right - left) * (bin.dStart - dMinValue) / span;
        r.height = bin.lCount * (bottom - top) / counts + 50;
        r.top = bottom - r.height;
        r.toolTip = intText(bin.lCount) + " of " + intText(lNumValues) + " (" +
                    roundedText(bin.lCount * 100.0 / std::max(lNumValues, 1), 2) + "%) in the range (" +
                    roundedText(bin.dStart, 6) + "; " + roundedText(bin.dEnd, 6) + ")";
        r.visible = bin.lCount > 0;
        out.push_back(r);
    }
    return out;
}

std::vector<double> Histogram::xTickPositions(const PlotFrame &f) const {
    std::vector<double> out;
    const std::size_t m = xTicks.size();
    for (std::size_t k = 0; k < m && m > 1; ++k)
        out.push_back(f.plotLeft() + std::fabs(f.plotRight() - f.plotLeft()) * static_cast<double>(k) / static_cast<double>(m - 1));
    return out;
}

std::vector<double> Histogram::yTickPositions(const PlotFrame &f) const {
    std::vector<double> out;
    const std::size_t m = yTicks.size();
    for (std::size_t k = 0; k < m && m > 1; ++k)
        out.push_back(f.plotBottom() - std::fabs(f.plotTop() - f.plotBottom()) * static_cast<double>(k) / static_cast<double>(m - 1));
    return out;
}

std::string Histogram::xTickLabel(std::size_t i) const {
    return i < xTicks.size() ? rounded(xTicks[i]) : std::string();
}
std::string Histogram::yTickLabel(std::size_t i) const {
    return i < yTicks.size() ? roundedText(yTicks[i], 0) : std::string();
}

bool Histogram::placeFilters(const PlotFrame &f) {
    const double span = dMaxValue - dMinValue;
    if (span == 0)
        return false;
    const double left = f.plotLeft(), right = f.plotRight();
    barMinLeft = std::max(left, left + (leadingNumber(txtMINFilter) - dMinValue) * (right - left) / span);
    barMaxLeft = std::min(right, left + (right - left) * (leadingNumber(txtMAXFilter) - dMinValue) / span);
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
    if (right == left)
        return;
    const double span = dMaxValue - dMinValue;
    txtMINFilter = rounded(dMinValue + (barMinLeft - left) * span / (right - left));
    placeFilters(f);
    txtMAXFilter = rounded(dMinValue + (barMaxLeft - left) * span / (right - left));
    placeFilters(f);
}

bool Histogram::barGreen(const BarRect &bar) const {
    const double a = bar.left, b = bar.left + bar.width;
    if (outside)
        return !(b < barMinLeft || a > barMaxLeft);
    return a >= barMaxLeft || b <= barMinLeft;
}

std::pair<double, double> Histogram::applyLimits() const {
    const bool minUntouched = txtMINFilter == builtMinFilter_;
    const bool maxUntouched = txtMAXFilter == builtMaxFilter_;
    const double exactMin = dValues.empty() ? 0 : dValues.front();
    const double exactMax = dValues.empty() ? 0 : dValues.back();
    if (!outside && minUntouched && maxUntouched)
        return {exactMin, exactMin}; // nothing lies strictly between
    return {minUntouched ? exactMin : leadingNumber(txtMINFilter),
            maxUntouched ? exactMax : leadingNumber(txtMAXFilter)};
}

} // namespace qc
