/*
 * Checks the configuration and data writers by writing to scratch files and comparing the text,
 * the logged messages or the project loaded back from it. TestForm supplies a project with its
 * settings grid and log; Form adds scripted prompt answers and runs the output check before a
 * save, because that check fills the formats saveSchedule needs. Settings are changed by item
 * number, which ties many cases to the order of the settings table. The cases cover exact bytes,
 * merged IP windows, round trips, dropped columns, refused values and failed writes.
 */
#include "mainapp/project/formatcheck.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/writers.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;

std::string scratchFile(const std::string &name) {
    return (testFolder("writers") / name).string();
}

// Binary mode keeps the CR LF pairs as they are on disk, which splitLines and the byte comparisons
// depend on.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at CR LF only and expects the text to end with one: "a" and "b", each with its line end,
// give two lines and s = 6, the full size. A missing last line end fails the calling test.
Lines splitLines(const std::string &text) {
    Lines out;
    std::size_t s = 0;
    for (std::size_t e = text.find("\r\n"); e != std::string::npos; e = text.find("\r\n", s)) {
        out.push_back(text.substr(s, e - s));
        s = e + 2;
    }
    EXPECT_EQ(s, text.size()) << "text after the last line end";
    return out;
}

// A project with everything a load and a save need. The prompt must have its answers queued before
// loadData when the load asks questions.
struct Form : TestForm {
    quarvo::ScriptedPrompt prompt;
    LoadResult loadData(std::string text, LoadKind kind = LoadKind::DataFile) {
        LoadRecords records;
        LoadChannel channel;
        channel.prompt = &prompt;
        return loadText(project, kind, text, records, channel);
    }
    // Fills elec, data and topo from the current settings as well as judging them, so a setting
    // changed afterwards has no effect until the next call.
    FormatCheck check() { return checkOutputFormats(project, elec, data, topo); }
    // Failed too when the output check refuses the layout.
    WriteResult save(const std::string &path, bool append = false, bool removeSkipped = false,
                     const IpColumnLayout &layout = {}) {
        // Runs on each save, so settings changed since the last one reach the formats. A refusal
        // returns Failed without touching the file.
        if (check() != FormatCheck::Valid)
            return WriteResult::Failed;
        return saveSchedule(project, path, append, elec, data, topo, removeSkipped, layout);
    }
};

// Four electrodes on one cable, two quadrupoles (the second skipped), two IP windows, current and skip
// columns.
std::string smallSurvey() {
    // Five electrode rows are given; the quadrupoles use 1 to 4, and the fifth brings negative
    // coordinates. The second quadrupole has a V/I of -1e-12, under the 1e-10 limit below which
    // the writer puts its IP windows at 0.
    return crlf(
        "#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
        "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= -1\n"
        "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
        "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
        "#data_n_elec_col= 9\n#data_res_col= 10\n#data_ip_wind_col= 11 12\n#data_i_curr_col= 13\n"
        "#data_skip_col= 14\n#data_appres= 1\n#data_ip_scale= 1000\n"
        "#elec_start\nL1 1 0 0 0\nL1 2 1.5 0 0\nL1 3 3 0 0\nL1 4 4.5 0 0\nL1 5 6 -0.25 -0.25\n#elec_end\n"
        "#data_start\n1 L1 1 L1 4 L1 2 L1 3 12.5 1.25 2.5 100 0\n"
        "2 L1 1 L1 2 L1 3 L1 4 -0.000000000001 3 4 99.5 1\n#data_end\n");
}

} // namespace

TEST(SolverConfigWriter, DefaultTableGivesItsHundredAndFiveLines) {
    TestForm f;
    const std::string path = scratchFile("default.cnfg");
    ASSERT_EQ(saveSolverConfig(f.project, path), WriteResult::Written);
    const Lines lines = splitLines(readAll(path));
    // Three lines are the file's header, which leaves 102 from the settings grid. Adding or
    // removing a keyed item changes this count and the fixed indexes below.
    ASSERT_EQ(lines.size(), 105u);
    EXPECT_EQ(lines[0], "#Quarvo+_Solver");
    EXPECT_EQ(lines[1], "#version_number= 1.2.0");
    EXPECT_TRUE(lines[2].starts_with("#date= "));
    EXPECT_EQ(lines[3], "!Electrodes input/output format");
    // The double space is intended: the writer adds "= " and then the grid's text as it stands,
    // here " 1 " with its own spaces.
    EXPECT_EQ(lines[4], "#elec_no_cable=  1 ");
    // This line and the next come from a single grid row, which holds the cable and electrode
    // columns of pole A together.
    EXPECT_EQ(lines[14], "#data_a_cable_col= 2");
    EXPECT_EQ(lines[15], "#data_a_elec_col= 3");
    EXPECT_EQ(lines[23], "#data_ip_wind_col=  -1 ");
    EXPECT_EQ(lines[43], "#foreground_x_min=  0.0 ");
    EXPECT_EQ(lines[48], "#foreground_Z_max=  0.0 ");
    EXPECT_EQ(lines.back(), "#pc_num_core=  1 ");
    // Collects the group headers in file order, so the comparison also catches a group that has
    // moved.
    Lines headers;
    for (const auto &l : lines)
        if (l.starts_with("!"))
            headers.push_back(l);
    EXPECT_EQ(headers,
              (Lines{"!Electrodes input/output format", "!Data input/output format",
                     "!Topography input/output format", "!Mesh settings", "!Starting model",
                     "!Forward solver parameters", "!Inversion parameters", "!Noise", "!Global parameters"}));
    // The default table has no anomaly lines, and no anomaly wording from the grid may slip into
    // the file.
    for (const auto &l : lines)
        EXPECT_FALSE(l.find("Anomal") != std::string::npos) << l;
}

TEST(SolverConfigWriter, AnomaliesMergedIPListsAndAMissingColumnPair) {
    TestForm f;
    // The second anomaly has an eighth number, a radius, which is accepted because only its first
    // pair of limits spans a range: 2 to 3, 2 to 2, -2 to -2.
    ASSERT_EQ(f.load("#res_anomaly= 0 1 0 1 -2 -1 50\r\n#res_anomaly= 2 3 2 2 -2 -2 5 1\r\n"
                     "#data_ip_wind_col= 12, 13, 14\r\n"),
              ConfigReadResult::Read);
    const std::string path = scratchFile("anomalies.cnfg");
    ASSERT_EQ(saveSolverConfig(f.project, path, IpColumnLayout{3}), WriteResult::Written);
    const Lines lines = splitLines(readAll(path));
    // Serves as an anchor: the anomaly lines must follow this one directly and in the order they
    // were loaded.
    const auto at = std::find(lines.begin(), lines.end(), "#background_res=  100.0 ");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], "#res_anomaly=  0 1 0 1 -2 -1 50");
    EXPECT_EQ(at[2], "#res_anomaly=  2 3 2 2 -2 -2 5 1");
    // The whole line is matched, so it would not be found if 13 and 14 were still listed.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#data_ip_wind_col= 12"), lines.end());

    // Item 12 without any token: the writer stops after the line of item 11, and says so.
    setSettingValue(f.project, 12, "  ");
    EXPECT_EQ(saveSolverConfig(f.project, path, IpColumnLayout{3}), WriteResult::Failed);
    // The failed save still replaces the file, now with the lines up to the failing row. The
    // earlier complete file is gone, and the text still ends with a full line.
    EXPECT_TRUE(splitLines(readAll(path)).back().starts_with("#data_id_col= "));
    EXPECT_EQ(f.log.entries().back().source, "funSaveSolverConfig");
}

TEST(OutputFormatCheck, ColumnsWithoutDataAreDroppedWithTheirWarnings) {
    { // Built-in defaults on a project with field V/I.
        // Each block uses a new Form, so that neither settings nor log entries carry over to the
        // next one.
        Form f;
        f.project.hasDataVi = true;
        ASSERT_EQ(f.check(), FormatCheck::Valid) << f.log.texts()[0];
        EXPECT_TRUE(f.log.entries().empty());
        EXPECT_EQ(f.elec.nCols, 5);
        EXPECT_EQ(f.data.nCols, 10);
        EXPECT_EQ(f.topo.nCols, 3);
    }
    { // Without field V/I.
        Form f;
        ASSERT_EQ(f.check(), FormatCheck::Valid);
        EXPECT_EQ(f.log.texts(),
                  (Lines{"Warning: funCheckFormatCfgForOutput: Data Output column 10 not saved. No "
                         "V/I (or App.Res) field data found."}));
        // Column 10 was the last one, so dropping it shortens the line to the 9 columns of the ID
        // and the four poles.
        EXPECT_EQ(f.data.nCols, 9);
    }
    { // IP windows without IP data; the current column stays.
        Form f;
        f.project.hasDataVi = true;
        setSettingValue(f.project, 17, "11, 12");
        setSettingValue(f.project, 18, "13");
        ASSERT_EQ(f.check(), FormatCheck::Valid);
        // One message per listed column, not one for the list as a whole.
        EXPECT_EQ(f.log.descriptions(), (Lines{"Data Output column 11 not saved. No IP field data found.",
                                               "Data Output column 12 not saved. No IP field data found."}));
        // Dropped entries become -1 in place and the list keeps its length of 2.
        EXPECT_EQ(columns(f.data.ipCols), (std::vector<int>{-1, -1}));
        EXPECT_EQ(f.data.iCol, 13);
        // The line still runs to column 13 because the current stays there; columns 11 and 12 are
        // left without a quantity.
        EXPECT_EQ(f.data.nCols, 13);
    }
    { // IP standard deviations are kept only when the project holds them.
        Form f;
        f.project.hasDataVi = f.project.hasDataIp = true;
        setSettingValue(f.project, 17, "11");
        setSettingValue(f.project, 21, "15 16");
        ASSERT_EQ(f.check(), FormatCheck::Valid);
        // Field IP is present but its deviations are not, so both deviation columns go while the
        // IP column remains permitted.
        EXPECT_EQ(columns(f.data.stdIpCols), (std::vector<int>{-1, -1}));
        EXPECT_EQ(f.log.descriptions()[0],
                  "Data Output column 15 not saved. No IP standard deviation for field data found.");
    }
    { // Only calculated V/I: the skip column stays; a dropped column can be named again.
        Form f;
        f.project.hasDataCalcVi = true;
        setSettingValue(f.project, 18, "11");
        setSettingValue(f.project, 19, "12");
        // Column 10 is also the default place of the field V/I. That one is dropped for lack of
        // data, which frees the number and keeps this from being a duplicate.
        setSettingValue(f.project, 22, "10");
        ASSERT_EQ(f.check(), FormatCheck::Valid);
        EXPECT_EQ(f.data.resCol, -1);
        // Without field V/I the current column is dropped as well, while the skip column asked for
        // in item 19 is kept.
        EXPECT_EQ(f.data.iCol, -1);
        EXPECT_EQ(f.data.skipCol, 12);
        EXPECT_EQ(f.data.calcResCol, 10);
    }
    { // The current in the resistance column is refused when both are kept.
        Form f;
        f.project.hasDataVi = true;
        // Moves the current onto column 10, where the V/I stands by default. The project holds V/I
        // here, so both claims on the column are live.
        setSettingValue(f.project, 18, "10");
        EXPECT_EQ(f.check(), FormatCheck::Refused);
        EXPECT_EQ(f.log.texts(), Lines{"Error: funCheckFormatCfgForOutput: Duplicated Output for column 10"});
    }
    { // The topography lines hold at most 10 columns.
        Form f;
        setSettingValue(f.project, 31, "11");
        EXPECT_EQ(f.check(), FormatCheck::Refused);
    }
}

TEST(DataFileWriter, NewFileAndAppendAreByteExact) {
    Form f;
    ASSERT_EQ(f.loadData(smallSurvey()), LoadResult::Loaded);
    const std::string path = scratchFile("small.data");
    ASSERT_EQ(f.save(path), WriteResult::Written);
    std::string text = readAll(path);
    const auto date = text.find("#date= ");
    ASSERT_NE(date, std::string::npos);
    // The date changes from day to day, so the line is replaced by a fixed text before the
    // comparison.
    text.replace(date, text.find("\r\n", date) - date, "#date= [DATE]");
    // Kept apart from the header because the append check below reuses it. In the second row the
    // V/I of -1e-12 appears as 0.00000000 without a sign, and its windows 3 and 4 as zeros.
    const std::string blocks =
        "#elec_start\r\n"
        "! \tCable\tID\tX(m)\tY(m)\tZ(m)\r\n"
        "\tL1\t1    \t0.00000     \t0.00000     \t0.00000     \r\n"
        "\tL1\t2    \t1.50000     \t0.00000     \t0.00000     \r\n"
        "\tL1\t3    \t3.00000     \t0.00000     \t0.00000     \r\n"
        "\tL1\t4    \t4.50000     \t0.00000     \t0.00000     \r\n"
        "\tL1\t5    \t6.00000     \t-0.25000    \t-0.25000    \r\n"
        "#elec_end\r\n"
        "#data_start\r\n"
        "! "
        "\tID\tCable_A\tElec_A\tCable_B\tElec_B\tCable_M\tElec_M\tCable_N\tElec_N\tV/"
        "I(ohm)\tIP1\tIP2\tI(mA)\tSkip\r\n"
        "\t1    \tL1\t1    \tL1\t4    \tL1\t2    \tL1\t3    \t12.50000000 \t1.25000000  \t2.50000000  "
        "\t100.000   \t0\r\n"
        "\t2    \tL1\t1    \tL1\t2    \tL1\t3    \tL1\t4    \t0.00000000  \t0.00000000  \t0.00000000  "
        "\t99.500    \t1\r\n"
        "#data_end\r\n";
    // The IP list lines end in a space before the line end, since each listed number is written
    // with a space after it. Keys the survey does not set come out as -1.
    const std::string expected =
        crlf("#Quarvo+\n#version_number= 1.0.0\n#date= [DATE]\n"
             "!Electrodes input format\n\n#elec_no_cable= 1\n\n#elec_cable_col= 1\n\n"
             "#elec_id_col= 2\n\n#elec_x_col= 3\n\n#elec_y_col= 4\n\n#elec_z_col= 5\n\n"
             "#elec_elev_col= -1\n\n#elec_type_col= -1\n\n\n"
             "!Data input format\n\n#data_id_col= 1\n\n#data_a_cable_col= 2\n\n"
             "#data_a_elec_col= 3\n\n#data_b_cable_col= 4\n\n#data_b_elec_col= 5\n\n"
             "#data_m_cable_col= 6\n\n#data_m_elec_col= 7\n\n#data_n_cable_col= 8\n\n"
             "#data_n_elec_col= 9\n\n#data_res_col= 10\n\n#data_ip_wind_col= 11 12 \n\n"
             "#data_i_curr_col= 13\n\n#data_skip_col= 14\n\n#data_std_res_col= -1\n\n"
             "#data_std_ip_col= -1 \n\n#data_calc_res_col= -1\n\n"
             "#data_calc_ip_col= -1\n\n#data_calc_std_res_col= -1\n\n"
             "#data_calc_std_ip_col= -1\n\n#data_appres= 1\n\n#data_ip_scale= 1000\n\n\n"
             "!Topography input format\n\n#topo_x_col= 1\n\n#topo_y_col= 2\n\n"
             "#topo_z_col= 3\n\n\n") +
        blocks;
    EXPECT_EQ(text, expected);

    // Append mode after a configuration: the blocks alone, skipped data left out when asked.
    std::ofstream(path, std::ios::binary) << "#pc_num_core= 1\r\n";
    // The temporary stream above is destroyed at the end of its statement, so its line is on disk
    // before the append opens the file.
    ASSERT_EQ(f.save(path, true, true), WriteResult::Written);
    std::string kept = blocks;
    // The + 2 steps over the CR LF that ends the first row. The erase then runs from the start of
    // the second row up to "#data_end", which removes exactly the skipped quadrupole.
    const auto second = kept.find("\r\n\t2    \tL1") + 2;
    kept.erase(second, kept.find("#data_end") - second);
    // No header or format keys may follow the existing line; the appended text begins with
    // "#elec_start".
    EXPECT_EQ(readAll(path), "#pc_num_core= 1\r\n" + kept);
}

TEST(DataFileWriter, MergedIPWindowsAndApparentResistivity) {
    Form f;
    ASSERT_EQ(f.loadData(smallSurvey()), LoadResult::Loaded);
    // Item 26 is set to 2, which makes the writer multiply V/I by the geometric factor and use the
    // apparent resistivity title.
    setSettingValue(f.project, 26, "2");
    const std::string path = scratchFile("merged.data");
    ASSERT_EQ(f.save(path, /*append=*/false, /*removeSkipped=*/false, IpColumnLayout{2}),
              WriteResult::Written);
    const Lines lines = splitLines(readAll(path));
    // The header names the first window's column alone, even though the settings still list 11 and
    // 12.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#data_ip_wind_col= 11 "), lines.end());
    const auto start = std::find(lines.begin(), lines.end(), "#data_start");
    ASSERT_NE(start, lines.end());
    // start[1] is the title line. Column 12 stays in place as "No_info", so the current and the
    // skip flag keep their columns 13 and 14.
    EXPECT_EQ(start[1],
              "! \tID\tCable_A\tElec_A\tCable_B\tElec_B\tCable_M\tElec_M\tCable_N\tElec_N\tApp_Res(ohm m)"
              "\tIP\tNo_info\tI(mA)\tSkip");
    // Wenner a = 1.5: k = 2 x 3.1416 x 1.5; IP: the mean of 1.25 and 2.5; the second window's column "-".
    EXPECT_NE(start[2].find("\t117.81000000\t1.87500000  \t-\t"), std::string::npos) << start[2];
}

TEST(DataFileWriter, AnApparentResistivityWithoutAGeometricFactorSurvivesLoadAndSave) {
    // Quadrupole 2 has M on A; the file has no skip column, so the skipping is not saved and every load sees
    // the datum afresh.
    const std::string original =
        crlf("#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
             "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= -1\n"
             "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
             "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
             "#data_n_elec_col= 9\n#data_res_col= 10\n#data_appres= 2\n"
             "#elec_start\nL1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n#elec_end\n"
             "#data_start\n1 L1 1 L1 4 L1 2 L1 3 100\n2 L1 1 L1 4 L1 1 L1 3 250\n#data_end\n");
    std::string text = original;
    // The file saved in round 1 is what round 2 loads, so a change made by one load and save would
    // show up again in the second.
    for (int round = 1; round <= 2; ++round) {
        Form f;
        f.prompt.answer(quarvo::PromptAnswer::Yes); // geometric factors with z
        ASSERT_EQ(f.loadData(text), LoadResult::Loaded) << round;
        const std::string path = scratchFile("round" + std::to_string(round) + ".data");
        ASSERT_EQ(f.save(path), WriteResult::Written) << round;
        text = readAll(path);
        const Lines lines = splitLines(text);
        const auto start = std::find(lines.begin(), lines.end(), "#data_start");
        ASSERT_NE(start, lines.end());
        // The load turns the 100 into V/I and the save multiplies it by the factor again; the text
        // must come back with the same digits.
        EXPECT_NE(start[2].find("\t100.00000000"), std::string::npos) << round << ": " << start[2];
        // A and M are both electrode 1, so the distance between them is 0 and the usual formula
        // gives no finite factor. The 250 must still be written, not "-" or 0.
        EXPECT_NE(start[3].find("\t250.00000000"), std::string::npos) << round << ": " << start[3];
    }
}

TEST(DataFileWriter, LoadSaveLoadGivesTheSameProject) {
    Form a;
    // Both forms get the same answers, so a difference between the two projects cannot come from
    // the prompts.
    a.prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
    ASSERT_EQ(a.loadData(surveyText()), LoadResult::Loaded);
    const std::string path = scratchFile("survey.data");
    ASSERT_EQ(a.save(path), WriteResult::Written);
    // A warning here could mean that a column was dropped on saving, which would make the
    // comparison below incomplete.
    EXPECT_TRUE(a.log.entries().empty()) << a.log.texts()[0];

    Form b;
    b.prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    ASSERT_EQ(b.loadData(s.str()), LoadResult::Loaded) << b.log.texts()[0];
    const Project &p = a.project, &q = b.project;
    // The counts are asserted first because the loops below index both projects up to the counts
    // of the first.
    ASSERT_EQ(q.nElec, p.nElec);
    ASSERT_EQ(q.nQuad, p.nQuad);
    ASSERT_EQ(q.nTopo, p.nTopo);
    for (int i = 1; i <= p.nElec; ++i) {
        // Compared by name through each project's own table, so the two loads may number the
        // cables differently.
        EXPECT_EQ(q.cableNames(q.electrodes.cable(i)), p.cableNames(p.electrodes.cable(i)));
        EXPECT_EQ(q.electrodes.number(i), p.electrodes.number(i));
        // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, so the survey's
        // coordinates must fit the 5 decimals that the writer keeps.
        EXPECT_DOUBLE_EQ(q.electrodes.x(i), p.electrodes.x(i));
        EXPECT_DOUBLE_EQ(q.electrodes.y(i), p.electrodes.y(i));
        EXPECT_DOUBLE_EQ(q.electrodes.z(i), p.electrodes.z(i));
        EXPECT_DOUBLE_EQ(q.electrodes.elevation(i), p.electrodes.elevation(i));
        EXPECT_EQ(q.elecType(i), p.elecType(i));
    }
    for (int k = 1; k <= p.nQuad; ++k) {
        EXPECT_EQ(q.quadrupoles.id(k), p.quadrupoles.id(k));
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            EXPECT_EQ(q.quadrupoles.cable(k, pole), p.quadrupoles.cable(k, pole));
            EXPECT_EQ(q.quadrupoles.electrode(k, pole), p.quadrupoles.electrode(k, pole));
        }
        // Walks the arrays with one value per quadrupole through member pointers. The IP arrays
        // take a window as well and are compared separately below.
        for (auto arr : {&ProjectData::dataVi, &ProjectData::dataI, &ProjectData::dataStdVi,
                         &ProjectData::dataCalcVi, &ProjectData::dataCalcStdVi, &ProjectData::dataCalcStdIp})
            EXPECT_DOUBLE_EQ((q.*arr)(k), (p.*arr)(k));
        for (int w = 1; w <= 3; ++w) {
            EXPECT_DOUBLE_EQ(q.dataIp(w, k), p.dataIp(w, k));
            EXPECT_DOUBLE_EQ(q.dataStdIp(w, k), p.dataStdIp(w, k));
        }
        EXPECT_DOUBLE_EQ(q.dataCalcIp(1, k), p.dataCalcIp(1, k));
        EXPECT_EQ(q.skipFlag(k), p.skipFlag(k));
    }
    for (int i = 1; i <= p.nTopo; ++i)
        EXPECT_DOUBLE_EQ(q.topoZ(i), p.topoZ(i));
}

TEST(Writers, AFailedWriteIsLoggedAndStopsTheEngineInput) {
    Form f;
    ASSERT_EQ(f.loadData(smallSurvey()), LoadResult::Loaded);
    // The folder in the middle of the path is not created, so opening the file fails in writeFile.
    const std::string path = scratchFile("no such folder") + "/DataInput.data";
    EXPECT_EQ(saveSolverConfig(f.project, path), WriteResult::Failed);
    EXPECT_EQ(f.save(path), WriteResult::Failed);
    // Stops after the configuration has failed and does not try to append the data.
    EXPECT_EQ(writeEngineInput(f.project, path), WriteResult::Failed);
    // One entry from each of the three calls. A fourth would mean that writeEngineInput went on to
    // saveSchedule, or that the fallback write of saveSolverConfig logged too.
    EXPECT_EQ(f.log.entries().size(), 3u);
    EXPECT_EQ(f.log.entries()[1].source, "funSaveSchedule");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DataFileWriter, ColumnsWithoutTheirQuantityNeverLeaveAnEmptyField) {
    // IP windows without IP standard deviations, and a project that holds only calculated V/I with a skip
    // column: every written field holds text, so the lines read back column for column.
    struct Case {
        // extraTags are added to the small survey's keys, row replaces its data rows, and items
        // are settings changed after the load to ask for columns without data.
        std::string extraTags, row;
        std::vector<std::pair<int, std::string>> items;
    };
    for (const Case &c : {
             Case{"#data_ip_wind_col= 11\n#data_i_curr_col= -1\n#data_skip_col= -1\n",
                  "1 L1 1 L1 4 L1 2 L1 3 12.5 1.5\n",
                  {{21, "12 13"}, {22, "14"}}},
             Case{"#data_res_col= -1\n#data_calc_res_col= 10\n#data_ip_wind_col= -1\n#data_i_curr_col= -1\n"
                  "#data_skip_col= 11\n",
                  "1 L1 1 L1 4 L1 2 L1 3 8.5 2\n",
                  {{16, "12"}}},
         }) {
        Form f;
        f.project.explorerCaption = kSurveyDesignProject;
        std::string text = smallSurvey();
        // The tags go in just before "#elec_start", after the survey's own keys, so a key given
        // twice takes the later value: the IP list becomes 11 alone in the first case.
        text.insert(text.find("#elec_start"), crlf(c.extraTags));
        // 13 is the length of "#data_start" plus its CR LF, so the replacement starts at the first
        // data row and ends before "#data_end".
        const auto start = text.find("#data_start\r\n") + 13;
        text.replace(start, text.find("#data_end") - start, crlf(c.row));
        ASSERT_EQ(f.loadData(text), LoadResult::Loaded) << f.log.texts().back();
        for (const auto &[k, value] : c.items)
            setSettingValue(f.project, k, value);
        if (f.project.hasDataCalcVi)
            f.project.hasDataVi = false; // a project of calculated data alone
        const std::string path = scratchFile("presence.data");
        ASSERT_EQ(f.save(path), WriteResult::Written);
        const std::string written = readAll(path);
        // Two tabs in a row would be an empty field inside a line; a tab right before the line
        // end, checked next, would be an empty last field.
        EXPECT_EQ(written.find("\t\t"), std::string::npos) << written;
        EXPECT_EQ(written.find("\t\r\n"), std::string::npos) << written;

        // A second form reads the written text, so what it holds can come from the file alone.
        Form g;
        g.project.explorerCaption = kSurveyDesignProject;
        ASSERT_EQ(g.loadData(written), LoadResult::Loaded) << g.log.texts().back();
        EXPECT_EQ(g.project.nQuad, 1);
        EXPECT_EQ(g.project.skipFlag(1), f.project.skipFlag(1));
        EXPECT_EQ(g.project.hasDataIp, f.project.hasDataIp);
        if (f.project.hasDataIp) {
            EXPECT_DOUBLE_EQ(g.project.dataIp(1, 1), 1.5);
            // The columns asked for deviations that the project does not hold, and reading them
            // back must not create any.
            EXPECT_FALSE(g.project.hasDataStdIp);
        } else {
            EXPECT_DOUBLE_EQ(g.project.dataCalcVi(1), 8.5);
            // The flag is written as its number, so 2 comes back as 2 and is not reduced to 1.
            EXPECT_EQ(g.project.skipFlag(1), 2);
        }
    }
}

// An anomaly row that the engine would refuse by its anomaly rule, such as a radius over a box, refuses the
// solver configuration by its key, whatever form left it in the grid.
TEST(SolverConfigWriter, AnAnomalyRowTheEngineWouldRefuseIsRefusedByItsKey) {
    // held is an accepted row that creates the anomaly's place in the grid; row is then put over
    // it.
    struct Case {
        const char *held, *row, *error; // error nullptr: written
    };
    // In order: a radius on a box whose limits all span a range, five numbers where seven or eight
    // are due, a radius on an IP anomaly, and a borehole with one spanning pair of limits, 0 to 4,
    // which is accepted with its radius.
    for (const Case &c : {
             Case{"#res_anomaly= 0 1 0 1 -1 0 10", "0 1 0 1 -2 -1 50 5",
                  "Only 1D borehole allowed for #res_anomaly setting: 0 1 0 1 -2 -1 50 5"},
             Case{"#res_anomaly= 0 1 0 1 -1 0 10", "0 1 0 1 -2",
                  "Required 7 or 8 values for #res_anomaly setting: 0 1 0 1 -2"},
             Case{"#ip_anomaly= 0 1 0 1 -1 0 1", "0 1 0 1 -2 -1 5 1",
                  "Required 7 values for #ip_anomaly setting: 0 1 0 1 -2 -1 5 1"},
             Case{"#res_anomaly= 0 1 0 1 -1 0 10", "0 4 1 1 -2 -2 50 0.5", nullptr},
         }) {
        SCOPED_TRACE(c.row);
        TestForm f;
        ASSERT_EQ(f.load(std::string(c.held) + "\r\n"), ConfigReadResult::Read);
        const bool ip = std::string_view(c.held).starts_with("#ip");
        const int row = f.row(f.project.tables.itemDescription(ip ? item::kIpAnomaly : item::kResAnomaly));
        // Row 0 is not read as a setting by the writer, so a usable row has to lie above it.
        ASSERT_GT(row, 0);
        // Writes straight into the grid and so passes by the checks of loading; the writer has to
        // refuse the row itself.
        f.grid.setText(row, 1, c.row);
        const std::string path = (freshTestFolder("solver-anomaly") / "config.data").string();
        const WriteResult result = saveSolverConfig(f.project, path);
        if (!c.error) {
            EXPECT_EQ(result, WriteResult::Written);
            continue;
        }
        EXPECT_EQ(result, WriteResult::Failed);
        // The refusal is logged once. Writing the partial file afterwards adds no entry.
        ASSERT_EQ(f.log.entries().size(), 1u);
        EXPECT_EQ(f.log.entries()[0].description, c.error);
    }
}

// The engine stops its reading at a value it refuses or reads as other numbers: the solver configuration is
// refused first, by the key, whatever form left the value in the grid.
TEST(SolverConfigWriter, AValueTheEngineWouldRefuseIsRefusedByItsKey) {
    struct Case {
        int item;
        const char *value;
        const char *error; // nullptr: written
    };
    // The values fail in different ways: trailing letters, a hexadecimal second number, a number
    // below the smallest normal double, a negative scale, a fraction for a column number and a
    // depth beyond the limit. The last case shows that spaces around a number are accepted.
    for (const Case &c : {
             Case{102, "16abc", "No numeric value specified for #pc_num_core setting: 16abc"},
             Case{44, "2 &H10", "No numeric value specified for #pads_x_min setting: 2 &H10"},
             Case{67, "0 1e-320", "Only positive values allowed for #forw_tolerance setting: 0 1e-320"},
             Case{27, "-1000", "Only positive values allowed for #data_ip_scale setting: -1000"},
             Case{18, "0.5", "Only whole values allowed for #data_i_curr_col setting: 0.5"},
             Case{52, "1e308",
                  "Only depths up to 10000000 m allowed for #depth_of_investigation setting: 1e308"},
             Case{102, " 4 ", nullptr},
         }) {
        SCOPED_TRACE(c.value);
        TestForm f;
        setSettingValue(f.project, c.item, c.value);
        // Each case gets its own fresh folder, so a file from the case before cannot affect it.
        const std::string path = (freshTestFolder("solver-refusal") / "config.data").string();
        const WriteResult result = saveSolverConfig(f.project, path);
        if (!c.error) {
            EXPECT_EQ(result, WriteResult::Written);
            continue;
        }
        EXPECT_EQ(result, WriteResult::Failed);
        ASSERT_EQ(f.log.entries().size(), 1u);
        EXPECT_EQ(f.log.entries()[0].source, "funSaveSolverConfig");
        // The message quotes the value as it was entered, and with two numbers it quotes both,
        // even where just the second is at fault, as in "2 &H10".
        EXPECT_EQ(f.log.entries()[0].description, c.error);
    }
}
