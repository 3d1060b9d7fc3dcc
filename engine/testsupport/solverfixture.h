// For the solver's tests: regular meshes built by hand, surveys on them and captured console lines.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/survey.h"
#include "engine/mesh/mesh.h"
#include "engine/testsupport/consolelines.h"
#include "engine/testsupport/latticecells.h"

// Node coordinates along one axis: a core from `from` to `to` in steps of `step`, with `pads`
// nodes on each side whose spacing grows by `growth`.
inline std::vector<double> paddedAxis(double from, double to, double step, int pads, double growth) {
    std::vector<double> core;
    int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        core.push_back(from + step * i);
    std::vector<double> out;
    double gap = step, at = from;
    std::vector<double> low;
    for (int p = 0; p < pads; ++p) {
        gap *= growth;
        at -= gap;
        low.insert(low.begin(), at);
    }
    out = low;
    out.insert(out.end(), core.begin(), core.end());
    gap = step;
    at = to;
    for (int p = 0; p < pads; ++p) {
        gap *= growth;
        at += gap;
        out.push_back(at);
    }
    return out;
}

// Depths below z = 0 for the vertical axis, listed top first (0, -step, ...).
inline std::vector<double> downAxis(double depth, double step, int pads, double growth) {
    std::vector<double> out;
    int n = static_cast<int>(std::lround(depth / step));
    for (int i = 0; i <= n; ++i)
        out.push_back(-step * i);
    double gap = step, at = -depth;
    for (int p = 0; p < pads; ++p) {
        gap *= growth;
        at -= gap;
        out.push_back(at);
    }
    return out;
}

// A lattice mesh with the given real node coordinates (z listed top first), frame nodes at the
// origin, uniform conductivity and chargeability.
inline void buildRegularMesh(Mesh &mesh, const std::vector<double> &xs, const std::vector<double> &ys,
                             const std::vector<double> &zs, double conductivity = 0.01,
                             double chargeability = 0.0) {
    const std::size_t nx = xs.size() + 2, ny = ys.size() + 2, nz = zs.size() + 2;
    mesh.clear();
    ASSERT_TRUE(mesh.allocate(nx, ny, nz, nx - 3, ny - 3, nz - 3));
    mesh.nodes.fill(0.0);
    for (std::size_t k = 1; k + 1 < nz; ++k)
        for (std::size_t j = 1; j + 1 < ny; ++j)
            for (std::size_t i = 1; i + 1 < nx; ++i) {
                std::size_t node = mesh.nodeColumn(i, j, k);
                mesh.nodes(0, node) = xs[i - 1];
                mesh.nodes(1, node) = ys[j - 1];
                mesh.nodes(2, node) = zs[k - 1];
            }
    ASSERT_TRUE(mesh.setParityFlags());
    numberLatticeCells(mesh);
    mesh.conductivity.fill(conductivity);
    mesh.chargeability.fill(chargeability);
}

// A small lattice whose node columns are lifted by terrain(x, y): every node of a column by the same amount.
inline void buildTerrainMesh(Mesh &mesh, const std::function<double(double, double)> &terrain) {
    buildRegularMesh(mesh, paddedAxis(0, 6, 1, 2, 2.0), paddedAxis(-2, 2, 1, 2, 2.0), downAxis(3, 1, 2, 2.0));
    for (std::size_t node = 0; node < mesh.nodes.columns(); ++node)
        mesh.nodes(2, node) += terrain(mesh.nodes(0, node), mesh.nodes(1, node));
}

inline void addSurfaceElectrode(ElectrodeSet &set, double x, double y, double z = 0.0) {
    static const std::uint8_t kOne = 1, kZero = 0;
    const std::int64_t cable = 0, number = static_cast<std::int64_t>(set.count);
    ASSERT_TRUE(set.addElectrode(x, y, z, z, kOne, kOne, kZero, kZero, cable, number, kZero, kZero));
}

inline void addQuad(Dataset &data, std::int64_t a, std::int64_t b, std::int64_t m, std::int64_t n) {
    const double k = 1, absent = -1;
    const std::uint8_t used = 0;
    ASSERT_TRUE(data.addQuadrupole(a, b, m, n, k, used, absent, absent, absent, absent, absent));
}

// Geometric factor of a quadrupole of surface electrodes on a half-space (-1 is a remote pole).
inline double halfSpaceFactor(const ElectrodeSet &set, std::int64_t a, std::int64_t b, std::int64_t m,
                              std::int64_t n) {
    auto inverse = [&](std::int64_t s, std::int64_t e) {
        if (s < 0 || e < 0)
            return 0.0;
        auto u = static_cast<std::size_t>(s), v = static_cast<std::size_t>(e);
        return 1 / std::hypot(set.x[u] - set.x[v], set.y[u] - set.y[v], set.z[u] - set.z[v]);
    };
    return 2 * std::numbers::pi / (inverse(a, m) - inverse(a, n) - inverse(b, m) + inverse(b, n));
}

// Runs an action with standard output captured; answers the console text.
inline std::string captureConsole(const std::function<void()> &action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}
