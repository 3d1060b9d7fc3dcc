#include "engine/solver/jacobian.h"

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/solver/band.h"
#include "engine/solver/forward.h"
#include "engine/solver/layerimages.h"
#include "engine/testsupport/solverfixture.h"
#include "engine/testsupport/testsurvey.h"

namespace {

using Quad = std::array<std::int64_t, 4>; // A, B, M, N

// Ten surface electrodes 1 m apart over a model whose conductivity varies from cell to cell, solved
// tightly so that the fields are the discrete solution.
// With bent, the ground and the electrodes are lifted by 0.05 (x - 4.5)^2: terrain, whose fields take the
// flux of their closed forms through the surface off their right-hand sides.
struct JacobianSurvey : TestSurvey {
    explicit JacobianSurvey(bool bent = false) {
        buildRegularMesh(mesh, paddedAxis(-1, 10, 1, 2, 2.0), paddedAxis(-2, 2, 1, 2, 2.0),
                         downAxis(3, 1, 2, 2.0));
        auto lift = [bent](double x) { return bent ? 0.05 * (x - 4.5) * (x - 4.5) : 0.0; };
        for (std::size_t node = 0; node < mesh.nodes.columns(); ++node)
            mesh.nodes(2, node) += lift(mesh.nodes(0, node));
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> spread(-1.5, 1.5);
        for (std::size_t c = 0; c < mesh.conductivity.count(); ++c)
            mesh.conductivity[c] = 0.01 * std::exp(spread(random));
        for (int e = 0; e < 10; ++e)
            addSurfaceElectrode(electrodes, 1.0 * e, 0.0, lift(1.0 * e));
        // Wenner, dipole-dipole, Schlumberger and a repeated quadrupole (same pairs twice).
        const Quad quads[] = {{0, 3, 1, 2}, {2, 8, 4, 6}, {0, 1, 2, 3}, {3, 4, 7, 8}, {1, 2, 5, 6},
                              {0, 9, 4, 5}, {5, 6, 2, 3}, {9, 8, 7, 6}, {4, 7, 5, 6}, {0, 3, 1, 2}};
        for (const Quad &q : quads)
            addQuad(data, q[0], q[1], q[2], q[3]);
        options.solve.tolerance = 1e-13;
        options.solve.maxIterations = 2000;
    }

    // A forward model that keeps its fields, or (keepFields false) one like an inversion's trial.
    bool forward(const DoubleVector &conductivity, bool keepFields = true,
                 ForwardUse use = ForwardUse::Plain) {
        JobContext job;
        WorkerLimit limit(4);
        bool ok = false;
        captureConsole([&] {
            ok = runForwardModel(job, options, !keepFields ? TxElectrodes::SkipWithoutRx : TxElectrodes::All,
                                 use, problem(), conductivity, mesh.chargeability, &limit);
        });
        return ok;
    }
    std::size_t cells() const { return mesh.conductivity.count(); }
};

DoubleVector randomVector(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    DoubleVector v;
    EXPECT_TRUE(v.allocate(n));
    for (std::size_t i = 0; i < n; ++i)
        v[i] = normal(random);
    return v;
}

double dot(const DoubleVector &a, const DoubleVector &b) {
    double s = 0;
    for (std::size_t i = 0; i < a.count(); ++i)
        s += a[i] * b[i];
    return s;
}

bool sameBits(const DoubleVector &a, const DoubleVector &b) {
    return a.count() == b.count() && std::memcmp(a.data(), b.data(), a.count() * sizeof(double)) == 0;
}

// J of a solved survey formed row by row: row d is J' e_d.
std::vector<DoubleVector> explicitRows(TestSurvey &s) {
    std::vector<DoubleVector> rows;
    for (std::size_t d = 0; d < s.data.count; ++d) {
        DoubleVector unit, row;
        EXPECT_TRUE(unit.allocate(s.data.count));
        unit.fill(0.0);
        unit[d] = 1;
        EXPECT_TRUE(jacobianTransposeTimesVector(s.problem(), unit, s.mesh.conductivity, row));
        rows.push_back(row);
    }
    return rows;
}

// The diagonal and the absolute sum of a survey's products for the data weights w are the sums over the
// rows of J; answers the diagonal.
DoubleVector expectColumnSumsOfTheRows(JacobianSurvey &s, const DoubleVector &w,
                                       const std::vector<DoubleVector> &rows) {
    DoubleVector diagonal, absolute;
    EXPECT_TRUE(jacobianDiagonal(s.problem(), w, s.mesh.conductivity, diagonal));
    EXPECT_TRUE(jacobianAbsoluteSum(s.problem(), w, s.mesh.conductivity, absolute));
    EXPECT_EQ(diagonal.count(), s.cells());
    EXPECT_EQ(absolute.count(), s.cells());
    for (std::size_t c = 0; c < s.cells() && c < diagonal.count() && c < absolute.count(); ++c) {
        double squares = 0, sum = 0;
        for (std::size_t d = 0; d < rows.size(); ++d) {
            squares += (w[d] * rows[d][c]) * (w[d] * rows[d][c]);
            sum += std::fabs(w[d] * rows[d][c]);
        }
        EXPECT_NEAR(diagonal[c], squares, 1e-10 * squares) << c;
        EXPECT_NEAR(absolute[c], sum, 1e-10 * sum) << c;
    }
    return diagonal;
}

class JacobianTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        survey = new JacobianSurvey;
        ASSERT_TRUE(survey->forward(survey->mesh.conductivity));
    }
    static void TearDownTestSuite() {
        delete survey;
        survey = nullptr;
    }
    JacobianSurvey &s() { return *survey; }

    DoubleVector timesVector(const DoubleVector &v, WorkerLimit *limit = nullptr) {
        DoubleVector out;
        EXPECT_TRUE(jacobianTimesVector(s().problem(), s().mesh.conductivity, v, out, {1, limit}));
        return out;
    }
    DoubleVector transposeTimes(const DoubleVector &u, WorkerLimit *limit = nullptr) {
        DoubleVector out;
        EXPECT_TRUE(jacobianTransposeTimesVector(s().problem(), u, s().mesh.conductivity, out, {1, limit}));
        return out;
    }
    DoubleVector diagonal(const DoubleVector &w, WorkerLimit *limit = nullptr) {
        DoubleVector out;
        EXPECT_TRUE(jacobianDiagonal(s().problem(), w, s().mesh.conductivity, out, {1, limit}));
        return out;
    }
    DoubleVector absoluteSum(const DoubleVector &w, WorkerLimit *limit = nullptr) {
        DoubleVector out;
        EXPECT_TRUE(jacobianAbsoluteSum(s().problem(), w, s().mesh.conductivity, out, {1, limit}));
        return out;
    }
    static JacobianSurvey *survey;
};

JacobianSurvey *JacobianTest::survey = nullptr;

TEST_F(JacobianTest, AdjointIdentityHoldsForRandomVectors) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const DoubleVector v = randomVector(s().cells(), seed), u = randomVector(s().data.count, 100 + seed);
        const DoubleVector jv = timesVector(v), jtu = transposeTimes(u);
        ASSERT_EQ(jv.count(), s().data.count);
        ASSERT_EQ(jtu.count(), s().cells());
        const double left = dot(u, jv), right = dot(jtu, v);
        EXPECT_NEAR(left, right, 1e-10 * std::fabs(left)) << seed;
        EXPECT_GT(std::fabs(left), 0);
    }
}

TEST_F(JacobianTest, DiagonalAndAbsoluteSumMatchTheExplicitJacobian) {
    const std::vector<DoubleVector> rows = explicitRows(s());
    const DoubleVector w = randomVector(s().data.count, 5);
    const DoubleVector diag = expectColumnSumsOfTheRows(s(), w, rows);
    // Quadrupoles 0 and 9 are the same: their rows agree to the last bit.
    EXPECT_TRUE(sameBits(rows[0], rows[9]));
    // Scaling w by 3 scales the diagonal by 9.
    DoubleVector w3 = w;
    for (double &x : w3)
        x *= 3;
    const DoubleVector diag3 = diagonal(w3);
    for (std::size_t c = 0; c < s().cells(); ++c)
        ASSERT_NEAR(diag3[c], 9 * diag[c], 1e-12 * diag3[c]) << c;
}

TEST_F(JacobianTest, ColumnAgreesWithFiniteDifferencesOfTwoForwardModels) {
    // Cells under the middle of the line: at the surface (touching an electrode's node), near it and one
    // layer deeper.
    const Mesh &mesh = s().mesh;
    const std::size_t iMid = mesh.cx / 2, jMid = mesh.cy / 2;
    for (std::size_t k : {std::size_t(0), std::size_t(2), std::size_t(3)}) {
        const std::size_t cell = mesh.cellColumn(iMid, jMid, k);
        DoubleVector unit;
        ASSERT_TRUE(unit.allocate(s().cells()));
        unit.fill(0.0);
        unit[cell] = 1;
        const DoubleVector column = timesVector(unit);
        // Central difference in the cell's log-conductivity.
        const double delta = 1e-3;
        JacobianSurvey up, down;
        DoubleVector sigmaUp = s().mesh.conductivity, sigmaDown = s().mesh.conductivity;
        sigmaUp[cell] *= std::exp(delta);
        sigmaDown[cell] *= std::exp(-delta);
        ASSERT_TRUE(up.forward(sigmaUp));
        ASSERT_TRUE(down.forward(sigmaDown));
        double largest = 0;
        for (std::size_t d = 0; d < s().data.count; ++d)
            largest = std::max(largest, std::fabs(column[d]));
        ASSERT_GT(largest, 0);
        for (std::size_t d = 0; d < s().data.count; ++d) {
            const double fd =
                (up.workspace.calcResistance[d] - down.workspace.calcResistance[d]) / (2 * delta);
            EXPECT_NEAR(column[d], fd, 1e-3 * std::max(std::fabs(fd), 1e-2 * largest))
                << "cell " << cell << " datum " << d;
        }
    }
}

TEST_F(JacobianTest, ResultsAreTheSameBitsForOneAndEightThreads) {
    const DoubleVector v = randomVector(s().cells(), 11), u = randomVector(s().data.count, 12),
                       w = randomVector(s().data.count, 13);
    WorkerLimit one(1), eight(8);
    EXPECT_TRUE(sameBits(timesVector(v, &one), timesVector(v, &eight)));
    EXPECT_TRUE(sameBits(transposeTimes(u, &one), transposeTimes(u, &eight)));
    EXPECT_TRUE(sameBits(diagonal(w, &one), diagonal(w, &eight)));
    EXPECT_TRUE(sameBits(absoluteSum(w, &one), absoluteSum(w, &eight)));
}

TEST_F(JacobianTest, EveryVectorUnitGivesTheSameBits) {
    // The eight-lane, four-lane and one-lane steps, each where the processor has it.
    const DoubleVector v = randomVector(s().cells(), 14), u = randomVector(s().data.count, 15),
                       w = randomVector(s().data.count, 16);
    setJacobianVectorSteps(JacobianVectorSteps::Plain);
    const DoubleVector jv = timesVector(v), jtu = transposeTimes(u), diag = diagonal(w), abs = absoluteSum(w);
    for (JacobianVectorSteps steps : {JacobianVectorSteps::Wide, JacobianVectorSteps::Widest}) {
        setJacobianVectorSteps(steps);
        EXPECT_TRUE(sameBits(timesVector(v), jv));
        EXPECT_TRUE(sameBits(transposeTimes(u), jtu));
        EXPECT_TRUE(sameBits(diagonal(w), diag));
        EXPECT_TRUE(sameBits(absoluteSum(w), abs));
    }
    setJacobianVectorSteps(JacobianVectorSteps::Widest);
}

TEST_F(JacobianTest, TimesVectorLeavesTheBandAssembledFromItsCellWeights) {
    const DoubleVector v = randomVector(s().cells(), 41);
    DoubleVector weights;
    ASSERT_TRUE(weights.allocate(s().cells()));
    for (std::size_t c = 0; c < s().cells(); ++c)
        weights[c] = -(s().mesh.conductivity[c] * v[c]);
    DoubleMatrix want;
    ASSERT_TRUE(assembleBandMatrix(s().mesh, s().workspace.elementMatrices, weights, want));
    WorkerLimit one(1), eight(8);
    for (WorkerLimit *limit : {&one, &eight}) {
        timesVector(v, limit);
        const DoubleMatrix &got = s().workspace.systemMatrix;
        ASSERT_EQ(got.count(), want.count());
        EXPECT_EQ(std::memcmp(got.rowData(0), want.rowData(0), want.count() * sizeof(double)), 0);
    }
}

TEST_F(JacobianTest, ZeroVectorGivesZeroAndALinearProduct) {
    DoubleVector zero;
    ASSERT_TRUE(zero.allocate(s().cells()));
    zero.fill(0.0);
    for (double x : timesVector(zero))
        EXPECT_EQ(x, 0.0);
    for (std::size_t i = 0; i < s().workspace.systemMatrix.count(); ++i)
        ASSERT_EQ(s().workspace.systemMatrix[i], 0.0);
    const DoubleVector v = randomVector(s().cells(), 21);
    DoubleVector v2 = v;
    for (double &x : v2)
        x *= -2;
    const DoubleVector jv = timesVector(v), jv2 = timesVector(v2);
    for (std::size_t d = 0; d < jv.count(); ++d)
        EXPECT_NEAR(jv2[d], -2 * jv[d], 1e-13 * std::fabs(jv[d])) << d;
}

TEST(Jacobian, ATrialForwardModelLeavesTheProductsOfTheKeptFields) {
    // A trial keeps no fields: the products go on with the fields of the model the Jacobian belongs to,
    // its reading fields included, whenever these are solved. An inversion's solves keep one reading of
    // each pair throughout.
    JacobianSurvey reference, tried;
    DoubleVector trial = tried.mesh.conductivity;
    for (std::size_t c = 0; c < trial.count(); c += 3)
        trial[c] *= 4;
    const ForwardUse inversion = ForwardUse::InInversion;
    ASSERT_TRUE(reference.forward(reference.mesh.conductivity, true, inversion));
    ASSERT_TRUE(tried.forward(tried.mesh.conductivity, true, inversion));
    ASSERT_TRUE(tried.forward(trial, false, inversion));
    const DoubleVector v = randomVector(reference.cells(), 21);
    DoubleVector want, got;
    ASSERT_TRUE(jacobianTimesVector(reference.problem(), reference.mesh.conductivity, v, want));
    ASSERT_TRUE(jacobianTimesVector(tried.problem(), tried.mesh.conductivity, v, got));
    EXPECT_TRUE(sameBits(got, want));
}

TEST(Jacobian, TheProductsAfterAnotherModelsForwardModelAreThatModelsOwn) {
    // What the products keep of a model's fields (the image weights' readings of its interfaces, many on
    // this model) goes with them: after the next model's forward model the products are those of a
    // workspace that solved only that one.
    JacobianSurvey before, fresh;
    DoubleVector next = before.mesh.conductivity;
    for (std::size_t c = 0; c < next.count(); c += 3)
        next[c] *= 4;
    const DoubleVector v = randomVector(before.cells(), 21), u = randomVector(before.data.count, 22);
    DoubleVector product;
    ASSERT_TRUE(before.forward(before.mesh.conductivity));
    ASSERT_TRUE(jacobianTimesVector(before.problem(), before.mesh.conductivity, v, product));
    ASSERT_TRUE(before.forward(next));
    ASSERT_TRUE(fresh.forward(next));
    DoubleVector want[3], got[3];
    for (auto [s, out] : {std::pair{&fresh, want}, std::pair{&before, got}}) {
        ASSERT_TRUE(jacobianTimesVector(s->problem(), next, v, out[0]));
        ASSERT_TRUE(jacobianTransposeTimesVector(s->problem(), u, next, out[1]));
        ASSERT_TRUE(jacobianDiagonal(s->problem(), u, next, out[2]));
    }
    // (their reading fields start from different fields, and agree to the solver's tolerance)
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(got[k].count(), want[k].count());
        double largest = 0;
        for (double x : want[k])
            largest = std::max(largest, std::fabs(x));
        for (std::size_t i = 0; i < want[k].count(); ++i)
            EXPECT_NEAR(got[k][i], want[k][i], 1e-9 * largest) << k << " " << i;
    }
}

// The products of a solved survey are adjoint, and the column of one cell matches central differences of
// two forward models of the same survey (bent or not) with that cell's conductivity changed.
void expectAdjointAndFiniteDifferences(JacobianSurvey &s, bool bent, std::size_t cell) {
    const DoubleVector v = randomVector(s.cells(), 31), u = randomVector(s.data.count, 32);
    DoubleVector jv, jtu;
    ASSERT_TRUE(jacobianTimesVector(s.problem(), s.mesh.conductivity, v, jv));
    ASSERT_TRUE(jacobianTransposeTimesVector(s.problem(), u, s.mesh.conductivity, jtu));
    EXPECT_NEAR(dot(u, jv), dot(jtu, v), 1e-10 * std::fabs(dot(u, jv)));

    DoubleVector unit;
    ASSERT_TRUE(unit.allocate(s.cells()));
    unit.fill(0.0);
    unit[cell] = 1;
    DoubleVector column;
    ASSERT_TRUE(jacobianTimesVector(s.problem(), s.mesh.conductivity, unit, column));
    const double delta = 1e-3;
    JacobianSurvey up(bent), down(bent);
    DoubleVector sigmaUp = s.mesh.conductivity, sigmaDown = s.mesh.conductivity;
    sigmaUp[cell] *= std::exp(delta);
    sigmaDown[cell] *= std::exp(-delta);
    ASSERT_TRUE(up.forward(sigmaUp));
    ASSERT_TRUE(down.forward(sigmaDown));
    double largest = 0;
    for (std::size_t d = 0; d < s.data.count; ++d)
        largest = std::max(largest, std::fabs(column[d]));
    ASSERT_GT(largest, 0);
    for (std::size_t d = 0; d < s.data.count; ++d) {
        const double fd = (up.workspace.calcResistance[d] - down.workspace.calcResistance[d]) / (2 * delta);
        EXPECT_NEAR(column[d], fd, 1e-3 * std::max(std::fabs(fd), 1e-2 * largest)) << d;
    }
}

TEST(Jacobian, OnTerrainTheProductsAreAdjointAndMatchFiniteDifferences) {
    JacobianSurvey s(true);
    ASSERT_TRUE(s.forward(s.mesh.conductivity));
    ASSERT_FALSE(s.workspace.pointSourceFields) << "read through the point-source fields";
    // A surface cell under the middle of the line, on the slope.
    expectAdjointAndFiniteDifferences(s, true, s.mesh.cellColumn(s.mesh.cx / 2 + 2, s.mesh.cy / 2, 0));
}

TEST(Jacobian, AQuadrupoleReadThroughBothDipolesHasTheProductsOfTheMean) {
    // A uniform ground under terrain tells the two dipoles of most quadrupoles apart neither by their
    // ground nor by their cells: each of those is read through both and the two values averaged.
    JacobianSurvey s(true);
    s.mesh.conductivity.fill(0.01);
    ASSERT_TRUE(s.forward(s.mesh.conductivity));
    ASSERT_GT(pairFields(s.workspace).pairCount, 4 * s.data.count + 16);
    // A cell below the ground the reading rule looks at, so that both changed models are read alike.
    expectAdjointAndFiniteDifferences(s, true, s.mesh.cellColumn(s.mesh.cx / 2 + 2, s.mesh.cy / 2, 2));

    // The column sums are those of the rows of J.
    expectColumnSumsOfTheRows(s, randomVector(s.data.count, 5), explicitRows(s));
}

TEST(Jacobian, NearTheElectrodesTheProductsMatchFiniteDifferencesWhereTheReadingsTie) {
    // The cells the reading rule looks at, around the electrodes, where the grounds of the two dipoles tie:
    // a uniform ground on a plane (the uniform start of an inversion, where both readings are exact) and on
    // terrain, and two blocks of 20 ohm m, one beside each dipole of 1 2 5 6 (quadrupole 4), where the two
    // readings differ and the weights change their mean. A change of the model there tipped the reading to
    // one dipole: the central differences of the sensitivities near the electrodes were 1 to 43 % off.
    enum class Ground { Plane, Terrain, Blocks };
    for (const Ground ground : {Ground::Plane, Ground::Terrain, Ground::Blocks}) {
        const bool bent = ground == Ground::Terrain;
        JacobianSurvey s(bent);
        s.mesh.conductivity.fill(0.01);
        if (ground == Ground::Blocks)
            for (const std::size_t i : {std::size_t(4), std::size_t(8)}) // x 1 to 2 m and 5 to 6 m
                for (const std::size_t j : {s.mesh.cy / 2 - 1, s.mesh.cy / 2})
                    s.mesh.conductivity[s.mesh.cellColumn(i, j, 0)] = 0.05;
        ASSERT_TRUE(s.forward(s.mesh.conductivity));
        // A surface cell touching the nodes of electrodes 1 and 2, one below it, and one two cells away.
        for (const auto &[i, k] : {std::pair<std::size_t, std::size_t>{4, 0}, {4, 1}, {6, 0}}) {
            SCOPED_TRACE(testing::Message()
                         << "ground " << static_cast<int>(ground) << ", cell " << i << " " << k);
            expectAdjointAndFiniteDifferences(s, bent, s.mesh.cellColumn(i, s.mesh.cy / 2, k));
        }
        if (ground == Ground::Blocks)
            expectColumnSumsOfTheRows(s, randomVector(s.data.count, 5), explicitRows(s));
    }
}

TEST(Jacobian, DataSetWithoutQuadrupolesGivesEmptyAndZeroProducts) {
    JacobianSurvey s;
    s.data.clear();
    ASSERT_TRUE(s.forward(s.mesh.conductivity));
    const DoubleVector none, v = randomVector(s.cells(), 1);
    DoubleVector jv{1.0}, jtu, diag;
    EXPECT_TRUE(jacobianTimesVector(s.problem(), s.mesh.conductivity, v, jv));
    EXPECT_TRUE(jacobianTransposeTimesVector(s.problem(), none, s.mesh.conductivity, jtu));
    EXPECT_TRUE(jacobianDiagonal(s.problem(), none, s.mesh.conductivity, diag));
    EXPECT_EQ(jv.count(), 0u);
    ASSERT_EQ(jtu.count(), s.cells());
    ASSERT_EQ(diag.count(), s.cells());
    for (std::size_t c = 0; c < s.cells(); ++c) {
        EXPECT_EQ(jtu[c], 0.0);
        EXPECT_EQ(diag[c], 0.0);
    }
}

TEST_F(JacobianTest, MismatchedVectorsFailAndKeepTheOutput) {
    DoubleVector shortCells = randomVector(s().cells() - 1, 1), u = randomVector(s().data.count, 2);
    DoubleVector out{1.0, 2.0};
    const DoubleVector before = out;
    std::string console = captureConsole([&] {
        EXPECT_FALSE(jacobianTimesVector(s().problem(), s().mesh.conductivity, shortCells, out));
        EXPECT_FALSE(jacobianTransposeTimesVector(s().problem(), u, shortCells, out));
        EXPECT_FALSE(jacobianDiagonal(s().problem(), shortCells, s().mesh.conductivity, out));
    });
    EXPECT_TRUE(out == before);
    EXPECT_EQ(linesWith(console, "ERR: "),
              (std::vector<std::string>{"Error: Software Bug", "Jacobian, vector does not match the cells",
                                        "Error: Software Bug", "Jacobian, factor does not match the cells",
                                        "Error: Software Bug", "Jacobian, weights do not match the data"}));
}

} // namespace

TEST(Jacobian, OnARoughLayeredGroundTheProductsMatchFiniteDifferencesWhereTheImagesRampIn) {
    // What an inversion's first step makes of a layer on a resistive basement: 100 ohm m over about 1000,
    // rough from cell to cell, so that the faces' reflections spread over the step where their images ramp
    // in (resistivity ratios of 2 to 4), a mixed cell between the layers in some columns (two resistive
    // faces one cell apart, read partly as one interface) and a conductive cell in the basement. The
    // products must be the derivative of this forward model, cell by cell, where the images engage.
    JacobianSurvey s;
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> spread(-0.6, 0.6);
    const Mesh &mesh = s.mesh;
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                double sigma = k < 2 ? 0.01 : 0.001 * std::exp(spread(random));
                if (k == 2 && i % 3 == 0)
                    sigma = 0.004 * std::exp(0.3 * spread(random)); // a mixed cell
                if (k == 3 && i == mesh.cx / 2 + 2)
                    sigma = 0.02; // a conductive cell in the basement
                s.mesh.conductivity[mesh.cellColumn(i, j, k)] = sigma;
            }
    ASSERT_TRUE(s.forward(s.mesh.conductivity));
    ASSERT_TRUE(layerImages(mesh, groundPlane(mesh), s.mesh.conductivity).any());
    const std::size_t iMid = mesh.cx / 2, jMid = mesh.cy / 2;
    for (const auto &[i, k] : {std::pair<std::size_t, std::size_t>{iMid, 1},
                               {iMid, 2},
                               {iMid - 1, 2},
                               {iMid + 1, 2},
                               {iMid, 3},
                               {iMid + 2, 3},
                               {iMid - 1, 4}}) {
        SCOPED_TRACE(testing::Message() << "cell " << i << " " << k);
        expectAdjointAndFiniteDifferences(s, false, mesh.cellColumn(i, jMid, k));
    }
    // The cells beside an interface get the images' part of their column sums in a pass of their own,
    // side by side with their neighbours where those have none: the sums are those of the rows of J.
    expectColumnSumsOfTheRows(s, randomVector(s.data.count, 5), explicitRows(s));
}

// Two lines of electrodes on a mesh of more cell rows than one tile of J' u takes and of rows of nodes that
// the lanes of J v do not divide, solved as an inversion solves (both readings of every quadrupole, their
// weights following the model). The tiles, the planes and the lanes follow the thread count or the mesh,
// never the results.
TEST(Jacobian, OnAMeshOfManyTilesTheProductsAreAdjointAndTheSameBitsForAnyThreadCount) {
    TestSurvey s;
    buildRegularMesh(s.mesh, paddedAxis(-1, 12, 1, 2, 2.0), paddedAxis(-7, 7, 1, 2, 2.0),
                     downAxis(4, 1, 2, 2.0));
    ASSERT_GT(s.mesh.cy, 16u);
    ASSERT_NE((s.mesh.nx - 2) % 8, 0u);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    for (std::size_t c = 0; c < s.mesh.conductivity.count(); ++c)
        s.mesh.conductivity[c] = 0.02 * std::exp(spread(random));
    for (double y : {-3.0, 3.0})
        for (int e = 0; e < 12; ++e)
            addSurfaceElectrode(s.electrodes, 1.0 * e, y);
    for (std::int64_t line : {0, 12}) {
        for (std::int64_t e = 0; e + 3 < 12; ++e)
            addQuad(s.data, line + e, line + e + 1, line + e + 2, line + e + 3);
        for (std::int64_t e = 0; e + 5 < 12; e += 2)
            addQuad(s.data, line + e, line + e + 5, line + e + 2, line + e + 3);
    }
    for (std::int64_t e = 0; e + 1 < 12; e += 3)
        addQuad(s.data, e, e + 1, 12 + e, 12 + e + 1);
    s.options.solve.tolerance = 1e-12;
    s.options.solve.maxIterations = 2000;
    JobContext job;
    WorkerLimit four(4);
    bool solved = false;
    captureConsole([&] {
        solved = runForwardModel(job, s.options, TxElectrodes::All, ForwardUse::InInversion, s.problem(),
                                 s.mesh.conductivity, s.mesh.chargeability, &four);
    });
    ASSERT_TRUE(solved);
    const std::size_t cells = s.mesh.conductivity.count();
    const DoubleVector v = randomVector(cells, 31), u = randomVector(s.data.count, 32),
                       w = randomVector(s.data.count, 33);
    std::vector<DoubleVector> jv, jtu, diagonal;
    for (std::uint64_t threads : {1, 3, 8}) {
        WorkerLimit limit(threads);
        DoubleVector a, b, c;
        ASSERT_TRUE(jacobianTimesVector(s.problem(), s.mesh.conductivity, v, a, {threads, &limit}));
        ASSERT_TRUE(jacobianTransposeTimesVector(s.problem(), u, s.mesh.conductivity, b, {threads, &limit}));
        ASSERT_TRUE(jacobianDiagonal(s.problem(), w, s.mesh.conductivity, c, {threads, &limit}));
        jv.push_back(a);
        jtu.push_back(b);
        diagonal.push_back(c);
    }
    for (std::size_t run = 1; run < jv.size(); ++run) {
        EXPECT_TRUE(sameBits(jv[run], jv[0])) << run;
        EXPECT_TRUE(sameBits(jtu[run], jtu[0])) << run;
        EXPECT_TRUE(sameBits(diagonal[run], diagonal[0])) << run;
    }
    const double left = dot(u, jv[0]), right = dot(jtu[0], v);
    EXPECT_NEAR(left, right, 1e-10 * std::fabs(left));
    EXPECT_GT(std::fabs(left), 0);
    // The diagonal is the sum over the rows of J, each row J' e_d.
    const std::vector<DoubleVector> rows = explicitRows(s);
    for (const DoubleVector &row : rows)
        ASSERT_EQ(row.count(), cells);
    for (std::size_t c = 0; c < cells; ++c) {
        double squares = 0;
        for (std::size_t d = 0; d < s.data.count; ++d)
            squares += (w[d] * rows[d][c]) * (w[d] * rows[d][c]);
        ASSERT_NEAR(diagonal[0][c], squares, 1e-10 * squares) << c;
    }
}
