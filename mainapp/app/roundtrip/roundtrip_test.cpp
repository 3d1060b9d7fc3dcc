// A data file through each work form's "Load Data file" and "Save Data", with the program's own project
// windows offscreen (the quality-control side derives the background, the mesh side the mesh settings): what
// the user loaded comes back in the saved file, and a second round gives the same file again.
#include "mainapp/app/projectwindows.h"
#include "mainapp/project/settings.h"
#include "mainapp/shell/ui/workform.h"
#include "mainapp/testsupport/sessionfixture.h"
#include "mainapp/testsupport/surveyfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using quarvo::PromptAnswer;

namespace {

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of a text without the date line.
std::string withoutDate(const std::string &text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (line.rfind("#date= ", 0) != 0)
            out += line + "\n";
    return out;
}

struct ProjectWithWindows : SessionFixture {
    shell::ProjectWindows windows;
    std::unique_ptr<shell::WorkForm> form;
    ProjectWithWindows(const char *kind, const char *stem) : SessionFixture(stem) {
        session.open(kind);
        windows = makeProjectWindows(session);
        form = std::make_unique<shell::WorkForm>(session);
        windows.fillWorkForm(*form);
    }
    ~ProjectWithWindows() {
        form.reset();
        for (QWidget *w :
             {windows.reciprocals, windows.crossCable, windows.forwardSetUp, windows.inverseSetUp})
            delete w;
        session.close();
    }
    void click(const char *name) { form->findChild<QToolButton *>(name)->click(); }
    // "Load Data file" on the file, answering No to the z-coordinate question.
    void load(const fs::path &file) {
        dialog.answer(file.string());
        prompt.answer(PromptAnswer::No);
        click("cmdInputSchedFile");
    }
    std::string save(const std::string &name, bool withConfiguration) {
        form->findChild<QCheckBox *>("chkIncludeCfg")->setChecked(withConfiguration);
        dialog.answer((dir / name).string());
        click("cmdPrintScheduleandData");
        return readFile(dir / name);
    }
};

// Apparent resistivities over a sloping line (the plan factor differs from the three-dimensional one), with
// removed data in a skip column and a background of its own, as the program writes such a file.
const char *kSurvey =
    "#Quarvo+\r\n#version_number= 1.0.0\r\n#date= 01/02/2026\r\n"
    "#elec_no_cable= 1\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
    "#elec_z_col= 5\r\n#elec_elev_col= -1\r\n#elec_type_col= -1\r\n"
    "#data_id_col= 1\r\n#data_a_cable_col= 2\r\n#data_a_elec_col= 3\r\n#data_b_cable_col= 4\r\n"
    "#data_b_elec_col= 5\r\n#data_m_cable_col= 6\r\n#data_m_elec_col= 7\r\n#data_n_cable_col= 8\r\n"
    "#data_n_elec_col= 9\r\n#data_res_col= 10\r\n#data_ip_wind_col= -1\r\n#data_i_curr_col= 11\r\n"
    "#data_skip_col= 12\r\n#data_std_res_col= -1\r\n#data_std_ip_col= -1\r\n#data_calc_res_col= -1\r\n"
    "#data_calc_ip_col= -1\r\n#data_calc_std_res_col= -1\r\n#data_calc_std_ip_col= -1\r\n#data_appres= 2\r\n"
    "#data_ip_scale= 1000\r\n#topo_x_col= 1\r\n#topo_y_col= 2\r\n#topo_z_col= 3\r\n"
    "#background_res= 50\r\n"
    "#elec_start\r\n"
    "L1 1 0 0 0\r\nL1 2 1 0 -0.3\r\nL1 3 2 0 -0.6\r\nL1 4 3 0 -0.9\r\nL1 5 4 0 -1.2\r\nL1 6 5 0 -1.5\r\n"
    "#elec_end\r\n"
    "#data_start\r\n"
    "1 L1 1 L1 2 L1 3 L1 4 100 100 0\r\n"
    "2 L1 2 L1 3 L1 4 L1 5 120 150 1\r\n"
    "3 L1 3 L1 4 L1 5 L1 6 140 200 2\r\n"
    "4 L1 1 L1 4 L1 2 L1 3 90.5 250 0\r\n"
    "#data_end\r\n";

// A file written by hand that gives only part of its column layout (no "#elec_no_cable", no pole columns),
// with removed data in its own skip column and a remote pole marked in its own type column.
const char *kPartialLayout =
    "#Quarvo_VRK\r\n"
    "#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n#elec_z_col= 5\r\n"
    "#elec_type_col= 6\r\n"
    "#data_id_col= 1\r\n#data_res_col= 10\r\n#data_appres= 1\r\n#data_skip_col= 11\r\n"
    "#elec_start\r\n"
    "Line1 1 0 0 0 2\r\nLine1 2 2 0 0 2\r\nLine1 3 4 0 0 2\r\nLine1 4 6 0 0 2\r\nLine1 5 8 0 0 2\r\n"
    "Line1 6 200 0 0 -2\r\n"
    "#elec_end\r\n"
    "#data_start\r\n"
    "1 Line1 1 Line1 2 Line1 3 Line1 4 -2.89 0\r\n"
    "2 Line1 2 Line1 3 Line1 4 Line1 5 -2.87 1\r\n"
    "3 Line1 1 Line1 6 Line1 2 Line1 3 8.37 1\r\n"
    "4 Line1 2 Line1 6 Line1 3 Line1 4 8.65 0\r\n"
    "#data_end\r\n";

} // namespace

TEST(DataRoundTrip, AFileSurvivesLoadAndSaveInEachWorkspaceButForTheDate) {
    for (const char *kind : {kDataInversionProject, kSurveyDesignProject}) {
        SCOPED_TRACE(kind);
        ProjectWithWindows f(kind, "roundtrip");
        const fs::path in = f.dir / "in.data";
        std::ofstream(in, std::ios::binary) << kSurvey;
        f.load(in);
        ASSERT_TRUE(f.session.project().dataLoaded);
        EXPECT_EQ(settingValue(f.session.project(), 56), "50") << "the file's own background";
        const std::int16_t skips[] = {0, 1, 2, 0};
        for (int q = 1; q <= 4; ++q)
            EXPECT_EQ(f.session.project().skipFlag(q), skips[q - 1]) << q;

        const std::string first = f.save("first.data", false);
        const auto rows = dataBlockRows(first);
        ASSERT_EQ(rows.size(), 4u);
        const double rho[] = {100, 120, 140, 90.5}, current[] = {100, 150, 200, 250};
        for (std::size_t q = 0; q < 4; ++q) {
            ASSERT_EQ(rows[q].size(), 12u);
            EXPECT_NEAR(std::stod(rows[q][9]), rho[q], 1e-8) << q;
            EXPECT_EQ(std::stod(rows[q][10]), current[q]) << q;
            EXPECT_EQ(rows[q][11], std::to_string(skips[q])) << q;
        }
        EXPECT_NE(f.save("configured.data", true).find("#background_res= 50\r\n"), std::string::npos);

        // The file with its configuration, loaded again: the same data and removals.
        ProjectWithWindows configured(kind, "roundtrip-configured");
        configured.load(f.dir / "configured.data");
        ASSERT_TRUE(configured.session.project().dataLoaded);
        EXPECT_EQ(settingValue(configured.session.project(), 56), "50");
        EXPECT_EQ(dataBlockRows(configured.save("resaved.data", false)), rows);

        // The saved file through a new project of the same kind: the same file again.
        ProjectWithWindows again(kind, "roundtrip-again");
        again.load(f.dir / "first.data");
        ASSERT_TRUE(again.session.project().dataLoaded);
        EXPECT_EQ(withoutDate(again.save("second.data", false)), withoutDate(first));
    }
}

TEST(DataRoundTrip, ThePartialLayoutOfAFileKeepsItsRemovalsThroughLoadAndSave) {
    for (const char *kind : {kDataInversionProject, kSurveyDesignProject}) {
        SCOPED_TRACE(kind);
        ProjectWithWindows f(kind, "roundtrip-partial");
        const fs::path in = f.dir / "in.data";
        std::ofstream(in, std::ios::binary) << kPartialLayout;
        f.load(in);
        ASSERT_TRUE(f.session.project().dataLoaded);
        const std::int16_t skips[] = {0, 1, 1, 0};
        for (int q = 1; q <= 4; ++q)
            EXPECT_EQ(f.session.project().skipFlag(q), skips[q - 1]) << q;
        EXPECT_EQ(f.session.project().elecType(6), -2) << "the remote pole of the file's type column";

        const std::string saved = f.save("saved.data", true);
        EXPECT_NE(saved.find("#data_skip_col= 11\r\n"), std::string::npos);
        const auto rows = dataBlockRows(saved);
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t q = 0; q < 4; ++q) {
            ASSERT_EQ(rows[q].size(), 11u) << q;
            EXPECT_EQ(rows[q][10], std::to_string(skips[q])) << q;
        }

        ProjectWithWindows again(kind, "roundtrip-partial-again");
        again.load(f.dir / "saved.data");
        ASSERT_TRUE(again.session.project().dataLoaded);
        for (int q = 1; q <= 4; ++q)
            EXPECT_EQ(again.session.project().skipFlag(q), skips[q - 1]) << q;
    }
}

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
