#include "mainapp/project/blockreaders.h"
#include "mainapp/project/loading.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

using quarvo::PromptAnswer;

namespace {

using Lines = std::vector<std::string>;

struct Loaded : TestForm {
    quarvo::ScriptedPrompt prompt;
    Lines progress;
    LoadRecords records;

    LoadResult run(LoadKind kind, std::string text) {
        LoadChannel channel;
        channel.prompt = &prompt;
        channel.progress = [this](const std::string &line) { progress.push_back(line); };
        records = LoadRecords();
        return loadText(project, kind, text, records, channel);
    }
    Lines errors() const { return loggedErrors(log); }
    Lines warnings() const {
        Lines out;
        for (const auto &e : log.entries())
            if (e.warning() && !e.description.ends_with("Configuration table settings used."))
                out.push_back(e.description);
        return out;
    }
};

// A data text with the default column layout (cable 1, id 2, x y z 3-5; data id, four pairs, V/I in 10) and
// further tags after the electrode tags.
std::string defaultLayout(const std::string &electrodes, const std::string &data,
                          const std::string &more = "", const std::string &tags = "") {
    return crlf("#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
                "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= -1\n"
                "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
                "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
                "#data_n_elec_col= 9\n#data_res_col= 10\n#data_appres= 1\n" +
                tags + "#elec_start\n" + electrodes + "#elec_end\n#data_start\n" + data + "#data_end\n" +
                more);
}

const char *twoByFour = "L1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n";
const char *oneQuad = "1 L1 1 L1 2 L1 3 L1 4 10\n";

// "Line N: <line>" for the first line of the text that is `line` whole (lines counted from 1).
std::string namedLine(const std::string &text, const std::string &line) {
    int number = 1;
    for (std::size_t start = 0; start <= text.size(); ++number) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        if (text.compare(start, end - start, line) == 0)
            return "Line " + std::to_string(number) + ": " + line;
        start = end + 2;
    }
    return "no line " + line;
}

} // namespace

TEST(LoadingOrder, SurveyWithTwoCablesEveryColumnAndTopography) {
    Loaded f;
    f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No); // keep the calculated data as calculated
    ASSERT_EQ(f.run(LoadKind::DataFile, surveyText()), LoadResult::Loaded)
        << (f.log.texts().empty() ? "" : f.log.texts()[0]);
    EXPECT_TRUE(f.log.entries().empty()) << f.log.texts()[0];
    EXPECT_EQ(f.progress, (Lines{"Loading electrodes... ", "Z terrain elevation for electrodes derived.",
                                 "Feature type of electrodes derived.", "10 total electrodes loaded.",
                                 "Loading data-set... ", "4 total quadrupoles loaded.",
                                 "3 total topography data points loaded."}));
    ASSERT_EQ(f.prompt.shown().size(), 2u);
    EXPECT_EQ(f.prompt.shown()[0].text,
              "Calculated V/I or App. Res. detected. Do you want to invert the synthetic data-set?");
    EXPECT_EQ(f.prompt.shown()[1].text,
              "Calculated IP detected. Do you want to invert the synthetic data-set?");
    EXPECT_EQ(f.prompt.shown()[1].title, "Save as");

    const Project &p = f.project;
    EXPECT_TRUE(p.elecLoaded && p.dataLoaded);
    EXPECT_EQ(p.cableNames.ub(), 2);
    EXPECT_EQ(p.cableNames(1), "L1");
    EXPECT_EQ(p.cableNames(2), "B1");
    // The surface line keeps its own elevations; the borehole takes its top, with the top electrode on the
    // surface.
    EXPECT_EQ(p.electrodes.elevation(2), 0);
    EXPECT_EQ(p.elecType(2), 2);
    EXPECT_EQ(p.electrodes.elevation(9), 0);
    EXPECT_EQ(p.elecType(6), 2);
    EXPECT_EQ(p.elecType(9), 1);
    EXPECT_EQ(p.nQuad, 4);
    EXPECT_EQ(p.quadrupoles.cable(4, kPoleB), 2); // B of quadrupole 4 on cable B1
    EXPECT_EQ(p.quadrupoles.electrode(4, kPoleB), 5);
    EXPECT_DOUBLE_EQ(p.dataVi(2), -3.25);
    EXPECT_EQ(p.ipWindows(), 3);
    EXPECT_DOUBLE_EQ(p.dataIp(3, 3), 3.3);
    EXPECT_DOUBLE_EQ(p.dataI(4), 250);
    EXPECT_EQ(p.skipFlag(3), 2);
    EXPECT_DOUBLE_EQ(p.dataStdIp(2, 1), 0.02);
    EXPECT_DOUBLE_EQ(p.dataCalcVi(4), 7.7);
    EXPECT_DOUBLE_EQ(p.dataCalcIp(1, 2), 2.0);
    EXPECT_DOUBLE_EQ(p.dataCalcStdVi(3), 0.4);
    EXPECT_DOUBLE_EQ(p.dataCalcStdIp(4), 0.07);
    EXPECT_TRUE(p.hasDataVi && p.hasDataIp && p.hasDataStdVi && p.hasDataStdIp && p.hasDataCalcVi &&
                p.hasDataCalcIp && p.hasDataCalcStdVi && p.hasDataCalcStdIp);
    EXPECT_EQ(p.nTopo, 3);
    EXPECT_DOUBLE_EQ(p.topoZ(2), 1.5);
}

TEST(ElectrodeBlock, ShortInvalidAndDuplicatedRowsGiveTheirWarnings) {
    Loaded f;
    std::string elec = "L1 1 0 0 0\n"
                       "L1 2 1\n" // short
                       ",,, ,\n"  // separators only: passed over silently
                       "L1 2 1 0 0\n"
                       "l1 2 5 0 0\n" // another cable: case counts
                       "L1 2 9 9 9\n" // duplicate of row 3 (k = 4)
                       "L1 12.5 2 0 0\nL1 13.5 3 0 0\n";
    const std::string text = defaultLayout(elec, "1 L1 1 L1 2 L1 12 L1 14 10\n");
    ASSERT_EQ(f.run(LoadKind::DataFile, text), LoadResult::Loaded);
    const std::string crlf = "\r\n";
    // Both rows of the pair are named by their lines, the one kept first.
    EXPECT_EQ(f.warnings(),
              (Lines{"Number of columns is less then electrodes-format definition (5 cols)." + crlf +
                         "Approximate offset from #elec_start: 2 rows." + crlf + "String found: L1 2 1",
                     "Duplicated electrodes detected." + crlf + "Cable 1, Electrode 2" + crlf +
                         namedLine(text, "L1 2 1 0 0") + crlf + namedLine(text, "L1 2 9 9 9") + crlf +
                         "Only the first occurence will be considered."}));
    const Project &p = f.project;
    EXPECT_EQ(p.nElec, 5);
    EXPECT_EQ(p.cableNames(2), "l1");
    EXPECT_EQ(p.electrodes.x(2), 1); // the first of the pair stays
    EXPECT_EQ(p.electrodes.number(4), 12);
    EXPECT_EQ(p.electrodes.number(5), 14);
}

// A number field beyond the double range, "inf" or "nan", and a coordinate or elevation beyond 1e7 m refuse
// their line with its number; the rest of the file loads and no value that is not finite reaches the project.
TEST(BlockReaders, NonFiniteNumbersAndCoordinatesBeyondTheBoundRefuseTheirLine) {
    struct Case {
        std::string elec, data, topo;
        const char *warning;
        int topoPoints;
    };
    const std::string fiveElectrodes = std::string(twoByFour) + "L1 5 4 0 0\n";
    const std::string twoQuads = std::string(oneQuad) + "2 L1 2 L1 3 L1 4 L1 5 20\n";
    const std::string topo = "#topo_start\n0 0 0\n1 0 0\n0 1 0\n";
    const char *notFinite = "Invalid number in column %d: not a finite value. The line is skipped.";
    const char *beyond = "Invalid coordinate in column %d: beyond +/-10000000 m. The line is skipped.";
    const auto text = [](const char *format, int column) {
        char buffer[120];
        std::snprintf(buffer, sizeof buffer, format, column);
        return std::string(buffer);
    };
    for (const auto &[c, column] : std::vector<std::pair<Case, int>>{
             {{fiveElectrodes + "L1 6 1e400 0 0\n", twoQuads, "", notFinite, 0}, 3},
             {{fiveElectrodes + "L1 6 5 -INF 0\n", twoQuads, "", notFinite, 0}, 4},
             {{fiveElectrodes + "L1 6 5 0 nan\n", twoQuads, "", notFinite, 0}, 5},
             {{fiveElectrodes + "L1 6 5 1.5e7 0\n", twoQuads, "", beyond, 0}, 4},
             {{fiveElectrodes + "L1 6 5 0 -1e308\n", twoQuads, "", beyond, 0}, 5},
             {{fiveElectrodes, twoQuads + "3 L1 1 L1 3 L1 4 L1 5 1e400\n", "", notFinite, 0}, 10},
             {{fiveElectrodes, "3 L1 1 L1 3 L1 4 L1 5 inf\n" + twoQuads, "", notFinite, 0}, 10},
             {{fiveElectrodes, twoQuads, topo + "1e308 0 1\n#topo_end\n", beyond, 3}, 1},
             {{fiveElectrodes, twoQuads, topo + "1 1 1e400\n#topo_end\n", notFinite, 3}, 3},
             {{fiveElectrodes, twoQuads, topo + "1 1 -1e8\n#topo_end\n", beyond, 3}, 3},
         }) {
        const std::string warning = text(c.warning, column);
        SCOPED_TRACE(c.elec + c.data + c.topo);
        Loaded f;
        ASSERT_EQ(f.run(LoadKind::DataFile, defaultLayout(c.elec, c.data, c.topo)), LoadResult::Loaded);
        ASSERT_EQ(f.warnings().size(), 1u);
        EXPECT_TRUE(f.warnings()[0].starts_with(warning + "\r\nApproximate offset from ")) << f.warnings()[0];
        const Project &p = f.project;
        EXPECT_EQ(p.nElec, 5);
        EXPECT_EQ(p.nQuad, 2);
        EXPECT_EQ(p.nTopo, c.topoPoints);
        for (int e = 1; e <= p.nElec; ++e)
            for (const double v :
                 {p.electrodes.x(e), p.electrodes.y(e), p.electrodes.z(e), p.electrodes.elevation(e)})
                EXPECT_TRUE(std::isfinite(v));
        for (int q = 1; q <= p.nQuad; ++q)
            EXPECT_TRUE(std::isfinite(p.dataVi(q)));
        for (int t = 1; t <= p.nTopo; ++t)
            EXPECT_TRUE(std::isfinite(p.topoX(t)) && std::isfinite(p.topoZ(t)));
    }
}

// The electrode refused for its coordinate takes the quadrupoles that name it out with a clear error.
TEST(BlockReaders, AQuadrupoleOnARefusedElectrodeEndsTheLoadWithItsError) {
    Loaded f;
    const LoadResult result = f.run(
        LoadKind::DataFile, defaultLayout("L1 1 0 0 0\nL1 2 -1e400 0 0\nL1 3 2 0 0\nL1 4 3 0 0\n", oneQuad));
    EXPECT_EQ(result, LoadResult::Ended);
    ASSERT_EQ(f.errors().size(), 2u);
    EXPECT_TRUE(f.errors()[0].starts_with("Invalid B cable/electrode number detected for quadrupole 1."))
        << f.errors()[0];
    EXPECT_EQ(f.errors()[1], "Error: data not loaded.");
}

TEST(BlockReaders, TwentyShortLinesAreWarningsTheTwentyFirstEndsTheLoad) {
    struct Case {
        std::string elec, data, topo;
        const char *error, *ending;
    };
    std::string shortElec, shortData, shortTopo;
    for (int i = 0; i < 20; ++i) {
        shortElec += "L1 9\n";
        shortData += "1 L1\n";
        shortTopo += "1 2\n";
    }
    const std::string topo = "#topo_start\n0 0 0\n" + shortTopo;
    for (const Case &c : {
             Case{twoByFour + shortElec, oneQuad, "", nullptr, nullptr},
             Case{twoByFour + shortElec + "L1 9\n", oneQuad, "",
                  "Number of columns is less then electrodes-format definition.",
                  "Error: electrodes not loaded."},
             Case{twoByFour, oneQuad + shortData + "1 L1\n", "",
                  "Number of columns is less then data-format definition.", "Error: data not loaded."},
             Case{twoByFour, oneQuad, topo + "1\n#topo_end\n",
                  "Number of columns is less then topography-format definition.",
                  "Error: topography not loaded."},
         }) {
        Loaded f;
        const LoadResult result = f.run(LoadKind::DataFile, defaultLayout(c.elec, c.data, c.topo));
        EXPECT_EQ(result, c.error ? LoadResult::Ended : LoadResult::Loaded);
        EXPECT_EQ(f.warnings().size(), 20u);
        EXPECT_EQ(f.errors(), c.error ? (Lines{c.error, c.ending}) : Lines{});
    }
}

TEST(ElectrodeBlock, RowsThatEndTheLoadOrAreDropped) {
    struct Case {
        std::string format, elec;
        LoadResult result;
        const char *message;
    };
    const std::string crlf = "\r\n";
    for (const Case &c : {
             Case{"", "L1 1 0 0 0\nL1 0 1 0 0\n", LoadResult::Ended,
                  "Invalid cable/electrode number detected.\r\nApproximate offset from #elec_start: 2 "
                  "rows.\r\n"
                  "String found: L1 0 1 0 0"},
             Case{"", "L1 1 0 0 0\nL1 x 1 0 0\n", LoadResult::Ended, nullptr},
             Case{"#elec_type_col= 6\n",
                  "L1 1 0 0 0 2\nL1 2 1 0 0 3\nL1 3 2 0 0 -1\nL1 4 3 0 0 1\nL1 5 4 0 0 1\n",
                  LoadResult::Loaded,
                  "Invalid flag for type of electrode detected: only -/+1 and -/+2 allowed.\r\nApproximate "
                  "offset from #elec_start: 2 rows.\r\nString found: L1 2 1 0 0 3"},
             // Sparse electrode numbers cost no table of their size.
             Case{"", "L1 2000000000 0 0 0\nL1 1 1 0 0\nL1 2 2 0 0\nL1 3 3 0 0\n", LoadResult::Loaded,
                  nullptr},
             Case{"", "L1 3000000000 0 0 0\n", LoadResult::Ended, nullptr},
             Case{"", "L1 -4 0 0 0\n", LoadResult::Ended, nullptr},
         }) {
        Loaded f;
        // The case that drops electrode 2 measures without it.
        const bool dropsTwo = c.elec.find("L1 5 4") != std::string::npos;
        const std::string data = dropsTwo ? "1 L1 1 L1 3 L1 4 L1 5 10\n" : "1 L1 1 L1 2 L1 3 L1 3 10\n";
        const LoadResult result = f.run(LoadKind::DataFile, defaultLayout(c.elec, data, "", c.format));
        EXPECT_EQ(result, c.result) << c.elec;
        if (c.message) {
            ASSERT_FALSE(f.log.entries().empty());
            EXPECT_EQ(f.log.entries()[0].description, c.message);
        }
        if (result == LoadResult::Ended)
            EXPECT_EQ(f.errors().back(), "Error: electrodes not loaded.") << c.elec;
        else
            EXPECT_TRUE(f.project.elecLoaded);
    }
}

TEST(ElectrodeBlock, AQuadrupoleOnADroppedElectrodeIsNotLoaded) {
    // Electrode 2 is dropped for its type flag: a quadrupole that names it must not reach another electrode.
    Loaded f;
    const LoadResult result =
        f.run(LoadKind::DataFile, defaultLayout("L1 1 0 0 0 2\nL1 2 1 0 0 3\nL1 3 2 0 0 2\nL1 4 3 0 0 2\n",
                                                "1 L1 1 L1 2 L1 3 L1 4 10\n", "", "#elec_type_col= 6\n"));
    EXPECT_EQ(result, LoadResult::Ended);
    EXPECT_EQ(f.errors().back(), "Error: data not loaded.");
}

TEST(ElectrodeBlock, ArrangementOfCables) {
    // Cables of five electrodes: a borehole (vertical spacing 1, horizontal 0), a surface line, equal typical
    // spacings (borehole), and a two-electrode remote cable.
    Loaded f;
    std::string elec;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        elec += "BH " + n + " 5 5 " + std::to_string(-i) + "\n";
        elec += "SL " + n + " " + std::to_string(i) + " 0 -2\n";
        elec += "EQ " + n + " " + std::to_string(i) + " 9 " + std::to_string(-i) + "\n";
    }
    elec += "R 1 100 100 1\nR 2 -100 -100 0.5\n";
    ASSERT_EQ(f.run(LoadKind::DataFile, defaultLayout(elec, "1 BH 1 BH 2 BH 3 BH 4 10\n")),
              LoadResult::Loaded);
    const Project &p = f.project;
    auto row = [&](int cable, int e) { return p.electrodeRow(cable, e); };
    EXPECT_EQ(p.electrodes.elevation(row(1, 4)), 0); // borehole: the top
    EXPECT_EQ(p.elecType(row(1, 1)), 2);
    EXPECT_EQ(p.elecType(row(1, 5)), 1);
    EXPECT_EQ(p.electrodes.elevation(row(2, 3)), -2); // surface line: its own z
    EXPECT_EQ(p.elecType(row(2, 3)), 2);
    EXPECT_EQ(p.elecType(row(3, 2)), 1);  // equal spacings: borehole
    EXPECT_EQ(p.elecType(row(4, 1)), -2); // a two-electrode cable: remote
    EXPECT_EQ(p.elecType(row(4, 2)), -2);
}

TEST(DataBlock, QuestionsSkipFlagsAndRemotePoles) {
    const std::string elec = twoByFour;
    { // Yes to the synthetic question: calculated values fill both stores; measured V/I is not read.
        Loaded f;
        f.prompt.answer(PromptAnswer::Yes);
        ASSERT_EQ(f.run(LoadKind::DataFile,
                        defaultLayout(elec, "7 L1 1 L1 2 L1 3 L1 4 10 20\n", "", "#data_calc_res_col= 11\n")),
                  LoadResult::Loaded);
        EXPECT_EQ(f.project.dataVi(1), 20);
        EXPECT_EQ(f.project.dataCalcVi(1), 20);
        EXPECT_EQ(f.project.quadrupoles.id(1), 1); // identifiers are the line order
        EXPECT_EQ(f.project.dataI(1), 1000);
    }
    { // No, without a measured column: the inversion cannot go on.
        Loaded f;
        ASSERT_EQ(f.run(LoadKind::DataFile,
                        defaultLayout(elec, oneQuad, "", "#data_res_col= -1\n#data_calc_res_col= 10\n")),
                  LoadResult::Ended);
        EXPECT_EQ(f.errors()[0], "V/I or App. Res. data-set needed to perform a Data Inversion Session.");
    }
    { // A survey design asks nothing.
        Loaded f;
        f.project.explorerCaption = kSurveyDesignProject;
        ASSERT_EQ(f.run(LoadKind::DataFile,
                        defaultLayout(elec, "1 L1 1 L1 2 L1 3 L1 4 10 20\n", "", "#data_calc_res_col= 11\n")),
                  LoadResult::Loaded);
        EXPECT_TRUE(f.prompt.shown().empty());
        EXPECT_EQ(f.project.dataVi(1), 10);
    }
    { // A negative skip flag drops its line with a warning.
        Loaded f;
        ASSERT_EQ(f.run(LoadKind::DataFile, defaultLayout(elec,
                                                          "1 L1 1 L1 2 L1 3 L1 4 10 2\n"
                                                          "2 L1 1 L1 2 L1 3 L1 4 11 -1\n"
                                                          "3 L1 1 L1 2 L1 3 L1 4 12 0\n",
                                                          "", "#data_skip_col= 11\n")),
                  LoadResult::Loaded);
        EXPECT_EQ(f.project.nQuad, 2);
        EXPECT_EQ(f.project.skipFlag(1), 2);
        EXPECT_EQ(f.project.dataVi(2), 12);
        ASSERT_EQ(f.warnings().size(), 1u);
        EXPECT_TRUE(f.warnings()[0].starts_with("Invalid Skip flag detected.\r\nApproximate offset from "
                                                "#data_start: 2 rows."));
    }
    { // An unknown cable name in an ordinary text.
        Loaded f;
        ASSERT_EQ(f.run(LoadKind::DataFile, defaultLayout(elec, "1 L1 1 L1 2 XX 3 L1 4 10\n")),
                  LoadResult::Ended);
        EXPECT_TRUE(f.errors()[0].starts_with("Invalid cable/electrode number detected for quadrupole."));
    }
    { // A pole naming no loaded electrode.
        Loaded f;
        ASSERT_EQ(f.run(LoadKind::DataFile,
                        defaultLayout(elec, oneQuad + std::string("2 L1 1 L1 2 L1 9 L1 4 10\n"))),
                  LoadResult::Ended);
        EXPECT_EQ(f.errors(),
                  (Lines{"Invalid M cable/electrode number detected for quadrupole 2.\r\nCable: 1, "
                         "Electrode: 9",
                         "Error: data not loaded."}));
    }
}

TEST(DataBlock, InstrumentTextsGiveMissingPolesTheRemoteCable) {
    Loaded f;
    ASSERT_EQ(f.run(LoadKind::DataFile, crlf("#elec_start\nL1 1 0 0 0\nL1 2 1 0 0\n#elec_end\n") +
                                            "#SS\r\n#data_start\r\n1 0 0 0 0 L1 1 XX 2 10\r\n#data_end\r\n"),
              LoadResult::Ended);
    const Project &p = f.project;
    // A and B both zero: remote 1 and 2; M kept; N with an unknown cable: remote 4 (cable R = 2).
    EXPECT_EQ(p.quadrupoles.cable(1, kPoleA), 2);
    EXPECT_EQ(p.quadrupoles.electrode(1, kPoleA), 1);
    EXPECT_EQ(p.quadrupoles.electrode(1, kPoleB), 2);
    EXPECT_EQ(p.quadrupoles.cable(1, kPoleM), 1);
    EXPECT_EQ(p.quadrupoles.cable(1, kPoleN), 2);
    EXPECT_EQ(p.quadrupoles.electrode(1, kPoleN), 4);
    // The work form has no remote cable, so the pole check refuses the first remote pole.
    EXPECT_TRUE(f.errors()[0].starts_with("Invalid A cable/electrode number detected for quadrupole 1."));
}

TEST(LoadingOrder, StepsThatEndTheLoadAndTheirTexts) {
    struct Case {
        LoadKind kind;
        std::string text;
        Lines errors;
        Lines warnings;
    };
    const std::string elec = crlf("#elec_start\n") + crlf(twoByFour) + crlf("#elec_end\n");
    const std::string data = crlf("#data_start\n") + crlf(oneQuad) + crlf("#data_end\n");
    for (const Case &c : {
             Case{LoadKind::DataFile, "no tags", {"Error: No configuration tags found."}, {}},
             Case{LoadKind::DataFile,
                  data,
                  {"Error: electrodes must be loaded before data can be loaded."},
                  {"Warning: no electrodes found in this file."}},
             Case{LoadKind::DataFile,
                  crlf("#dim_grid_x= 1\n#elec_end\n#elec_start\nL1 1 0 0 0\n"),
                  {"Error: #elec_end occurs before #elec_start or #elec_end does not exist."},
                  {}},
             Case{LoadKind::DataFile, elec, {"Error: no data found in this file."}, {}},
             Case{LoadKind::DataFile,
                  elec + crlf("#data_end\n#data_start\n"),
                  {"Error: #data_end occurs before #data_start or #data_end does not exist."},
                  {}},
             Case{LoadKind::DataFile,
                  elec + data + crlf("#topo_end\n#topo_start\n"),
                  {"Error: #topo_end occurs before #topo_start or #topo_end does not exist."},
                  {}},
             Case{LoadKind::Topography, elec, {"Error: no topography found in this file."}, {}},
             Case{LoadKind::DataMerge,
                  crlf("#unknown_tag= 1\n") + elec + data,
                  {},
                  {"Warning: unrecognized configuration tag: #unknown_tag= 1"}},
         }) {
        Loaded f;
        EXPECT_EQ(f.run(c.kind, c.text), LoadResult::Ended) << c.text;
        EXPECT_EQ(f.errors(), c.errors) << c.text;
        EXPECT_EQ(f.warnings(), c.warnings) << c.text;
    }
}

// A load writes every line, its own and those of the readers it calls, to its channel's log; the project's
// log is neither written nor replaced. In the data merge the first line ends the file's load.
TEST(LoadingOrder, EveryLineGoesToTheChannelsLogAndTheDataMergeEndsAtTheFirst) {
    const std::string shortElectrode = defaultLayout(std::string(twoByFour) + "L1 5 4\n", oneQuad);
    const std::string shortTopography =
        crlf("#topo_x_col= 1\n#topo_y_col= 2\n#topo_z_col= 3\n#topo_start\n0 0 1\n5 5\n#topo_end\n");
    struct Case {
        LoadKind kind;
        const std::string &text;
        LoadResult result;
        const char *readerSource;
        bool dataLoaded;
    };
    for (const Case &c :
         {Case{LoadKind::DataFile, shortElectrode, LoadResult::Loaded, "funLoadElectrodes", true},
          Case{LoadKind::DataMerge, shortElectrode, LoadResult::Ended, "funLoadElectrodes", false},
          Case{LoadKind::Topography, shortTopography, LoadResult::Loaded, "funLoadTopography", false}}) {
        Loaded f;
        MemoryErrorLog channelLog;
        LoadChannel channel;
        channel.prompt = &f.prompt;
        channel.log = &channelLog;
        std::string text = c.text;
        EXPECT_EQ(loadText(f.project, c.kind, text, f.records, channel), c.result) << c.readerSource;
        EXPECT_EQ(f.project.logBox, &f.log);
        EXPECT_TRUE(f.log.entries().empty()) << f.log.texts()[0];
        ASSERT_EQ(channelLog.entries().size(), 1u) << channelLog.texts()[0];
        EXPECT_EQ(channelLog.entries()[0].source, c.readerSource);
        EXPECT_EQ(f.project.dataLoaded, c.dataLoaded);
    }
}

TEST(LoadingOrder, ARefusedLayoutEndsTheLoad) {
    Loaded f;
    setSettingValue(f.project, 5, "2"); // X in the column of the electrode number
    EXPECT_EQ(f.run(LoadKind::DataFile, crlf("#elec_start\n") + crlf(twoByFour) + crlf("#elec_end\n")),
              LoadResult::Ended);
    EXPECT_EQ(f.errors(), (Lines{"Duplicated Input for column 2", "Error: invalid input format"}));
}

TEST(LoadingOrder, AReaderFailureEndsTheLoadBeforeAnyBlock) {
    Loaded f;
    // The reader stops at a block end with no line before it; nothing of the blocks is read.
    const std::string text = "#elec_end\r\n" + defaultLayout(twoByFour, oneQuad);
    EXPECT_EQ(f.run(LoadKind::DataFile, text), LoadResult::Ended);
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].source, "funLoadConfiguration");
    EXPECT_FALSE(f.project.elecLoaded);
    EXPECT_TRUE(f.progress.empty());
}

TEST(LoadingOrder, ApparentResistivitiesBecomeResistancesAndUncomputableFactorsAreSkipped) {
    Loaded f;
    f.prompt.answer(PromptAnswer::No).answer(PromptAnswer::No); // keep calculated data; plan distances
    // Quadrupole 2 has M on A: its factor cannot be formed.
    const std::string text =
        defaultLayout(twoByFour, "1 L1 1 L1 4 L1 2 L1 3 100 10 90\n2 L1 1 L1 4 L1 1 L1 3 100 10 90\n", "",
                      "#data_appres= 2\n#data_std_res_col= 11\n#data_calc_res_col= 12\n");
    ASSERT_EQ(f.run(LoadKind::DataFile, text), LoadResult::Loaded);
    ASSERT_EQ(f.prompt.shown().size(), 2u);
    EXPECT_EQ(f.prompt.shown()[1].text, "Do you want to calculate geometric factors using z coordinates?");
    const Project &p = f.project;
    // Wenner spacing 1: k = 2 pi a with the program's pi.
    EXPECT_NEAR(p.dataVi(1), 100 / (2 * 3.1416), 1e-9);
    EXPECT_NEAR(p.dataStdVi(1), 10 / (2 * 3.1416), 1e-9);
    EXPECT_NEAR(p.dataCalcVi(1), 90 / (2 * 3.1416), 1e-9) << "the writer multiplies calculated values too";
    // Its value is converted like every other, so that saving it as an apparent resistivity gives it back.
    EXPECT_DOUBLE_EQ(p.dataVi(2), 100 / 1e9);
    EXPECT_DOUBLE_EQ(p.dataStdVi(2), 10 / 1e9);
    EXPECT_EQ(p.skipFlag(2), 1);
    ASSERT_EQ(f.warnings().size(), 2u);
    EXPECT_TRUE(f.warnings()[0].starts_with("Invalid quadrupole: its electrodes A, B, M and N are not all "
                                            "different."))
        << f.warnings()[0];
    EXPECT_NE(f.warnings()[1].find("Quadrupoles: 2"), std::string::npos);
}

// A quadrupole with two poles on one electrode is no measurement the engine models (it leaves the row out):
// the reader keeps its values, marks it skipped and names its line; poles on two cables with the same
// electrode number are two electrodes.
TEST(BlockReaders, AQuadrupoleWhosePolesCoincideIsKeptSkippedWithItsLine) {
    struct Case {
        const char *row;
        bool coincident;
    };
    const std::string electrodes = std::string(twoByFour) + "L2 1 0 1 0\n";
    for (const Case &c : {Case{"2 L1 1 L1 4 L1 1 L1 3 7", true},  // M on A
                          Case{"2 L1 1 L1 4 L1 3 L1 3 7", true},  // N on M
                          Case{"2 L1 2 L1 2 L1 3 L1 4 7", true},  // B on A
                          Case{"2 L1 1 L1 4 L1 2 L1 4 7", true},  // N on B
                          Case{"2 L1 1 L1 4 L1 2 L2 1 7", false}, // N on another cable's electrode 1
                          Case{"2 L1 1 L1 2 L1 3 L1 4 7", false}}) {
        SCOPED_TRACE(c.row);
        Loaded f;
        ASSERT_EQ(f.run(LoadKind::DataFile, defaultLayout(electrodes, std::string(oneQuad) + c.row + "\n")),
                  LoadResult::Loaded);
        const Project &p = f.project;
        ASSERT_EQ(p.nQuad, 2);
        EXPECT_EQ(p.dataVi(2), 7);
        EXPECT_EQ(p.skipFlag(1), 0);
        EXPECT_EQ(p.skipFlag(2), c.coincident ? 1 : 0);
        const Lines expected = {"Invalid quadrupole: its electrodes A, B, M and N are not all different. The "
                                "quadrupole is skipped.\r\nApproximate offset from #data_start: 2 rows.\r\n"
                                "String found: " +
                                std::string(c.row)};
        EXPECT_EQ(f.warnings(), c.coincident ? expected : Lines{});
    }
}

// An electrode number, type or skip flag beyond its whole-number field ends the load, naming the column, the
// field's bound and the line.
TEST(BlockReaders, AWholeNumberBeyondItsFieldEndsTheLoadByItsColumnAndLine) {
    struct Case {
        std::string elec, data, tags, message;
    };
    const char *bits32 = "Overflow: the value does not fit a 32-bit number in column %d (-2147483648 to "
                         "2147483647).\r\nApproximate offset from #%s_start: %d rows.\r\nString found: %s";
    const char *bits16 = "Overflow: the value does not fit a 16-bit number in column %d (-32768 to 32767)."
                         "\r\nApproximate offset from #%s_start: %d rows.\r\nString found: %s";
    const auto text = [](const char *format, int column, const char *block, int row,
                         const std::string &line) {
        char buffer[300];
        std::snprintf(buffer, sizeof buffer, format, column, block, row, line.c_str());
        return std::string(buffer);
    };
    for (const Case &c : {
             Case{std::string(twoByFour) + "L1 3000000000 4 0 0\n", oneQuad, "",
                  text(bits32, 2, "elec", 5, "L1 3000000000 4 0 0")},
             Case{twoByFour, std::string(oneQuad) + "2 L1 1 L1 2 L1 3 L1 -2147483649 5\n", "",
                  text(bits32, 9, "data", 2, "2 L1 1 L1 2 L1 3 L1 -2147483649 5")},
             Case{twoByFour, "1 L1 1 L1 2 L1 3 L1 4 10 40000\n", "#data_skip_col= 11\n",
                  text(bits16, 11, "data", 1, "1 L1 1 L1 2 L1 3 L1 4 10 40000")},
         }) {
        SCOPED_TRACE(c.message);
        Loaded f;
        EXPECT_EQ(f.run(LoadKind::DataFile, defaultLayout(c.elec, c.data, "", c.tags)), LoadResult::Ended);
        ASSERT_FALSE(f.errors().empty());
        EXPECT_EQ(f.errors()[0], c.message);
    }
}

TEST(LoadingOrder, DataFileLetsTheFilesSettingsOverrideTheDerivedMeshSettings) {
    struct Derived : MeshDefaults {
        Project *p = nullptr;
        int calls = 0;
        void setDefaultMeshSettings() override {
            ++calls;
            setSettingValue(*p, 34, "7");
            setSettingValue(*p, 35, "8");
        }
    } derived;
    Loaded f;
    derived.p = &f.project;
    f.project.meshDefaults = &derived;
    ASSERT_EQ(f.run(LoadKind::DataFile, defaultLayout(twoByFour, oneQuad, "", "#dim_grid_x= 0.25\n")),
              LoadResult::Loaded);
    EXPECT_EQ(derived.calls, 1);
    EXPECT_EQ(f.value(34), "0.25");
    EXPECT_EQ(f.value(35), "8");
}

TEST(LoadingOrder, AnomaliesOfAFileAreReadOnceWhateverTheNumberOfPasses) {
    struct Derived : MeshDefaults {
        void setDefaultMeshSettings() override {}
    } derived;
    Loaded f;
    f.project.meshDefaults = &derived; // the data load reads the file's keys a second time
    const std::string anomalies = "#res_anomaly= 1 2 1 2 -2 -1 10\n#res_anomaly= 3 4 3 4 -2 -1 50\n"
                                  "#ip_anomaly= 1 2 1 2 -2 -1 0.1\n";
    auto rowsOf = [&](int rowItem) {
        int n = 0;
        for (int r = 0; r < f.grid.rows(); ++r)
            n += f.grid.text(r, 0) == f.project.tables.itemDescription(rowItem) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(f.run(LoadKind::DataFile, defaultLayout(twoByFour, oneQuad, "", anomalies)),
              LoadResult::Loaded);
    EXPECT_EQ(f.value(item::kResAnomalyCount), "2");
    EXPECT_EQ(rowsOf(item::kResAnomaly), 2);
    EXPECT_EQ(rowsOf(item::kIpAnomaly), 1);
    // Loading the same configuration again replaces them; a file without anomalies keeps them.
    ASSERT_EQ(f.run(LoadKind::Configuration, crlf(anomalies)), LoadResult::Loaded);
    EXPECT_EQ(rowsOf(item::kResAnomaly), 2);
    ASSERT_EQ(f.run(LoadKind::Configuration, crlf("#dim_grid_x= 0.25\n")), LoadResult::Loaded);
    EXPECT_EQ(f.value(item::kResAnomalyCount), "2");
    EXPECT_EQ(rowsOf(item::kResAnomaly), 2);
}

TEST(UserDefaults, RegistryValueFileAndMissingFile) {
    const auto dir = freshTestFolder("setdefaults");
    quarvo::IniStore registry((dir / "Quarvo64.ini").string());
    { // Nothing stored: nothing changes, nothing is shown.
        Loaded f;
        setDefaults(f.project, registry, f.prompt);
        EXPECT_TRUE(f.prompt.shown().empty());
        EXPECT_EQ(f.value(34), " 0.5 ");
    }
    const std::string file = (dir / "defaults.cnfg").string();
    std::ofstream(file, std::ios::binary) << "#dim_grid_x= 2.5\r\n#forw_max_iterations= 123\r\n";
    registry.setValue("Paths", "Configuration", file);
    {
        Loaded f;
        setDefaults(f.project, registry, f.prompt);
        EXPECT_EQ(f.value(34), "2.5");
        EXPECT_EQ(f.value(68), "123");
        EXPECT_TRUE(f.prompt.shown().empty());
    }
    std::filesystem::remove(file);
    { // A deleted file: one message, then the built-in defaults are stored and the next call is silent.
        Loaded f;
        setDefaults(f.project, registry, f.prompt);
        setDefaults(f.project, registry, f.prompt);
        ASSERT_EQ(f.prompt.shown().size(), 1u);
        EXPECT_EQ(f.prompt.shown()[0].text,
                  file + " not found!\r\nQuarvo64 default configuration settings restored.");
        EXPECT_EQ(quarvo::IniStore(registry.path()).value("Paths", "Configuration", ""), "Quarvo defaults");
    }
    std::ofstream(file, std::ios::binary) << "no tags here\r\n";
    registry.setValue("Paths", "Configuration", file);
    {
        Loaded f;
        setDefaults(f.project, registry, f.prompt);
        EXPECT_EQ(f.errors(), Lines{"Error: No configuration tags found."});
        EXPECT_EQ(f.log.entries()[0].source, "SetDefaults");
    }
}

TEST(LoadingOrder, RepeatedLoadsKeepOneEqualsSignAmongTheSeparators) {
    Loaded f;
    int beeps = 0;
    f.project.sharedParser.setBeep([&beeps] { ++beeps; });
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(f.run(LoadKind::Configuration, "#dim_grid_x= 2\r\n"), LoadResult::Loaded);
    EXPECT_EQ(beeps, 0);
    const std::string &separators = f.project.sharedParser.separators();
    EXPECT_EQ(std::count(separators.begin(), separators.end(), '='), 1);
}

// A file that gives only part of its layout (no "#elec_no_cable", no pole columns) takes the rest from the
// settings table, but the columns it does state are its own: the user's removals and the remote pole marked
// in its type column survive the load, with a mesh-defaults pass as a work form's "Load Data file" runs it.
TEST(LoadingOrder, APartialLayoutKeepsTheSkipAndTypeColumnsItStates) {
    struct Derived : MeshDefaults {
        void setDefaultMeshSettings() override {}
    } derived;
    Loaded f;
    f.project.meshDefaults = &derived;
    const std::string text = crlf("#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
                                  "#elec_z_col= 5\n#elec_type_col= 6\n"
                                  "#data_id_col= 1\n#data_res_col= 10\n#data_appres= 1\n#data_skip_col= 11\n"
                                  "#elec_start\nL1 1 0 0 0 2\nL1 2 1 0 0 2\nL1 3 2 0 0 2\nL1 4 300 0 0 -2\n"
                                  "#elec_end\n#data_start\n"
                                  "1 L1 1 L1 2 L1 3 L1 4 10 0\n2 L1 2 L1 1 L1 3 L1 4 11 1\n"
                                  "3 L1 1 L1 3 L1 2 L1 4 12 2\n#data_end\n");
    ASSERT_EQ(f.run(LoadKind::DataFile, text), LoadResult::Loaded) << f.errors()[0];
    EXPECT_TRUE(f.warnings().empty()) << f.warnings()[0];
    ASSERT_EQ(f.project.nQuad, 3);
    for (int q = 1; q <= 3; ++q)
        EXPECT_EQ(f.project.skipFlag(q), q - 1) << q;
    EXPECT_EQ(f.project.elecType(4), -2);
    EXPECT_EQ(f.project.elecType(1), 2);
    // The table shows the file's columns, so a save writes them.
    EXPECT_EQ(f.value(item::kSkipCol), "11");
    EXPECT_EQ(f.value(9), "6");
}

// A data file's settings are read a second time after the mesh defaults; what the first reading warned of is
// logged once.
TEST(LoadingOrder, ASettingWarningOfADataFileIsLoggedOnce) {
    struct Derived : MeshDefaults {
        void setDefaultMeshSettings() override {}
    } derived;
    Loaded f;
    f.project.meshDefaults = &derived; // the data load reads the file's keys a second time
    ASSERT_EQ(f.run(LoadKind::DataFile,
                    defaultLayout(twoByFour, oneQuad, "", "#pc_num_core= 16abc\n#dim_grid_y= 0\n")),
              LoadResult::Loaded);
    EXPECT_EQ(f.log.descriptions(),
              (Lines{"No numeric value specified for #pc_num_core setting.", "Line 20: #pc_num_core= 16abc",
                     "Only positive values allowed for #dim_grid_y setting.", "Line 21: #dim_grid_y= 0"}));
}

// A column tag beyond the 16-bit column fields ends the configuration and the data-file load alike, with the
// tag, the bound and the line, and no block is read.
TEST(LoadingOrder, AColumnBeyondItsFieldEndsBothLoadsByItsLine) {
    for (const LoadKind kind : {LoadKind::Configuration, LoadKind::DataFile}) {
        Loaded f;
        const std::string text = defaultLayout(twoByFour, oneQuad, "", "#data_n_cable_col= 2147483648\n");
        EXPECT_EQ(f.run(kind, text), LoadResult::Ended);
        EXPECT_EQ(
            f.errors(),
            (Lines{"Overflow: the value does not fit a 16-bit number for #data_n_cable_col setting (-32768 "
                   "to 32767).",
                   namedLine(text, "#data_n_cable_col= 2147483648")}));
        EXPECT_FALSE(f.project.elecLoaded);
    }
}
