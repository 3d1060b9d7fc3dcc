/*
 * Checks the temporary schedule's calculations and how they are shown, mostly on small lines of
 * electrodes whose results can be worked out by hand. Synthetic half-space readings go through the
 * geometric factors and the grid and must return the resistivity they were made from. Further
 * tests fix the factor for borehole and surface layouts, the exact cell texts, the places offered
 * for remote poles, and the cable choice for empty and filled projects.
 */
#include "mainapp/fieldimport/tempview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fieldimport;

// A line of electrodes 1..n at x = spacing x (i - 1), y = 0, z = 0.
TempSchedule lineSchedule(int n, double spacing = 1) {
    // Identifiers run from 1 in storage order, so electrode id sits at index id - 1;
    // halfSpaceResistance depends on this.
    TempSchedule s;
    for (int i = 1; i <= n; ++i)
        s.electrodes.push_back({i, spacing * (i - 1), 0, 0});
    return s;
}

// V/I of a quadrupole on the surface of a half-space of resistivity rho (the poles' electrodes given).
double halfSpaceResistance(const TempSchedule &s, const Poles &q, double rho) {
    // Works only for poles that name an electrode: an identifier of 0 would index before the first
    // one.
    auto at = [&](std::int32_t id) { return s.electrodes[static_cast<std::size_t>(id - 1)]; };
    auto r = [&](std::int32_t a, std::int32_t b) {
        const TempElectrode e = at(a), f = at(b);
        return std::hypot(e.x - f.x, e.y - f.y, e.z - f.z);
    };
    // Signs follow the pole order A, B, M, N: 1/AM - 1/AN - 1/BM + 1/BN. A point source on the
    // surface gives the potential rho I / (2 pi r), hence the division by 2 pi below.
    const double sum = 1 / r(q[0], q[2]) - 1 / r(q[0], q[3]) - 1 / r(q[1], q[2]) + 1 / r(q[1], q[3]);
    return rho / (2 * M_PI) * sum;
}

TEST(TempSchedule, ApparentResistivityOfAHalfSpaceIsItsResistivity) {
    const double rho = 150;
    TempSchedule s = lineSchedule(24, 2.5);
    // Dipoles of one spacing, with A at every second electrode and M n + 1 electrodes beyond it.
    // The bounds keep N = a + n + 2 on the line: a = 21 allows only n = 1, which ends at electrode
    // 24.
    for (std::int32_t a = 1; a + 3 <= 24; a += 2)
        for (std::int32_t n = 1; n <= 4 && a + n + 2 <= 24; ++n) {
            const Poles q = {a, a + 1, a + n + 1, a + n + 2}; // dipole-dipole
            s.quadrupoles.push_back(q);
            const float current = 100;
            s.data.push_back(
                {static_cast<float>(halfSpaceResistance(s, q, rho) * current), current, 0.1f, 2});
        }
    const std::vector<double> k = provisionalFactors(s);
    quarvo::Grid e, g;
    fillTempGrids(s, e, g);
    ASSERT_EQ(g.rows(), static_cast<int>(s.quadrupoles.size()) + 1);
    for (std::size_t j = 0; j < s.quadrupoles.size(); ++j) {
        const double shown = std::stod(g.text(static_cast<int>(j) + 1, tempcol::kResistivity));
        // One decimal in the cell can be off by 0.05; the rest of the tolerance covers 3.1416
        // standing for pi and the float potential. The unrounded check below is therefore much
        // tighter.
        EXPECT_NEAR(shown, rho, 0.051) << j;
        EXPECT_NEAR(static_cast<double>(s.data[j].potential) * k[j] / s.data[j].current, rho, rho * 1e-5)
            << j;
    }
}

TEST(TempSchedule, BoreholeLayoutsMirrorTheirImagesAboutZeroAndSurfaceLayoutsDoubleTheDirectTerms) {
    TempSchedule s;
    // Width 0 and depth 6 select the mirrored images. For A at -2 and M at -6 the direct distance
    // is 4 and the image distance 8.
    for (int i = 1; i <= 4; ++i)
        s.electrodes.push_back({i, 0, 0, -2.0 * i}); // deeper than wide
    s.quadrupoles = {{1, 2, 3, 4}};
    s.data = {{1, 1, 0, 0}};
    auto direct = [](double a, double b) { return 1 / std::abs(a - b); };
    auto image = [](double a, double b) { return 1 / std::abs(-a - b); };
    const double z[] = {-2, -4, -6, -8};
    const double sum = direct(z[0], z[2]) - direct(z[0], z[3]) - direct(z[1], z[2]) + direct(z[1], z[3]) +
                       image(z[0], z[2]) - image(z[0], z[3]) - image(z[1], z[2]) + image(z[1], z[3]);
    // The direct terms sum to -0.16667 and the image terms to 0.00833, so K is about -79.37.
    // Doubling the direct terms instead would give about -37.70, so the two rules cannot be
    // confused here.
    EXPECT_NEAR(provisionalFactors(s)[0], 4 * 3.1416 / sum, 1e-9);

    TempSchedule flat = lineSchedule(4);
    // AM = BN = 1 and AN = BM = 2 make the direct sum 1; doubled, it gives 4 x 3.1416 / 2.
    flat.quadrupoles = {{1, 4, 2, 3}}; // Wenner, a = 1: K = 2 x 3.1416 x a
    flat.data = {{1, 1, 0, 0}};
    EXPECT_NEAR(provisionalFactors(flat)[0], 2 * 3.1416, 1e-9);
}

TEST(TempSchedule, GridTextsShowTheSchedule) {
    TempSchedule s = lineSchedule(4);
    // 1.23456 must round up in the third decimal, and -0.0001 must show as zero without a minus
    // sign.
    s.electrodes.push_back({5, 1.23456, -0.0001, 0.4});
    // One quadrupole per case: an ordinary one, a remote B without current, A and B on the same
    // electrode, and a pole whose identifier 9 is not in the schedule.
    s.quadrupoles = {{1, 4, 2, 3}, {1, 0, 2, 3}, {1, 1, 2, 3}, {9, 4, 2, 3}};
    s.data = {{10, 2, 0.25f, 1.5f}, {10, 0, 0, 0}, {10, 2, 0, 0}, {1e-6f, 3, 0, 0}};
    quarvo::Grid e, g;
    setTempGridHeaders(e, g);
    fillTempGrids(s, e, g);
    EXPECT_EQ(e.rows(), 6);
    EXPECT_EQ(e.text(0, 1), " x(m) ");
    EXPECT_EQ((std::vector<std::string>{e.text(5, 0), e.text(5, 1), e.text(5, 2), e.text(5, 3)}),
              (std::vector<std::string>{"5", "1.235", "0.000", "0.400"}));
    ASSERT_EQ(g.rows(), 5);
    EXPECT_EQ(g.text(0, tempcol::kResistance), " V/I (Ohm)");
    auto row = [&](int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < tempcol::kCount; ++c)
            cells.push_back(g.text(r, c));
        return cells;
    };
    // Wenner with a = 1: K = 2 x 3.1416.
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "1", "4", "2", "3", "10.000", "2.000", "5.000000", "6.3",
                                                "31.4", "0.25", "1.50"}));
    // No current: V/I and Rho are 1e9; a remote B is far away.
    EXPECT_EQ(row(2)[tempcol::kResistance], "1000000000");
    EXPECT_EQ(row(2)[tempcol::kResistivity], "1000000000");
    EXPECT_EQ(row(2)[tempcol::kB], "0");
    // Two poles on one electrode, and an identifier no electrode carries (remote): K cannot be formed / far.
    EXPECT_EQ(row(3)[tempcol::kFactor], "1000000000.0");
    // The replacement factor is used like any other: 10 x 1e9 / 2 is finite, so Rho shows the
    // product and not the no-current text.
    EXPECT_EQ(row(3)[tempcol::kResistivity], "5000000000.0");
    // A V/I too small for six decimals still shows as such; the schedule keeps the value.
    EXPECT_EQ(row(4)[tempcol::kResistance], "0.000000");
    EXPECT_GT(s.data[3].potential / s.data[3].current, 0.0f);
}

TEST(TempSchedule, RemotePolesGetPlacesOutsideTheLayoutWhateverTheOrder) {
    struct Case {
        const char *name;
        std::vector<Poles> quads;
        bool current, second;
        const char *secondCaption;
    } cases[] = {
        {"pole-dipole", {{1, 0, 2, 3}}, false, true, kCurrentPole2Caption},
        {"pole-pole", {{1, 0, 2, 0}}, true, true, kPotentialPoleCaption},
        {"remote A", {{0, 1, 2, 3}}, true, false, ""},
        {"dipole-pole", {{1, 2, 3, 0}}, false, true, kPotentialPoleCaption},
        {"some quadrupoles only",
         {{1, 2, 3, 4}, {1, 0, 3, 4}, {1, 2, 3, 4}},
         false,
         true,
         kCurrentPole2Caption},
        {"none", {{1, 2, 3, 4}}, false, false, ""},
    };
    ProjectData empty;
    for (const Case &c : cases) {
        // Electrodes span x = 0 to 47, so one spread beyond each end gives 0 - 47 = -47 and 47 +
        // 47 = 94.
        TempSchedule s = lineSchedule(48);
        s.quadrupoles = c.quads;
        s.data.resize(c.quads.size());
        ImportingOptions o;
        setImportingOptions(s, empty, o);
        EXPECT_EQ(o.current.visible, c.current) << c.name;
        EXPECT_EQ(o.second.visible, c.second) << c.name;
        EXPECT_EQ(o.current.caption, kCurrentPoleCaption) << c.name;
        // Caption and places of the second box are compared only when it is visible, because
        // hiding it does not reset them.
        if (c.second) {
            EXPECT_EQ(o.second.caption, c.secondCaption) << c.name;
            EXPECT_EQ(o.second.xyz, (std::array<std::string, 3>{"94", "0", "0"})) << c.name;
        }
        if (c.current) {
            EXPECT_EQ(o.current.xyz, (std::array<std::string, 3>{"-47", "0", "0"})) << c.name;
        }
    }
    // The same places for the line listed backwards, and distinct places for a single electrode.
    TempSchedule backwards = lineSchedule(48);
    // Electrode 1 now lies at x = 47 and electrode 48 at 0; the box is unchanged, so the places
    // must be too.
    for (auto &e : backwards.electrodes)
        e.x = 47 - e.x;
    EXPECT_EQ(remoteProposal(backwards).first, (std::array<double, 3>{-47, 0, 0}));
    EXPECT_EQ(remoteProposal(backwards).second, (std::array<double, 3>{94, 0, 0}));
    // A single electrode has no spread, and without the fallback distance both places would fall
    // on the electrode itself.
    TempSchedule single = lineSchedule(1);
    EXPECT_NE(remoteProposal(single).first, remoteProposal(single).second);
    EXPECT_NE(remoteProposal(single).first, (std::array<double, 3>{0, 0, 0}));
}

TEST(TempSchedule, CableChoiceFollowsTheProject) {
    TempSchedule s = lineSchedule(4);
    s.quadrupoles = {{1, 2, 3, 4}};
    s.data.resize(1);
    ProjectData empty;
    ImportingOptions o;
    // Set opposite to the expected results, so that the checks prove these fields are reset and
    // not merely left at their defaults.
    o.newCable = false;
    o.append = true;
    setImportingOptions(s, empty, o);
    EXPECT_EQ(o.cableName, "1");
    EXPECT_FALSE(o.useCableEnabled);
    EXPECT_TRUE(o.newCable);
    EXPECT_FALSE(o.append);
    EXPECT_TRUE(o.cables.empty());

    // A quadrupole count other than 0 is what makes the project offer its cables; the names are
    // numbered from 1.
    ProjectData three;
    three.nQuad = 5;
    three.cableNames.redim(3);
    three.cableNames(1) = "L1", three.cableNames(2) = "Rem_1", three.cableNames(3) = "L2";
    setImportingOptions(s, three, o);
    EXPECT_EQ(o.cableName, "4");
    EXPECT_TRUE(o.useCableEnabled);
    EXPECT_EQ(o.cables, (std::vector<std::string>{"L1", "Rem_1", "L2"}));
    // No cable is preselected, even though the list is filled.
    EXPECT_EQ(o.cableIndex, -1);
}

} // namespace
