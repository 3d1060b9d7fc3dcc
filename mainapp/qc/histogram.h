// The histogram of one quantity over the data in use: statistics, default and chosen bins, the counting,
// the tick values of both axes, the plot geometry (in pixels, as the window lays it out), the two filter
// bars and the limits that Apply hands to the removal step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qc {

struct HistoBin {
    std::int32_t count = 0;
    double start = 0, end = 0;
};

// The plot area's axes in pixels: X axis from plotLeft - kAxisOverhang to plotRight + kAxisOverhang at height
// plotBottom; Y axis from plotBottom up to plotTop - kAxisOverhang. The axes start kAxisMargin from the left
// and the top and end kAxisMargin short of the plot's far edges less another kAxisMargin.
struct PlotFrame {
    static constexpr double kAxisMargin = 67, kAxisOverhang = 13;
    double width = 0, height = 0;
    double axisLeft() const;   // left end of the X axis (origin)
    double axisRight() const;  // right end of the X axis
    double axisBottom() const; // height of the X axis
    double axisTop() const;    // top end of the Y axis
    double plotLeft() const { return axisLeft() + kAxisOverhang; }
    double plotRight() const { return axisRight() - kAxisOverhang; }
    double plotBottom() const { return axisBottom(); }
    double plotTop() const { return axisTop() + kAxisOverhang; }
};

struct BarRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = false;
    std::string toolTip;
};

// The outcome of a replot: its result code and the message it showed, if any.
struct ReplotOutcome {
    std::int32_t result = 0;
    std::string message;
};

// Whether a histogram was built from the values.
enum class HistogramBuild { Built, Failed };

class Histogram {
public:
    // State of a built window.
    std::vector<double> sortedValues; // sorted ascending (index 0 = first value)
    std::int32_t valueCount = 0;
    int digits = 3;
    std::string typeOfData;
    std::string unitCaption;
    std::string caption = "Plots";
    double minValue = 0, maxValue = 0;
    double average = 0, median = 0, standardDeviation = 0;
    std::int32_t minCount = 0, maxCount = 0;
    std::vector<HistoBin> bins;
    double barWidth = 0;
    std::vector<double> xTicks, yTicks;
    bool built = false; // the panel is shown

    // The boxes of the panel, as texts.
    std::string minValueText, maxValueText, averageText, medianText, deviationText;
    std::string minFilterText, maxFilterText;
    std::string barWidthText;
    std::string numberLabel;
    bool xRange = false, yRange = false; // "Range" selected, else "Ticks nr."
    std::string xTickCountText = "5", xRangeText = "0:0.01:100", yTickCountText = "5", yRangeText = "0:1:100";
    bool outside = true; // "Outside limits"

    // Filter bar left edges (pixels in the plot area).
    double barMinLeft = 0, barMaxLeft = 0;
    bool filtersShown = false;

    // Builds the histogram of the values; Failed leaves the panel hidden.
    HistogramBuild build(const std::vector<double> &values, const std::string &type);
    // Builds again with the panel's texts.
    ReplotOutcome replot();
    // Counts the sorted values into the bins of barWidth from the smallest value (the last bin keeps its
    // end).
    void fillBars();
    // The ticks of both axes; false when an axis gives fewer than 2 ticks or a step of 0.
    bool loadTicks();

    // Geometry for a plot area of the given size (pixels).
    std::vector<BarRect> barRects(const PlotFrame &frame) const;
    // X positions of the ticks (and Y positions), evenly spaced.
    std::vector<double> xTickPositions(const PlotFrame &frame) const;
    std::vector<double> yTickPositions(const PlotFrame &frame) const;
    std::string xTickLabel(std::size_t i) const;
    std::string yTickLabel(std::size_t i) const;
    // Places both bars from the filter boxes; false when the X span is empty.
    bool placeFilters(const PlotFrame &frame);
    // Moves the dragged bar to x, the boxes follow rounded, the bars snap to them.
    void moveFilterBar(bool maxBar, double x, const PlotFrame &frame);
    // The colour of bar i with the current filter bars: true green, false button face.
    bool barGreen(const BarRect &bar) const;

    // The limits Apply hands to the removal step. A box the user did not change stands for the data's own
    // extreme, so untouched limits remove nothing.
    std::pair<double, double> applyLimits() const;

private:
    std::string rounded(double v) const;
    bool defaultBins();
    std::string builtMinFilter_, builtMaxFilter_;
};

// The unit caption and the decimals of a quantity name.
std::string unitCaptionOf(const std::string &type);
int digitsOf(const std::string &type);

} // namespace qc
