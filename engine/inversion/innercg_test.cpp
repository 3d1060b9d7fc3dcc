/*
 * Tests the inner solve first on a small random system whose matrix can also be formed and solved
 * directly, then on the Jacobian products of a forward solve. The fixtures build weights,
 * preconditioner and right-hand side in their constructors; the solve helpers run one solve with
 * standard output captured and return its LOG and IPT lines. Since a solve overwrites b with the
 * residual, tests that compare with the original b hand in a copy.
 */
#include "engine/inversion/innercg.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/inversion/dataweights.h"
#include "engine/inversion/roughness.h"
#include "engine/solver/forward.h"
#include "engine/testsupport/consolelines.h"
#include "engine/testsupport/solverfixture.h"
#include "engine/testsupport/testsurvey.h"

namespace {

// A normal-equation system on a 2 x 2 x 3 cell grid with an explicit 7 x 12 Jacobian.
struct SmallSystem {
    // Fewer data than cells: J^T W^2 J has rank 7 at most, so the roughness term is needed for a
    // unique solution in 12 unknowns.
    static constexpr std::size_t kCells = 12, kData = 7;
    Mesh mesh;
    InversionState roughness;
    std::vector<std::vector<double>> jacobian; // data rows, cell columns
    DoubleVector weights, preconditioner, b;
    double lambda = 0.3;
    int timesCalls = 0, transposeCalls = 0;

    SmallSystem() {
        EXPECT_TRUE(mesh.allocate(5, 5, 6, 2, 2, 3));
        EXPECT_TRUE(initRoughnessWeights(mesh, 1.0, 0.5, 0.1, roughness));
        // One seeded generator fills the Jacobian and then b, so a draw added or moved here
        // changes the values of the whole system.
        std::mt19937 generator(42);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        jacobian.assign(kData, std::vector<double>(kCells));
        for (auto &row : jacobian)
            for (double &value : row)
                value = uniform(generator);
        // The weights run from 0.5 to 0.5 + 0.25 * 6 = 2, all different, so a weight applied to
        // the wrong datum or not squared shows in the result.
        for (std::size_t d = 0; d < kData; ++d)
            weights.append(0.5 + 0.25 * static_cast<double>(d));
        for (std::size_t c = 0; c < kCells; ++c)
            b.append(uniform(generator));
        // The data part of the matrix diagonal, the sum of (w J)^2 over the data;
        // buildNormalPreconditioner gets the roughness weights and lambda for the rest.
        DoubleVector diagonal;
        for (std::size_t c = 0; c < kCells; ++c) {
            double sum = 0;
            for (std::size_t d = 0; d < kData; ++d)
                sum += weights[d] * weights[d] * jacobian[d][c] * jacobian[d][c];
            diagonal.append(sum);
        }
        EXPECT_TRUE(buildNormalPreconditioner(mesh, diagonal, roughness, lambda, preconditioner));
    }

    // The lambdas hold this, so the system has to outlive the returned products and stay where it
    // is. Each call replaces out, so what it held before does not matter.
    JacobianProducts products() {
        return {[this](const DoubleVector &v, DoubleVector &out) {
                    ++timesCalls;
                    out = DoubleVector(std::vector<double>(kData, 0.0));
                    for (std::size_t d = 0; d < kData; ++d)
                        for (std::size_t c = 0; c < kCells; ++c)
                            out[d] += jacobian[d][c] * v[c];
                    return true;
                },
                [this](const DoubleVector &u, DoubleVector &out) {
                    ++transposeCalls;
                    out = DoubleVector(std::vector<double>(kCells, 0.0));
                    for (std::size_t d = 0; d < kData; ++d)
                        for (std::size_t c = 0; c < kCells; ++c)
                            out[c] += jacobian[d][c] * u[d];
                    return true;
                }};
    }

    // (J^T W^2 J + lambda R^T W_R R) x, formed explicitly.
    DoubleVector normalTimes(const DoubleVector &x) const {
        // zero serves twice, as the gradient to add to and as the reference model, so out starts
        // as the roughness part alone and the data part is added below.
        DoubleVector zero(std::vector<double>(kCells, 0.0)), out;
        EXPECT_TRUE(addRoughnessGradient(lambda, x, zero, zero, roughness, mesh, out));
        // Works on the Jacobian directly, not through products(), so the call counts stay those of
        // the solve.
        for (std::size_t d = 0; d < kData; ++d) {
            double jx = 0;
            for (std::size_t c = 0; c < kCells; ++c)
                jx += jacobian[d][c] * x[c];
            for (std::size_t c = 0; c < kCells; ++c)
                out[c] += jacobian[d][c] * weights[d] * weights[d] * jx;
        }
        return out;
    }

    // The exact solution by Gaussian elimination of the explicit matrix.
    DoubleVector directSolve(const DoubleVector &rhs) const {
        std::vector<std::vector<double>> a(kCells, std::vector<double>(kCells + 1));
        // Multiplying by the j-th unit vector gives the j-th column of the matrix.
        for (std::size_t j = 0; j < kCells; ++j) {
            DoubleVector unit(std::vector<double>(kCells, 0.0));
            unit[j] = 1;
            const DoubleVector column = normalTimes(unit);
            for (std::size_t i = 0; i < kCells; ++i)
                a[i][j] = column[i];
        }
        for (std::size_t i = 0; i < kCells; ++i)
            a[i][kCells] = rhs[i];
        // No row exchange: the pivots are taken as they come, which a symmetric positive definite
        // matrix allows.
        for (std::size_t k = 0; k < kCells; ++k)
            for (std::size_t i = k + 1; i < kCells; ++i) {
                const double factor = a[i][k] / a[k][k];
                for (std::size_t j = k; j <= kCells; ++j)
                    a[i][j] -= factor * a[k][j];
            }
        DoubleVector x(std::vector<double>(kCells, 0.0));
        // The test reads k before it is decremented, so the unsigned index runs from 11 down to 0
        // and the body never sees a wrapped value.
        for (std::size_t k = kCells; k-- > 0;) {
            double sum = a[k][kCells];
            for (std::size_t j = k + 1; j < kCells; ++j)
                sum -= a[k][j] * x[j];
            x[k] = sum / a[k][k];
        }
        return x;
    }
};

struct SolveRun {
    bool ok;
    std::vector<std::string> log, ipt;
};

// The capture starts just before the solve and ends just after it, so lines written by set-up or
// checks stay out. b and x come back changed.
SolveRun solve(SmallSystem &system, JobContext &job, const JacobianProducts &products, std::uint64_t limit,
               double tolerance, DoubleVector &b, DoubleVector &x) {
    testing::internal::CaptureStdout();
    const bool ok = solveNormalEquationsPcg(job, products, system.mesh, system.roughness, limit, tolerance,
                                            system.lambda, b, system.preconditioner, system.weights, x);
    const std::string console = testing::internal::GetCapturedStdout();
    return {ok, linesWith(console, "LOG: "), linesWith(console, "IPT: ")};
}

// Width 15 with six decimals, as in the solver's rows: 0 becomes seven spaces and 0.000000.
std::string fixed15(double value) {
    return formatDouble(value, "15", "f").toNarrow();
}

double norm(const DoubleVector &v) {
    return std::sqrt(dotProduct(v, v));
}

TEST(InnerCg, SolvesTheNormalEquationsAndLogsARowPerIteration) {
    SmallSystem system;
    const DoubleVector b0 = system.b;
    DoubleVector b = b0, x;
    JobContext job;
    // The limit of 100 is far above the 12 unknowns, so the tolerance is what should end the
    // solve.
    const SolveRun run = solve(system, job, system.products(), 100, 1e-9, b, x);
    ASSERT_TRUE(run.ok);

    const DoubleVector exact = system.directSolve(b0);
    ASSERT_EQ(x.count(), SmallSystem::kCells);
    for (std::size_t c = 0; c < SmallSystem::kCells; ++c)
        EXPECT_NEAR(x[c], exact[c], 1e-7 * norm(exact)) << c;
    // b holds the residual of x.
    const DoubleVector ax = system.normalTimes(x);
    for (std::size_t c = 0; c < SmallSystem::kCells; ++c)
        EXPECT_NEAR(b[c], b0[c] - ax[c], 1e-12) << c;

    const double rho0 = norm(b0);
    ASSERT_GE(run.log.size(), 3u);
    EXPECT_EQ(run.log[0], "Started PCG with initial residual= " + fixed15(rho0));
    EXPECT_EQ(run.log[1], " Inner   Rel Residual      Abs Roughness");
    const std::size_t rows = run.log.size() - 2;
    ASSERT_EQ(run.ipt.size(), rows);
    // Equality also shows that no product is spent on a starting residual, as x = 0 makes it b.
    EXPECT_EQ(static_cast<std::size_t>(system.timesCalls), rows); // one J p and one J^T q per iteration
    EXPECT_EQ(static_cast<std::size_t>(system.transposeCalls), rows);
    // In exact arithmetic conjugate gradients end within 12 steps for 12 unknowns; three more are
    // allowed for rounding.
    EXPECT_LE(rows, SmallSystem::kCells + 3);
    for (std::size_t k = 0; k < rows; ++k) {
        // "  k  rel  |x|" and "k rel |x|" with the same numbers.
        const std::string &row = run.log[2 + k], &ipt = run.ipt[k];
        const std::string number = std::to_string(k + 1);
        ASSERT_EQ(row.substr(0, 4 + number.size()), "  " + number + "  ");
        ASSERT_EQ(ipt.substr(0, number.size() + 1), number + " ");
        // The LOG row has two spaces between its numbers and the IPT row one; rel fills 15
        // characters, so the separator is at index 15 and is doubled before comparing.
        EXPECT_EQ(row.substr(4 + number.size()), ipt.substr(number.size() + 1).replace(15, 1, "  "));
    }
    // The last row: rel = sqrt((r . r) / rho0), with rho0 the initial norm, not squared.
    const double rel = std::sqrt(dotProduct(b, b) / rho0);
    EXPECT_LT(rel, 1e-9);
    EXPECT_EQ(run.ipt.back(), std::to_string(rows) + " " + fixed15(rel) + " " + fixed15(norm(x)));
}

// The iteration limit, the tolerance and the floor of the initial residual.
TEST(InnerCg, IterationLimitToleranceAndTinyRightHandSide) {
    struct Case {
        const char *name;
        std::uint64_t limit;
        double tolerance;
        double scale; // of b
        std::size_t rows;
    } cases[] = {
        {"limit 0: no iteration", 0, 1e-3, 1.0, 0},
        {"tolerance 0: every iteration of the limit", 5, 0.0, 1.0, 5},
        {"tolerance reached", 50, 0.5, 1.0, 0 /* fewer than 50, checked below */},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallSystem system;
        // x comes in with the wrong size and nonzero entries, which the solve must replace by 12
        // zeros before it starts.
        DoubleVector b = system.b, x{9, 9};
        JobContext job;
        const SolveRun run = solve(system, job, system.products(), c.limit, c.tolerance, b, x);
        EXPECT_TRUE(run.ok);
        ASSERT_EQ(x.count(), SmallSystem::kCells);
        // The two heading lines are logged before the limit is looked at, and b is still the
        // right-hand side.
        if (c.limit == 0) {
            EXPECT_EQ(run.log.size(), 2u);
            EXPECT_EQ(x, DoubleVector(std::vector<double>(SmallSystem::kCells, 0.0)));
            EXPECT_EQ(b, system.b);
        } else if (c.tolerance == 0) {
            // 0 > rel is false even for rel = 0, so the tolerance cannot end this solve before row
            // 5.
            EXPECT_EQ(run.ipt.size(), c.rows);
        } else {
            EXPECT_GT(run.ipt.size(), 0u);
            EXPECT_LT(run.ipt.size(), 50u);
        }
        EXPECT_EQ(job.totalSteps(), c.limit);
    }

    // |b| below 1e-20 counts as 1e-20: with a tolerance between the measures of the two readings of the
    // first row the solve stops there only with the floor.
    SmallSystem system;
    DoubleVector b = system.b, x;
    // Each entry of b is at most 1 in size before scaling, so |b| <= sqrt(12) * 1e-22, about
    // 3.5e-22, well below the floor.
    for (double &value : b)
        value *= 1e-22;
    const DoubleVector b0 = b;
    JobContext first;
    // One iteration with tolerance 0 leaves the first row's residual in b, from which both
    // readings are computed.
    SolveRun run = solve(system, first, system.products(), 1, 0, b, x);
    ASSERT_TRUE(run.ok);
    ASSERT_EQ(run.log.size(), 3u);
    EXPECT_EQ(run.log[0], "Started PCG with initial residual=        0.000000");
    const double floored = std::sqrt(dotProduct(b, b) / 1e-20),
                 plain = std::sqrt(dotProduct(b, b) / norm(b0));
    // Their ratio is sqrt(|b| / 1e-20), at most about sqrt(0.035) = 0.19, so the geometric mean
    // taken as tolerance below lies clear of both.
    ASSERT_LT(floored, 0.5 * plain);
    b = b0;
    JobContext second;
    run = solve(system, second, system.products(), 10, std::sqrt(floored * plain), b, x);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.ipt.size(), 1u);
}

// A zero right-hand side (perfect data at an exact start) gives the step 0, never 0 / 0.
TEST(InnerCg, ZeroRightHandSideGivesZeroStep) {
    SmallSystem system;
    DoubleVector b(std::vector<double>(SmallSystem::kCells, 0.0)), x;
    JobContext job;
    const SolveRun run = solve(system, job, system.products(), 15, 0.001, b, x);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(x, DoubleVector(std::vector<double>(SmallSystem::kCells, 0.0)));
    EXPECT_EQ(b, x);
    // rel is 0 / 1e-20 = 0 through the floor, and the row of iteration 1 has to appear once,
    // whether the stopping rule or the end of the solve writes it.
    EXPECT_EQ(run.log, (std::vector<std::string>{"Started PCG with initial residual=        0.000000",
                                                 " Inner   Rel Residual      Abs Roughness",
                                                 "  1         0.000000         0.000000"}));
    EXPECT_EQ(run.ipt, std::vector<std::string>{"1        0.000000        0.000000"});
    EXPECT_FALSE(job.isCancelled());
}

TEST(InnerCg, CancellationAndFailingProductsStopTheSolve) {
    // Cancelled before it starts: the two heading lines, then false.
    {
        SmallSystem system;
        DoubleVector b = system.b, x;
        JobContext job;
        job.cancel();
        const SolveRun run = solve(system, job, system.products(), 15, 0.001, b, x);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.log.size(), 2u);
        EXPECT_EQ(system.timesCalls, 0);
    }
    // Cancelled from outside while the second iteration's products run: that iteration ends, the next
    // does not start; the steps count the iterations.
    {
        SmallSystem system;
        DoubleVector b = system.b, x;
        JobContext job;
        JacobianProducts products = system.products();
        std::vector<std::uint64_t> steps;
        // Copied before the member is replaced; a lambda that called the member would call itself.
        auto transpose = products.transposeTimesVector;
        products.transposeTimesVector = [&](const DoubleVector &u, DoubleVector &out) {
            // The step is set before the iteration's products run, so the first pass reads 0 and
            // the second 1.
            steps.push_back(job.currentStep());
            if (steps.size() == 2)
                job.cancel();
            return transpose(u, out);
        };
        const SolveRun run = solve(system, job, products, 15, 0.0, b, x);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.ipt.size(), 2u);
        EXPECT_EQ(steps, (std::vector<std::uint64_t>{0, 1}));
        EXPECT_GT(norm(x), 0.0);
    }
    // A product that fails (it writes its own message): the job is cancelled, x keeps the last iterate.
    for (int failing = 0; failing < 2; ++failing) {
        SmallSystem system;
        DoubleVector b = system.b, x;
        JobContext job;
        JacobianProducts products = system.products();
        auto &product = failing == 0 ? products.timesVector : products.transposeTimesVector;
        int calls = 0;
        auto inner = product;
        // The first call goes through to the real product, the second answers false without
        // running it, so exactly one iteration has finished when the failure comes.
        product = [&](const DoubleVector &v, DoubleVector &out) { return ++calls < 2 && inner(v, out); };
        const SolveRun run = solve(system, job, products, 15, 0.0, b, x);
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(job.isCancelled());
        EXPECT_EQ(run.ipt.size(), 1u);
        ASSERT_EQ(x.count(), SmallSystem::kCells);
        EXPECT_TRUE(std::isfinite(norm(x)));
        EXPECT_GT(norm(x), 0.0);
    }
}

// Six surface electrodes over a ground whose conductivity varies from cell to cell, with the fields of a
// tight forward solve: the inner solve on the real Jacobian products.
struct FieldSurvey : TestSurvey {
    InversionState roughness;
    DoubleVector weights, preconditioner, b;
    double lambda = 1e-4;

    FieldSurvey() {
        buildRegularMesh(mesh, paddedAxis(-1, 6, 1, 2, 2.0), paddedAxis(-1, 1, 1, 1, 2.0),
                         downAxis(2, 1, 2, 2.0));
        std::mt19937_64 random(3);
        std::uniform_real_distribution<double> spread(-1.0, 1.0);
        // Factors between 1/e and e give conductivities from about 0.0037 to 0.027.
        for (double &conductivity : mesh.conductivity)
            conductivity = 0.01 * std::exp(spread(random));
        for (int e = 0; e < 6; ++e)
            addSurfaceElectrode(electrodes, 1.0 * e, 0.0);
        const std::int64_t quads[][4] = {{0, 3, 1, 2}, {1, 4, 2, 3}, {2, 5, 3, 4}, {0, 1, 2, 3},
                                         {1, 2, 3, 4}, {0, 5, 2, 3}, {5, 4, 1, 0}};
        for (const auto &q : quads)
            addQuad(data, q[0], q[1], q[2], q[3]);
        options.solve.tolerance = 1e-12;
        options.solve.maxIterations = 2000;
        JobContext job;
        WorkerLimit limit(2);
        // The forward solve has to come before the Jacobian calls below, which use the fields it
        // leaves in the workspace.
        captureConsole([&] {
            EXPECT_TRUE(runForwardModel(job, options, TxElectrodes::All, ForwardUse::Plain, problem(),
                                        mesh.conductivity, mesh.chargeability, &limit));
        });
        EXPECT_TRUE(initRoughnessWeights(mesh, 1.0, 1.0, 0.1, roughness));
        DoubleVector u;
        for (std::size_t d = 0; d < data.count; ++d) {
            weights.append(1.0 + 0.1 * static_cast<double>(d));
            // cos(d) gives entries of both signs (1, 0.54, -0.42, ...), and b = J^T u then lies in
            // the row space of J.
            u.append(weights[d] * std::cos(static_cast<double>(d)));
        }
        DoubleVector diagonal;
        EXPECT_TRUE(jacobianDiagonal(problem(), weights, mesh.conductivity, diagonal));
        EXPECT_TRUE(buildNormalPreconditioner(mesh, diagonal, roughness, lambda, preconditioner));
        EXPECT_TRUE(jacobianTransposeTimesVector(problem(), u, mesh.conductivity, b));
    }

    // (J^T W^2 J + lambda R^T W_R R) x through the products.
    DoubleVector normalTimes(const DoubleVector &x) {
        DoubleVector jx, out;
        EXPECT_TRUE(jacobianTimesVector(problem(), mesh.conductivity, x, jx));
        for (std::size_t d = 0; d < jx.count(); ++d)
            jx[d] *= weights[d] * weights[d];
        EXPECT_TRUE(jacobianTransposeTimesVector(problem(), jx, mesh.conductivity, out));
        DoubleVector zero(std::vector<double>(x.count(), 0.0));
        // out goes in as the gradient so far and comes back with the roughness part added.
        EXPECT_TRUE(addRoughnessGradient(lambda, x, out, zero, roughness, mesh, out));
        return out;
    }

    SolveRun solve(const JacobianThreads &threads, DoubleVector &residual, DoubleVector &x) {
        // A copy, so that b stays the same for the next run with another thread count.
        residual = b;
        JobContext job;
        testing::internal::CaptureStdout();
        // Tolerance 0 makes the run last the whole limit of 25 iterations, so runs with different
        // thread counts can be compared row for row.
        const bool ok = solveNormalEquationsPcg(job, problem(), roughness, mesh.conductivity, 25, 0.0, lambda,
                                                residual, preconditioner, weights, x, threads);
        const std::string console = testing::internal::GetCapturedStdout();
        return {ok, linesWith(console, "LOG: "), linesWith(console, "IPT: ")};
    }
};

TEST(InnerCg, RealJacobianProductsGiveTheResidualOfTheStepWhateverTheThreadCount) {
    FieldSurvey survey;
    DoubleVector r1, x1, r8, x8;
    WorkerLimit one(1), eight(8);
    const SolveRun run1 = survey.solve({1, &one}, r1, x1);
    const SolveRun run8 = survey.solve({8, &eight}, r8, x8);
    ASSERT_TRUE(run1.ok);
    ASSERT_TRUE(run8.ok);
    EXPECT_EQ(run1.ipt.size(), 25u);
    // The same bits and the same lines for one and eight threads.
    ASSERT_EQ(x1.count(), survey.mesh.conductivity.count());
    // Bytes are compared because == would take -0 and +0 as equal.
    EXPECT_EQ(std::memcmp(x1.data(), x8.data(), x1.count() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(r1.data(), r8.data(), r1.count() * sizeof(double)), 0);
    EXPECT_EQ(run1.log, run8.log);
    EXPECT_EQ(run1.ipt, run8.ipt);
    // The residual left in b is that of x, and much smaller than b.
    const DoubleVector ax = survey.normalTimes(x1);
    const double scale = norm(survey.b);
    for (std::size_t c = 0; c < x1.count(); ++c)
        EXPECT_NEAR(r1[c], survey.b[c] - ax[c], 1e-9 * scale) << c;
    EXPECT_LT(norm(r1), 1e-2 * scale);
}

} // namespace
