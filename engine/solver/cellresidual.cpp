#include "engine/solver/cellresidual.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include <immintrin.h>

#include "engine/solver/band.h"
#include "engine/solver/elements.h"

namespace {

struct Vec3 {
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// grad P at `at`.
Vec3 gradientAt(const HalfSpaceSource &p, Vec3 at) {
    auto term = [&](const double *s) {
        const Vec3 d = at - Vec3{s[0], s[1], s[2]};
        const double r = std::sqrt(dot(d, d));
        return (-1 / (r * r * r)) * d;
    };
    if (p.imageAtSource())
        return (p.scale() / (2 * std::numbers::pi)) * term(p.source());
    return (1 / (4 * std::numbers::pi)) * (term(p.source()) + term(p.image()));
}

// The symmetric four-point rule of degree 2 on a tetrahedron: each point takes (5 + 3 sqrt 5) / 20 of one
// corner and (5 - sqrt 5) / 20 of each other, each weight a quarter of the volume.
constexpr double kRuleOwnCorner = 0.5854101966249685, kRuleOtherCorner = 0.1381966011250105;

// The four-point rule's sum of grad P over the tetrahedron v, point by point.
Vec3 ruleSum(const HalfSpaceSource &p, const Vec3 (&v)[4]) {
    Vec3 sum{0, 0, 0};
    for (int q = 0; q < 4; ++q) {
        Vec3 at{0, 0, 0};
        for (int c = 0; c < 4; ++c)
            at = at + (c == q ? kRuleOwnCorner : kRuleOtherCorner) * v[c];
        sum = sum + gradientAt(p, at);
    }
    return sum;
}

std::atomic<bool> wideAllowed{true};

typedef double FourPoints __attribute__((vector_size(4 * sizeof(double))));

// grad of 1 / r about s at four points side by side, each lane as gradientAt's term takes it.
[[gnu::target("avx"), gnu::always_inline]] inline void termWide(const FourPoints (&at)[3], const double *s,
                                                                FourPoints (&g)[3]) {
    const FourPoints dx = at[0] - s[0], dy = at[1] - s[1], dz = at[2] - s[2];
    const FourPoints r = FourPoints(_mm256_sqrt_pd(__m256d((dx * dx + dy * dy) + dz * dz)));
    const FourPoints k = -1 / ((r * r) * r);
    g[0] = k * dx;
    g[1] = k * dy;
    g[2] = k * dz;
}

// Each corner's weight at the four points of the rule, point q in lane q.
constexpr FourPoints kRuleWeights[4] = {
    {kRuleOwnCorner, kRuleOtherCorner, kRuleOtherCorner, kRuleOtherCorner},
    {kRuleOtherCorner, kRuleOwnCorner, kRuleOtherCorner, kRuleOtherCorner},
    {kRuleOtherCorner, kRuleOtherCorner, kRuleOwnCorner, kRuleOtherCorner},
    {kRuleOtherCorner, kRuleOtherCorner, kRuleOtherCorner, kRuleOwnCorner}};

// ruleSum with the four points side by side, one to a lane of the 256-bit unit: each lane takes its
// point's operations in ruleSum's order (no multiply-add), so that the sum is ruleSum's to the bit, and
// the four square roots and divisions of a source share one instruction each.
[[gnu::target("avx")]] Vec3 ruleSumWide(const HalfSpaceSource &p, const Vec3 (&v)[4]) {
    FourPoints at[3];
    at[0] = at[1] = at[2] = FourPoints{} * 0.0;
    for (int c = 0; c < 4; ++c) {
        at[0] = at[0] + kRuleWeights[c] * v[c].x;
        at[1] = at[1] + kRuleWeights[c] * v[c].y;
        at[2] = at[2] + kRuleWeights[c] * v[c].z;
    }
    FourPoints g[3], image[3];
    termWide(at, p.source(), g);
    if (p.imageAtSource()) {
        const double c = p.scale() / (2 * std::numbers::pi);
        g[0] = c * g[0];
        g[1] = c * g[1];
        g[2] = c * g[2];
    } else {
        termWide(at, p.image(), image);
        const double c = 1 / (4 * std::numbers::pi);
        g[0] = c * (g[0] + image[0]);
        g[1] = c * (g[1] + image[1]);
        g[2] = c * (g[2] + image[2]);
    }
    Vec3 sum{0, 0, 0};
    sum = sum + Vec3{g[0][0], g[1][0], g[2][0]};
    sum = sum + Vec3{g[0][1], g[1][1], g[2][1]};
    sum = sum + Vec3{g[0][2], g[1][2], g[2][2]};
    sum = sum + Vec3{g[0][3], g[1][3], g[2][3]};
    return sum;
}

bool wideRule() {
    return hasWideVectors() && wideAllowed.load(std::memory_order_relaxed);
}

// A tetrahedron within this many times its longest edge of the source is integrated over its eight halves.
// The halving falls mostly on long cells whose edges reach back to a source, as the pads beside a fine
// foreground do: on the accuracy bench's graded mesh the residuals take 1.32, 2.76 and 5.77 times the
// plain rule's evaluations of grad P at 2, 3 and 4 (the derived mesh 1.28, 2.56, 5.38), on the 400k-node
// forward benchmark 1.004, 1.015 and 1.039 times; the accuracy bench's layered forward runs,
// side by side, took 9 to 11 % less time at 2 and 9 to 17 % more at 4. What it gains: each residual of the
// graded mesh (12 sources), against 6 and five levels, is off by 1.5e-5, 3.3e-6 and 3.3e-6 of the largest
// eight cells and more from its source and by 1.4e-4, 6.8e-5 and 1.9e-5 four to eight cells off (nearer,
// the levels below decide), and the readings of the held-out grounds (graded300, graded3000,
// derivedgraded3000, gradedat1, gradedat2.5, gradedat0.125, derivedlayer1000at1, derivedlayer1000at0.5,
// graded-100-300-30-3000) move from those of 4 and four levels by at most 2.6e-5 / 5.7e-5, 1.4e-5 / 3.6e-5
// and 1.3e-5 / 1e-7 (the largest / on the derived mesh). At 3 the rule's share of a reading stays below
// 4e-5, under a fortieth of the least of the bench's layered grounds' largest errors (0.16 %): no figure of
// its table moves by 0.01 % between 2 and 4.
constexpr double kNearSource = 3;
// The levels of halving near the source (cellResidual). Each level halves what the rule misses in the cells
// at the source: against 6 and five levels, 7.0e-2, 3.1e-2 and 1.3e-2 of the largest residual within four
// cells of it at 1, 2 and 3 levels (1.6e-1 without halving), at 2.18, 2.76 and 2.77 times the plain rule's
// evaluations on the graded mesh (1.007, 1.015, 1.019 on the 400k-node benchmark's). Those cells weigh
// little in a reading (their images are far): the held-out readings above move from those of four levels by
// at most 4.0e-5, 3.6e-5 and 3.6e-5, except where a face lies within a few cells of the sources, which the
// third level would serve (gradedat0.125: 2.7e-5, 1.4e-5, 3.6e-6); no figure of the accuracy table moves by
// 0.01 %. Two levels take the near cells' error to 3 % for a quarter more of the graded mesh's work than one
// (one per cent on the 400k-node benchmark); a third would halve it again for under one per cent more, and
// moves no reading by more than 1.2e-5, below what the table shows.
constexpr int kHalvingLevels = 2;

// |det| / 6 of the tetrahedron v, det = (v1 - v0) . ((v2 - v0) x (v3 - v0)).
double tetrahedronVolume(const Vec3 (&v)[4]) {
    return std::fabs(dot(v[1] - v[0], cross(v[2] - v[0], v[3] - v[0]))) / 6;
}

// The integral of grad P over the tetrahedron v of volume `volume` (tetrahedronVolume): the four-point rule,
// or, while the tetrahedron lies within kNearSource times its longest edge of the source, the sum over its
// eight halves, down to `depth` levels.
Vec3 integrateGradient(const HalfSpaceSource &p, const Vec3 (&v)[4], double volume, int depth) {
    if (depth > 0) {
        const Vec3 centre = 0.25 * (((v[0] + v[1]) + v[2]) + v[3]);
        const Vec3 src{p.source()[0], p.source()[1], p.source()[2]};
        double sizeSquared = 0; // of the longest edge
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                sizeSquared = std::max(sizeSquared, dot(v[a] - v[b], v[a] - v[b]));
        const Vec3 d = centre - src;
        if (dot(d, d) <= kNearSource * kNearSource * sizeSquared) {
            Vec3 m[4][4];
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b)
                    m[a][b] = m[b][a] = 0.5 * (v[a] + v[b]);
            const Vec3 children[8][4] = {
                {v[0], m[0][1], m[0][2], m[0][3]},    {m[0][1], v[1], m[1][2], m[1][3]},
                {m[0][2], m[1][2], v[2], m[2][3]},    {m[0][3], m[1][3], m[2][3], v[3]},
                {m[0][1], m[0][2], m[0][3], m[1][3]}, {m[0][1], m[0][2], m[1][2], m[1][3]},
                {m[0][2], m[0][3], m[1][3], m[2][3]}, {m[0][2], m[1][2], m[1][3], m[2][3]}};
            Vec3 sum{0, 0, 0};
            for (const auto &child : children)
                sum = sum + integrateGradient(p, child, tetrahedronVolume(child), depth - 1);
            return sum;
        }
    }
    return (volume / 4) * (wideRule() ? ruleSumWide(p, v) : ruleSum(p, v));
}

// Adds tetrahedron t of the cell's split to e.
[[gnu::always_inline]] inline void tetrahedronTerm(const Mesh &mesh, const HalfSpaceSource &primary,
                                                   const std::size_t (&node)[8], const double (&atCorner)[8],
                                                   const std::array<std::uint8_t, 20> &split, unsigned t,
                                                   std::array<double, 8> &e) {
    const double *nx = mesh.nodes.rowData(0), *ny = mesh.nodes.rowData(1), *nz = mesh.nodes.rowData(2);
    unsigned corner[4];
    Vec3 v[4];
    double value[4];
    bool atSource = false;
    for (unsigned a = 0; a < 4; ++a) {
        corner[a] = split[4 * t + a];
        const std::size_t n = node[corner[a]];
        v[a] = {nx[n], ny[n], nz[n]};
        value[a] = atCorner[corner[a]];
        atSource = atSource || n == primary.node();
    }
    if (atSource)
        return;
    const Vec3 e1 = v[1] - v[0], e2 = v[2] - v[0], e3 = v[3] - v[0];
    const double det = dot(e1, cross(e2, e3));
    const double volume = std::fabs(det) / 6;
    Vec3 g[4];
    g[1] = (1 / det) * cross(e2, e3);
    g[2] = (1 / det) * cross(e3, e1);
    g[3] = (1 / det) * cross(e1, e2);
    g[0] = -1.0 * ((g[1] + g[2]) + g[3]);
    Vec3 interpolated{0, 0, 0};
    for (unsigned a = 0; a < 4; ++a)
        interpolated = interpolated + value[a] * g[a];
    const Vec3 excess = volume * interpolated - integrateGradient(primary, v, volume, kHalvingLevels);
    for (unsigned a = 0; a < 4; ++a)
        e[corner[a]] += dot(g[a], excess);
}

// Vec3's arithmetic on four tetrahedra side by side, one to a lane, each lane's operations as Vec3's.
struct FourVec3 {
    FourPoints x, y, z;
};
[[gnu::target("avx"), gnu::always_inline]] inline FourVec3 minus(const FourVec3 &a, const FourVec3 &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
[[gnu::target("avx"), gnu::always_inline]] inline FourVec3 times(FourPoints s, const FourVec3 &a) {
    return {s * a.x, s * a.y, s * a.z};
}
[[gnu::target("avx"), gnu::always_inline]] inline FourPoints dotOf(const FourVec3 &a, const FourVec3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
[[gnu::target("avx"), gnu::always_inline]] inline FourVec3 crossOf(const FourVec3 &a, const FourVec3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// e_c from P at the cell's corners, atCorner (by corner), shared by the tetrahedra.
std::array<double, 8> residualOf(const Mesh &mesh, const HalfSpaceSource &primary,
                                 const std::size_t (&node)[8], const double (&atCorner)[8]) {
    std::array<double, 8> e{};
    const auto &split = splitPattern(mesh.nodeParity[node[0]] == 1);
    for (unsigned t = 0; t < 5; ++t)
        tetrahedronTerm(mesh, primary, node, atCorner, split, t, e);
    return e;
}

// residualOf with its first four tetrahedra side by side on the 256-bit unit up to their integrals (each
// lane in residualOf's operations), and their terms added to e in residualOf's order: the same bits.
[[gnu::target("avx")]] std::array<double, 8> residualOfWide(const Mesh &mesh, const HalfSpaceSource &primary,
                                                            const std::size_t (&node)[8],
                                                            const double (&atCorner)[8]) {
    const double *nx = mesh.nodes.rowData(0), *ny = mesh.nodes.rowData(1), *nz = mesh.nodes.rowData(2);
    std::array<double, 8> e{};
    const auto &split = splitPattern(mesh.nodeParity[node[0]] == 1);
    unsigned corner[4][4];
    Vec3 v[4][4];
    bool atSource[4] = {};
    FourVec3 w[4];
    FourPoints value[4];
    for (unsigned t = 0; t < 4; ++t)
        for (unsigned a = 0; a < 4; ++a) {
            corner[t][a] = split[4 * t + a];
            const std::size_t n = node[corner[t][a]];
            v[t][a] = {nx[n], ny[n], nz[n]};
            w[a].x[t] = nx[n];
            w[a].y[t] = ny[n];
            w[a].z[t] = nz[n];
            value[a][t] = atCorner[corner[t][a]];
            atSource[t] = atSource[t] || n == primary.node();
        }
    const FourVec3 e1 = minus(w[1], w[0]), e2 = minus(w[2], w[0]), e3 = minus(w[3], w[0]);
    const FourVec3 c23 = crossOf(e2, e3);
    const FourPoints det = dotOf(e1, c23);
    typedef long long FourBits __attribute__((vector_size(4 * sizeof(long long))));
    const FourPoints size = FourPoints(FourBits(det) & (FourBits{} + 0x7fffffffffffffffLL));
    const FourPoints volume = size / 6, inverse = 1 / det;
    FourVec3 g[4];
    g[1] = times(inverse, c23);
    g[2] = times(inverse, crossOf(e3, e1));
    g[3] = times(inverse, crossOf(e1, e2));
    const FourPoints minusOne = FourPoints{} - 1.0;
    g[0] = {minusOne * ((g[1].x + g[2].x) + g[3].x), minusOne * ((g[1].y + g[2].y) + g[3].y),
            minusOne * ((g[1].z + g[2].z) + g[3].z)};
    FourVec3 interpolated{FourPoints{} * 0.0, FourPoints{} * 0.0, FourPoints{} * 0.0};
    for (unsigned a = 0; a < 4; ++a) {
        const FourVec3 term = times(value[a], g[a]);
        interpolated = {interpolated.x + term.x, interpolated.y + term.y, interpolated.z + term.z};
    }
    FourVec3 integral{FourPoints{} * 0.0, FourPoints{} * 0.0, FourPoints{} * 0.0};
    for (unsigned t = 0; t < 4; ++t) {
        if (atSource[t])
            continue;
        const Vec3 lane = integrateGradient(primary, v[t], volume[t], kHalvingLevels);
        integral.x[t] = lane.x;
        integral.y[t] = lane.y;
        integral.z[t] = lane.z;
    }
    const FourVec3 excess = minus(times(volume, interpolated), integral);
    FourPoints terms[4];
    for (unsigned a = 0; a < 4; ++a)
        terms[a] = dotOf(g[a], excess);
    for (unsigned t = 0; t < 4; ++t)
        if (!atSource[t])
            for (unsigned a = 0; a < 4; ++a)
                e[corner[t][a]] += terms[a][t];
    tetrahedronTerm(mesh, primary, node, atCorner, split, 4, e);
    return e;
}

// e_c of cell (i, j, k) with P at a node from atNode(node).
template <class AtNode>
std::array<double, 8> residualAt(const Mesh &mesh, const HalfSpaceSource &primary, std::size_t i,
                                 std::size_t j, std::size_t k, const AtNode &atNode) {
    std::size_t node[8];
    double atCorner[8];
    for (unsigned corner = 0; corner < 8; ++corner) {
        node[corner] = mesh.cornerNodeColumn(i, j, k, corner);
        atCorner[corner] = atNode(node[corner]);
    }
    return wideRule() ? residualOfWide(mesh, primary, node, atCorner)
                      : residualOf(mesh, primary, node, atCorner);
}

} // namespace

std::array<double, 8> cellResidual(const Mesh &mesh, const HalfSpaceSource &primary, std::size_t i,
                                   std::size_t j, std::size_t k) {
    return residualAt(mesh, primary, i, j, k, [&](std::size_t n) { return primary.atNode(n); });
}

std::array<double, 8> cellResidual(const Mesh &mesh, const HalfSpaceSource &primary, const double *field,
                                   std::size_t i, std::size_t j, std::size_t k) {
    return residualAt(mesh, primary, i, j, k, [field](std::size_t n) { return field[n]; });
}

void allowWideCellResidual(bool allowed) {
    wideAllowed.store(allowed, std::memory_order_relaxed);
}
