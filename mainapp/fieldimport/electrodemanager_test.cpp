/*
 * Checks the turn and shift arithmetic on a project of one electrode and one topography point,
 * then runs both commands on a loaded survey. The fixture overwrites the shown V and q with values
 * of its own, so the command tests can tell a value put back from one reloaded. Prompt answers are
 * queued before the call that uses them, and the boxes shown are checked afterwards.
 */
#include "mainapp/fieldimport/electrodemanager.h"

#include "mainapp/fieldimport/rototranslation.h"
#include "mainapp/project/loading.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using namespace fieldimport;

TEST(Rototranslation, TurnsAboutTheOriginThenShifts) {
    struct Case {
        const char *name;
        double dx, dy, dz, angle;
        // False passes the angle on as radians, so the same 90 gives cos(90) instead of a quarter
        // turn.
        bool degrees;
        std::array<double, 4> electrode; // x, y, z, terrain elevation of (1, 0, 0, 0.5) afterwards
        std::array<double, 3> topo;      // of the point (100, 0, 2)
    } cases[] = {
        {"pure shift", 10, -5, 2, 0, true, {11, -5, 2, 2.5}, {110, -5, 4}},
        {"90 degrees",
         0,
         0,
         0,
         90,
         true,
         {std::cos(kRotationPi / 2), 1, 0, 0.5},
         {100 * std::cos(kRotationPi / 2), 100, 2}},
        {"180 degrees",
         0,
         0,
         0,
         180,
         true,
         {-1, std::sin(kRotationPi), 0, 0.5},
         {-100, 100 * std::sin(kRotationPi), 2}},
        {"90 radians",
         0,
         0,
         0,
         90,
         false,
         {std::cos(90.0), std::sin(90.0), 0, 0.5},
         {100 * std::cos(90.0), 100 * std::sin(90.0), 2}},
    };
    for (const Case &c : cases) {
        // A fresh project for each case keeps one move from adding to the next.
        ProjectData p;
        p.nElec = 1;
        p.electrodes.redim(1);
        p.electrodes.x(1) = 1, p.electrodes.elevation(1) = 0.5;
        p.nTopo = 1;
        p.topoX.redim(1), p.topoY.redim(1), p.topoZ.redim(1);
        p.topoX(1) = 100, p.topoZ(1) = 2;
        rototranslate(p, c.dx, c.dy, c.dz, c.angle, c.degrees);
        const std::array<double, 4> place{p.electrodes.x(1), p.electrodes.y(1), p.electrodes.z(1),
                                          p.electrodes.elevation(1)};
        // The shift's dz reaches both heights: in the first case z goes from 0 to 2 and the
        // terrain elevation from 0.5 to 2.5.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(place[k], c.electrode[k], 1e-12) << c.name << k;
        // The point lies 100 times farther out than the electrode, so rounding in the turn grows
        // alike and the tolerance is 1e-10 instead of 1e-12.
        EXPECT_NEAR(p.topoX(1), c.topo[0], 1e-10) << c.name;
        EXPECT_NEAR(p.topoY(1), c.topo[1], 1e-10) << c.name;
        EXPECT_EQ(p.topoZ(1), c.topo[2]) << c.name;
    }
    // pi is 3.1415926535: a quarter turn leaves x about 4.49e-11, not 0.
    ProjectData p;
    p.nElec = 1;
    p.electrodes.redim(1);
    p.electrodes.x(1) = 1;
    rototranslate(p, 0, 0, 0, 90, true);
    // The constant is about 8.98e-11 short of pi, and half of that remains as the cosine. A
    // full-precision pi would leave about 6e-17 and fail here.
    EXPECT_NEAR(p.electrodes.x(1), 4.49e-11, 0.01e-11);
}

struct Loaded : TestForm {
    quarvo::ScriptedPrompt prompt;
    ImportWorkspaceModel model{project, &prompt};
    Loaded() {
        // Two answers wait for questions asked during the load; the prompt is cleared after it, so
        // shown()[0] in a test is the command's own box.
        prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
        LoadRecords records;
        LoadChannel channel;
        channel.prompt = &prompt;
        std::string text = surveyText();
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_EQ(loadText(project, LoadKind::DataFile, text, records, channel), LoadResult::Loaded);
        prompt.clear();
        model.qc.loadExternalSchedule();
        for (int q = 1; q <= project.nQuad; ++q)
            model.qc.quadPotentials(q) = 1000 + q,
            model.qc.quadQualities(q) = 0.5 * q; // as a merge leaves them
    }
};

TEST(ElectrodeManager, RotationAsksForNewMeshSettingsAndYesRestartsThePadLists) {
    Loaded w;
    const std::string before = w.value(43);
    // All four boxes read as 0, so the command stops before it asks anything, and no answer needs
    // to be queued.
    EXPECT_FALSE(rotateCommand(w.model, RotationBoxes{"0", "", "0", "abc", false}, w.prompt));
    EXPECT_TRUE(w.prompt.shown().empty());

    w.prompt.answer(quarvo::PromptAnswer::No);
    ASSERT_TRUE(rotateCommand(w.model, RotationBoxes{"10", "-5", "2", "0", false}, w.prompt));
    ASSERT_EQ(w.prompt.shown().size(), 1u);
    EXPECT_EQ(w.prompt.shown()[0].text,
              "Electrodes and topography coordinates were updated. Calculate new mesh settings?");
    EXPECT_EQ(w.prompt.shown()[0].title, "Electrodes and topography points modified");
    EXPECT_EQ(w.value(43), before);
    EXPECT_EQ(w.model.qc.elecGrid.text(1, 3), "10.000");
    EXPECT_EQ(w.model.qc.elecGrid.text(1, 4), "-5.000");
    // 1002 is the fixture's 1000 + q for quadrupole 2, so it shows that the copy was written back
    // after the reload.
    EXPECT_EQ(w.model.qc.quadPotentials(2), 1002); // the data shown stay

    // Without topography points the question and its title take their shorter wording.
    w.project.nTopo = 0;
    w.prompt.answer(quarvo::PromptAnswer::Yes);
    ASSERT_TRUE(rotateCommand(w.model, RotationBoxes{"0", "0", "0", "180", false}, w.prompt));
    EXPECT_EQ(w.prompt.shown()[1].text, "Electrodes were updated. Calculate new mesh settings?");
    EXPECT_EQ(w.prompt.shown()[1].title, "Electrodes modified");
    for (int item = 43; item <= 47; ++item)
        EXPECT_EQ(w.value(item), kPadListText) << item;
    // The turn is about the origin and starts from the place the first move left: x = 10 becomes
    // -10.
    EXPECT_EQ(w.model.qc.elecGrid.text(1, 3), "-10.000");
}

TEST(ElectrodeManager, DuplicateRemovalReloadsTheTablesAndKeepsTheMeasuredValuesShown) {
    Loaded w;
    // B1 1 moves onto L1 5; quadrupole 3 (B1 1..4) takes L1 5 as its A.
    w.project.electrodes.x(6) = 4, w.project.electrodes.z(6) = 0;
    // The callback takes any arguments and agrees to every removal it is asked about.
    const DuplicateResult r =
        removeDuplicatesCommand(w.model, "0.000001", w.prompt, [](auto &&...) { return true; });
    ASSERT_EQ(r.outcome, DuplicateOutcome::Removed);
    EXPECT_EQ(r.progressLine, "Duplicated electrodes removed. 9 total electrodes.\r\n");
    // Nine electrodes and the header row.
    EXPECT_EQ(w.model.qc.elecGrid.rows(), 10);
    EXPECT_EQ(w.project.quadrupoles.cable(3, kPoleA), 1);
    EXPECT_EQ(w.project.quadrupoles.electrode(3, kPoleA), 5);
    for (int q = 1; q <= 4; ++q)
        EXPECT_EQ(w.model.qc.quadPotentials(q), 1000 + q);

    // Blank tolerance: 0, only the same place.
    const DuplicateResult none =
        removeDuplicatesCommand(w.model, "", w.prompt, [](auto &&...) { return true; });
    // The coinciding pair was merged by the first call, so a second run finds nothing at tolerance
    // 0.
    EXPECT_EQ(none.outcome, DuplicateOutcome::NoneFound);
}

} // namespace
