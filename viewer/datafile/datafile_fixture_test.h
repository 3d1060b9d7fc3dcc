// Small viewer data files for the tests: a two-cell lattice with two arrays and two electrodes,
// written into a scratch folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "viewer/datafile/bytefile.h"
#include "viewer/datafile/vwerwriter.h"

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("quarvo_viewer_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string &name) const { return (folder_ / name).string(); }

    std::string save(const std::string &name, const std::string &bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    static std::string load(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::size_t fileCount() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder_))
            ++n;
        return n;
    }

    std::filesystem::path folder_;
};

// Two cells side by side along x (12 nodes), arrays "Resistivity" and "Chargeability" with the
// engine's stored terminating zero, values 10 x cell + array, and two electrodes.
inline ViewerFileImage twoCellImage() {
    ViewerFileImage image =
        latticeImage(2, 1, 1, 1.0, {std::string("Resistivity\0", 12), std::string("Chargeability\0", 14)},
                     [](std::size_t a, int i, int, int) { return 10.0 * (i + 1) + double(a); });
    image.electrodeNumbers = {1, 1, 1, 2};
    image.electrodeXYZ = {0, 0, 0, 2, 1, 0};
    image.attributes = std::string("\1\0\0\0\2\0\0\0\2\0\2\0", 12);
    return image;
}

// The 0-based start of section n (1..5) of an engine-layout file.
inline std::size_t sectionStart(const std::string &bytes, int n) {
    std::int32_t offset = 0;
    for (int b = 3; b >= 0; --b)
        offset =
            offset * 256 + static_cast<unsigned char>(bytes[300 + 8 * std::size_t(n - 1) + std::size_t(b)]);
    return 200 + static_cast<std::size_t>(offset) - 1;
}

inline void putI32(std::string &bytes, std::size_t at, std::int32_t value) {
    storeI32(bytes, at, value);
}
