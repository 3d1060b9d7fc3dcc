// Runs QuarvoVRK64 on every case folder and compares its console, exit code and files.
//
// A case folder holds:
//   args          the command-line words, one per line ("{WORK}" stands for the work folder)
//   expected.out  the console lines with LF line ends; time stamps written as [TIME] (and the date line
//                 of a configuration file as "#date= [DATE] ", of a mesh text file as "# [DATE] ");
//                 when absent the console is not compared (a run whose progress lines depend on its speed)
//   expected.lines  text that the console must hold, one piece per line, each inside a console line, in
//                 this order (for runs whose console as a whole depends on the solver's iterations)
//   exit          the expected exit code (0 when absent)
//   inputs        folders of the source tree, one per line, whose contents are copied into the work folder
//   expected/     files the run must leave in the work folder, same relative paths; a text file that holds
//                 CR is compared with its line ends, byte for byte apart from the masked stamps
// Everything else is copied into a fresh work folder, which is the engine's current folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path) {
    return readWholeFile(path.string());
}

std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    if (from.empty())
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Time stamps become [TIME], the date line of configuration files "#date= [DATE] " and that of mesh text
// files "# [DATE] "; the work folder becomes {WORK}.
std::string maskStamps(const std::string &text, const std::string &work) {
    static const std::regex kStamp(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\])");
    static const std::regex kDate(R"(#date= \d{4}/\d{2}/\d{2} )");
    static const std::regex kMeshDate(R"((^|\n)# \d{4}/\d{2}/\d{2} (\r?\n))");
    std::string out = std::regex_replace(text, kStamp, "[TIME]");
    out = std::regex_replace(out, kDate, "#date= [DATE] ");
    out = std::regex_replace(out, kMeshDate, "$1# [DATE] $2", std::regex_constants::format_first_only);
    return replaceAll(out, work, "{WORK}");
}

// As maskStamps, with CR LF become LF.
std::string normalise(const std::string &text, const std::string &work) {
    return replaceAll(maskStamps(text, work), "\r\n", "\n");
}

// "" when the texts are equal, else where they first differ and the line of each there (a result file
// can be megabytes long).
std::string firstDifference(const std::string &got, const std::string &want) {
    auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (at.first == got.end() && at.second == want.end())
        return "";
    std::size_t offset = static_cast<std::size_t>(at.first - got.begin());
    auto lineAt = [offset](const std::string &text) {
        std::size_t start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
        start = start == std::string::npos || offset == 0 ? 0 : start + 1;
        return text.substr(start, std::min<std::size_t>(text.find('\n', start) - start, 200));
    };
    return "byte " + std::to_string(offset) + " (sizes " + std::to_string(got.size()) + " and " +
           std::to_string(want.size()) + "): got \"" + lineAt(got) + "\", want \"" + lineAt(want) + "\"";
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(QUARVO_CASES_DIR))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EngineCase : public ::testing::TestWithParam<std::string> {};

TEST_P(EngineCase, ConsoleExitCodeAndFilesMatch) {
    fs::path dir = fs::path(QUARVO_CASES_DIR) / GetParam();
    fs::path work =
        fs::temp_directory_path() / ("quarvo-case-" + GetParam() + "-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    for (const auto &entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == "args" || name == "expected.out" || name == "expected.lines" || name == "exit" ||
            name == "inputs" || name == "expected")
            continue;
        fs::copy(entry.path(), work / name, fs::copy_options::recursive);
    }
    if (fs::exists(dir / "inputs")) {
        std::istringstream lines(readFile(dir / "inputs"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                fs::copy(fs::path(QUARVO_SOURCE_DIR) / line, work,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    std::string workText = fs::canonical(work).string();

    std::vector<std::string> args;
    if (fs::exists(dir / "args")) {
        std::istringstream lines(readFile(dir / "args"));
        for (std::string line; std::getline(lines, line);)
            args.push_back(replaceAll(line, "{WORK}", workText));
    }
    int expectedExit = fs::exists(dir / "exit") ? std::stoi(readFile(dir / "exit")) : 0;

    const std::string console = (work / ".console").string();
    ProcessRun run = runProcess(QUARVO_ENGINE, args, {work.string(), console, true, std::chrono::minutes(2)});
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << "the engine did not finish";
    EXPECT_EQ(run.exitCode, expectedExit);
    const std::string out = readFile(console);
    fs::remove(console);
    // Every console line ends with CR LF.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n') {
            ASSERT_TRUE(i > 0 && out[i - 1] == '\r') << "a console line ends without CR LF at byte " << i;
        }
    }
    if (fs::exists(dir / "expected.out")) {
        EXPECT_EQ(normalise(out, workText), readFile(dir / "expected.out"));
    }
    if (fs::exists(dir / "expected.lines")) {
        const std::string text = normalise(out, workText);
        std::istringstream wanted(readFile(dir / "expected.lines"));
        std::size_t from = 0;
        for (std::string piece; std::getline(wanted, piece);) {
            if (piece.empty())
                continue;
            const std::size_t at = text.find(piece, from);
            EXPECT_NE(at, std::string::npos) << "the console lacks, after byte " << from << ": " << piece;
            if (at == std::string::npos)
                break;
            from = at + piece.size();
        }
    }

    if (fs::exists(dir / "expected")) {
        for (const auto &entry : fs::recursive_directory_iterator(dir / "expected")) {
            if (!entry.is_regular_file())
                continue;
            fs::path rel = fs::relative(entry.path(), dir / "expected");
            ASSERT_TRUE(fs::exists(work / rel)) << rel << " was not written";
            std::string want = readFile(entry.path()), got = readFile(work / rel);
            if (want.find('\0') != std::string::npos) {
                EXPECT_EQ(firstDifference(got, want), "") << rel;
            } else if (want.find('\r') != std::string::npos) {
                EXPECT_EQ(firstDifference(maskStamps(got, workText), want), "") << rel;
            } else {
                EXPECT_EQ(normalise(got, workText), want) << rel;
            }
        }
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineCase, ::testing::ValuesIn(caseNames()), [](const auto &info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
