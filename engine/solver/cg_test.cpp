#include "engine/solver/cg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Entries 0 to n - 1 in increasing order.
struct Range {
    std::size_t n;
    template <class Visit> void forEach(Visit &&visit) const {
        for (std::size_t i = 0; i < n; ++i)
            visit(i);
    }
};

// The 1D Laplacian with Dirichlet ends and a varying coefficient: (A u)_i = c_i-1/2 (u_i - u_i-1) +
// c_i+1/2 (u_i - u_i+1), with u_-1 = u_n = 0; symmetric positive definite.
struct Laplacian1D {
    std::vector<double> c; // n + 1 face coefficients
    double apply(const double *p, double *q) const {
        const std::size_t n = c.size() - 1;
        double dot = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double left = i > 0 ? p[i - 1] : 0, right = i + 1 < n ? p[i + 1] : 0;
            q[i] = c[i] * (p[i] - left) + c[i + 1] * (p[i] - right);
            dot += p[i] * q[i];
        }
        return dot;
    }
    double diagonal(std::size_t i) const { return c[i] + c[i + 1]; }
};

struct Jacobi {
    std::vector<double> inverseDiagonal;
    void apply(const double *r, double *z) const {
        for (std::size_t i = 0; i < inverseDiagonal.size(); ++i)
            z[i] = inverseDiagonal[i] * r[i];
    }
};

struct Identity {
    std::size_t n;
    void apply(const double *r, double *z) const { std::copy(r, r + n, z); }
};

// Not a valid preconditioner (not symmetric): z = (-r1, r0).
struct QuarterTurn {
    void apply(const double *r, double *z) const {
        z[0] = -r[1];
        z[1] = r[0];
    }
};

struct ZeroOperator {
    std::size_t n;
    double apply(const double *, double *q) const {
        std::fill(q, q + n, 0.0);
        return 0;
    }
};

static_assert(LinearOperator<Laplacian1D> && Preconditioner<Jacobi> && StoppingRule<RmsResidualRule> &&
              IndexSpace<Range>);

// A problem with a known solution u: b = A u, start x = 0, so r = b.
struct Problem {
    std::size_t n;
    Laplacian1D a;
    Jacobi jacobi;
    std::vector<double> u, x, r, z, p, q;

    explicit Problem(std::size_t size)
        : n(size), u(size), x(size, 0.0), r(size), z(size), p(size, 0.0), q(size) {
        for (std::size_t i = 0; i <= n; ++i)
            a.c.push_back(1.0 + 9.0 * static_cast<double>(i % 7) / 6.0); // coefficients 1 to 10
        for (std::size_t i = 0; i < n; ++i) {
            u[i] = std::sin(0.1 * static_cast<double>(i)) + 0.01 * static_cast<double>(i);
            jacobi.inverseDiagonal.push_back(1.0 / a.diagonal(i));
        }
        a.apply(u.data(), r.data());
    }
    CgVectors vectors() { return {x.data(), r.data(), z.data(), p.data(), q.data()}; }
    double maxError() const {
        double e = 0;
        for (std::size_t i = 0; i < n; ++i)
            e = std::max(e, std::abs(x[i] - u[i]));
        return e;
    }
};

auto always = [](std::uint64_t) { return true; };

TEST(ConjugateGradient, JacobiPreconditionedLaplacianReachesTheKnownSolution) {
    Problem pr(60);
    RmsResidualRule rule{1e-12, 1000, 60.0};
    std::vector<std::uint64_t> seen;
    CgResult result =
        conjugateGradient(Range{pr.n}, pr.a, pr.jacobi, rule, pr.vectors(), [&](std::uint64_t k) {
            seen.push_back(k);
            return true;
        });
    EXPECT_EQ(result.outcome, CgOutcome::Stopped);
    EXPECT_LE(result.residual, 1e-12);
    // Exact arithmetic needs at most n steps; rounding may add a few.
    EXPECT_GT(result.iterations, 5u);
    EXPECT_LE(result.iterations, 70u);
    EXPECT_LT(pr.maxError(), 1e-8);
    // The monitor sees the count of finished iterations before each further one.
    ASSERT_EQ(seen.size(), result.iterations);
    for (std::size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], k);
    // r is left as the residual of x.
    std::vector<double> ax(pr.n), b(pr.n);
    pr.a.apply(pr.x.data(), ax.data());
    pr.a.apply(pr.u.data(), b.data());
    for (std::size_t i = 0; i < pr.n; ++i)
        EXPECT_NEAR(pr.r[i], b[i] - ax[i], 1e-10);
}

TEST(ConjugateGradient, PreconditionerCutsTheIterationCountOfAnUnevenOperator) {
    Problem plain(60), jacobi(60);
    RmsResidualRule rule{1e-10, 1000, 60.0};
    CgResult withIdentity =
        conjugateGradient(Range{60}, plain.a, Identity{60}, rule, plain.vectors(), always);
    CgResult withJacobi =
        conjugateGradient(Range{60}, jacobi.a, jacobi.jacobi, rule, jacobi.vectors(), always);
    EXPECT_EQ(withIdentity.outcome, CgOutcome::Stopped);
    EXPECT_LT(plain.maxError(), 1e-6);
    EXPECT_LT(withJacobi.iterations, withIdentity.iterations);
}

TEST(ConjugateGradient, StopsAtTheRulesLimitAndOnTheMonitorsWord) {
    struct Case {
        const char *name;
        std::uint64_t maxIterations;
        std::uint64_t monitorStopsAt; // the monitor answers false when this many are done
        CgOutcome outcome;
        std::uint64_t iterations;
        bool startResidual; // the residual is still the rule's start value
    };
    const Case cases[] = {
        {"limit of three", 3, 1000, CgOutcome::Stopped, 3, false},
        {"limit of zero", 0, 1000, CgOutcome::Stopped, 0, true},
        {"monitor stops before the first", 100, 0, CgOutcome::Cancelled, 0, true},
        {"monitor stops after two", 100, 2, CgOutcome::Cancelled, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Problem pr(40);
        RmsResidualRule rule{1e-12, c.maxIterations, 40.0};
        CgResult result = conjugateGradient(Range{pr.n}, pr.a, pr.jacobi, rule, pr.vectors(),
                                            [&](std::uint64_t k) { return k < c.monitorStopsAt; });
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.iterations, c.iterations);
        if (c.startResidual)
            EXPECT_EQ(result.residual, rule.startResidual());
        else
            EXPECT_GT(result.residual, rule.tolerance);
    }
}

TEST(ConjugateGradient, BreakdownsAreReportedNotHidden) {
    RmsResidualRule rule{1e-12, 100, 2.0};
    {
        Problem pr(2);
        CgResult result = conjugateGradient(Range{2}, ZeroOperator{2}, pr.jacobi, rule, pr.vectors(), always);
        EXPECT_EQ(result.outcome, CgOutcome::CurvatureZero);
        EXPECT_EQ(result.iterations, 1u);
    }
    {
        // z is r turned by a right angle, so r . z = 0: the first step moves nothing and the second
        // finds no direction.
        Problem pr(2);
        CgResult result = conjugateGradient(Range{2}, pr.a, QuarterTurn{}, rule, pr.vectors(), always);
        EXPECT_EQ(result.outcome, CgOutcome::RhoZero);
        EXPECT_EQ(result.iterations, 2u);
    }
}

// The Laplacian and Jacobi of a problem applied lane by lane to interleaved vectors, through the
// single-vector code on copies, so each lane's arithmetic is exactly the single solve's.
struct LaneByLane {
    const Problem &pr;
    template <std::size_t W> void apply(const double *p, double *q, double *dots) const {
        for (std::size_t e = 0; e < W; ++e) {
            std::vector<double> pe(pr.n), qe(pr.n);
            for (std::size_t i = 0; i < pr.n; ++i)
                pe[i] = p[W * i + e];
            dots[e] = pr.a.apply(pe.data(), qe.data());
            for (std::size_t i = 0; i < pr.n; ++i)
                q[W * i + e] = qe[i];
        }
    }
    template <std::size_t W> void apply(const double *r, double *z) const {
        for (std::size_t i = 0; i < pr.n; ++i)
            for (std::size_t e = 0; e < W; ++e)
                z[W * i + e] = pr.jacobi.inverseDiagonal[i] * r[W * i + e];
    }
};

TEST(ConjugateGradient, BlockLanesMatchTheirSingleSolvesBitForBit) {
    constexpr std::size_t kWidth = 4, kLength = 50;
    // Three right-hand sides of different size and smoothness in four lanes: the small one meets the
    // tolerance after fewer iterations and then waits while the others go on.
    const std::size_t lanes = 3;
    std::vector<Problem> single;
    for (std::size_t e = 0; e < lanes; ++e) {
        single.emplace_back(kLength);
        for (std::size_t i = 0; i < kLength; ++i)
            single[e].r[i] *= e == 2 ? std::cos(0.7 * static_cast<double>(i * i)) : e == 1 ? 1e-10 : 1.0;
    }
    RmsResidualRule rule{1e-8, 1000, double(kLength)};
    std::vector<double> x(kWidth * kLength, 0.0), r(kWidth * kLength, 0.0), z(kWidth * kLength, 0.0),
        p(kWidth * kLength, 0.0), q(kWidth * kLength, 0.0);
    for (std::size_t e = 0; e < lanes; ++e)
        for (std::size_t i = 0; i < kLength; ++i)
            r[kWidth * i + e] = single[e].r[i];
    const Problem &shape = single[0];
    CgResult results[kWidth];
    std::uint64_t monitorCalls = 0;
    blockConjugateGradient<kWidth>(Range{kLength}, LaneByLane{shape}, LaneByLane{shape}, rule,
                                   CgVectors{x.data(), r.data(), z.data(), p.data(), q.data()}, lanes,
                                   results, [&](std::uint64_t k) { return k == monitorCalls++; });
    std::uint64_t most = 0;
    for (std::size_t e = 0; e < lanes; ++e) {
        SCOPED_TRACE(e);
        CgResult alone = conjugateGradient(Range{kLength}, single[e].a, single[e].jacobi, rule,
                                           single[e].vectors(), always);
        EXPECT_EQ(results[e].outcome, CgOutcome::Stopped);
        EXPECT_EQ(results[e].iterations, alone.iterations);
        EXPECT_EQ(std::memcmp(&results[e].residual, &alone.residual, sizeof(double)), 0);
        for (std::size_t i = 0; i < kLength; ++i) {
            EXPECT_EQ(std::memcmp(&x[kWidth * i + e], &single[e].x[i], sizeof(double)), 0) << i;
            EXPECT_EQ(std::memcmp(&r[kWidth * i + e], &single[e].r[i], sizeof(double)), 0) << i;
        }
        most = std::max(most, alone.iterations);
    }
    EXPECT_LT(results[1].iterations, results[0].iterations);
    EXPECT_EQ(monitorCalls, most);
    // The idle lane is never touched.
    EXPECT_EQ(results[3].iterations, 0u);
    for (std::size_t i = 0; i < kLength; ++i)
        EXPECT_EQ(x[kWidth * i + 3], 0.0);
}

TEST(ConjugateGradient, MonitorStopsEveryRunningLaneOfABlock) {
    constexpr std::size_t kWidth = 2, kLength = 30;
    Problem pr(kLength);
    std::vector<double> x(kWidth * kLength, 0.0), r(kWidth * kLength), z(kWidth * kLength, 0.0),
        p(kWidth * kLength, 0.0), q(kWidth * kLength, 0.0);
    for (std::size_t i = 0; i < kLength; ++i)
        r[kWidth * i] = r[kWidth * i + 1] = pr.r[i];
    CgResult results[kWidth];
    blockConjugateGradient<kWidth>(Range{kLength}, LaneByLane{pr}, LaneByLane{pr},
                                   RmsResidualRule{1e-12, 100, double(kLength)},
                                   CgVectors{x.data(), r.data(), z.data(), p.data(), q.data()}, kWidth,
                                   results, [](std::uint64_t k) { return k < 3; });
    for (const CgResult &result : results) {
        EXPECT_EQ(result.outcome, CgOutcome::Cancelled);
        EXPECT_EQ(result.iterations, 3u);
    }
}

} // namespace
