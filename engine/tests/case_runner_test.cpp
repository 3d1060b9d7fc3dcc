// Runs QuarvoVRK64 on every case folder and compares its console, exit code and files.
//
// A case folder holds:
//   args          the command-line words, one per line ("{WORK}" stands for the work folder)
//   expected.out  the console lines with LF line ends; time stamps written as [TIME] (and the date line
//                 of a configuration file as "#date= [DATE] ", of a mesh text file as "# [DATE] ");
//                 when absent the console is not compared (a run whose progress lines depend on its speed)
//   exit          the expected exit code (0 when absent)
//   inputs        folders of the source tree, one per line, whose contents are copied into the work folder
//   expected/     files the run must leave in the work folder, same relative paths; a text file that holds
//                 CR is compared with its line ends, byte for byte apart from the masked stamps
// Everything else is copied into a fresh work folder, which is the engine's current folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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
    static const std::regex stamp(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\])");
    static const std::regex date(R"(#date= \d{4}/\d{2}/\d{2} )");
    static const std::regex meshDate(R"((^|\n)# \d{4}/\d{2}/\d{2} (\r?\n))");
    std::string out = std::regex_replace(text, stamp, "[TIME]");
    out = std::regex_replace(out, date, "#date= [DATE] ");
    out = std::regex_replace(out, meshDate, "$1# [DATE] $2", std::regex_constants::format_first_only);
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

struct RunResult {
    std::string out;
    int exitCode = -1;
    bool timedOut = false;
};

RunResult runEngine(const std::vector<std::string> &args, const fs::path &work) {
    RunResult result;
    std::string outPath = (work / ".console").string();
    int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    std::vector<char *> argv;
    std::string engine = QUARVO_ENGINE;
    argv.push_back(engine.data());
    std::vector<std::string> copies = args;
    for (auto &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, engine.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (rc != 0)
        return result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = readFile(outPath);
    fs::remove(outPath);
    return result;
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
        if (name == "args" || name == "expected.out" || name == "exit" || name == "inputs" ||
            name == "expected")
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

    RunResult run = runEngine(args, work);
    ASSERT_FALSE(run.timedOut) << "the engine did not finish";
    EXPECT_EQ(run.exitCode, expectedExit);
    // Every console line ends with CR LF.
    for (std::size_t i = 0; i < run.out.size(); ++i) {
        if (run.out[i] == '\n') {
            ASSERT_TRUE(i > 0 && run.out[i - 1] == '\r') << "a console line ends without CR LF at byte " << i;
        }
    }
    if (fs::exists(dir / "expected.out")) {
        EXPECT_EQ(normalise(run.out, workText), readFile(dir / "expected.out"));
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
