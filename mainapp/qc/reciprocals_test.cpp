#include "mainapp/qc/numbertext.h"
#include "mainapp/qc/qcfixture_test.h"
#include "mainapp/qc/reciprocaltable.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using qc::qctest::QcTestForm;
using qc::qctest::Quad;
using Ids = std::vector<int>;

namespace {

Quad q(int a, int b, int m, int n, double vi = 1, double ip = 0) {
    return Quad{1, a, 1, b, 1, m, 1, n, vi, ip};
}

struct Checked : QcTestForm {
    qc::ReciprocalTable table{project};
    explicit Checked(const std::vector<Quad> &quads, bool ip = false) {
        loadData(qc::qctest::surveyData(quads, 1, 8));
        table.chooseQuantity(ip);
        table.runCheck(&form);
    }
    Ids recip() const { return ids(project.reciprocalId); }
    Ids duplic() const { return ids(project.duplicateOf); }
    static Ids ids(const Array1<std::int32_t> &a) {
        Ids out;
        for (int i = 1; i <= a.ub(); ++i)
            out.push_back(a(i));
        return out;
    }
};

} // namespace

TEST(ReciprocalCheck, PairsWithStandardOrderAndSignCorrection) {
    Checked c({q(1, 2, 3, 4, 10), q(3, 4, 2, 1, -10), q(5, 6, 7, 8, 4), q(7, 8, 5, 6, 4)});
    EXPECT_EQ(c.recip(), (Ids{2, 1, 4, 3}));
    EXPECT_EQ(c.table.results.nRecPairs, 2);
    EXPECT_DOUBLE_EQ(c.table.results.absRecDiff(1), 0);
    EXPECT_DOUBLE_EQ(c.table.results.percRecDiff(1), 0.001); // equal values: raised to the floor
    EXPECT_DOUBLE_EQ(c.table.results.percRecDiff(3), 0.001);

    // IP values are not sign-corrected: a mean of 0 gives the marker.
    Checked ip({q(1, 2, 3, 4, 1, 10), q(3, 4, 2, 1, 1, -10)}, true);
    EXPECT_DOUBLE_EQ(ip.table.results.absRecDiff(1), 20);
    EXPECT_DOUBLE_EQ(ip.table.results.percRecDiff(2), -999);
}

TEST(ReciprocalCheck, RepeatedMeasurementsAndMissingReciprocals) {
    // Reciprocal pair with a 10 % difference, a quadrupole measured twice with one reciprocal, a quadrupole
    // measured once with its reciprocal measured twice, one measured three times and one without reciprocal.
    Checked c({
        q(1, 2, 3, 4, 100), q(3, 4, 1, 2, 110),               // 1, 2
        q(1, 3, 5, 7, 5), q(1, 3, 5, 7, 5), q(5, 7, 1, 3, 5), // 3, 4, 5
        q(2, 4, 6, 8, 7), q(6, 8, 2, 4, 7), q(6, 8, 2, 4, 7), // 6, 7, 8
        q(2, 3, 6, 7, 1), q(2, 3, 6, 7, 1), q(2, 3, 6, 7, 1), // 9, 10, 11
        q(1, 5, 2, 6, 3),                                     // 12
    });
    const auto &r = c.table.results;
    EXPECT_EQ(r.nRecPairs, 3);
    EXPECT_NEAR(r.percRecDiff(1), 10 * 100.0 / 105, 1e-12);
    EXPECT_DOUBLE_EQ(r.absRecDiff(2), 10);
    // Of the two copies of 3, one is paired with 5 and the other links to it as its duplicate.
    EXPECT_EQ(c.project.reciprocalId(5) == 3 || c.project.reciprocalId(5) == 4, true);
    const int paired = c.project.reciprocalId(5), other = paired == 3 ? 4 : 3;
    EXPECT_EQ(c.project.reciprocalId(other), 0);
    EXPECT_EQ(c.project.duplicateOf(3) + c.project.duplicateOf(4), paired);
    // 6 pairs with the copy of its reciprocal that is last in the sorted order, which carries the other copy
    // as its duplicate.
    const int partner6 = c.project.reciprocalId(6);
    ASSERT_TRUE(partner6 == 7 || partner6 == 8);
    EXPECT_EQ(c.project.duplicateOf(partner6), partner6 == 7 ? 8 : 7);
    // Three identical copies: two duplicates, each pointing to the copy before it.
    const Ids d = c.duplic();
    EXPECT_EQ((d[8] != 0) + (d[9] != 0) + (d[10] != 0), 2);
    EXPECT_EQ(c.project.reciprocalId(12), 0);
    EXPECT_EQ(c.table.statistics, "Statistics:\r\n50.0% of reciprocals\r\n6 of 12\r\n\r\n"
                                  "Average of %rec. diff: 3.2%\r\nMedian Value of %rec. diff: 0.0%\r\n\r\n"
                                  "Total duplicates: 4");
}

TEST(ReciprocalCheck, RepeatedQuadrupolesWithRepeatedReciprocalsGiveTwoPairs) {
    Checked c({q(1, 2, 3, 4, 10), q(1, 2, 3, 4, 10), q(3, 4, 1, 2, 11), q(3, 4, 1, 2, 11)});
    EXPECT_EQ(c.table.results.nRecPairs, 2);
    for (int i : {1, 2})
        EXPECT_GE(c.project.reciprocalId(i), 3);
    EXPECT_NE(c.project.reciprocalId(1), c.project.reciprocalId(2));
}

TEST(ReciprocalCheck, SelfReciprocalAndTinyProjects) {
    Checked self({q(1, 2, 1, 2, 5), q(5, 6, 7, 8)});
    EXPECT_EQ(self.recip(), (Ids{0, 0}));
    Checked twice({q(1, 2, 1, 2, 5), q(1, 2, 1, 2, 6)});
    EXPECT_EQ(twice.recip(), (Ids{2, 1}));
    Checked one({q(1, 2, 3, 4)});
    EXPECT_EQ(one.table.results.nRecPairs, 0);
    EXPECT_EQ(one.recip(), (Ids{0}));
}

TEST(ReciprocalTable, StatisticsOfTheDefinedExamples) {
    // 3 pairs among 10 with percent differences 2, 4 and 6 (V/I 99/101, 98/102, 97/103).
    std::vector<Quad> quads{q(1, 2, 3, 4, 99),  q(3, 4, 1, 2, 101), q(1, 3, 5, 7, 98),
                            q(5, 7, 1, 3, 102), q(2, 4, 6, 8, 97),  q(6, 8, 2, 4, 103)};
    for (int i = 0; i < 4; ++i)
        quads.push_back(q(1, 5 + i % 3, 2, 8 - i));
    Checked c(quads);
    EXPECT_EQ(c.table.statistics, "Statistics:\r\n60.0% of reciprocals\r\n6 of 10\r\n\r\n"
                                  "Average of %rec. diff: 4.0%\r\nMedian Value of %rec. diff: 4.0%\r\n\r\n"
                                  "Total duplicates: 0");
    Checked two({q(1, 2, 3, 4, 99.5), q(3, 4, 1, 2, 100.5), q(1, 3, 5, 7, 98.5), q(5, 7, 1, 3, 101.5)});
    EXPECT_EQ(two.table.statistics, "Statistics:\r\n100.0% of reciprocals\r\n4 of 4\r\n\r\n"
                                    "Average of %rec. diff: 2.0%\r\nMedian Value of %rec. diff: 3.0%\r\n\r\n"
                                    "Total duplicates: 0");
}

TEST(ReciprocalTable, ValuesReadForTheElectrodesShownBesideThem) {
    // Turning a dipole round (A<->B or M<->N) turns the sign of V/I. Each row shows its own measurement, as
    // the import form's schedule does, and the partner's value as it reads for the row's (M, N, A, B).
    struct Case {
        Quad quad, partner;
        const char *quadRow[2], *partnerRow[2]; // V/I and V/I Rec. of the row
    };
    const Case cases[] = {
        {q(1, 2, 3, 4, 2), q(3, 4, 1, 2, 2.2), {"2.000000", "2.200000"}, {"2.200000", "2.000000"}},
        {q(2, 1, 3, 4, 2), q(3, 4, 1, 2, -2.2), {"2.000000", "2.200000"}, {"-2.200000", "-2.000000"}},
        {q(1, 2, 4, 3, 2), q(3, 4, 1, 2, -2.2), {"2.000000", "2.200000"}, {"-2.200000", "-2.000000"}},
        {q(2, 1, 4, 3, 2), q(3, 4, 1, 2, 2.2), {"2.000000", "2.200000"}, {"2.200000", "2.000000"}},
        {q(2, 1, 3, 4, 2), q(4, 3, 2, 1, -2.2), {"2.000000", "2.200000"}, {"-2.200000", "-2.000000"}},
        {q(2, 1, 3, 4, 1.96439),
         q(3, 4, 1, 2, -1.96439),
         {"1.964390", "1.964390"},
         {"-1.964390", "-1.964390"}},
    };
    const auto dir = freshTestFolder("qc-recsign");
    for (const Case &k : cases) {
        Checked c({k.quad, k.partner});
        SCOPED_TRACE(c.table.grid.text(1, 2) + c.table.grid.text(1, 4) + c.table.grid.text(1, 6) +
                     c.table.grid.text(1, 8));
        ASSERT_EQ(c.recip(), (Ids{2, 1}));
        for (int row = 1; row <= 2; ++row) {
            const char *const *want = row == 1 ? k.quadRow : k.partnerRow;
            EXPECT_EQ(c.table.grid.text(row, 11), want[0]);
            EXPECT_EQ(c.table.grid.text(row, 12), want[1]);
            c.form.setScrollPosition(row);
            EXPECT_EQ(c.table.grid.text(row, 11), c.form.quadGrid.text(1, 9)); // the schedule's V/I
        }
        const double diff = std::stod(c.table.grid.text(1, 14));
        EXPECT_NEAR(diff, std::fabs(std::stod(k.quadRow[0]) - std::stod(k.quadRow[1])), 1e-9);

        // The saved table carries the same values.
        ASSERT_TRUE(c.table.save((dir / "rec.txt").string()));
        std::ifstream in(dir / "rec.txt", std::ios::binary);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 16u);
        EXPECT_EQ(fields[11], k.quadRow[0]);
        EXPECT_EQ(fields[12], k.quadRow[1]);
    }

    // IP keeps its sign whatever the order of the poles.
    Checked ip({q(2, 1, 3, 4, 1, 10), q(3, 4, 1, 2, -1, 12)}, true);
    EXPECT_EQ(ip.table.grid.text(1, 11), "10.000000");
    EXPECT_EQ(ip.table.grid.text(1, 12), "12.000000");
}

TEST(ReciprocalTable, OrderingsPagesAndSavedFile) {
    qc::qctest::QcTestForm f;
    std::vector<Quad> quads;
    for (int i = 0; i < 250; ++i)
        quads.push_back(q(1 + i % 2, 3 + i % 3, 6, 8, 1 + i));
    quads.push_back(q(6, 8, 1, 3, 2)); // reciprocal of quadrupole 1 (V/I 1)
    f.loadData(qc::qctest::surveyData(quads, 1, 8));
    qc::ReciprocalTable table(f.project);
    table.chooseOrdering("TX-RX");
    EXPECT_EQ(table.ordering, "original ID"); // no check yet
    table.runCheck(&f.form);
    EXPECT_TRUE(f.form.reciprocalsCalculated);
    EXPECT_EQ(table.grid.rows(), 101);
    table.setScrollPosition(200);
    EXPECT_EQ(table.grid.rows(), 53);
    EXPECT_EQ(table.grid.text(1, 0), "200");

    table.chooseOrdering("Abs Rec Diff");
    table.setScrollPosition(1);
    // The one pair comes first, then the quadrupoles without partner.
    const int partner = f.project.reciprocalId(251);
    ASSERT_NE(partner, 0);
    EXPECT_TRUE(table.quadAtRank(1) == partner || table.quadAtRank(1) == 251);
    EXPECT_EQ(table.grid.text(1, 14), qc::fixedText(partner - 2.0, 6));
    EXPECT_EQ(table.grid.text(3, 10), "No Rec.");
    EXPECT_EQ(table.grid.text(3, 12), " - ");

    // The import form's table shows the partner's V/I.
    f.form.setScrollPosition(partner);
    EXPECT_EQ(f.form.quadGrid.text(1, 10), "2.000000");
    EXPECT_EQ(f.form.quadGrid.text(2, 10), "No Rec.");

    table.chooseOrdering("TX-RX");
    const auto dir = freshTestFolder("qc-rectable");
    ASSERT_TRUE(table.save((dir / "rec.txt").string()));
    std::ifstream in(dir / "rec.txt", std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first,
              "! Nr. \t cA \t A \t cB \t B \t cM \t M\t cN \t N \t ID \t ID_Rec \t V/I \t V/I_Rec \t %Diff "
              "\t ABSDiff \t Duplic_of \r");
    EXPECT_EQ(second.substr(0, 2), "1\t");
    EXPECT_EQ(second.back(), '\r');
}
