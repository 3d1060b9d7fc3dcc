/*
 * Runs the merge on small made-up electrode lines and compares the project, the workspace arrays,
 * the settings rows and the log with values worked out beforehand. A schedule is built by
 * dipoleLine, given remote poles by withRemote where needed, and handed to Form, which fills the
 * options from the project as it stands and then merges. A Form keeps its project and arrays from
 * one merge to the next, so the order of merges within a test decides the expected numbers: after
 * a first line of 24 electrodes, a second one supplies quadrupoles 22 to 42. Refused and failed
 * merges are checked by taking a Snapshot before and after.
 */
#include "mainapp/fieldimport/merge.h"

#include "mainapp/project/geomfactor.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fieldimport;

// A dipole-dipole line of n electrodes (identifiers 1..n, spacing 2 m, starting at x0, y) over a half-space
// of 100 ohm m, with a chargeability when ip.
TempSchedule dipoleLine(int n, double x0 = 0, double y = 0, bool ip = true,
                        const std::string &file = "a.bin") {
    TempSchedule s;
    s.file = file;
    for (int i = 1; i <= n; ++i)
        s.electrodes.push_back({i, x0 + 2.0 * (i - 1), y, 0});
    // A quadrupole takes four neighbouring electrodes, so n electrodes give n - 3 of them: 24 give
    // 21, the last on 21 to 24.
    for (int a = 1; a + 3 <= n; ++a) {
        s.quadrupoles.push_back({a, a + 1, a + 2, a + 3});
        // These values are exact in single precision, which lets the tests compare them with
        // EXPECT_EQ after widening to double.
        s.data.push_back({static_cast<float>(10 + a), 100, 0.5f, ip ? 0.25f * a : 0});
    }
    return s;
}

// Works on its own copy of the schedule and sets the given pole positions to identifier 0, the
// mark of a remote pole. The electrode list stays as it is, since a remote pole has no entry
// there.
TempSchedule withRemote(TempSchedule s, std::initializer_list<int> remotePoles) {
    for (Poles &q : s.quadrupoles)
        for (int pole : remotePoles)
            q[static_cast<std::size_t>(pole)] = 0;
    return s;
}

// The parts of the project a merge may change, to see that a refused one changes none of them.
struct Snapshot {
    int nElec, nQuad;
    std::vector<std::string> names;
    // Holds electrode and quadrupole numbers in one sequence; two snapshots match only if the
    // counts and the order of the entries agree as well.
    std::vector<std::int32_t> table;
    std::vector<double> xyz, vi;
    double ipScale;
    bool hasIP;
    // Settings row 19 stands in for the column rows: it reads "13" after a merge with IP and "12"
    // after one without, so a rewritten layout shows up here.
    std::string skipRow;
    bool operator==(const Snapshot &) const = default;
};

struct Form : TestForm {
    quarvo::ScriptedPrompt prompt;
    DatumArrays arrays;

    MergeResult merge(const TempSchedule &s, ImportingOptions o) {
        setImportingOptions(s, project, o);
        return mergeTempSchedule(project, s, o, arrays, prompt);
    }
    // A new cable with the name.
    MergeResult merge(const TempSchedule &s, const std::string &name) {
        // The options are filled first and the name set afterwards, so that the name of the test
        // replaces whatever setImportingOptions put there.
        ImportingOptions o;
        setImportingOptions(s, project, o);
        o.cableName = name;
        return mergeTempSchedule(project, s, o, arrays, prompt);
    }
    // The index counts from 0 while the project's cables count from 1: index 0 is cable 1, and -1
    // means that no cable is chosen.
    MergeResult useCable(const TempSchedule &s, int index, bool append) {
        ImportingOptions o;
        setImportingOptions(s, project, o);
        o.newCable = false;
        o.cableIndex = index;
        o.append = append;
        return mergeTempSchedule(project, s, o, arrays, prompt);
    }
    Snapshot snapshot() {
        Snapshot s{project.nElec,   project.nQuad,     {},       {}, {}, {},
                   project.ipScale, project.hasDataIp, value(19)};
        for (int c = 1; c <= project.cableNames.ub(); ++c)
            s.names.push_back(project.cableNames(c));
        for (int i = 1; i <= project.nElec; ++i) {
            s.table.push_back(project.electrodes.cable(i)), s.table.push_back(project.electrodes.number(i));
            s.xyz.push_back(project.electrodes.x(i));
        }
        // Poles are stored as pairs of cable and electrode number, not as electrode rows, so this
        // part stays the same when rows merely move.
        for (int q = 1; q <= project.nQuad; ++q) {
            s.table.push_back(project.quadrupoles.id(q));
            for (int pole = kPoleA; pole <= kPoleN; ++pole) {
                s.table.push_back(project.quadrupoles.cable(q, pole));
                s.table.push_back(project.quadrupoles.electrode(q, pole));
            }
            s.vi.push_back(project.dataVi(q));
        }
        return s;
    }
    // (cable, electrode) of a pole of quadrupole q.
    std::pair<int, int> pole(int q, int p) {
        return {project.quadrupoles.cable(q, p), project.quadrupoles.electrode(q, p)};
    }
    // The empty result covers a prompt that has shown nothing, where back() would have no element
    // to return.
    std::string lastMessage() const { return prompt.shown().empty() ? "" : prompt.shown().back().text; }
};

TEST(Merge, FirstImportBecomesCableOneWithItsDataFactorsAndColumnFormats) {
    Form f;
    // Starts from a value other than the expected 1000, so the check further down proves that the
    // merge sets the scale.
    f.project.ipScale = 1;
    const TempSchedule s = dipoleLine(24);
    ASSERT_EQ(f.merge(s, " Line 1 ").status, MergeStatus::Merged);
    const Project &p = f.project;
    ASSERT_EQ(p.cableNames.ub(), 1);
    EXPECT_EQ(p.cableNames(1), "Line_1");
    ASSERT_EQ(p.nElec, 24);
    for (int i = 1; i <= 24; ++i) {
        EXPECT_EQ(p.electrodes.cable(i), 1);
        EXPECT_EQ(p.electrodes.number(i), i);
        EXPECT_EQ(p.electrodes.x(i), 2.0 * (i - 1));
        EXPECT_EQ(p.electrodes.elevation(i), 0); // a surface line: terrain elevation is z
        EXPECT_EQ(p.elecType(i), 2);
    }
    ASSERT_EQ(p.nQuad, 21);
    // The factors are computed again from the merged project, so equality can be exact and the
    // check also covers the pole and electrode tables that the merge wrote.
    const Array1<double> k = computeGeometricFactors(p, p.nQuad, p.quadrupoles, 0);
    for (int q = 1; q <= 21; ++q) {
        EXPECT_EQ(p.quadrupoles.id(q), q);
        EXPECT_EQ(f.arrays.quadIds(q), q);
        EXPECT_EQ(f.pole(q, 3), std::make_pair(1, q + 3));
        // The division has to happen in single precision before widening: 11/100 as a float and as
        // a double differ in the later digits, and the comparison is exact.
        EXPECT_EQ(p.dataVi(q),
                  static_cast<double>((10.0f + q) / 100.0f)); // single precision, not six decimals
        EXPECT_EQ(p.dataI(q), 100);
        EXPECT_EQ(p.dataIp(1, q), static_cast<double>(0.25f * q));
        EXPECT_EQ(p.skipFlag(q), 0);
        EXPECT_EQ(f.arrays.quadPotentials(q), 10.0 + q);
        EXPECT_EQ(f.arrays.quadQualities(q), 0.5);
        EXPECT_EQ(f.arrays.quadFactors(q), k(q));
        EXPECT_EQ(f.arrays.quadResistivities(q), k(q) * p.dataVi(q));
    }
    EXPECT_TRUE(p.hasDataVi);
    EXPECT_TRUE(p.hasDataIp);
    EXPECT_EQ(p.ipScale, 1000);
    // Item 10 is left out of the list. The rows depend on each other: the IP column takes 11 in
    // item 17 and thereby pushes items 18 and 19 to 12 and 13.
    const std::pair<int, const char *> rows[] = {
        {2, "1"},     {3, "1"},   {4, "2"},   {5, "3"},     {6, "4"},     {7, "5"},
        {8, "6"},     {9, "7"},   {11, "1"},  {12, "2, 3"}, {13, "4, 5"}, {14, "6, 7"},
        {15, "8, 9"}, {16, "10"}, {17, "11"}, {18, "12"},   {19, "13"}};
    for (const auto &[item, text] : rows)
        EXPECT_EQ(f.value(item), text) << "item " << item;
    EXPECT_TRUE(f.log.entries().empty());
}

TEST(Merge, ASecondCableIsRefusedUnderAnExistingNameAndOtherwiseFollowsTheFirst) {
    Form f;
    ASSERT_EQ(f.merge(dipoleLine(24), " Line 1 ").status, MergeStatus::Merged);
    const Snapshot before = f.snapshot();
    // Each spelling differs from the stored "Line_1" in case, and some in blanks too, so the
    // comparison has to use the stored form and ignore case.
    for (const char *name : {"line_1", "LINE 1", " line 1"}) {
        const MergeResult r = f.merge(dipoleLine(24, 0, 10), name);
        EXPECT_EQ(r.status, MergeStatus::Refused) << name;
        EXPECT_EQ(f.lastMessage(), kExistingCableText);
        EXPECT_EQ(f.prompt.shown().back().title, "Quarvo64 - Warning");
        EXPECT_EQ(f.snapshot(), before) << name;
    }
    // A name of blanks is empty once its ends are trimmed, and is refused like a missing one.
    EXPECT_EQ(f.merge(dipoleLine(24, 0, 10), "   ").status, MergeStatus::Refused);
    EXPECT_EQ(f.snapshot(), before);

    ASSERT_EQ(f.merge(dipoleLine(24, 0, 10), "Line 2").status, MergeStatus::Merged);
    EXPECT_EQ(f.project.cableNames(2), "Line_2");
    ASSERT_EQ(f.project.nElec, 48);
    EXPECT_EQ(f.project.electrodes.cable(25), 2);
    // Electrode numbers start again at 1 in each cable, whereas quadrupole identifiers run on
    // through the project: row 25 is electrode 1 of cable 2, but the next quadrupole is 22.
    EXPECT_EQ(f.project.electrodes.number(25), 1);
    EXPECT_EQ(f.project.electrodes.y(25), 10);
    ASSERT_EQ(f.project.nQuad, 42);
    EXPECT_EQ(f.project.quadrupoles.id(22), 22);
    EXPECT_EQ(f.pole(22, 0), std::make_pair(2, 1));
}

TEST(Merge, AppendingOntoAnExistingCableMovesTheCablesAfterIt) {
    Form f;
    ASSERT_EQ(f.merge(dipoleLine(24), "L1").status, MergeStatus::Merged);
    ASSERT_EQ(f.merge(dipoleLine(24, 0, 10), "L2").status, MergeStatus::Merged);
    // The appended line starts at 48 m, 2 m past the last electrode of the first line at 46 m, so
    // it continues the same spacing.
    ASSERT_EQ(f.useCable(dipoleLine(24, 48), 0, true).status, MergeStatus::Merged);
    const Project &p = f.project;
    ASSERT_EQ(p.nElec, 72);
    for (int row = 1; row <= 72; ++row) {
        const int cable = row <= 48 ? 1 : 2, number = row <= 48 ? row : row - 48;
        EXPECT_EQ(p.electrodes.cable(row), cable) << row;
        EXPECT_EQ(p.electrodes.number(row), number) << row;
    }
    EXPECT_EQ(p.electrodes.x(25), 48); // the appended electrodes
    EXPECT_EQ(p.electrodes.y(49), 10); // the second cable, moved down
    ASSERT_EQ(p.nQuad, 63);
    // Quadrupoles 1 to 42 came from the first two merges. In the third, schedule electrode 1
    // becomes 24 + 1 = 25 on cable 1, and its last electrode 24 becomes 48.
    EXPECT_EQ(f.pole(43, 0), std::make_pair(1, 25));
    EXPECT_EQ(f.pole(63, 3), std::make_pair(1, 48));
    EXPECT_EQ(f.pole(1, 0), std::make_pair(1, 1)); // earlier data keep their electrodes
    EXPECT_EQ(f.pole(22, 0), std::make_pair(2, 1));
    // Rows are grouped by cable, so cable 2 now starts after 48 rows and its electrode 24 sits in
    // row 48 + 24 = 72.
    EXPECT_EQ(p.electrodeRow(2, 24), 72);
}

TEST(Merge, UsingACableWithoutAppendingReusesItsElectrodes) {
    Form f;
    // The remote pole B makes the merge add a second cable with one electrode, which gives 25 rows
    // and a remote cable for the refusals below.
    ASSERT_EQ(f.merge(withRemote(dipoleLine(24), {kPoleB}), "L1").status, MergeStatus::Merged); // + Rem_1
    const Snapshot before = f.snapshot();
    struct Refusal {
        int index;
        TempSchedule schedule;
        const char *message;
    } refusals[] = {
        {-1, dipoleLine(24), kRemoteCableText}, // no cable chosen
        {1, dipoleLine(24), kRemoteCableText},  // the remote cable
        {0, dipoleLine(48), kCantUseCableText}, // more electrodes than the cable has
    };
    for (const Refusal &r : refusals) {
        EXPECT_EQ(f.useCable(r.schedule, r.index, false).status, MergeStatus::Refused) << r.message;
        EXPECT_EQ(f.lastMessage(), r.message);
        EXPECT_EQ(f.snapshot(), before);
    }
    // The schedule starts at 100 m while the cable starts at 0, so the positions tell whether the
    // cable's electrodes were reused or overwritten.
    ASSERT_EQ(f.useCable(dipoleLine(24, 100), 0, false).status, MergeStatus::Merged);
    EXPECT_EQ(f.project.nElec, 25);
    EXPECT_EQ(f.pole(22, 0), std::make_pair(1, 1));
    EXPECT_EQ(f.pole(42, 3), std::make_pair(1, 24));
    EXPECT_EQ(f.project.electrodes.x(1), 0); // the cable's own positions stay
}

TEST(Merge, RemotePolesGetACableOfTheirOwn) {
    Form f;
    ASSERT_EQ(f.merge(dipoleLine(24), "L1").status, MergeStatus::Merged);
    // Pole-pole as the second cable: "Rem_2" with the current pole and the potential pole.
    TempSchedule polePole = withRemote(dipoleLine(24, 0, 5), {kPoleB, kPoleN});
    ImportingOptions o;
    setImportingOptions(polePole, f.project, o);
    o.cableName = "L2";
    // A place that is no finite number within the physical bound is refused and the schedule stays.
    for (const char *typed : {"1e400", "inf", "2e7"}) {
        o.current.xyz = {"-500", typed, "0"};
        o.second.xyz = {"900", "2.5", "-1"};
        EXPECT_EQ(mergeTempSchedule(f.project, polePole, o, f.arrays, f.prompt).status, MergeStatus::Refused)
            << typed;
        EXPECT_EQ(f.prompt.shown().back().text,
                  o.current.caption + ": y = \"" + typed + "\" is no number within 10000000 m.");
        EXPECT_EQ(f.project.nElec, 24);
    }
    o.current.xyz = {"-500", "1.5", "0"};
    // The same schedule and options go in again with only the place changed, which works because
    // the refusals above left both usable.
    ASSERT_EQ(mergeTempSchedule(f.project, polePole, o, f.arrays, f.prompt).status, MergeStatus::Merged);
    const Project &p = f.project;
    ASSERT_EQ(p.cableNames.ub(), 3);
    // The suffix matches the data cable and not the remote cable's own number: here data cable 2
    // with remote cable 3, below data cable 1 with remote cable 2.
    EXPECT_EQ(p.cableNames(3), "Rem_2");
    ASSERT_EQ(p.nElec, 50);
    EXPECT_EQ(p.electrodes.cable(49), 3);
    EXPECT_EQ(p.electrodes.number(49), 1);
    EXPECT_EQ((std::array<double, 3>{p.electrodes.x(49), p.electrodes.y(49), p.electrodes.z(49)}),
              (std::array<double, 3>{-500, 1.5, 0}));
    EXPECT_EQ(p.electrodes.number(50), 2);
    EXPECT_EQ(p.electrodes.x(50), 900);
    // Remote electrodes are told apart by a negative type; the surface electrodes in the first
    // test have type 2.
    EXPECT_LT(p.elecType(49), 0);
    EXPECT_LT(p.elecType(50), 0);
    for (int q = 22; q <= 42; ++q) {
        EXPECT_EQ(f.pole(q, kPoleB), std::make_pair(3, 1));
        EXPECT_EQ(f.pole(q, kPoleN), std::make_pair(3, 2));
    }

    // Pole-dipole: one remote electrode, number 1, at the "Current Pole 2" place.
    Form g;
    TempSchedule poleDipole = withRemote(dipoleLine(24), {kPoleB});
    ASSERT_EQ(g.merge(poleDipole, "L1").status, MergeStatus::Merged);
    EXPECT_EQ(g.project.cableNames(2), "Rem_1");
    ASSERT_EQ(g.project.nElec, 25);
    // The place that the options propose by default: the last electrode lies at 2 x 23 = 46 m, and
    // a further 46 m, the length of the line, gives 92 m.
    EXPECT_EQ(g.project.electrodes.x(25), 2.0 * 23 + 46);
    EXPECT_EQ(g.pole(1, kPoleB), std::make_pair(2, 1));
}

TEST(Merge, ASchedulewithoutIPLeavesTheIPColumnsOut) {
    Form f;
    const std::string ipRow = f.value(17);
    TempSchedule s = dipoleLine(24, 0, 0, false);
    // Index 3 counts from 0, so this datum becomes quadrupole 4.
    s.data[3].current = 0;
    ASSERT_EQ(f.merge(s, "L1").status, MergeStatus::Merged);
    EXPECT_FALSE(f.project.hasDataIp);
    EXPECT_EQ(f.project.dataIp.ub2(), 0);
    // Without IP, item 17 is not written and keeps its earlier text, while items 18 and 19 move up
    // one column to 11 and 12.
    EXPECT_EQ(f.value(17), ipRow);
    EXPECT_EQ(f.value(18), "11");
    EXPECT_EQ(f.value(19), "12");
    // No current: V/I enters as 1e9 and its apparent resistivity as K x 1e9.
    EXPECT_EQ(f.project.dataVi(4), 1e9);
    EXPECT_EQ(f.arrays.quadResistivities(4), f.arrays.quadFactors(4) * 1e9);

    // Merged into a project with IP, the project keeps its IP.
    Form g;
    ASSERT_EQ(g.merge(dipoleLine(24), "L1").status, MergeStatus::Merged);
    ASSERT_EQ(g.merge(dipoleLine(24, 0, 9, false), "L2").status, MergeStatus::Merged);
    EXPECT_TRUE(g.project.hasDataIp);
    // Quadrupole 30 belongs to the second schedule, which has no IP, so its place is filled with
    // 0; quadrupole 3 keeps 0.25 x 3 = 0.75.
    EXPECT_EQ(g.project.dataIp(1, 30), 0);
    EXPECT_EQ(g.project.dataIp(1, 3), 0.75);
}

TEST(Merge, AScheduleWhosePolesNameNoElectrodeChangesNothing) {
    Form f;
    ASSERT_EQ(f.merge(dipoleLine(24), "L1").status, MergeStatus::Merged);
    const Snapshot before = f.snapshot();
    // Snapshot covers the project alone, so the workspace arrays are copied separately for the
    // comparison at the end.
    const DatumArrays arraysBefore = f.arrays;
    f.project.ipScale = 1;
    // Reusing the cable with identifiers beyond its electrodes.
    TempSchedule shifted = dipoleLine(24);
    for (auto &e : shifted.electrodes)
        e.id += 4;
    for (auto &q : shifted.quadrupoles)
        for (auto &id : q)
            id += 4;
    // The count of 24 fits the cable, so the merge gets past the size check and fails on the
    // poles. Identifiers now run from 5 to 28: schedule quadrupole 18 has N = 18 + 3 + 4 = 25, the
    // first one past 24, and it becomes project quadrupole 21 + 18 = 39.
    EXPECT_EQ(f.useCable(shifted, 0, false).status, MergeStatus::Failed);
    EXPECT_EQ(f.lastMessage(), "Invalid N cable/electrode number detected for quadrupole 39.\r\nCable: 1, "
                               "Electrode: 25");
    ASSERT_FALSE(f.log.entries().empty());
    EXPECT_EQ(f.log.entries().back().source, "cmdOK");
    // A remote pole without its place.
    TempSchedule remote = withRemote(dipoleLine(24), {kPoleB});
    ImportingOptions o;
    setImportingOptions(remote, f.project, o);
    o.cableName = "L2";
    // Hiding the place leaves the remote pole with no electrode to refer to, which ends as Failed
    // and not as Refused.
    o.second.visible = false;
    EXPECT_EQ(mergeTempSchedule(f.project, remote, o, f.arrays, f.prompt).status, MergeStatus::Failed);
    f.project.ipScale = before.ipScale;
    EXPECT_EQ(f.snapshot(), before);
    EXPECT_EQ(f.arrays.quadFactors.raw(), arraysBefore.quadFactors.raw());
    EXPECT_EQ(f.arrays.quadIds.raw(), arraysBefore.quadIds.raw());
}

TEST(Merge, DuplicatedIdentifiersKeepTheFirstElectrodeWithAWarning) {
    Form f;
    TempSchedule s = dipoleLine(6);
    // A second entry for identifier 3, far from the first, so the x of 4 m expected below can come
    // only from the earlier entry.
    s.electrodes.push_back({3, 99, 99, 0});
    ASSERT_EQ(f.merge(s, "L1").status, MergeStatus::Merged);
    EXPECT_EQ(f.project.nElec, 6);
    EXPECT_EQ(f.project.electrodes.x(3), 4);
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_TRUE(f.log.entries()[0].warning());
    EXPECT_EQ(f.log.entries()[0].source, "funCreateElecTable");
}

} // namespace
