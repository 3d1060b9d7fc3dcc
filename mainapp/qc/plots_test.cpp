/*
 * Checks the histogram, the palettes and the cross-cable maps against results worked out by hand.
 * Most histogram tests feed values straight to the class; the removal test and the map tests load
 * a small survey into a test form first. Several tests change one object step by step, so their
 * checks depend on the order of the lines.
 */
#include "mainapp/project/numbers.h"
#include "mainapp/qc/crosscable.h"
#include "mainapp/qc/histogram.h"
#include "mainapp/qc/qcfixture_test.h"
#include "mainapp/qc/skipflags.h"

#include <gtest/gtest.h>

using qc::qctest::QcTestForm;
using qc::qctest::Quad;

// For 3 and 1 the squared deviations sum to 2 and are divided by n - 1 = 1, so the deviation is
// 1.41421, shown with three decimals. The median is the lower of the two middle values.
TEST(Histogram, StatisticsAndDefaultBins) {
    qc::Histogram h;
    ASSERT_EQ(h.build({3, 1}, "K"), qc::HistogramBuild::Built);
    EXPECT_EQ(h.caption, "K data histogram");
    EXPECT_EQ(h.averageText, "2");
    EXPECT_EQ(h.medianText, "1");
    EXPECT_EQ(h.deviationText, "1.414");
    ASSERT_EQ(h.bins.size(), 1u);
    EXPECT_EQ(h.bins[0].count, 2); // 3 lies on the last bin's end
    EXPECT_EQ(h.minFilterText, "1");
    EXPECT_EQ(h.maxFilterText, "3");

    qc::Histogram four;
    ASSERT_EQ(four.build({4, 3, 2, 1}, "V/I"), qc::HistogramBuild::Built);
    EXPECT_EQ(four.medianText, "2");
    EXPECT_EQ(four.unitCaption, "V/I (Ohm)");

    // Each list fails at a different point: no values, a single value without a deviation, and
    // equal values whose zero deviation gives no bin width.
    for (const std::vector<double> &bad : {std::vector<double>{}, {5}, {2, 2, 2}}) {
        qc::Histogram fails;
        EXPECT_EQ(fails.build(bad, "V"), qc::HistogramBuild::Failed);
        EXPECT_FALSE(fails.built);
    }
}

TEST(Histogram, BinsTicksAndReplot) {
    qc::Histogram h;
    ASSERT_EQ(h.build({0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Rho"), qc::HistogramBuild::Built);
    h.barWidthText = "2";
    ASSERT_EQ(h.replot().result, 0);
    ASSERT_EQ(h.bins.size(), 5u); // 10 / 2 exactly
    // 2 lies on an inner boundary: counted in the upper bin.
    EXPECT_EQ(h.bins[0].count, 2);
    // Bin 1 holds 2, 2 and 3; the last bin holds 8, 9 and also 10, which lies on its closed end.
    // The five counts add up to all 12 values.
    EXPECT_EQ(h.bins[1].count, 3);
    EXPECT_EQ(h.bins[4].count, 3);
    h.barWidthText = "3";
    h.replot();
    // 10 / 3 is not whole, so a fourth bin is added.
    EXPECT_EQ(h.bins.size(), 4u);

    h.xRange = true;
    h.xRangeText = "0:10:95";
    ASSERT_EQ(h.replot().result, 0);
    // floor(95 / 10) + 1 = 10 ticks, from 0 to 90, and the axis maximum follows the last tick.
    EXPECT_EQ(h.xTicks.size(), 10u);
    EXPECT_DOUBLE_EQ(h.maxValue, 90);
    h.xRangeText = "0:10";
    EXPECT_EQ(h.replot().message, "Invalid range in X axis specification.");
    // Blanks separate the items as colons do, so the X text passes and the check gets as far as
    // the Y text.
    h.xRangeText = "0 10 100";
    h.yRangeText = "5:1:20";
    EXPECT_EQ(h.replot().message, "Y axis should start from 0");
    h.yRangeText = "0:1:20";
    // 10 / 0.0009 is about 11111.1, which needs 11112 bins and so brings back the default rule,
    // two bins for these values.
    h.barWidthText = "0.0009";
    const auto restored = h.replot();
    EXPECT_EQ(restored.message, "Number of bins > 10000. Defaults restored.");
    EXPECT_LT(h.bins.size(), 100u);
    h.barWidthText = "0.001"; // exactly 10000 bins are drawn
    EXPECT_EQ(h.replot().message, "");
    EXPECT_EQ(h.bins.size(), 10000u);
}

// A width of 4 splits 1 to 9 into two bins holding 7 and 1. Five ticks over 0 to 7 fall on 0,
// 1.75, 3.5, 5.25 and 7, and 3.5 goes to its even neighbour 4.
TEST(Histogram, YTicksRoundHalvesToEven) {
    qc::Histogram h;
    ASSERT_EQ(h.build({1, 1, 1, 1, 1, 1, 1, 9}, "q"), qc::HistogramBuild::Built);
    h.barWidthText = "4";
    h.replot();
    EXPECT_EQ(h.maxCount, 7);
    EXPECT_EQ(h.yTicks, (std::vector<double>{0, 2, 4, 5, 7}));
}

TEST(Histogram, FilterBarsAndApplyLimits) {
    qc::Histogram h;
    ASSERT_EQ(h.build({1.00004, 2, 3, 4, 5, 6, 7, 8.99996}, "V"), qc::HistogramBuild::Built);
    // This frame puts the plot between 80 and 9853 pixels across, with the axis running from 1 to
    // 9.
    const qc::PlotFrame frame{10000, 6000};
    ASSERT_TRUE(h.placeFilters(frame));
    for (const auto &bar : h.barRects(frame))
        EXPECT_TRUE(h.barGreen(bar));
    // Untouched limits: the rounded texts would cut off the extremes; Apply removes nothing.
    EXPECT_EQ(h.minFilterText, "1");
    auto [lo, hi] = h.applyLimits();
    EXPECT_DOUBLE_EQ(lo, 1.00004);
    EXPECT_DOUBLE_EQ(hi, 8.99996);
    // Dragging the minimum bar past the maximum stops it; the boxes follow rounded.
    h.moveFilterBar(false, frame.plotLeft() + (frame.plotRight() - frame.plotLeft()) / 2, frame);
    // Halfway along an axis from 1 to 9 is 5.
    EXPECT_EQ(h.minFilterText, "5");
    const double before = h.barMinLeft;
    h.moveFilterBar(false, frame.plotRight() + 100, frame);
    EXPECT_DOUBLE_EQ(h.barMinLeft, before);
    // Only the minimum was edited, so it is read from its box, while the maximum still gives the
    // exact extreme and not the 9 its box shows.
    std::tie(lo, hi) = h.applyLimits();
    EXPECT_DOUBLE_EQ(lo, 5);
    EXPECT_DOUBLE_EQ(hi, 8.99996);
    h.outside = false;
    // Putting the built text back makes the box count as untouched again; no separate mark of an
    // edit is kept.
    h.minFilterText = h.minValueText;
    std::tie(lo, hi) = h.applyLimits();
    EXPECT_EQ(lo, hi); // nothing lies strictly between untouched limits
}

TEST(Histogram, ApplyRunsOneRemovalStepOnTheImportForm) {
    QcTestForm f;
    std::vector<Quad> quads;
    for (double vi : {1.0, 2.0, 3.0, 4.0, 5.0})
        quads.push_back(Quad{1, 1, 1, 2, 1, 3, 1, 4, vi});
    // A datum that is already skipped must not appear among the column's values, which is why 1 is
    // missing from them below.
    quads[0].skip = 2;
    f.loadData(qc::qctest::surveyData(quads, 1, 6));
    const auto values = f.form.columnValues(9);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->values, (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(values->quantity, "V/I");
    // Of the values in use only 5 lies outside 2 to 4 and gets flag 1; the datum skipped before
    // goes from 2 to 3.
    EXPECT_EQ(f.form.removeFromHistogram("V/I (Ohm)", 2, 4, true), 9);
    EXPECT_EQ(f.flags(), (std::vector<int>{3, 0, 0, 0, 1})); // limits themselves are never selected
    // Now only 3 lies strictly between the limits. The values 1 and 5 do not, yet their flags rise
    // too: a datum already skipped moves up by one with this step.
    EXPECT_EQ(f.form.removeFromHistogram("V/I (Ohm)", 2, 4, false), 9);
    EXPECT_EQ(f.flags(), (std::vector<int>{4, 0, 1, 0, 2}));
    EXPECT_EQ(f.form.removeFromHistogram("nothing", 2, 4, false), std::nullopt);
    EXPECT_FALSE(f.form.columnValues(10));
}

// Array index i holds palette entry i + 1, hence the entry - 1 in the checks. The red-blue palette
// runs from blue through white at index 127 to red.
TEST(CrossCableColours, PalettesAndValueIndex) {
    const auto redBlue = qc::colourMap("other");
    EXPECT_EQ(redBlue[0], qc::rgb(0, 0, 255));
    EXPECT_EQ(redBlue[7], qc::rgb(15, 15, 255));
    EXPECT_EQ(redBlue[127], qc::rgb(255, 255, 255));
    EXPECT_EQ(redBlue[129], qc::rgb(255, 252, 252));
    EXPECT_EQ(redBlue[255], qc::rgb(255, 0, 0));
    const auto rainbow = qc::colourMap("RAINBOW");
    struct Row {
        int entry, r, g, b;
    };
    for (const Row row :
         {Row{1, 120, 0, 254}, Row{2, 120, 0, 254}, Row{14, 66, 0, 254}, Row{28, 3, 0, 254},
          Row{29, 0, 6, 254}, Row{57, 0, 131, 254}, Row{85, 0, 249, 254}, Row{86, 0, 254, 250},
          Row{114, 0, 254, 125}, Row{129, 0, 254, 62}, Row{142, 0, 255, 4}, Row{143, 5, 255, 0},
          Row{171, 132, 255, 0}, Row{200, 255, 252, 0}, Row{228, 255, 126, 0}, Row{256, 255, 9, 0}})
        EXPECT_EQ(rainbow[std::size_t(row.entry - 1)], qc::rgb(row.r, row.g, row.b)) << row.entry;
    // At these entries the rainbow repeats a colour: entry 15 equals entry 16, and so on.
    for (int pair : {15, 64, 192, 242})
        EXPECT_EQ(rainbow[std::size_t(pair - 1)], rainbow[std::size_t(pair)]);

    struct Case {
        float upper, lower, value;
        int index;
    };
    // Values beyond the bounds stop at entry 1 or 256, and equal bounds give 1. With reversed
    // bounds the scale runs the other way: for upper 0 and lower 10 the value 10 gives 1, and -5
    // gives 256.
    for (const Case c : {Case{10, 0, 0, 1}, Case{10, 0, 10, 256}, Case{10, 0, 5, 128}, Case{10, 0, -1e9f, 1},
                         Case{10, 0, 1e9f, 256}, Case{3, 3, 3, 1}, Case{0, 10, 10, 1}, Case{0, 10, -5, 256}})
        EXPECT_EQ(qc::colourIndex(c.upper, c.lower, c.value), c.index) << c.value;
}

// A V/I range shows six significant digits, in its boxes, their labels and the colour bar's labels; the
// colours read the range with every digit while a box still shows it, and a typed range as typed.
TEST(CrossCableMap, RangeBoxesShowSixSignificantDigitsAndKeepTheRangeUntilEdited) {
    QcTestForm f;
    std::vector<Quad> quads{{1, 1, 1, 2, 2, 1, 2, 2, -12.7492990493774},
                            {1, 2, 1, 3, 2, 2, 2, 3, 19.3730487823486}};
    f.loadData(qc::qctest::surveyData(quads, 2, 4, {}));
    qc::CrossCableMap map(f.project);
    map.tx = "C1";
    map.rx = "C2";
    map.arrayType = "Dipole-dipole";
    ASSERT_EQ(map.build(), qc::CrossCableBuild::Built);
    EXPECT_EQ(map.minShown, "-12.7493");
    EXPECT_EQ(map.maxShown, "19.373");
    EXPECT_EQ(map.minLabel, "-12.7493");
    EXPECT_EQ(map.maxLabel, "19.373");
    EXPECT_EQ(leadingNumber(map.minText), map.minVI);
    EXPECT_EQ(leadingNumber(map.maxText), map.maxVI);
    // Reading back the shown texts must not shorten the range to six digits, or the colours would
    // change without an edit.
    map.readRangeBoxes(map.minShown, map.maxShown);
    EXPECT_EQ(leadingNumber(map.minText), map.minVI);
    EXPECT_EQ(leadingNumber(map.maxText), map.maxVI);
    using Labels = std::array<std::string, 3>;
    EXPECT_EQ(map.scaleLabels(), (Labels{"-12.7493", "3.31187", "19.373"})); // (-12.7493 + 19.3730) / 2
    // Each box is judged on its own: the minimum still shows the filled text and keeps its digits,
    // the maximum is taken as typed.
    map.readRangeBoxes("-12.7493", "10");
    EXPECT_EQ(leadingNumber(map.minText), map.minVI);
    EXPECT_EQ(map.maxText, "10");
    map.readRangeBoxes("-12.75", "10");
    EXPECT_EQ(map.minText, "-12.75");
    // The middle label is (-12.75 + 10) / 2 = -1.375.
    EXPECT_EQ(map.scaleLabels(), (Labels{"-12.75", "-1.375", "10"}));
    map.showRho = true; // apparent resistivity keeps its two decimals
    map.readRangeBoxes("2.5", "10");
    EXPECT_EQ(map.scaleLabels(), (Labels{"2.50", "6.25", "10.00"}));
    // Small and large values take the exponent form.
    const struct {
        double value;
        const char *text;
    } cases[] = {{0.000012345678, "1.23457E-05"}, {-2.5, "-2.5"}, {123456789.0, "1.23457E+08"}, {0, "0"}};
    for (const auto &c : cases)
        EXPECT_EQ(qc::significantText(c.value, 6), c.text) << c.value;
}

TEST(CrossCableMap, PoleDipoleMatrixCellsAndToggles) {
    QcTestForm f;
    // Cable 1 transmits with a remote B (cable 3, electrode 1); cable 2 receives.
    std::vector<Quad> quads{
        {1, 1, 3, 1, 2, 1, 2, 2, 0.5},  // dipole 1
        {1, 2, 3, 1, 2, 2, 2, 4, 0.25}, // dipole 2
        {1, 1, 3, 1, 2, 1, 2, 2, 0.75}, // same cell as the first: replaces it
        {1, 1, 1, 2, 2, 1, 2, 2, 9},    // no remote current electrode: left out
    };
    // The last argument names cable 3, electrode 1, the electrode that the first three quadrupoles
    // use as B.
    f.loadData(qc::qctest::surveyData(quads, 3, 4, {{3, 1}}));
    qc::CrossCableMap map(f.project);
    EXPECT_EQ(map.cableList(), (std::vector<std::string>{"Cable", "C1", "C2", "C3"}));
    // The receiving box still reads "Cable" here, so the build stops before looking for
    // electrodes.
    map.tx = "C1";
    EXPECT_EQ(map.build(), qc::CrossCableBuild::NoCableChosen);
    map.rx = "C9";
    EXPECT_EQ(map.build(), qc::CrossCableBuild::NoElectrodes);
    map.rx = "C2";
    ASSERT_EQ(map.build(), qc::CrossCableBuild::Built);
    ASSERT_TRUE(map.built);
    // TX by z: largest z first (z = -electrode); RX smallest first.
    EXPECT_EQ(map.txElec, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(map.rxElec, (std::vector<std::int32_t>{4, 3, 2, 1}));
    EXPECT_EQ(map.nDip, 2);
    EXPECT_EQ(map.dipoleList, (std::vector<std::string>{"1", "2"}));
    // The range spans the dipole layers together: 0.25 belongs to dipole 2, 0.75 to dipole 1.
    EXPECT_EQ(map.minText, "0.25");
    EXPECT_EQ(map.maxText, "0.75"); // the replaced datum still counts for the range
    EXPECT_EQ(map.minShown, "0.25");
    // Receivers are listed as 4, 3, 2, 1, so position 4 is electrode 1. The third quadrupole
    // shares this cell with the first and is the one kept.
    EXPECT_EQ(map.cellQuad(4, 1, 1), 3);
    // 0.75 is the top of the range and so takes the last palette entry.
    EXPECT_EQ(map.cellColour(4, 1), map.colours()[255]);
    EXPECT_EQ(map.cellColour(3, 1), qc::kWhite);
    // Rows of the text and toggle calls count from 0, so row 3 is receiver position 4 of cellQuad
    // and cellColour; columns count from 1 in both.
    EXPECT_EQ(map.panelText(3, 2), "No Data");
    EXPECT_EQ(map.popupText(4, 2), "TX electrode: 2\r\nZ(m): -2");
    EXPECT_EQ(map.popupText(3, 1).substr(0, 43), "Quadrupole: 3\r\nA B M N: C1,1 C3,1 C2,1 C2,2");
    ASSERT_TRUE(map.toggleCell(3, 1));
    EXPECT_EQ(map.cellColour(4, 1), qc::kSkippedGrey);
    // A flag of 4 must also go back to 0 in one toggle, not step down.
    f.project.skipFlag(3) = 4;
    ASSERT_TRUE(map.toggleCell(3, 1));
    EXPECT_EQ(f.project.skipFlag(3), 0);
    // Dipole lengths outside the built layers select nothing.
    for (const char *text : {"0", "3", "-1"}) {
        // The build gave layers 1 and 2, so these texts lie just below, just above and under zero.
        map.dipoleText = text;
        EXPECT_EQ(map.cellColour(4, 1), qc::kWhite) << text;
        EXPECT_FALSE(map.toggleCell(3, 1));
    }
}
