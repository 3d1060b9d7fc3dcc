/*
 * Exercises the removal of quadrupoles from a survey through the form: by cable and electrode, by
 * measured value, by reciprocal state and by hand. The tests follow the skip flags, where 0 means
 * in use and a positive number is the age of the removal in steps. A removal step raises the flags
 * already set by one and gives newly selected quadrupoles 1; undo lowers the set flags by one, so
 * the latest step returns to 0. The last test carries these ages through a saved file into a
 * second form.
 */
#include "mainapp/qc/qcfixture_test.h"
#include "mainapp/qc/savedata.h"
#include "mainapp/qc/skipflags.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

using qc::qctest::QcTestForm;
using qc::qctest::Quad;
using Flags = std::vector<int>;

namespace {

// Quadrupoles on cables 3 and 5: 1 only cable 3, 2 both, 3 only cable 5, 4 on cable 1.
std::vector<Quad> cableSurvey() {
    // The first eight numbers are the cable and electrode of A, B, M and N in turn: the second
    // entry has A and B on cable 3, M and N on cable 5.
    return {{3, 1, 3, 2, 3, 3, 3, 4, 10},
            {3, 1, 3, 2, 5, 1, 5, 2, 20},
            {5, 1, 5, 2, 5, 3, 5, 4, 30},
            {1, 1, 1, 2, 1, 3, 1, 4, 40}};
}

// The electrode is set after the cable because choosing a cable fills the electrode list. A failed
// ASSERT_TRUE leaves this helper alone, and the calling test goes on.
void removeCable(qc::QcForm &form, const std::string &cable, const std::string &electrode = "all") {
    form.chooseCable(cable);
    form.panel.electrode = electrode;
    ASSERT_TRUE(form.removeByCriteria());
}

} // namespace

TEST(Removal, UndoRestoresTheLatestStepOnlyAndASecondUndoEverything) {
    QcTestForm f;
    ASSERT_EQ(f.loadData(qc::qctest::surveyData(cableSurvey())), LoadResult::Loaded)
        << testing::PrintToString(f.log.descriptions());
    removeCable(f.form, "C3");
    EXPECT_EQ(f.flags(), (Flags{1, 1, 0, 0}));
    removeCable(f.form, "C5");
    // Quadrupole 2 lies on both cables: it ages with the others and is not set back to 1.
    EXPECT_EQ(f.flags(), (Flags{2, 2, 1, 0}));
    // Three of the four flags are set, whatever their age: 3 / 4 = 75.0%.
    EXPECT_EQ(f.form.totRemText, "Total removed: 3");
    EXPECT_EQ(f.form.percRemText, "% removed: 75.0");
    f.form.undo();
    EXPECT_EQ(f.flags(), (Flags{1, 1, 0, 0}));
    // The text after an undo is expected as "50" without a decimal, unlike the "75.0" after a
    // removal.
    EXPECT_EQ(f.form.percRemText, "% removed: 50");
    f.form.undo();
    EXPECT_EQ(f.flags(), (Flags{0, 0, 0, 0}));
    EXPECT_EQ(f.form.totRemText, "Total removed: 0");
    EXPECT_EQ(f.form.percRemText, "% removed: 0");
}

TEST(Removal, AStepThatSelectsNothingStillAgesAndUndoesExactly) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData(cableSurvey()));
    removeCable(f.form, "C1");
    // The empty step still raises quadrupole 4 from 1 to 2. If it did not, the undo below would
    // bring that quadrupole back and so cancel the wrong step.
    removeCable(f.form, "C2"); // no quadrupole touches cable 2
    EXPECT_EQ(f.flags(), (Flags{0, 0, 0, 2}));
    f.form.undo();
    EXPECT_EQ(f.flags(), (Flags{0, 0, 0, 1}));
}

TEST(Removal, ElectrodeChoices) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData(cableSurvey()));
    f.form.chooseCable("C3");
    EXPECT_EQ(f.form.panel.electrodeList,
              (std::vector<std::string>{"electrode", "1", "2", "3", "4", "5", "6", "all"}));
    // Cable and electrode must match at the same pole: quadrupole 1 has electrode 3 on cable 3,
    // while quadrupole 2 uses electrodes 1 and 2 there.
    removeCable(f.form, "C3", "3");
    EXPECT_EQ(f.flags(), (Flags{1, 0, 0, 0}));
    f.form.reset();
    removeCable(f.form, "C3", "x"); // not a number: the whole cable
    EXPECT_EQ(f.flags(), (Flags{1, 1, 0, 0}));
    f.form.reset();
    // No electrode chosen: the panel resets and nothing changes.
    f.form.chooseCable("C3");
    EXPECT_FALSE(f.form.removeByCriteria());
    EXPECT_EQ(f.form.panel.cable, "cable");
    EXPECT_EQ(f.flags(), (Flags{0, 0, 0, 0}));
}

TEST(Removal, ValueCriteria) {
    QcTestForm f;
    std::vector<Quad> quads(4, Quad{1, 1, 1, 2, 1, 3, 1, 4});
    quads[0].vi = 0.1;
    quads[1].vi = 0.1000001;
    quads[2].vi = -0.03;
    quads[3].vi = -0.06;
    for (auto &q : quads)
        q.current = 100; // V = 100 x V/I: 10, 10.00001, -3, -6
    f.loadData(qc::qctest::surveyData(quads));
    struct Case {
        std::string item, op, value;
        Flags removed;
    };
    // "=" tells 0.1 from 0.1000001, and ">" is strict, as V = 10 stays in use. abs(V) < 5 takes -3
    // but not -6, while V < 5 takes both. With "!" nothing is selected, yet the call still returns
    // true.
    const Case cases[] = {
        {"V/I", "=", "0.1", {1, 0, 0, 0}}, {"abs(V)", "<", "5", {0, 0, 1, 0}},
        {"V", "<", "5", {0, 0, 1, 1}},     {"V", ">", "10", {0, 1, 0, 0}},
        {"V", "!", "5", {0, 0, 0, 0}},     {"IP", ">", "-1", {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        // Without the reset, flags set by the case before would age to 2 and spoil the comparison.
        f.form.reset();
        f.form.panel.mode = qc::RemovalMode::Measurement;
        f.form.panel.measurement = c.item;
        f.form.panel.op = c.op;
        f.form.panel.value = c.value;
        EXPECT_TRUE(f.form.removeByCriteria()) << c.item;
        EXPECT_EQ(f.flags(), c.removed) << c.item << c.op << c.value;
    }
    // A typed IP window outside the loaded ones compares nothing and changes nothing.
    f.form.reset();
    f.form.ipText = "IP7";
    f.form.panel.mode = qc::RemovalMode::Measurement;
    f.form.panel.measurement = "IP";
    f.form.panel.value = "-1";
    EXPECT_FALSE(f.form.removeByCriteria());
    EXPECT_EQ(f.flags(), (Flags{0, 0, 0, 0}));
}

TEST(Removal, ReciprocalCriteriaNeedACheckFirst) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData(cableSurvey()));
    for (auto mode : {qc::RemovalMode::Duplicates, qc::RemovalMode::NoReciprocal}) {
        f.form.panel.mode = mode;
        EXPECT_FALSE(f.form.removeByCriteria());
    }
    // Both modes prompt once. The size is asserted so that shown()[0] is not read from an empty
    // list.
    ASSERT_EQ(f.prompt.shown().size(), 2u);
    EXPECT_EQ(f.prompt.shown()[0].text, "Reciprocals calculation needed.");
    EXPECT_EQ(f.flags(), (Flags{0, 0, 0, 0}));
}

TEST(Removal, ToggleAndResetAndPercentWithoutData) {
    QcTestForm f;
    f.loadData(qc::qctest::surveyData(cableSurvey()));
    removeCable(f.form, "C3");
    removeCable(f.form, "C1"); // flags 2 2 0 1
    // Double-click on the skip cell of quadrupole 1 (age 2): back in use, the others keep their ages.
    f.form.quadGrid.setCurrent(1, 17);
    f.form.toggleRow(1);
    EXPECT_EQ(f.flags(), (Flags{0, 2, 0, 1}));
    EXPECT_EQ(f.form.quadGrid.text(1, 17), "0");
    EXPECT_EQ(f.form.totRemText, "Total removed: 2");
    EXPECT_EQ(f.form.quadShade(1, 9), qc::Shade::TitleText);
    // Toggling a quadrupole in use gives it flag 1 without ageing the others: quadrupole 2 stays
    // at 2 and quadrupole 4 at 1.
    f.form.toggleRow(3);
    EXPECT_EQ(f.flags(), (Flags{0, 2, 1, 1}));
    EXPECT_EQ(f.form.quadShade(3, 2), qc::Shade::ButtonFace);
    f.form.reset();
    EXPECT_EQ(f.flags(), (Flags{0, 0, 0, 0}));
    EXPECT_EQ(f.form.percRemText, "% removed: 0");
}

TEST(Removal, FlagAgesSurviveSaveAndReloadSoUndoStillWorks) {
    const auto dir = freshTestFolder("qc-flags");
    QcTestForm f;
    f.loadData(qc::qctest::surveyData(cableSurvey()));
    removeCable(f.form, "C3");
    removeCable(f.form, "C5");
    const std::string path = (dir / "cleaned.data").string();
    std::vector<std::string> progress;
    // The default options keep skipped quadrupoles in the file, which is why four flags come back
    // below.
    ASSERT_EQ(qc::saveCleanedData(f.form, path, {}, [&](const std::string &l) { progress.push_back(l); }),
              qc::SaveResult::Saved)
        << testing::PrintToString(f.log.descriptions());
    // One line is expected, with the file name but not its folder; no averaging is reported, as no
    // duplicates were removed.
    EXPECT_EQ(progress, (std::vector<std::string>{"Schedule file cleaned.data saved.\r\n"}));

    // A second form has no memory of the first one's steps, so its undo can work from nothing but
    // the ages read from the file.
    QcTestForm g;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(g.loadData(text), LoadResult::Loaded);
    EXPECT_EQ(g.flags(), (Flags{2, 2, 1, 0}));
    EXPECT_EQ(g.form.totRemText, "Total removed: 3");
    g.form.undo();
    EXPECT_EQ(g.flags(), (Flags{1, 1, 0, 0}));
}
