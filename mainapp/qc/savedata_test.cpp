/*
 * Saves small hand-made surveys through the saving code and judges the result by reading the
 * written file back. Each test builds its own Saved fixture, which loads the survey into a form,
 * collects the progress lines and has a fresh scratch folder; reloading goes through a second
 * form, so the saved copy and the open project can be compared side by side. Where the engine's
 * path is defined at build time, a last test hands a saved file to that program as well.
 */
#include "mainapp/qc/qcfixture_test.h"
#include "mainapp/qc/reciprocaltable.h"
#include "mainapp/qc/savedata.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using qc::qctest::QcTestForm;
using qc::qctest::Quad;

namespace {

std::string readAll(const std::filesystem::path &path) {
    // Binary mode keeps the line ends as they were written, so the tests can look for "\r\n"
    // itself.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Two copies of quadrupole (1 2 3 4), the second with A and B exchanged, a reciprocal, and a datum removed.
std::vector<Quad> survey() {
    // In each entry V/I and IP follow the four electrodes, 10 and 5 in the first; the closing 1 of
    // the fourth is its skip flag.
    return {{1, 1, 1, 2, 1, 3, 1, 4, 10, 5},
            {1, 2, 1, 1, 1, 3, 1, 4, -12, 7},
            {1, 3, 1, 4, 1, 1, 1, 2, 11, 6},
            {1, 1, 1, 3, 1, 4, 1, 6, 3, 1, 100, 1}};
}

struct Saved : QcTestForm {
    std::filesystem::path dir = freshTestFolder("qc-save");
    std::vector<std::string> progress;
    Saved() { loadData(qc::qctest::surveyData(survey(), 1, 6)); }
    qc::SaveResult save(const std::string &name, qc::SaveOptions options) {
        return qc::saveCleanedData(form, (dir / name).string(), options,
                                   [this](const std::string &l) { progress.push_back(l); });
    }
    QcTestForm reload(const std::string &name) const {
        // A form of its own, so that nothing left in the saving project can hide a value the file
        // lacks.
        QcTestForm g;
        g.loadData(readAll(dir / name));
        return g;
    }
};

} // namespace

TEST(SaveCleanedData, WithAndWithoutRemovedData) {
    Saved s;
    ASSERT_EQ(s.save("all.data", {}), qc::SaveResult::Saved);
    ASSERT_EQ(s.save("kept.data", {true, false}), qc::SaveResult::Saved);
    auto all = s.reload("all.data");
    EXPECT_EQ(all.project.nQuad, 4);
    EXPECT_EQ(all.flags(), (std::vector<int>{0, 0, 0, 1}));
    auto kept = s.reload("kept.data");
    EXPECT_EQ(kept.project.nQuad, 3);
    EXPECT_EQ(s.project.skipFlag(4), 1); // the project keeps its removed datum
    const std::string text = readAll(s.dir / "kept.data");
    // Position 0 is required, not just presence: the header has to open the file.
    EXPECT_EQ(text.rfind("#Quarvo+\r\n", 0), 0u);
}

TEST(SaveCleanedData, IncludedConfigurationComesFirstWithoutASecondHeader) {
    Saved s;
    ASSERT_EQ(s.save("cfg.data", {false, true}), qc::SaveResult::Saved);
    const std::string text = readAll(s.dir / "cfg.data");
    EXPECT_EQ(text.rfind("#Quarvo+_Solver\r\n", 0), 0u);
    EXPECT_EQ(text.find("#Quarvo+\r\n"), std::string::npos);
    EXPECT_LT(text.find("#elec_cable_col"), text.find("#elec_start"));
    EXPECT_EQ(s.reload("cfg.data").project.nQuad, 4);
}

TEST(SaveCleanedData, DuplicatesAreAveragedInTheWrittenCopyOnly) {
    Saved s;
    qc::ReciprocalTable table(s.project);
    table.runCheck(&s.form);
    s.form.panel.mode = qc::RemovalMode::Duplicates;
    ASSERT_TRUE(s.form.removeByCriteria());
    ASSERT_TRUE(s.form.duplicatesRemoved);
    ASSERT_EQ(s.save("one.data", {true, false}), qc::SaveResult::Saved);
    // Saving twice shows that averaging does not build up: had the first save put its mean of 11
    // into the project, the second file would differ.
    ASSERT_EQ(s.save("two.data", {true, false}), qc::SaveResult::Saved);
    EXPECT_EQ(readAll(s.dir / "one.data"), readAll(s.dir / "two.data"));
    EXPECT_EQ(s.progress.front(), "Duplicates averaged.\r\n");
    EXPECT_DOUBLE_EQ(s.project.dataVi(1), 10);
    EXPECT_DOUBLE_EQ(s.project.dataVi(2), -12);
    auto saved = s.reload("one.data");
    ASSERT_EQ(saved.project.nQuad, 2); // the duplicate and the removed datum are left out
    // The copy with A and B exchanged counts with its sign turned: (10 + 12) / 2.
    EXPECT_DOUBLE_EQ(saved.project.dataVi(1), 11);
    // IP keeps its sign when A and B are exchanged, so the plain mean counts: (5 + 7) / 2 = 6.
    EXPECT_DOUBLE_EQ(saved.project.dataIp(1, 1), 6);
    // Undoing the removal after the saves must still find the measured value, not the mean.
    s.form.undo();
    EXPECT_DOUBLE_EQ(s.project.dataVi(1), 10);
}

TEST(SaveCleanedData, InvalidOutputFormatWritesNothingAndNoSuccessText) {
    Saved s;
    setSettingValue(s.project, item::kACols, "1");
    EXPECT_EQ(s.save("bad.data", {}), qc::SaveResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(s.dir / "bad.data"));
    EXPECT_TRUE(s.progress.empty());
    EXPECT_EQ(s.log.entries().back().description, "Error: invalid output format");
}

TEST(SaveCleanedData, CurrentElectrodesFile) {
    Saved s;
    const auto path = s.dir / "cur.xyz";
    ASSERT_TRUE(qc::writeCurrentElectrodes(s.project, path.string()));
    const std::string text = readAll(path);
    EXPECT_EQ(text.rfind("X(m)\tY(m)\tI(mA)\r\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4); // heading and the three data in use
}

#ifdef QUARVO_ENGINE
TEST(SaveCleanedData, TheSavedFileLoadsInTheEngine) {
    Saved s;
    ASSERT_EQ(s.save("clean.data", {true, true}), qc::SaveResult::Saved);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the fork.
    std::ofstream(s.dir / "script.txt", std::ios::binary) << "LOADCONFIGURATION clean.data\r\n";
    const pid_t pid = fork();
    if (pid == 0) {
        // The script names its data file without a folder, so the child must run inside the
        // scratch folder; the redirected stdout stays in force across execl.
        if (chdir(s.dir.c_str()) != 0 || !freopen((s.dir / "engine.out").c_str(), "w", stdout))
            _exit(126);
        // execl returns only on failure. The child then leaves by _exit, which skips the exit
        // handlers and buffers inherited from the test program, and 127 fails the status check
        // below.
        execl(QUARVO_ENGINE, QUARVO_ENGINE, "RUNSCRIPT", "script.txt", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string out = readAll(s.dir / "engine.out");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out.find("ERR:"), std::string::npos) << out;
}
#endif
