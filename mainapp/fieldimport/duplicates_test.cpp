/*
 * Tests the duplicate search and removal on small made-up projects, and compares the search with
 * the all-pairs definition on a larger random one. Survey fills a project in memory from lists of
 * electrodes and poles, while Asked stands in for the yes/no question: it records the texts it is
 * given and returns a preset answer. The removal tests run search, question and replacement in one
 * call, then read the project back to see which rows, poles, data and flags changed. Expected
 * texts are compared character by character, so a new wording in the tested code has to be matched
 * here.
 */
#include "mainapp/fieldimport/duplicates.h"
#include "mainapp/qc/skipflags.h"

#include "mainapp/project/blockreaders.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace fieldimport;

struct Electrode {
    std::int32_t cable, number;
    double x, y, z;
};

// A project with the electrodes in table order, cables named by `names`, and quadrupoles given as four
// (cable, electrode) pairs, each with V/I = its position.
struct Survey {
    Project p;
    // Copies the lists, which count from 0, into project arrays that count from 1. The lookup
    // table is built last, once the electrodes and quadrupoles are in place.
    Survey(const std::vector<std::string> &names, const std::vector<Electrode> &electrodes,
           const std::vector<std::array<std::int32_t, 8>> &quads) {
        p.cableNames.redim(static_cast<int>(names.size()));
        for (std::size_t c = 0; c < names.size(); ++c)
            p.cableNames(static_cast<int>(c + 1)) = names[c];
        p.nElec = static_cast<std::int32_t>(electrodes.size());
        p.electrodes.redim(p.nElec);
        p.elecType.redim(p.nElec);
        for (std::int32_t r = 1; r <= p.nElec; ++r) {
            const Electrode &e = electrodes[static_cast<std::size_t>(r - 1)];
            p.electrodes.cable(r) = e.cable, p.electrodes.number(r) = e.number;
            p.electrodes.x(r) = e.x, p.electrodes.y(r) = e.y, p.electrodes.z(r) = e.z,
            p.electrodes.elevation(r) = e.z;
            p.elecType(r) = 2;
        }
        p.nQuad = static_cast<std::int32_t>(quads.size());
        p.quadrupoles.redim(p.nQuad);
        p.dataVi.redim(p.nQuad);
        p.dataIp.redim(2, p.nQuad);
        p.skipFlag.redim(p.nQuad);
        p.reciprocalId.redim(p.nQuad);
        for (std::int32_t q = 1; q <= p.nQuad; ++q) {
            // The gaps make a renumbering visible: 10, 20, 30 must become 1, 2, 3 after a removal
            // and stay as they are when the user declines.
            p.quadrupoles.id(q) = 10 * q;                               // identifiers with gaps
            const auto &poles = quads[static_cast<std::size_t>(q - 1)]; // cable and electrode of A, B, M, N
            for (int pole = kPoleA; pole <= kPoleN; ++pole) {
                p.quadrupoles.cable(q, pole) = poles[static_cast<std::size_t>(2 * pole)];
                p.quadrupoles.electrode(q, pole) = poles[static_cast<std::size_t>(2 * pole + 1)];
            }
            // Values that differ by quadrupole show whether the data still sit with their own
            // quadrupole: number 3 carries 3 and 103.
            p.dataVi(q) = q;
            p.dataIp(2, q) = 100 + q;
        }
        // EXPECT and not ASSERT, since a fatal assertion returns from the function it is in and
        // cannot be used in a constructor.
        EXPECT_EQ(buildElectrodeTable(p, /*log=*/nullptr), BlockResult::Done);
    }
    std::vector<std::array<std::int32_t, 2>> electrodes() const {
        std::vector<std::array<std::int32_t, 2>> out;
        for (std::int32_t r = 1; r <= p.nElec; ++r)
            out.push_back({p.electrodes.cable(r), p.electrodes.number(r)});
        return out;
    }
    // The id, then cable and electrode of A, B, M and N.
    std::array<std::int32_t, 9> quad(std::int32_t q) const {
        std::array<std::int32_t, 9> out{p.quadrupoles.id(q)};
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            out[static_cast<std::size_t>(1 + 2 * pole)] = p.quadrupoles.cable(q, pole);
            out[static_cast<std::size_t>(2 + 2 * pole)] = p.quadrupoles.electrode(q, pole);
        }
        return out;
    }
};

// Line L1 1..5 at x = 0..4 and L2 1..3 at x = 10, 2, 11: row 7 (L2 2) lies on row 3 (L1 3).
std::vector<Electrode> twoCableElectrodes() {
    return {{1, 1, 0, 0, 0}, {1, 2, 1, 0, 0},  {1, 3, 2, 0, 0}, {1, 4, 3, 0, 0},
            {1, 5, 4, 0, 0}, {2, 1, 10, 0, 0}, {2, 2, 2, 0, 0}, {2, 3, 11, 0, 0}};
}

// The pole pair 0, 0 matches no row of the table, so the second quadrupole has no electrode at B.
Survey twoCables() {
    return Survey({"L1", "L2"}, twoCableElectrodes(),
                  {{1, 1, 1, 2, 2, 2, 2, 3},   // L2 2 as M
                   {1, 3, 0, 0, 2, 2, 1, 4},   // A on L1 3 and M on L2 2: one electrode after the removal
                   {2, 2, 2, 1, 1, 4, 1, 5}}); // L2 2 as A
}

struct Asked {
    std::vector<std::array<std::string, 4>> questions;
    bool yes = true;
    // The returned function holds a pointer to this object, so the object must outlive it. The
    // answer is read at each call, so a later change of `yes` still counts.
    DuplicateQuestion question() {
        return
            [this](const std::string &c, const std::string &m, const std::string &l, const std::string &q) {
                questions.push_back({c, m, l, q});
                return yes;
            };
    }
};

// In the chain case row 3 is 1.2 from row 1, beyond 0.7, but 0.6 from row 2, which itself goes to
// row 1, so both end on row 1. In the case with y = 3 and z = 4 the distance is sqrt(9 + 16) = 5,
// found at tolerance 5 and not at 4.999999.
TEST(DuplicatedElectrodes, ListsEachPairWithItsTargetAsTheQuestionShowsIt) {
    struct Case {
        const char *name;
        std::vector<Electrode> electrodes;
        double tolerance;
        std::string listing;
    } cases[] = {
        {"same place, rows 3 and 7", twoCableElectrodes(), 0.000001,
         "1] Elect. L2, 2   (2, 0, 0)    dupl. of   L1, 3   (2, 0, 0)\r\n"},
        {"chain 0, 0.6, 1.2 ends on the first",
         {{1, 1, 0, 0, 0}, {1, 2, 0.6, 0, 0}, {1, 3, 1.2, 0, 0}},
         0.7,
         "1] Elect. L1, 2   (0.6, 0, 0)    dupl. of   L1, 1   (0, 0, 0)\r\n"
         "2] Elect. L1, 3   (1.2, 0, 0)    dupl. of   L1, 1   (0, 0, 0)\r\n"},
        {"distance equal to the tolerance",
         {{1, 1, 0, 0, 0}, {2, 7, 0, 3, 4}},
         5,
         "1] Elect. L2, 7   (0, 3, 4)    dupl. of   L1, 1   (0, 0, 0)\r\n"},
        {"just beyond the tolerance", {{1, 1, 0, 0, 0}, {2, 7, 0, 3, 4}}, 4.999999, ""},
        {"tolerance 0: only the same place",
         {{1, 1, 0.5, 0, 0}, {1, 2, 0.5, 0, 1e-9}, {2, 1, 0.5, 0, 0}},
         0,
         "1] Elect. L2, 1   (0.5, 0, 0)    dupl. of   L1, 1   (0.5, 0, 0)\r\n"},
        {"negative tolerance", {{1, 1, 0, 0, 0}, {1, 2, 0, 0, 0}}, -1, ""},
    };
    for (const Case &c : cases) {
        Survey s({"L1", "L2"}, c.electrodes, {});
        const DuplicateSearch found = findDuplicates(s.p, c.tolerance);
        EXPECT_EQ(found.listing, c.listing) << c.name;
        // The listing names just the replaced rows; comparing the whole target table also checks
        // the rows that stay.
        EXPECT_EQ(found.target, duplicateTargetsPlain(s.p, c.tolerance)) << c.name;
    }
}

TEST(DuplicatedElectrodes, YesReplacesTheDuplicatesAndSkipsQuadrupolesLeftOnOneElectrode) {
    Survey s = twoCables();
    quarvo::ScriptedPrompt prompt;
    Asked asked;
    const DuplicateResult r = removeDuplicatedElectrodes(s.p, 0.000001, prompt, asked.question());
    ASSERT_EQ(r.outcome, DuplicateOutcome::Removed);
    // A fatal check, because the lines below index the first recorded question.
    ASSERT_EQ(asked.questions.size(), 1u);
    EXPECT_EQ(asked.questions[0][0], "Quarvo64 - Remove duplicated electrodes");
    EXPECT_EQ(asked.questions[0][1], "The following duplicate pairs were found:");
    EXPECT_EQ(
        asked.questions[0][2],
        "1] Elect. L2, 2   (2, 0, 0)    dupl. of   L1, 3   (2, 0, 0)\r\n"
        "\r\nQuadrupoles left with two poles on one electrode, to be skipped (kept in the data set): 2\r\n");
    EXPECT_EQ(asked.questions[0][3], "Replace duplicated electrodes?");
    EXPECT_TRUE(prompt.shown().empty());

    // Row 7 goes; the others keep their numbers (L2 now 1 and 3).
    EXPECT_EQ(s.electrodes(), (std::vector<std::array<std::int32_t, 2>>{
                                  {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 3}}));
    // L2 3 was row 8 and moves up to row 7 once L2 2 is gone; a row of 0 means that the lookup has
    // no such electrode.
    EXPECT_EQ(s.p.electrodeRow(2, 3), 7);
    EXPECT_EQ(s.p.electrodeRow(2, 2), 0);
    // Every quadrupole and its data stay, numbered 1..3; quadrupole 2, now with two poles on L1 3, is
    // skipped as the latest removal step, so Undo brings it back.
    EXPECT_EQ(r.skippedQuadrupoles, (std::vector<std::int32_t>{2}));
    ASSERT_EQ(s.p.nQuad, 3);
    EXPECT_EQ(s.quad(1), (std::array<std::int32_t, 9>{1, 1, 1, 1, 2, 1, 3, 2, 3}));
    EXPECT_EQ(s.quad(2)[0], 2);
    EXPECT_EQ(s.quad(3), (std::array<std::int32_t, 9>{3, 1, 3, 2, 1, 1, 4, 1, 5}));
    // raw() includes the unused element 0, so quadrupole q is found at index q.
    EXPECT_EQ(s.p.dataVi.raw(), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(s.p.dataIp(2, 3), 103);
    EXPECT_EQ(s.p.skipFlag.raw(), (std::vector<std::int16_t>{0, 0, 1, 0}));
    EXPECT_EQ(r.progressLine,
              "Duplicated electrodes removed. 7 total electrodes. 1 quadrupoles with two poles on "
              "one electrode skipped (Skip reset or Undo brings them back): 2.\r\n");
    qc::undoRemoval(s.p);
    EXPECT_EQ(s.p.skipFlag(2), 0);
}

TEST(DuplicatedElectrodes, NoAndNothingFoundChangeNothingAndSaySo) {
    Survey s = twoCables();
    const auto electrodes = s.electrodes();
    quarvo::ScriptedPrompt prompt;
    Asked asked;
    asked.yes = false;
    DuplicateResult r = removeDuplicatedElectrodes(s.p, 0.000001, prompt, asked.question());
    EXPECT_EQ(r.outcome, DuplicateOutcome::Declined);
    EXPECT_EQ(r.progressLine, "Duplicated electrodes not removed. 8 total electrodes.\r\n");
    EXPECT_EQ(s.electrodes(), electrodes);
    EXPECT_EQ(s.p.nQuad, 3);
    EXPECT_EQ(s.quad(1)[0], 10);

    // Moves L2 2 to x = 2.5, which is 0.5 from both L1 3 and L1 4 and far beyond the tolerance, so
    // the second run finds nothing to ask about.
    s.p.electrodes.x(7) = 2.5;
    r = removeDuplicatedElectrodes(s.p, 0.000001, prompt, asked.question());
    EXPECT_EQ(r.outcome, DuplicateOutcome::NoneFound);
    EXPECT_EQ(r.progressLine, "No duplicated electrodes found. 8 total electrodes.\r\n");
    // One message in total, so the declined run showed none; the question count below likewise
    // stays at the one from that run.
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text, "No duplicated electrodes found.");
    EXPECT_EQ(prompt.shown()[0].title, "Quarvo64");
    EXPECT_EQ(prompt.shown()[0].style.icon, quarvo::PromptIcon::Information);
    EXPECT_EQ(asked.questions.size(), 1u);
    EXPECT_EQ(s.electrodes(), electrodes);
}

// The points lie on a lattice with steps of 0.25 in x and y and 0.1 in z, so tolerances of 0.1 and
// 0.25 fall right on neighbour distances, where a search by cells could easily miss a pair. The
// extremes are 0, where just identical places match, and 1e300, whose square overflows a double
// and which sends all rows to row 1. The fixed seed repeats the same random sequence in each run.
TEST(DuplicatedElectrodes, TheCellSearchGivesThePlainDefinitionsTargets) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grid(0, 40);
    std::vector<Electrode> electrodes;
    for (int k = 1; k <= 600; ++k)
        electrodes.push_back({1, k, grid(random) * 0.25, grid(random) * 0.25, (k % 3) * 0.1});
    Survey s({"L1"}, electrodes, {});
    for (double tolerance : {0.0, 1e-6, 0.1, 0.25, 0.3, 1.0, 1e300})
        EXPECT_EQ(findDuplicates(s.p, tolerance).target, duplicateTargetsPlain(s.p, tolerance)) << tolerance;
}

} // namespace
