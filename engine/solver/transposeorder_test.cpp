// J' u takes each cell's terms in one order whatever its tiles, lanes and threads: the members by their
// nodes, each member's sum g over its second electrodes in pair order, K g row by row over the non-zero
// terms in column order, its dot with the member's field corner by corner. These tests form that sum one
// cell and one member at a time and hold the product to it bit for bit.
#include "engine/solver/jacobian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/solver/elements.h"
#include "engine/solver/forward.h"
#include "engine/solver/locate.h"
#include "engine/testsupport/solverfixture.h"
#include "engine/testsupport/testsurvey.h"

namespace {

// A line of electrodes over a mesh of several tiles' width, with dipole-dipole, Wenner and scattered
// quadrupoles, so that neighbouring electrodes share some second electrodes and not others. The ground is
// uniform (its fields have no interfaces whose images add terms); the factor t varies from cell to cell.
struct OrderSurvey : TestSurvey {
    explicit OrderSurvey(int count) {
        buildRegularMesh(mesh, paddedAxis(-1, count + 18, 1, 2, 2.0), paddedAxis(-2, 2, 1, 2, 2.0),
                         downAxis(3, 1, 2, 2.0));
        mesh.conductivity.fill(0.01);
        std::mt19937_64 random(5);
        for (int e = 0; e < count; ++e)
            addSurfaceElectrode(electrodes, 1.0 * e, 0.0);
        for (std::int64_t a = 0; a + 3 < count; ++a)
            addQuad(data, a, a + 1, a + 2, a + 3);
        for (std::int64_t a = 0; a + 6 < count; a += 2)
            addQuad(data, a, a + 3, a + 4, a + 6);
        std::uniform_int_distribution<std::int64_t> pick(0, count - 1);
        for (int q = 0; q < 12; ++q) {
            std::int64_t e[4] = {pick(random), pick(random), pick(random), pick(random)};
            if (e[0] != e[1] && e[0] != e[2] && e[0] != e[3] && e[1] != e[2] && e[1] != e[3] && e[2] != e[3])
                addQuad(data, e[0], e[1], e[2], e[3]);
        }
        options.solve.tolerance = 1e-10;
        options.solve.maxIterations = 2000;
    }
    bool forward() {
        JobContext job;
        WorkerLimit limit(4);
        bool ok = false;
        captureConsole([&] {
            ok = runForwardModel(job, options, TxElectrodes::All, ForwardUse::Plain, problem(),
                                 mesh.conductivity, mesh.chargeability, &limit);
        });
        return ok;
    }
};

// J' u of the kept fields one cell and one member at a time (a survey whose reading weights are fixed and
// whose ground has no interfaces, so that the cells' terms are all there is).
std::vector<double> oneAtATime(OrderSurvey &s, const DoubleVector &u, const DoubleVector &factor) {
    const SolverWorkspace &w = s.workspace;
    const ConstPairFields f = pairFields(w);
    const Mesh &mesh = s.mesh;
    const std::size_t electrodes = w.potentials.rows();
    std::vector<std::size_t> members;
    for (std::size_t a = 0; a < electrodes; ++a)
        if (f.pairLength[a] != 0)
            members.push_back(a);
    std::stable_sort(members.begin(), members.end(),
                     [&](std::size_t l, std::size_t r) { return f.electrodeNode[l] < f.electrodeNode[r]; });
    // Each member's weighed second electrodes in pair order, with h[x].
    struct Form {
        const double *field;
        double h;
    };
    std::vector<std::vector<Form>> forms;
    std::vector<const double *> fieldOf;
    for (std::size_t a : members) {
        std::vector<Form> own;
        const auto start = static_cast<std::size_t>(f.pairStart[a]),
                   end = start + static_cast<std::size_t>(f.pairLength[a]);
        for (std::size_t pair = start; pair < end;) {
            const std::int64_t x = f.pairSecond[pair];
            bool weighs = false;
            double h = 0;
            for (; pair < end && f.pairSecond[pair] == x; ++pair) {
                weighs = weighs || f.pairWeight[pair] != 0;
                h += f.pairWeight[pair] * u[static_cast<std::size_t>(f.pairDatum[pair])];
            }
            const DoubleMatrix &reading = w.pointSourceFields ? w.potentials : w.readingFields;
            if (weighs)
                own.push_back({reading.rowData(static_cast<std::size_t>(x)), h});
        }
        if (!own.empty()) {
            forms.push_back(own);
            fieldOf.push_back(w.potentials.rowData(a));
        }
    }
    std::vector<double> result(mesh.conductivity.count());
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t c = mesh.cellColumn(i, j, k);
                std::size_t node[8];
                for (unsigned q = 0; q < 8; ++q)
                    node[q] = mesh.cornerNodeColumn(i, j, k, q);
                const CoefficientPairs &pairs = coefficientPairs(mesh.nodeParity[node[0]] == 1);
                int position[8][8];
                for (auto &row : position)
                    std::fill(std::begin(row), std::end(row), -1);
                for (int n = 0; n < 26; ++n) {
                    position[pairs[n][0]][pairs[n][1]] = n;
                    position[pairs[n][1]][pairs[n][0]] = n;
                }
                const double *coefficient = w.elementMatrices.rowData(c), t = factor[c];
                double value = 0;
                for (std::size_t m = 0; m < forms.size(); ++m) {
                    double g[8], kg[8];
                    for (unsigned q = 0; q < 8; ++q) {
                        g[q] = 0;
                        for (const Form &form : forms[m])
                            g[q] += form.h * form.field[node[q]];
                    }
                    for (unsigned r = 0; r < 8; ++r) {
                        kg[r] = 0;
                        for (unsigned q = 0; q < 8; ++q)
                            if (position[r][q] >= 0)
                                kg[r] += coefficient[position[r][q]] * g[q];
                    }
                    double dot = 0;
                    for (unsigned r = 0; r < 8; ++r)
                        dot += fieldOf[m][node[r]] * kg[r];
                    value -= t * dot;
                }
                result[c] = value;
            }
    return result;
}

bool sameBits(const DoubleVector &a, const std::vector<double> &b) {
    return a.count() == b.size() && std::memcmp(a.data(), b.data(), b.size() * sizeof(double)) == 0;
}

// A random u and cell factors for the survey, and a first product, which computes the reading fields.
bool randomProduct(OrderSurvey &s, unsigned seed, DoubleVector &u, DoubleVector &factor) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    if (!u.allocate(s.data.count) || !factor.allocate(s.mesh.conductivity.count()))
        return false;
    for (std::size_t d = 0; d < s.data.count; ++d)
        u[d] = normal(random);
    for (std::size_t c = 0; c < factor.count(); ++c)
        factor[c] = std::exp(normal(random));
    DoubleVector first;
    return jacobianTransposeTimesVector(s.problem(), u, factor, first);
}

// J' u on every vector unit and each of the thread counts, each to the bit of `expected`.
void expectEveryUnitGives(OrderSurvey &s, const DoubleVector &u, const DoubleVector &factor,
                          const std::vector<double> &expected,
                          std::initializer_list<std::uint64_t> threadCounts, const std::string &what) {
    for (JacobianVectorSteps steps :
         {JacobianVectorSteps::Plain, JacobianVectorSteps::Wide, JacobianVectorSteps::Widest}) {
        setJacobianVectorSteps(steps);
        for (std::uint64_t threads : threadCounts) {
            WorkerLimit limit(threads);
            DoubleVector out;
            ASSERT_TRUE(jacobianTransposeTimesVector(s.problem(), u, factor, out, {threads, &limit}));
            EXPECT_TRUE(sameBits(out, expected))
                << what << "steps " << static_cast<int>(steps) << ", " << threads << " threads";
        }
    }
    setJacobianVectorSteps(JacobianVectorSteps::Widest);
}

TEST(JacobianTransposeOrder, EveryVectorUnitAndThreadCountGivesTheOneAtATimeSum) {
    // 20 electrodes fill two blocks of eight lanes and part of a third; 13 fill one block of eight and
    // leave lanes over in both widths. The last tile of a row of cells is narrower than the others; its
    // nodes are summed in one to four vectors of four, the places past the row's end read and dropped:
    // these meshes end their rows with tiles of 13, 6, 2 and 9 cells (four, two, one and three vectors).
    struct Case {
        int count;
        std::uint64_t seed;
        std::size_t lastCells;
    };
    for (const Case &c : {Case{20, 9, 13}, Case{13, 9, 6}, Case{24, 4, 2}, Case{16, 4, 9}}) {
        OrderSurvey s(c.count);
        ASSERT_GT(s.mesh.cx, 30u) << c.count;
        ASSERT_EQ(s.mesh.cx % 15, c.lastCells) << c.count;
        ASSERT_TRUE(s.forward()) << c.count;
        DoubleVector u, factor;
        ASSERT_TRUE(randomProduct(s, c.seed, u, factor)) << c.count;
        expectEveryUnitGives(s, u, factor, oneAtATime(s, u, factor), {1, 3, 7},
                             std::to_string(c.count) + " electrodes, ");
    }
}

TEST(JacobianTransposeOrder, CellsOfARowWhosePatternsDoNotAlternateTakeEachTheirOwn) {
    // The cells of a row mostly alternate their split patterns; with the parity of one node plane turned
    // over, cells that would share a pattern do not, and each must still take the dot of its own.
    OrderSurvey s(13);
    ASSERT_TRUE(s.forward());
    DoubleVector u, factor;
    ASSERT_TRUE(randomProduct(s, 3, u, factor));
    for (std::size_t k = 0; k < s.mesh.nz; ++k)
        for (std::size_t j = 0; j < s.mesh.ny; ++j)
            s.mesh.nodeParity[s.mesh.nodeColumn(4, j, k)] ^= 1u;
    expectEveryUnitGives(s, u, factor, oneAtATime(s, u, factor), {1, 3}, "");
}

TEST(JacobianTransposeOrder, ANegativeZeroVectorGivesPositiveZeroInEveryCell) {
    // Each cell's value starts from +0 and subtracts its members' terms, so a zero of either sign inside
    // the sums never reaches the result.
    OrderSurvey s(13);
    ASSERT_TRUE(s.forward());
    DoubleVector u, factor;
    ASSERT_TRUE(u.allocate(s.data.count));
    ASSERT_TRUE(factor.allocate(s.mesh.conductivity.count()));
    u.fill(-0.0);
    factor.fill(1.5);
    const std::vector<double> zeros(factor.count(), 0.0);
    for (JacobianVectorSteps steps :
         {JacobianVectorSteps::Plain, JacobianVectorSteps::Wide, JacobianVectorSteps::Widest}) {
        setJacobianVectorSteps(steps);
        DoubleVector out;
        ASSERT_TRUE(jacobianTransposeTimesVector(s.problem(), u, factor, out));
        EXPECT_TRUE(sameBits(out, zeros)) << "steps " << static_cast<int>(steps);
    }
    setJacobianVectorSteps(JacobianVectorSteps::Widest);
}

} // namespace
