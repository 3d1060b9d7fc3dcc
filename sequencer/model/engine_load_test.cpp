// End to end: the engine loads the designer's sequence files, with the layout and the quadrupoles as
// the designer holds them and no resistances, and an inversion of them says there is no data.
#include "engine/testsupport/process.h"
#include "platform/scriptedprompt.h"
#include "sequencer/model/layouts_test.h"
#include "sequencer/model/seqfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quarvo;
using namespace quarvo::seq;
using namespace quarvo::seq::testing;

namespace {

std::string readAll(const std::filesystem::path &path) {
    return readWholeFile(path.string());
}

// Runs the engine in the folder on the script; its exit code, and its console in console.
int runEngine(const std::filesystem::path &folder, const std::string &script, std::string &console) {
    const std::string log = (folder / "console.txt").string();
    const ProcessRun run = runProcess(QUARVO_ENGINE, {"RUNSCRIPT", script},
                                      {folder.string(), log, true, std::chrono::minutes(2)});
    console = readAll(log);
    return run.exitCode;
}

// The data rows the engine saved, their fields split at tabs.
std::vector<std::vector<std::string>> dataRows(const std::string &text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("#data_start") || line.starts_with("#data_end")) {
            inside = line.starts_with("#data_start");
            continue;
        }
        if (!inside || line.empty() || line[0] == '!')
            continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

TEST(SequenceFileInTheEngine, LoadsWithoutResistancesInBothFormsAndAnInversionHasNoData) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("seq_engine_load_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SequencerModel model = layout({cable(8, 0, 0, 0, 7, 0, 0), cable(8, 0, 2, 0, 7, 2, 0)});
    fill(model, {{1, 2, 3, 4}, {2, 3, 4, 5}, {9, 10, 11, 12}, {1, 9, 2, 10}});
    RecordingReporter reporter;
    ASSERT_TRUE(buildQuadrupoleTable(model, reporter));
    for (int format : {PlainSequence, MultiplexerSequence}) {
        SCOPED_TRACE(format);
        ScriptedPrompt prompt;
        {
            std::ofstream(dir / "survey.schd", std::ios::binary)
                << sequenceFileText(model, format, prompt, "17/12/2026");
            std::ofstream(dir / "script.txt", std::ios::binary)
                << "LOADCONFIGURATION survey.schd\nSAVECONFIGURATION loaded.data\nRUNINVERSION\n";
        }
        std::string console;
        EXPECT_EQ(runEngine(dir, "script.txt", console), 1);
        EXPECT_NE(console.find("Configuration Correctly Loaded"), std::string::npos) << console;
        EXPECT_NE(console.find("ERR: Error: No data, can not run the inversion"), std::string::npos)
            << console;
        EXPECT_EQ(console.find("Inversion Correctly Run"), std::string::npos);

        // The quadrupoles by cable and electrode, with no resistance column.
        const auto rows = dataRows(readAll(dir / "loaded.data"));
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(rows[3].begin() + 1, rows[3].begin() + 9),
                  (std::vector<std::string>{"1", "1", "2", "1", "1", "2", "2", "2"}));
        const std::string text = readAll(dir / "loaded.data");
        EXPECT_EQ(text.find("#data_res_col= 10"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
