/*
 * Tests the number texts and the solver file as a whole, down to padding and line ends. The save
 * tests start from smallSet, spoil one value where a failure is wanted, and run saveSchedule
 * against a scratch folder. For a failure on an existing target they check three things together:
 * the status with its report, the unchanged content of the old file, and a folder that holds a
 * single entry. The last of these shows that the temporary file is gone.
 */
#include "converters/core/test_files_test.h"
#include "converters/core/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace conv {
namespace {

using testing::ScratchDir;

TEST(FormNumbers, FixedDecimalsLeftAlignedInTheirField) {
    // The third column of numbers is the decimals, the second the width. A width of 0 or one that
    // is too small leaves the text whole, as for 123456.5 in width 4. The value -0.0000004 rounds
    // to zero and must lose its sign.
    const struct {
        double value;
        int length, decimals;
        const char *text;
    } doubles[] = {
        {12.5, 12, 5, "12.50000    "},  {12.5, 10, 6, "12.500000 "},  {12.5, 10, 3, "12.500    "},
        {0.5, 0, 5, "0.50000"},         {-3.25, 8, 2, "-3.25   "},    {0.0000004, 10, 6, "0.000000  "},
        {-0.0000004, 0, 6, "0.000000"}, {123456.5, 4, 1, "123456.5"},
    };
    for (const auto &c : doubles)
        EXPECT_EQ(formDouble(c.value, c.length, c.decimals), c.text) << c.value;
    const struct {
        std::int64_t value;
        const char *text;
    } longs[] = {{7, "7    "}, {99999, "99999"}, {123456, "123456"}, {-12, "-12  "}, {0, "0    "}};
    // Width 5 pads 7 with four blanks and leaves the six digits of 123456 uncut.
    for (const auto &c : longs)
        EXPECT_EQ(formLong(c.value, 5), c.text) << c.value;
}

TEST(FormNumbers, ExactFormKeepsSixDecimalsOnlyWhereTheyReadBackAsTheValue) {
    // 0.1 keeps six decimals since "0.100000" reads back as the same double. 1.2345678 would
    // become 1.234568, another number, so its shortest form is used. 123456789.125 is exact in six
    // decimals and simply outgrows the width of 10.
    const struct {
        double value;
        const char *text;
    } cases[] = {{12.5, "12.500000 "},
                 {0, "0.000000  "},
                 {-1.4301, "-1.430100 "},
                 {0.1, "0.100000  "},
                 {-6.03e-7, "-6.03e-07 "},
                 {1.2345678, "1.2345678 "},
                 {123456789.125, "123456789.125000"}};
    for (const auto &c : cases) {
        const std::string text = formExactDouble(c.value, 10, 6);
        EXPECT_EQ(text, c.text) << c.value;
        // The round trip must be exact, hence EXPECT_EQ and not a comparison with tolerance.
        EXPECT_EQ(std::stod(text), c.value);
    }
}

TEST(StripFileType, FirstPieceBeforeAnyPoint) {
    // Points split wherever they stand, including in folder names, and leading ones are passed
    // over. Blanks at the ends are trimmed while those inside stay, so " a b .txt" gives "a b".
    const struct {
        const char *name, *stripped;
    } cases[] = {{"LINE1.AMP", "LINE1"},
                 {"..hidden.data", "hidden"},
                 {" a b .txt", "a b"},
                 {"/home/u/data.old/x.stg", "/home/u/data"},
                 {"...", ""},
                 {"", ""},
                 {"plain", "plain"}};
    for (const auto &c : cases)
        EXPECT_EQ(stripFileType(c.name), c.stripped) << c.name;
}

// Four electrodes on one cable and two quadrupoles, one of them skipped and one without a resistance.
ConverterDataset smallSet() {
    ConverterDataset data;
    // Cable numbers start at 1, so the first slot is a filler.
    data.cableNames = {"", "Line_4_1"};
    for (int j = 0; j < 4; ++j) {
        Electrode e;
        e.cable = 1;
        e.number = j + 1;
        e.xyz = {100.0 * j, 0.5, -1.25};
        e.terrain = -1.25;
        // The fourth electrode gets a negative type, which must reach the file with its sign.
        e.type = j == 3 ? -2 : 2;
        data.electrodes.push_back(e);
    }
    Quadrupole q;
    q.id = 1;
    q.cable = {1, 1, 1, 1};
    q.electrode = {1, 4, 2, 3};
    q.vi = 2.5, q.i = 100, q.ip = 12.25;
    data.quads.push_back(q);
    // q is reused, so the second quadrupole keeps the cables, electrodes, current and the IP of
    // 12.25 from the first.
    q.id = 2;
    // 1e-11 lies under the 1e-10 limit of the writer: the file must show IP 0.000000 for this row
    // despite the stored 12.25, while V/I still appears as 1e-11.
    q.vi = 1e-11, q.skip = 1;
    data.quads.push_back(q);
    data.createElecTable();
    return data;
}

TEST(SaveSchedule, WritesTheSolverDataFileLineByLine) {
    ScratchDir dir;
    const std::string path = dir.path("out.data");
    Report report;
    // A given date keeps the expected text the same on every day.
    ASSERT_EQ(saveSchedule(smallSet(), path, {ConverterKind::Abem, false, "2024/05/01"}, report),
              StepStatus::Done);
    // The comparison covers every byte, so a change to a key, a column, a width or a line end in
    // writeBody has to be made here too. Cells are padded on the right and separated by tabs:
    // 100.00000 fills its 12 characters with three blanks.
    const std::string expected =
        "#Quarvo_Solver - AMP to Data file converter\r\n#version_number= 1.0.0\r\n#date= 2024/05/01\r\n"
        "!Electrodes input format\r\n\r\n#elec_no_cable= 1\r\n\r\n#elec_cable_col= 1\r\n\r\n#elec_id_col= "
        "2\r\n\r\n"
        "#elec_x_col= 3\r\n\r\n#elec_y_col= 4\r\n\r\n#elec_z_col= 5\r\n\r\n#elec_elev_col= 6\r\n\r\n"
        "#elec_type_col= 7\r\n\r\n\r\n"
        "!Data input format\r\n\r\n#data_id_col= 1\r\n\r\n#data_a_cable_col= 2\r\n\r\n#data_a_elec_col= "
        "3\r\n\r\n"
        "#data_b_cable_col= 4\r\n\r\n#data_b_elec_col= 5\r\n\r\n#data_m_cable_col= 6\r\n\r\n"
        "#data_m_elec_col= 7\r\n\r\n#data_n_cable_col= 8\r\n\r\n#data_n_elec_col= 9\r\n\r\n#data_res_col= "
        "10\r\n\r\n"
        "#data_ip_wind_col= 12\r\n\r\n#data_i_curr_col= 11\r\n\r\n#data_skip_col= 13\r\n\r\n"
        "#data_std_res_col= -1\r\n\r\n#data_std_ip_col= -1\r\n\r\n#data_calc_res_col= -1\r\n\r\n"
        "#data_calc_ip_col= -1\r\n\r\n#data_calc_std_res_col= -1\r\n\r\n#data_calc_std_ip_col= -1\r\n\r\n"
        "#data_appres= 1\r\n\r\n#data_ip_scale= 1000\r\n\r\n\r\n"
        "!Topography input format\r\n\r\n#topo_x_col= 1\r\n\r\n#topo_y_col= 2\r\n\r\n#topo_z_col= "
        "3\r\n\r\n\r\n"
        "#elec_start\r\n"
        "! \tCable\tID\tX(m)\tY(m)\tZ(m)\tTerr. Elev.(m)\tElec. Type\r\n"
        "\tLine_4_1\t1    \t0.00000     \t0.50000     \t-1.25000    \t-1.25000    \t2\r\n"
        "\tLine_4_1\t2    \t100.00000   \t0.50000     \t-1.25000    \t-1.25000    \t2\r\n"
        "\tLine_4_1\t3    \t200.00000   \t0.50000     \t-1.25000    \t-1.25000    \t2\r\n"
        "\tLine_4_1\t4    \t300.00000   \t0.50000     \t-1.25000    \t-1.25000    \t-2\r\n"
        "#elec_end\r\n"
        "#data_start\r\n"
        "! \tID\tCable_A\tElec_A\tCable_B\tElec_B\tCable_M\tElec_M\tCable_N\tElec_N\tV/I (ohm)\tI "
        "(mA)\tIP\tSkip\r\n"
        "\t1    \tLine_4_1\t1    \tLine_4_1\t4    \tLine_4_1\t2    \tLine_4_1\t3    \t2.500000  \t100.000   "
        "\t12.250000 \t0\r\n"
        "\t2    \tLine_4_1\t1    \tLine_4_1\t4    \tLine_4_1\t2    \tLine_4_1\t3    \t1e-11     \t100.000   "
        "\t0.000000  \t1\r\n"
        "#data_end\r\n";
    EXPECT_EQ(testing::readAll(path), expected);
}

TEST(SaveSchedule, FeetToMetresScalesPositionsOnlyAndTheStgHeaderDiffers) {
    ScratchDir dir;
    const std::string path = dir.path("feet.data");
    Report report;
    // The empty date asks for today's, so the test looks just for the key further down.
    ASSERT_EQ(saveSchedule(smallSet(), path, {ConverterKind::Stg, true, ""}, report), StepStatus::Done);
    const std::string text = testing::readAll(path);
    EXPECT_TRUE(text.starts_with("#Quarvo_Solver - STG to Data file converter\r\n"));
    // Electrode 2 at 100, 0.5 and -1.25 feet becomes 30.48, 0.1524 and -0.381 m; the terrain of
    // -1.25 is scaled alike.
    EXPECT_NE(text.find("\tLine_4_1\t2    \t30.48000    \t0.15240     \t-0.38100    \t-0.38100    \t2\r\n"),
              std::string::npos);
    // The measured values must be the same as without the scaling.
    EXPECT_NE(text.find("\t2.500000  \t100.000   \t12.250000 \t0\r\n"), std::string::npos);
    EXPECT_NE(text.find("#date= "), std::string::npos);
}

TEST(SaveSchedule, AFailureLeavesNoPartialFileAndKeepsTheOldOne) {
    ScratchDir dir;
    const std::string path = dir.write("old.data", "old content");
    ConverterDataset unnamed = smallSet();
    // quads[1] is the last row of the data table, so nearly the whole file has been streamed when
    // the save fails.
    unnamed.quads[1].cable[2] = 7; // a cable without a name, met after the electrodes were written
    Report report;
    EXPECT_EQ(saveSchedule(unnamed, path, {}, report), StepStatus::Failed);
    EXPECT_EQ(report.source, "funSaveSchedule");
    EXPECT_EQ(testing::readAll(path), "old content");
    // One entry means that just old.data is left and the temporary file has been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);

    // Here the failure comes earlier: the temporary file cannot be opened because its folder does
    // not exist.
    EXPECT_EQ(saveSchedule(smallSet(), dir.path("no/such/folder/x.data"), {}, report), StepStatus::Failed);
    EXPECT_FALSE(report.description.empty());
}

TEST(SaveSchedule, AValueThatIsNotFiniteIsNeverWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    // Each case spoils one value of a fresh smallSet and names the message it must cause. The
    // terrain shares the wording of x, y and z, and the current that of the other quadrupole
    // values. Descriptions use electrode and quadrupole numbers, which start at 1, so
    // electrodes[2] is electrode 3.
    const struct {
        std::function<void(ConverterDataset &)> spoil;
        const char *description;
    } cases[] = {
        {[&](ConverterDataset &d) { d.electrodes[2].xyz[0] = inf; },
         "A position of electrode 3 of cable Line_4_1 is not a finite number."},
        {[&](ConverterDataset &d) { d.electrodes[0].terrain = std::nan(""); },
         "A position of electrode 1 of cable Line_4_1 is not a finite number."},
        {[&](ConverterDataset &d) { d.quads[1].i = -inf; },
         "A value of quadrupole 2 is not a finite number."},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        const std::string path = dir.write("old.data", "old content");
        ConverterDataset data = smallSet();
        c.spoil(data);
        Report report;
        EXPECT_EQ(saveSchedule(data, path, {}, report), StepStatus::Failed) << c.description;
        EXPECT_EQ(report.description, c.description);
        EXPECT_EQ(testing::readAll(path), "old content");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);
    }
}

// The last check before a file replaces its target: no road may write a position the engine refuses.
TEST(SaveSchedule, APositionBeyondTheBoundIsNeverWritten) {
    // The bound is inclusive and holds for both signs: -1e7 is written, 2e7 is refused. With feet,
    // the scaled value counts, so 3e7 feet pass as 9144000 m although the raw number exceeds the
    // bound.
    const struct {
        std::function<void(ConverterDataset &)> spoil;
        bool feet;
        const char *description; // nullptr: written
    } cases[] = {
        {[](ConverterDataset &d) { d.electrodes[1].xyz[0] = 2e7; }, false,
         "A position of electrode 2 of cable Line_4_1 lies beyond 10000000 m."},
        {[](ConverterDataset &d) { d.electrodes[3].terrain = -1e308; }, false,
         "A position of electrode 4 of cable Line_4_1 lies beyond 10000000 m."},
        {[](ConverterDataset &d) { d.electrodes[0].xyz[2] = 3.5e7; }, true, // 10668000 m
         "A position of electrode 1 of cable Line_4_1 lies beyond 10000000 m."},
        {[](ConverterDataset &d) { d.electrodes[0].xyz[1] = -1e7; }, false, nullptr},
        {[](ConverterDataset &d) { d.electrodes[0].xyz[2] = 3e7; }, true, nullptr}, // 9144000 m
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        const std::string path = dir.write("old.data", "old content");
        ConverterDataset data = smallSet();
        c.spoil(data);
        Report report;
        const SaveOptions options{ConverterKind::Abem, c.feet, "2024/05/01"};
        // A case without a description must be saved; the checks for an untouched target below do
        // not apply to it.
        if (!c.description) {
            EXPECT_EQ(saveSchedule(data, path, options, report), StepStatus::Done) << report.description;
            continue;
        }
        EXPECT_EQ(saveSchedule(data, path, options, report), StepStatus::Failed) << c.description;
        EXPECT_EQ(report.description, c.description);
        EXPECT_EQ(report.source, "funSaveSchedule");
        EXPECT_EQ(testing::readAll(path), "old content");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);
    }
}

} // namespace
} // namespace conv
