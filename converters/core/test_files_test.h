// A scratch folder per test with small text files written into it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace conv::testing {

class ScratchDir {
public:
    ScratchDir() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ =
            std::filesystem::temp_directory_path() / ("quarvo_conv_" + std::string(info->test_suite_name()) +
                                                      "_" + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }

    // Writes the text as it is (line ends included) and returns the file's path.
    std::string write(const std::string &name, const std::string &text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return (path_ / name).string();
    }
    std::string path(const std::string &name) const { return (path_ / name).string(); }
    const std::filesystem::path &root() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins lines with the given line end after each.
inline std::string lines(std::initializer_list<std::string> list, const std::string &end = "\r\n") {
    std::string text;
    for (const auto &l : list)
        text += l + end;
    return text;
}

} // namespace conv::testing
