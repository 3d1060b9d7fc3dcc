/*
 * Checks the message channel from outside, by the bytes that reach standard output and the log
 * file. Each test works in a scratch folder, points the log path into it if it needs a log, and
 * redirects standard output while the engine writes. Reading the capture ends the redirection, so
 * text() comes after the last message of a test.
 */
#include "engine/core/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <unistd.h>

#include "engine/core/messagepaths.h"
#include "engine/testsupport/filebytes.h"

namespace fs = std::filesystem;

namespace {

// Sends standard output to a file while alive; text() gives what was written.
class CapturedConsole {
public:
    // Redirects the descriptor, not a stream, because the engine writes straight to STDOUT_FILENO.
    // Closing f afterwards is harmless: descriptor 1 is a duplicate that keeps the file open.
    explicit CapturedConsole(fs::path file) : file_(std::move(file)) {
        saved_ = ::dup(STDOUT_FILENO);
        std::FILE *f = std::fopen(file_.c_str(), "wb");
        ::dup2(::fileno(f), STDOUT_FILENO);
        std::fclose(f);
    }
    ~CapturedConsole() { restore(); }
    std::string text() {
        restore();
        return readFileBytes(file_);
    }

private:
    // Runs from text() and again from the destructor; the -1 makes the second call do nothing. A
    // test that ends early still gets its standard output back.
    void restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }
    fs::path file_;
    int saved_ = -1;
};

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; removing the folder
        // first clears what an earlier process with the same id left behind.
        dir_ = fs::temp_directory_path() / ("quarvo-msg-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The log path is process-wide and would otherwise carry over into the next test.
        MessagePaths::setLogPath(WString());
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

const std::string kStamp = R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] )";

} // namespace

TEST_F(MessagesTest, LinesReachConsoleAndLogInTheirForms) {
    fs::path log = dir_ / "new folder" / "run.log"; // the folder is created by the first line
    MessagePaths::setLogPath(WString(log.string()));
    CapturedConsole console(dir_ / "console");
    logMessage(WString("100% done %s %d"));
    logError(WString("Error: x"));
    logError(WString());
    logCoded(WString("PRG"), WString("50 %"));
    printConsole(WString("Done"));
    logMessage(WString());
    std::string out = console.text();

    // regex_match must cover the whole output, so a missing or extra line fails too. The percent
    // signs come back unchanged, which shows that texts are not used as format strings, and an
    // empty text still gives its prefix and line end.
    EXPECT_TRUE(std::regex_match(out, std::regex("LOG: " + kStamp +
                                                 "100% done %s %d\r\n"
                                                 "ERR: Error: x\r\nERR: \r\nPRG: 50 %\r\nDone\r\n"
                                                 "LOG: " +
                                                 kStamp + "\r\n")))
        << out;
    // The PRG and Done lines are absent here, and the error has neither prefix nor stamp.
    EXPECT_TRUE(std::regex_match(
        readFileBytes(log), std::regex(kStamp + "100% done %s %d\r\nError: x\r\n\r\n" + kStamp + "\r\n")))
        << readFileBytes(log);
}

TEST_F(MessagesTest, WithoutLogPathNothingIsWrittenToFiles) {
    CapturedConsole console(dir_ / "console");
    logMessage(WString("only the console"));
    EXPECT_NE(console.text().find("only the console\r\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1); // the capture only
}

TEST_F(MessagesTest, ConcurrentLinesStayWholeAndInTheSameOrder) {
    fs::path log = dir_ / "run.log";
    MessagePaths::setLogPath(WString(log.string()));
    CapturedConsole console(dir_ / "console");
    auto writer = [](char tag) {
        for (int i = 0; i < 200; ++i)
            logMessage(WString(std::string(40, tag)));
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string out = console.text();
    std::string consoleOrder, logOrder;
    // The stamp stays outside the group, so each match reduces to its letter, a or b. A line
    // broken by the other thread does not match and is missing from the count.
    std::regex consoleLine("LOG: " + kStamp + "(a{40}|b{40})\r\n");
    std::regex logLine(kStamp + "(a{40}|b{40})\r\n");
    for (std::sregex_iterator it(out.begin(), out.end(), consoleLine), end; it != end; ++it)
        consoleOrder += (*it)[1].str()[0];
    std::string logText = readFileBytes(log);
    for (std::sregex_iterator it(logText.begin(), logText.end(), logLine), end; it != end; ++it)
        logOrder += (*it)[1].str()[0];
    // Two threads of 200 lines each give 400 letters. The two orders agree only if logMessage
    // keeps the console lock across both of its writes.
    EXPECT_EQ(consoleOrder.size(), 400u);
    EXPECT_EQ(consoleOrder, logOrder);
}

TEST_F(MessagesTest, FailJobWritesItsLineCancelsTheJobAndAnswersFalse) {
    JobContext named, silent;
    CapturedConsole console(dir_ / "console");
    EXPECT_FALSE(failJob(named, WString("Error: Memory")));
    // With the default empty text the job is cancelled without a line, so the capture below holds
    // the line of the first call alone.
    EXPECT_FALSE(failJob(silent));
    EXPECT_EQ(console.text(), "ERR: Error: Memory\r\n");
    EXPECT_TRUE(named.isCancelled());
    EXPECT_TRUE(silent.isCancelled());
}
