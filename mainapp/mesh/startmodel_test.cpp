/*
 * Checks the start model loader through its visible effects: each test writes a model text into a
 * scratch folder, loads it into a project and reads back the settings grid, the progress text, the
 * log and the message boxes. Loads on one form act on the same project, so a later load meets the
 * values and anomaly rows that an earlier one left, and several tests rely on that order. The
 * first tests cover accepted files and how blocks replace rows. The later ones cover refused
 * files, where the message must name the line and the earlier settings must survive.
 */
#include "engine/testsupport/scratchfolder.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/startmodel.h"
#include "mainapp/project/numbers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace meshitem;
using Rows = std::vector<std::string>;

// The form with a scratch folder and one model file that each load overwrites. The project is kept
// between loads, so state builds up within a test.
struct ModelForm : MeshForm {
    fs::path dir = freshTestFolder("mesh-startmodel");
    // Binary mode keeps the line ends exactly as the test spells them, so CRLF and bare LF files
    // can both be tried.
    bool load(const std::string &text, StartModelKind kind = StartModelKind::Resistivity) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the loader opens the file.
        std::ofstream(dir / "model.cnfg", std::ios::binary) << text;
        return loadStartModel(project, channel, kind, (dir / "model.cnfg").string(), "model.cnfg");
    }
    // The anomaly rows under a count item, while they carry the anomaly description.
    Rows anomalyRows(bool ip) {
        // The count item's row is looked up by its description because inserted anomaly rows shift
        // the rows below them.
        const int row = findSettingRow(
            project, project.tables.itemDescription(ip ? kIpAnomalyCount : kResAnomalyCount), 1);
        Rows rows;
        // Rows are gathered by their description and not by the stored count, so a count that
        // disagrees with the rows shows up in a test.
        for (int r = row + 1; r < grid.rows() && grid.text(r, 0) == project.tables.itemDescription(
                                                                        ip ? kIpAnomaly : kResAnomaly);
             ++r)
            rows.push_back(grid.text(r, 1));
        return rows;
    }
    // Gives the description of the first row below the anomaly block. With three anomalies this is
    // the count row plus 4, which shows whether the block ends where the next setting begins.
    std::string rowAfterAnomalies(bool ip) {
        const int row = findSettingRow(
            project, project.tables.itemDescription(ip ? kIpAnomalyCount : kResAnomalyCount), 1);
        return grid.text(row + 1 + static_cast<int>(anomalyRows(ip).size()), 0);
    }
};

// Holds both kinds in one file, so a test can see that a load takes one kind and passes over the
// other. The second resistivity row has an eighth value, the radius 0.5, on a line that runs along
// x only (2 to 3, with y and z fixed).
const std::string kRhoAndIpModel =
    "version_info\r\nmodel\r\n\r\n"
    "background_res\r\n250\r\nres_anomalies\r\n2\r\n0 1 0 1 -1 0 10\r\n2 3 2 2 -2 -2 5 0.5\r\n"
    "background_IP\r\n30\r\nIP_anomalies\r\n1\r\n0 1 0 1 -1 0 40\r\n";

TEST(StartingModel, EmptyModelChangesNothingAndStillReports) {
    ModelForm f;
    // The first line and the two unread lines are enough for a valid file; without blocks the load
    // still succeeds and the defaults stay.
    EXPECT_TRUE(f.load("version_info\r\na\r\nb\r\n"));
    EXPECT_EQ(f.value(kBackgroundRes), " 100.0 ");
    EXPECT_EQ(f.prompt.shown().at(0).text, "Resistivity model correctly loaded.");
    EXPECT_EQ(f.progress, "Resistivity model correctly loaded from file model.cnfg\r\n");
}

TEST(StartingModel, EachKindTakesItsOwnBlocks) {
    ModelForm f;
    ASSERT_TRUE(f.load(kRhoAndIpModel));
    EXPECT_EQ(f.value(kBackgroundRes), "250");
    EXPECT_EQ(f.value(kResAnomalyCount), "2");
    EXPECT_EQ(f.anomalyRows(false), (Rows{"0 1 0 1 -1 0 10", "2 3 2 2 -2 -2 5 0.5"}));
    // The IP block of the same file was passed over: its background still has the default text and
    // no IP rows were added.
    EXPECT_EQ(f.value(kBackgroundIp), " 0.01 ");
    EXPECT_EQ(f.anomalyRows(true), Rows{});

    ASSERT_TRUE(f.load(kRhoAndIpModel, StartModelKind::IP));
    EXPECT_EQ(f.value(kBackgroundIp), "30");
    EXPECT_EQ(f.anomalyRows(true), Rows{"0 1 0 1 -1 0 40"});
    // The IP load leaves the two resistivity rows of the load before it in place.
    EXPECT_EQ(f.anomalyRows(false).size(), 2u);
    // The progress text grows with each load, so the search runs from its end; the comparison also
    // proves that nothing follows the last message.
    EXPECT_EQ(f.progress.substr(f.progress.rfind("IP model")),
              "IP model correctly loaded from file model.cnfg\r\n");
}

TEST(StartingModel, AnomalyBlocksReplaceTheFormerRows) {
    ModelForm f;
    const std::string head = "version_info\r\n\r\n\r\n";
    ASSERT_TRUE(
        f.load(head + "res_anomalies\r\n3\r\n0 1 0 1 -1 0 1\r\n0 1 0 1 -1 0 2\r\n0 1 0 1 -1 0 3\r\n"));
    // The three rows were inserted directly under the count, and the setting that followed the
    // count still follows them.
    EXPECT_EQ(f.rowAfterAnomalies(false), "Type of IP model");
    // Going from three rows to two shows that the old rows are removed: a mere overwrite would
    // leave the third one behind.
    ASSERT_TRUE(f.load(head + "res_anomalies\r\n2\r\n0 1 0 1 -1 0 4\r\n0 1 0 1 -1 0 5\r\n"));
    EXPECT_EQ(f.anomalyRows(false), (Rows{"0 1 0 1 -1 0 4", "0 1 0 1 -1 0 5"}));
    EXPECT_EQ(f.rowAfterAnomalies(false), "Type of IP model");
    EXPECT_EQ(f.value(59), "0-Standard");

    // A count of 0 is a valid block that clears the list, unlike a file without the block, which
    // leaves the list alone.
    ASSERT_TRUE(f.load(head + "res_anomalies\r\n0\r\n"));
    EXPECT_EQ(f.anomalyRows(false), Rows{});
    EXPECT_EQ(f.value(kResAnomalyCount), "0");

    // When a file repeats a block, the last one wins; its rows are not appended to those of the
    // first.
    ASSERT_TRUE(
        f.load(head + "res_anomalies\r\n1\r\n0 2 0 2 -1 0 10\r\nres_anomalies\r\n1\r\n0 2 0 2 -1 0 20\r\n"));
    EXPECT_EQ(f.anomalyRows(false), Rows{"0 2 0 2 -1 0 20"});

    // A fractional count rounds with halves to even: 2.5 gives 2 rows here and 3.5 gives 4 below.
    // The third anomaly line is then left over and is passed over, as it is no keyword.
    ASSERT_TRUE(
        f.load(head + "res_anomalies\r\n2.5\r\n0 1 0 1 -1 0 1\r\n0 1 0 1 -1 0 2\r\n0 1 0 1 -1 0 3\r\n"));
    EXPECT_EQ(f.anomalyRows(false).size(), 2u);
    ASSERT_TRUE(f.load(
        head +
        "res_anomalies\r\n3.5\r\n0 1 0 1 -1 0 1\r\n0 1 0 1 -1 0 2\r\n0 1 0 1 -1 0 3\r\n0 1 0 1 -1 0 4\r\n"));
    EXPECT_EQ(f.anomalyRows(false).size(), 4u);

    // Keywords are whole lines in their own case.
    ASSERT_TRUE(f.load(head + " background_res\r\n1\r\nBackground_res\r\n2\r\nbackground_res \r\n3\r\n"));
    // A leading blank, a capital letter and a trailing blank each keep the line from being a
    // keyword, so none of the values 1, 2 or 3 is stored.
    EXPECT_EQ(f.value(kBackgroundRes), " 100.0 ");
}

TEST(StartingModel, BadFilesChangeNothing) {
    ModelForm f;
    // Sets up the model that must survive the refusals below, and shows that bare LF line ends are
    // read too.
    ASSERT_TRUE(f.load("version_info\n\n\nres_anomalies\n1\n0 3 0 3 -1 0 30\n"));
    // Drops the box of the successful load, so that the empty check further down speaks for the
    // refused file alone.
    f.prompt.clear();
    // More anomalies promised than the file holds: refused before any row is removed.
    EXPECT_FALSE(f.load("version_info\r\n\r\n\r\nbackground_res\r\n7\r\nres_anomalies\r\n3\r\n0 1 0 1 -1 0 "
                        "6\r\n0 1 0 1 -1 0 7\r\n"));
    EXPECT_EQ(f.anomalyRows(false), Rows{"0 3 0 3 -1 0 30"});
    EXPECT_EQ(f.value(kResAnomalyCount), "1");
    // The background 7 stands before the faulty block and is valid by itself, yet it is not
    // stored: nothing is written until the whole file has passed.
    EXPECT_EQ(f.value(kBackgroundRes), " 100.0 ");
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].source, "Explorer - Load Model");
    // Faulty content is reported in the log without a box, while a wrong first line or a missing
    // file, further down, brings up a box.
    EXPECT_TRUE(f.prompt.shown().empty());

    // The file ends before the second of the two unread lines, which is refused as well and adds a
    // log entry.
    EXPECT_FALSE(f.load("version_info\r\nonly two lines\r\n"));
    EXPECT_FALSE(f.load("version_info\r\n\r\n\r\nres_anomalies\r\n99999\r\n"));
    ASSERT_EQ(f.log.entries().size(), 3u);
    EXPECT_EQ(f.log.entries()[2].description,
              "line 5: Overflow: the value does not fit a 16-bit number (-32768 to 32767)");

    // The first line is compared in its own case too, so a capital V makes the format invalid.
    EXPECT_FALSE(f.load("Version_info\r\n\r\n\r\n"));
    EXPECT_EQ(f.prompt.shown().back().text, "Invalid file format.");
    EXPECT_EQ(f.prompt.shown().back().title, "Quarvo64 - Error");
    const std::string missing = (f.dir / "none.cnfg").string();
    EXPECT_FALSE(loadStartModel(f.project, f.channel, StartModelKind::IP, missing, "none.cnfg"));
    EXPECT_EQ(f.prompt.shown().back().text, missing + " not found!");
    EXPECT_EQ(f.anomalyRows(false), Rows{"0 3 0 3 -1 0 30"});
}

// A value that is not a finite number, a resistivity without finite conductivity and an anomaly limit beyond
// the physical bound refuse the file with its line; the settings are not changed.
TEST(StartingModel, ValuesThatBreakTheArithmeticRefuseTheFileWithTheirLine) {
    struct Case {
        std::string body;
        StartModelKind kind;
        std::string message;
    };
    const std::string head = "version_info\r\nmodel\r\n\r\n";
    for (const Case &c : {
             // 1e-320 is above zero and finite, but its inverse, 1e320, exceeds the largest double
             // of about 1.8e308.
             Case{"background_res\r\n1e-320\r\n", StartModelKind::Resistivity,
                  "line 5: the resistivity " + numberText(1e-320) + " has no finite conductivity"},
             Case{"background_res\r\n1e400\r\n", StartModelKind::Resistivity,
                  "line 5: \"1e400\" is not a finite number"},
             Case{"background_IP\r\nnan\r\n", StartModelKind::IP, "line 5: \"nan\" is not a finite number"},
             Case{"res_anomalies\r\n1\r\n0 1 0 1 -1 0 1e-320\r\n", StartModelKind::Resistivity,
                  "line 6: the resistivity " + numberText(1e-320) + " has no finite conductivity"},
             Case{"res_anomalies\r\n1\r\n0 1e308 0 1 -1 0 10\r\n", StartModelKind::Resistivity,
                  "line 6: the limit 1E+308 lies beyond +/-10000000 m"},
             Case{"IP_anomalies\r\n1\r\n0 1 0 1 -1 0 inf\r\n", StartModelKind::IP,
                  "line 6: \"inf\" is not a finite number"},
             Case{"res_anomalies\r\n1\r\n0 1 0 1 -1 0 10 1e999\r\n", StartModelKind::Resistivity,
                  "line 6: \"1e999\" is not a finite number"},
             Case{"res_anomalies\r\n-1e400\r\n", StartModelKind::Resistivity,
                  "line 5: \"-1e400\" is not a finite number"},
             Case{"IP_anomalies\r\n inf \r\n", StartModelKind::IP,
                  "line 5: \" inf \" is not a finite number"},
         }) {
        SCOPED_TRACE(c.message);
        // A new form for each case keeps the log to that case, so exactly one entry is expected
        // below.
        ModelForm f;
        const std::string background = f.value(kBackgroundRes), backgroundIp = f.value(kBackgroundIp);
        EXPECT_FALSE(f.load(head + c.body, c.kind));
        ASSERT_EQ(f.log.entries().size(), 1u);
        EXPECT_EQ(f.log.entries()[0].source, "Explorer - Load Model");
        EXPECT_EQ(f.log.entries()[0].description, c.message);
        EXPECT_EQ(f.value(kBackgroundRes), background);
        EXPECT_EQ(f.value(kBackgroundIp), backgroundIp);
        EXPECT_EQ(f.anomalyRows(false), Rows{});
        EXPECT_EQ(f.anomalyRows(true), Rows{});
    }
}

// What the model sets, the engine reads: a background or anomaly row that the engine would not take as the
// same numbers by its key's rule refuses the file by its line with the engine's reason, as the writer would
// word it later; the model held before stays. A 0 anomaly resistivity is the engine's to take.
TEST(StartingModel, ValuesTheEngineRefusesRefuseTheFileWithTheirLine) {
    struct Case {
        std::string body;
        StartModelKind kind;
        std::string message; // empty: loaded
    };
    // The expected texts are put together from the reason, the engine's key and the row as the
    // file gives it.
    const std::string noNumber = "No numeric value specified for ";
    const std::string positive = "Only positive values allowed for ";
    const char *res = "#background_res setting: ";
    const StartModelKind rho = StartModelKind::Resistivity, ip = StartModelKind::IP;
    for (const Case &c : {
             // Reading only the leading digits would turn 16abc into 16; the whole word has to be
             // a number, so it is refused.
             Case{"background_res\r\n16abc\r\n", rho, "line 5: " + noNumber + res + "16abc"},
             Case{"background_res\r\n1d3\r\n", rho, "line 5: " + noNumber + res + "1d3"},
             Case{"background_res\r\n&H10\r\n", rho, "line 5: " + noNumber + res + "&H10"},
             // The engine reads no number where the value underflows to 0.
             Case{"background_res\r\n1e-400\r\n", rho, "line 5: " + noNumber + res + "1e-400"},
             Case{"background_res\r\n0\r\n", rho, "line 5: " + positive + res + "0"},
             Case{"background_res\r\n-5\r\n", rho, "line 5: " + positive + res + "-5"},
             Case{"background_res\r\nhigh\r\n", rho, "line 5: " + noNumber + res + "high"},
             Case{"background_IP\r\n0\r\n", ip, "line 5: " + positive + "#background_ip setting: 0"},
             Case{"background_res\r\n 250 \r\n", rho, ""},
             Case{"res_anomalies\r\n1\r\n0 4 0 4 -2 -1 1d3\r\n", rho,
                  "line 6: " + noNumber + "#res_anomaly setting: 0 4 0 4 -2 -1 1d3"},
             Case{"res_anomalies\r\n1\r\n0 4 0 4 -2 -1\r\n", rho,
                  "line 6: Required 7 or 8 values for #res_anomaly setting: 0 4 0 4 -2 -1"},
             Case{"IP_anomalies\r\n1\r\n0 4 0 4 -2 -1 5 1\r\n", ip,
                  "line 6: Required 7 values for #ip_anomaly setting: 0 4 0 4 -2 -1 5 1"},
             Case{"res_anomalies\r\n1\r\n4 0 0 4 -2 -1 10\r\n", rho,
                  "line 6: Bad limits for #res_anomaly setting: 4 0 0 4 -2 -1 10"},
             Case{"IP_anomalies\r\n1\r\n0 4 0 4 -2 -1 -1\r\n", ip,
                  "line 6: Only positive or null values allowed for #ip_anomaly setting: 0 4 0 4 -2 -1 -1"},
             Case{"res_anomalies\r\n1\r\n0 4 1 1 -2 -2 10 0\r\n", rho,
                  "line 6: Only positive radius allowed for #res_anomaly setting: 0 4 1 1 -2 -2 10 0"},
             // A radius over a box: a borehole extends along exactly one axis.
             Case{"res_anomalies\r\n1\r\n0 1 0 1 -2 -1 50 5\r\n", rho,
                  "line 6: Only 1D borehole allowed for #res_anomaly setting: 0 1 0 1 -2 -1 50 5"},
             Case{"res_anomalies\r\n1\r\n0 4 1 1 -2 -2 10 0.5\r\n", rho, ""},
             Case{"res_anomalies\r\n1\r\n0 4 0 4 -2 -1 0\r\n", rho, ""},
         }) {
        SCOPED_TRACE(c.body);
        ModelForm f;
        // Both kinds are in the file but only the blocks of the case's kind are loaded, so the
        // model to be kept is 70 with its row for resistivity, or 3 with its row for IP.
        ASSERT_TRUE(f.load("version_info\r\nmodel\r\n\r\nbackground_res\r\n70\r\nbackground_IP\r\n3\r\n"
                           "res_anomalies\r\n1\r\n0 1 0 1 -1 0 10\r\nIP_anomalies\r\n1\r\n0 1 0 1 -1 0 4\r\n",
                           c.kind));
        f.log.clear();
        // An empty message marks a case that must load, so the expected result is true exactly
        // when there is no message.
        EXPECT_EQ(f.load("version_info\r\nmodel\r\n\r\n" + c.body, c.kind), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(f.log.entries().empty());
            continue;
        }
        ASSERT_EQ(f.log.entries().size(), 1u);
        EXPECT_EQ(f.log.entries()[0].source, "Explorer - Load Model");
        EXPECT_EQ(f.log.entries()[0].description, c.message);
        // The refused value must not have replaced the background of the first load, and the same
        // holds for the anomaly row checked next.
        EXPECT_EQ(f.value(c.kind == rho ? kBackgroundRes : kBackgroundIp), c.kind == rho ? "70" : "3");
        EXPECT_EQ(f.anomalyRows(c.kind == ip), Rows{c.kind == rho ? "0 1 0 1 -1 0 10" : "0 1 0 1 -1 0 4"});
    }
}

} // namespace
