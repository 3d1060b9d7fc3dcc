// End to end: a converted file loads in the engine with the same electrodes, quadrupoles, resistances
// and geometric factors. The engine saves what it loaded, and the saved blocks are compared.
#include "converters/core/import.h"
#include "converters/core/instrument_files_test.h"
#include "converters/core/test_files_test.h"
#include "converters/core/text.h"
#include "converters/core/writer.h"

#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// Handed to posix_spawn so that the engine runs with the test's own environment.
extern char **environ;

namespace conv {
namespace {

using testing::Measurement;
using testing::ScratchDir;

// Runs the engine in the folder with RUNSCRIPT on the script; its exit code.
int runEngine(const std::filesystem::path &folder, const std::string &script, std::string &console) {
    // The result is the exit code, or -1 when the engine could not be started or did not exit by
    // itself, for instance when a signal ended it. The console text is filled in once the engine
    // has been started.
    const std::string log = (folder / "console.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Must follow the opening of the log: it copies what standard output is at that moment, so in
    // the reverse order error messages would go to the test's own output.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The script and the data files are named without a folder, so the engine has to start in this
    // one.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // posix_spawn wants pointers to writable characters, which string literals do not give; these
    // copies live until the call is over.
    std::string engine = QUARVO_ENGINE, command = "RUNSCRIPT", path = script;
    char *argv[] = {engine.data(), command.data(), path.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, engine.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read after the wait, when the engine has ended and its output is complete.
    console = testing::readAll(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rows of one block of a saved file, split at tabs and blanks.
std::vector<std::vector<std::string>> block(const std::string &text, const std::string &start,
                                            const std::string &end) {
    // Collects rows between the start and end lines, leaving out both, empty lines and lines
    // beginning with "!". A missing block gives no rows, which the callers notice by comparing the
    // count.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // getline cuts at the line feed, so a file with "\r\n" line ends would otherwise leave a
        // "\r" in its empty lines and keep them as rows.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with(start)) {
            inside = true;
            continue;
        }
        if (line.starts_with(end))
            break;
        if (!inside || line.starts_with("!") || line.empty())
            continue;
        // Splitting at blanks keeps the columns in place because cable names hold none.
        std::vector<std::string> fields;
        std::istringstream words(line);
        std::string w;
        while (words >> w)
            fields.push_back(w);
        rows.push_back(fields);
    }
    return rows;
}

// stod throws on text that does not start with a number, which fails the test.
double value(const std::string &text) {
    return std::stod(text);
}

// Converts with the data set's writer, loads and saves with the engine, and compares.
void expectEngineLoadsTheSame(const ConverterDataset &data, ConverterKind kind) {
    ScratchDir dir;
    Report report;
    ASSERT_EQ(saveSchedule(data, dir.path("converted.data"), {kind, false, "2024/05/01"}, report),
              StepStatus::Done);
    dir.write("script.txt", "LOADCONFIGURATION converted.data\nSAVECONFIGURATION saved.data V2\n");
    std::string console;
    ASSERT_EQ(runEngine(dir.root(), "script.txt", console), 0) << console;
    const std::string saved = testing::readAll(dir.path("saved.data"));

    // Rows are compared by position, so the engine has to keep the electrodes in their data-set
    // order.
    const auto electrodes = block(saved, "#elec_start", "#elec_end");
    ASSERT_EQ(electrodes.size(), data.electrodes.size()) << saved;
    for (std::size_t j = 0; j < electrodes.size(); ++j) {
        const auto &row = electrodes[j];
        const Electrode &e = data.electrodes[j];
        // Columns: cable name, number, x, y, z, terrain, type. The check comes first because the
        // lines below index up to column 6.
        ASSERT_GE(row.size(), 7u);
        EXPECT_EQ(row[0], data.cableNames[static_cast<std::size_t>(e.cable)]);
        EXPECT_EQ(row[1], std::to_string(e.number));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(value(row[2 + static_cast<std::size_t>(k)]), e.xyz[k], 1e-5);
        EXPECT_NEAR(value(row[5]), e.terrain, 1e-5);
        EXPECT_EQ(row[6], std::to_string(e.type));
    }

    // ID, cable and electrode of A, B, M, N, pseudo x, y, z, K, resistance, ...
    const auto quads = block(saved, "#data_start", "#data_end");
    ASSERT_EQ(quads.size(), data.quads.size()) << saved;
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const auto &row = quads[i];
        const Quadrupole &q = data.quads[i];
        // Column 12 is K and 13 the resistance. The two values of pi differ by about 2.3 parts in
        // a million, inside the relative tolerance of 1e-5 allowed for K.
        ASSERT_GE(row.size(), 15u);
        EXPECT_EQ(row[0], std::to_string(q.id));
        // Cable and electrode alternate from column 1: for M, role 2, they are in columns 5 and 6.
        for (std::size_t role = 0; role < 4; ++role) {
            EXPECT_EQ(row[1 + 2 * role], data.cableNames[static_cast<std::size_t>(q.cable[role])]);
            EXPECT_EQ(row[2 + 2 * role], std::to_string(q.electrode[role]));
        }
        // The engine's pi is exact; the converter's is 3.1416.
        EXPECT_NEAR(value(row[12]), q.k, std::fabs(q.k) * 1e-5) << "quadrupole " << q.id;
        EXPECT_NEAR(value(row[13]), q.vi, 1e-6) << "quadrupole " << q.id;
    }
}

TEST(EngineLoad, ConvertedAbemFileLoadsWithTheSameSurvey) {
    ScratchDir dir;
    // Two lines of four electrodes on a gentle slope, and a second file with a short borehole.
    std::vector<Measurement> survey;
    // A rise of 0.1 per unit of x, gentle enough for the lines to count as surface.
    auto p = [](double x, double y) { return Point{x, y, 0.1 * x}; };
    for (double y : {0.0, 2.0}) {
        survey.push_back({{p(0, y), p(3, y), p(1, y), p(2, y)}, 100, 1.5, 3});
        survey.push_back({{p(0, y), p(2, y), p(3, y), p(1, y)}, 80, 0.75, 2});
    }
    // Takes poles from both lines but adds no electrode, since all four positions occur above.
    survey.push_back({{p(0, 0), p(3, 2), p(1, 2), p(2, 0)}, 60, 0.5, 1});
    const std::vector<Measurement> hole = {{{{{5, 5, -1}, {5, 5, -4}, {5, 5, -2}, {5, 5, -3}}}, 20, 3.5, 1},
                                           {{{{5, 5, -2}, {5, 5, -1}, {5, 5, -3}, {5, 5, -4}}}, 20, 0.25, 1}};
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    AbemImportOptions options;
    ASSERT_EQ(importAbem(data, dir.write("Lines.amp", testing::ampFile(survey)), options, rows, report, sink),
              ImportResult::Appended)
        << report.description;
    ASSERT_EQ(importAbem(data, dir.write("Hole.amp", testing::ampFile(hole)), options, rows, report, sink),
              ImportResult::Appended)
        << report.description;
    // Two lines of four make eight, at indices 0 to 7, and the hole adds four. Index 8 is the
    // hole's top electrode, so 9 is the first one below it.
    ASSERT_EQ(data.electrodes.size(), 12u);
    ASSERT_EQ(data.electrodes[9].type, 1); // the borehole's buried electrodes
    expectEngineLoadsTheSame(data, ConverterKind::Abem);
}

TEST(EngineLoad, ConvertedStgFileWithARemotePoleLoads) {
    ScratchDir dir;
    // Far outside the line, which ends at x = 5, so that both become electrodes of the remote
    // cable.
    const Point far1{99999, 0, 0}, far2{-99999, 0, 0};
    std::vector<Measurement> survey;
    for (int a = 0; a < 4; ++a) // pole-dipole
        survey.push_back(
            {{Point{double(a), 0, 0}, far1, Point{a + 1.0, 0, 0}, Point{a + 2.0, 0, 0}}, 10, 2.0 / (a + 1)});
    for (int a = 0; a < 3; ++a) // pole-pole
        survey.push_back({{Point{double(a), 0, 0}, far1, Point{a + 1.0, 0, 0}, far2}, 10, 3.0 / (a + 1)});
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    ASSERT_EQ(importStg(data, dir.write("pd.stg", testing::stgFile(survey)), {}, rows, report, sink),
              ImportResult::Appended)
        << report.description;
    // Makes sure a remote cable exists; without one the comparison would say nothing about remote
    // poles.
    ASSERT_EQ(data.cableNames.back(), "seq01_REM");
    expectEngineLoadsTheSame(data, ConverterKind::Stg);
}

} // namespace
} // namespace conv
