// For tests: a fresh, empty folder for the running test. Its name holds the process and the test, so
// that test processes of several builds running at once never share one.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

inline std::filesystem::path freshTestFolder(const std::string &stem) {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quarvo-" + stem + "-" + std::to_string(::getpid()) + "-" +
                                                  (test ? std::string(test->name()) : std::string("none")));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The running test's folder for the stem: made fresh at its first use in the test, kept for the rest of it,
// so that a test may ask for it once per file it writes.
inline std::filesystem::path testFolder(const std::string &stem) {
    static std::string lastTest, lastStem;
    static std::filesystem::path last;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
    if (name != lastTest || stem != lastStem || last.empty()) {
        last = freshTestFolder(stem);
        lastTest = name;
        lastStem = stem;
    }
    return last;
}
