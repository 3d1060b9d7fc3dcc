/*
 * Exercises the quadrupole table from its scroll mapping and page building to sorting, sign
 * turning and the background median. Apart from the scroll map's test, each test loads survey data
 * into a form, runs an operation, and reads back grid text, page identifiers or project values.
 * Steps within a test share one form, so its scroll position, sort order and IP text carry over to
 * the next step. A changed ipText shows in the grid once the page is built again.
 */
#include "mainapp/qc/qcfixture_test.h"

#include "mainapp/project/settings.h"

#include <gtest/gtest.h>

using qc::qctest::QcTestForm;
using qc::qctest::Quad;
using Ids = std::vector<int>;

TEST(ScrollMap, PositionsSpreadOverThePlaces) {
    struct Case {
        int count, position, place;
    };
    // With 100000 places on 32000 positions one step covers about 3.125 places, so positions 2 and
    // 3 land on 4 and 7 while both ends stay exact. Position 80 of 50 is clamped to 50.
    for (const Case c :
         {Case{50, 50, 50}, Case{32000, 32000, 32000}, Case{32001, 32000, 32001}, Case{100000, 1, 1},
          Case{100000, 2, 4}, Case{100000, 3, 7}, Case{100000, 32000, 100000}, Case{50, 80, 50}}) {
        qc::ScrollMap map{c.count};
        EXPECT_EQ(map.firstPlace(c.position), c.place) << c.count << " " << c.position;
    }
    EXPECT_EQ(qc::ScrollMap{32001}.max(), 32000);
}

namespace {
// V/I cycles through -3 to 3 and electrode A through 1 to 3; the fourth datum (i = 3) has A at 1,
// V/I 0 and IP 1.5.
std::vector<Quad> lineOf(int n) {
    std::vector<Quad> quads;
    for (int i = 0; i < n; ++i)
        quads.push_back(Quad{1, 1 + i % 3, 1, 4, 1, 5, 1, 6, double(i % 7) - 3, 0.5 * i, 100});
    return quads;
}
} // namespace

TEST(QuadTable, PagesAndReloadWithFewerData) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData(lineOf(50), 1, 6));
    EXPECT_EQ(f.form.quadGrid.rows(), 51);
    EXPECT_EQ(f.form.scrollMax, 50);
    f.form.setScrollPosition(50);
    EXPECT_EQ(f.pageIds(), (Ids{50}));
    f.form.setScrollPosition(41);
    // Places 41 to 50 make ten data rows, and the header row is the eleventh.
    EXPECT_EQ(f.form.quadGrid.rows(), 11);
    // A reload with fewer data: the position drops to the new maximum.
    f.loadData(qc::qctest::surveyData(lineOf(20), 1, 6));
    EXPECT_EQ(f.form.scrollPos, 20);
    EXPECT_EQ(f.pageIds(), (Ids{20}));
}

TEST(QuadTable, CellsOfARow) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData({Quad{1, 1, 1, 2, 1, 3, 1, 4, -0.5, 12.25, 20, 3}}, 1, 6));
    const auto &g = f.form.quadGrid;
    EXPECT_EQ(g.text(0, 9), " V/I (Ohm)");
    EXPECT_EQ(g.text(1, 1), "C1");
    EXPECT_EQ(g.text(1, 9), "-0.500000");
    EXPECT_EQ(g.text(1, 10), ""); // no reciprocal check yet
    // The potential is derived from V/I times current: -0.5 * 20 = -10.
    EXPECT_EQ(g.text(1, 11), "-10.00");
    EXPECT_EQ(g.text(1, 12), "20.0");
    EXPECT_EQ(g.text(1, 16), "12.250000");
    EXPECT_EQ(g.text(1, 17), "3");
    EXPECT_EQ(f.form.quadShade(1, 9), qc::Shade::ButtonFace); // a removed datum is greyed
    f.form.ipText = "IP2";                                    // a window that is not loaded shows nothing
    f.form.buildPage();
    EXPECT_EQ(g.text(1, 16), "");
    f.form.ipText = "IPx"; // not a number: the page build fails and is logged
    EXPECT_FALSE(f.form.buildPage());
    EXPECT_EQ(f.log.entries().back().source, "vScrQuad_Change");
    EXPECT_EQ(f.form.electrodeShade(1, 1), qc::Shade::ButtonFace);
    EXPECT_EQ(f.form.elecGrid.text(1, 7), "Surface");
}

TEST(QuadTable, HeaderMenuByColumn) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData(lineOf(5), 1, 6));
    // Selects all five data rows of the column, since a single selected cell opens no menu.
    auto menuAt = [&](int col) {
        f.form.quadGrid.setCurrent(1, col);
        f.form.quadGrid.setSelection(1, col, 5, col);
        return f.form.headerMenu();
    };
    for (int col : {0, 4, 8, 17}) {
        const auto m = menuAt(col);
        EXPECT_TRUE(m.opens && !m.absoluteSorts && !m.statistics && !m.setPositive) << col;
    }
    EXPECT_FALSE(menuAt(10).opens);
    EXPECT_TRUE(menuAt(12).statistics);
    EXPECT_TRUE(menuAt(14).setPositive);
    f.form.quadGrid.setSelection(1, 3, 1, 3); // a single cell
    EXPECT_FALSE(f.form.headerMenu().opens);
}

TEST(QuadTable, SortsByColumn) {
    QcTestForm f;
    std::vector<Quad> quads{Quad{1, 2, 1, 1, 1, 3, 1, 4, -5, 3}, Quad{1, 1, 1, 3, 1, 2, 1, 4, 2, 1},
                            Quad{1, 1, 1, 2, 1, 3, 1, 4, -1, 2}, Quad{1, 1, 1, 2, 1, 3, 1, 5, 7, 2}};
    f.loadData(qc::qctest::surveyData(quads, 1, 6));
    struct Case {
        int column;
        bool increase, absolute;
        Ids order;
    };
    // Ties (the IP of 3 and 4) are left where the heap sort puts them.
    const Case cases[] = {
        {9, true, false, {1, 3, 2, 4}},  {9, true, true, {3, 2, 1, 4}},    {9, false, false, {4, 2, 3, 1}},
        {0, false, false, {4, 3, 2, 1}}, {0, true, false, {1, 2, 3, 4}},   {1, true, false, {3, 4, 2, 1}},
        {2, true, false, {3, 4, 2, 1}},  {3, true, false, {1, 3, 4, 2}},   {7, true, false, {2, 3, 1, 4}},
        {16, true, false, {2, 3, 4, 1}}, {10, false, false, {1, 4, 3, 2}},
    };
    // The cases run in sequence on one form, so their order matters. Column 10 has no sort key:
    // its decreasing request merely reverses the 2, 3, 4, 1 left by the IP sort into 1, 4, 3, 2.
    for (const auto &c : cases) {
        ASSERT_TRUE(f.form.sortMeasurements(qc::sortKeyOfColumn(c.column), c.increase, c.absolute).shown);
        EXPECT_EQ(f.pageIds(), c.order) << c.column << " " << c.increase << c.absolute;
    }
    // Without a third character there is no window number, so even a sort by identifier fails.
    f.form.ipText = "IP";
    EXPECT_FALSE(f.form.sortMeasurements(qc::sortKeyOfColumn(0), true, false).shown);
}

TEST(QuadTable, SetPositiveAndSurveyDesignDisplay) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData({Quad{1, 1, 1, 2, 1, 3, 1, 4, -12.5}, Quad{1, 1, 1, 2, 1, 3, 1, 5, 0},
                                       Quad{1, 1, 1, 2, 1, 3, 1, 6, 7}},
                                      1, 6));
    const double k1 = f.form.quadFactors(1);
    EXPECT_EQ(f.form.setToPositive(), qc::SignChangeResult::Done);
    // The sign of the resistivity decides, not that of V/I: with a negative factor, -12.5 already
    // gives a positive resistivity and stays as it is.
    EXPECT_DOUBLE_EQ(f.project.dataVi(1), k1 < 0 ? -12.5 : 12.5);
    EXPECT_GE(f.form.quadResistivities(1), 0);
    EXPECT_GE(f.form.quadResistivities(2), 0);

    QcTestForm s;
    s.project.explorerCaption = kSurveyDesignProject;
    s.loadData(surveyText());
    EXPECT_EQ(s.form.quadGrid.text(1, 9), "12.400000"); // calculated V/I
    s.project.ipScale = 1000;
    s.form.buildPage();
    // The modelled chargeability as the file holds it, not scaled by the V/I.
    EXPECT_EQ(s.form.quadGrid.text(1, 16), qc::fixedText(1.0, 6));
    EXPECT_EQ(s.form.quadGrid.text(2, 16), qc::fixedText(2.0, 6));
}

TEST(BackgroundResistivity, MedianOfTheDataInUse) {
    struct Case {
        std::vector<double> rho;
        std::vector<int> skip;
        std::string setting;
    };
    // An even count takes the lower middle value, 20 of 10 to 40. Skipped data are left out, and
    // the result is positive with at most one decimal, so -35.26 gives 35.3. With no data in use,
    // or a median of 0 or 0.04 that vanishes at one decimal, the setting becomes 1.
    const Case cases[] = {
        {{10, 20, 30}, {0, 0, 0}, "20"},
        {{10, 20, 30, 40}, {0, 0, 0, 0}, "20"},
        {{-35.26, -40, 12}, {0, 0, 0}, "35.3"},
        {{10, 1000, 2000}, {0, 1, 3}, "10"},
        {{5, 6}, {1, 2}, "1"},
        {{0, 0, 1}, {0, 0, 0}, "1"},
        {{0.04, 0.04, 7}, {0, 0, 0}, "1"},
    };
    for (const auto &c : cases) {
        QcTestForm f;
        std::vector<Quad> quads;
        for (std::size_t i = 0; i < c.rho.size(); ++i)
            quads.push_back(Quad{1, 1, 1, 2, 1, 3, 1, int(4 + i), 1, 0, 100, c.skip[i]});
        f.loadData(qc::qctest::surveyData(quads, 1, 8));
        // Overwrites the resistivities computed by the load, so the median depends on the case's
        // numbers and not on the electrode geometry.
        for (std::size_t i = 0; i < c.rho.size(); ++i)
            f.form.quadResistivities(int(i) + 1) = c.rho[i];
        f.form.computeBackground();
        EXPECT_EQ(settingValue(f.project, 56), c.setting) << c.rho[0];
    }
}
