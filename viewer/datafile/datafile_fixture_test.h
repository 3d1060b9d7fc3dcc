// Small viewer data files for the tests: a two-cell lattice with two arrays and two electrodes,
// written into a scratch folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A lattice whose node planes are given per axis (x and y ascending, z from the top down), with
// value(array, i, j, k) per cell and electrodes along y = 2 at x = 0, 4 and 8.
template <class ValueFn>
ViewerFileImage gradedImage(const std::vector<double> &xs, const std::vector<double> &ys,
                            const std::vector<double> &zs, const std::vector<std::string> &names,
                            ValueFn value) {
    const int nx = int(xs.size()) - 1, ny = int(ys.size()) - 1, nz = int(zs.size()) - 1;
    ViewerFileImage image = latticeImage(nx, ny, nz, 1.0, names, value);
    for (std::size_t p = 0; p < image.nodeXYZ.size(); p += 3) {
        image.nodeXYZ[p] = xs[std::size_t(std::lround(image.nodeXYZ[p]))];
        image.nodeXYZ[p + 1] = ys[std::size_t(std::lround(image.nodeXYZ[p + 1]))];
        image.nodeXYZ[p + 2] = zs[std::size_t(std::lround(-image.nodeXYZ[p + 2]))];
    }
    image.electrodeNumbers = {1, 1, 1, 2, 1, 3};
    image.electrodeXYZ = {0, 2, 0, 4, 2, 0, 8, 2, 0};
    return image;
}

// A foreground of unit cells (x 0..8, y 0..4, ten layers down to z = -10) whose first array grows
// with depth, 5 + 10 k (5..95), and whose second holds twice that; pads of 2, 4 and 8 around it and
// below it hold extreme values (0.01 and 10000).
inline ViewerFileImage paddedDepthImage() {
    const std::vector<double> xs = {-14, -6, -2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 14, 22};
    const std::vector<double> ys = {-6, -2, 0, 1, 2, 3, 4, 6, 10};
    const std::vector<double> zs = {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -12, -16, -24};
    return gradedImage(xs, ys, zs, {std::string("Resistivity\0", 12), "Other"},
                       [](std::size_t a, int i, int j, int k) {
                           const bool pad = i < 3 || i >= 11 || j < 2 || j >= 6 || k >= 10;
                           const double v = pad ? ((i + j + k) % 2 ? 10000.0 : 0.01) : 5.0 + 10.0 * k;
                           return a == 0 ? v : 2 * v;
                       });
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
