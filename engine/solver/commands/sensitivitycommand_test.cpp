/*
 * Runs the sensitivity command on a small synthetic survey and compares the cell values it leaves
 * in the mesh with values rebuilt from the Jacobian. The expectation takes a separate path: a
 * forward run, one transposed product per quadrupole to extract its row, then scaling by the
 * half-space factor and the cell's conductivity. Further tests cover the quadrupole list, failures
 * that must keep the old values, and the bytes saveMesh writes. Quadrupole numbers given to the
 * command count from 1, the data set's columns from 0.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/jacobian.h"
#include "engine/testsupport/scratchfolder.h"
#include "engine/testsupport/solverfixture.h"
#include "engine/testsupport/testsurvey.h"

namespace {

using QuadPositions = std::array<std::int64_t, 4>; // A, B, M, N

// Six surface electrodes, every one used by the five quadrupoles, over a model whose conductivity
// varies from cell to cell; IP modelling is on without a chargeability model, which a sensitivity does
// not need.
const std::vector<QuadPositions> kQuads = {
    {0, 3, 1, 2}, {1, 4, 2, 3}, {0, 1, 2, 3}, {2, 3, 4, 5}, {0, 5, 2, 3}};

struct SensitivitySurvey : TestSurvey {
    // The mesh and its conductivities depend on neither argument, so surveys with different
    // electrodes can be compared cell by cell. The entries of chosen index positions, so each must
    // be below its length.
    explicit SensitivitySurvey(const std::vector<QuadPositions> &chosen = kQuads,
                               const std::vector<int> &positions = {0, 1, 2, 3, 4, 5}) {
        buildRegularMesh(mesh, paddedAxis(-1, 6, 1, 2, 2.0), paddedAxis(-2, 2, 1, 2, 2.0),
                         downAxis(3, 1, 2, 2.0));
        std::mt19937_64 random(3);
        std::uniform_real_distribution<double> spread(-1.0, 1.0);
        // The exponent lies between -1 and 1, which keeps sigma between about 0.0037 and 0.027;
        // the fixed seed repeats the same model in each survey.
        for (double &sigma : mesh.conductivity)
            sigma = 0.01 * std::exp(spread(random));
        mesh.chargeability.fill(-1.0);
        // A filler that differs from the zeros expected when no quadrupole is valid, so a written
        // result can be told from an untouched one.
        mesh.sensitivity.fill(-1.0);
        for (int x : positions)
            addSurfaceElectrode(electrodes, 1.0 * x, 0.0);
        for (const QuadPositions &q : chosen)
            addQuad(data, q[0], q[1], q[2], q[3]);
        // Solver error has to stay well below the 1e-10 relative margin of expectClose, hence the
        // tight tolerance.
        options.solve.tolerance = 1e-12;
        options.solve.maxIterations = 2000;
        options.modelIp = true;
    }

    bool sensitivity(std::vector<std::int64_t> ids, bool absolute, std::string *console = nullptr) {
        SensitivityOptions o;
        o.quadrupoleIds = IndexVector(std::move(ids));
        o.absolute = absolute;
        JobContext job;
        bool ok = false;
        std::string text = captureConsole([&] { ok = generateSensitivity(job, options, o, problem()); });
        if (console)
            *console = text;
        // Failure and cancellation go together: a false answer must leave the job cancelled, and a
        // true one must not.
        EXPECT_EQ(ok, !job.isCancelled());
        return ok;
    }

    // Rows of J (with t = sigma) of every quadrupole of this survey, from its own forward model.
    std::vector<DoubleVector> jacobianRows() {
        JobContext job;
        ForwardOptions plain = options;
        plain.modelIp = false;
        captureConsole([&] {
            EXPECT_TRUE(runForwardModel(job, plain, TxElectrodes::All, ForwardUse::Plain, problem(),
                                        mesh.conductivity, mesh.chargeability));
        });
        std::vector<DoubleVector> rows;
        for (std::size_t d = 0; d < data.count; ++d) {
            DoubleVector unit, row;
            EXPECT_TRUE(unit.allocate(data.count));
            unit.fill(0.0);
            // J transposed times a unit vector is one row of J: for d = 2 of five quadrupoles the
            // vector is (0, 0, 1, 0, 0) and the product holds the third one's derivative for each
            // cell.
            unit[d] = 1;
            EXPECT_TRUE(jacobianTransposeTimesVector(problem(), unit, mesh.conductivity, row));
            rows.push_back(row);
        }
        return rows;
    }
    // -100 K sigma J[d][c] of quadrupole d: the change of its apparent resistivity per unit change of the
    // cell's resistivity, times 100.
    double contribution(const std::vector<DoubleVector> &rows, std::size_t d, std::size_t c) const {
        const double k = halfSpaceFactor(electrodes, data.quadrupoles(0, d), data.quadrupoles(1, d),
                                         data.quadrupoles(2, d), data.quadrupoles(3, d));
        // With rho = 1 / sigma, a derivative by rho is -sigma^2 times the derivative by sigma. One
        // sigma is already inside the row, as jacobianRows passes the conductivity to the product,
        // so one is left to multiply here.
        return -100 * k * mesh.conductivity[c] * rows[d][c];
    }
};

// The margin is relative to the largest wanted magnitude, not to each cell, so tiny values are not
// held to digits the solver cannot give: a largest value of 50 allows 5e-9 everywhere. An
// expectation of nothing but zeros is rejected, as it would leave no margin at all.
void expectClose(const DoubleVector &got, const std::vector<double> &want) {
    ASSERT_EQ(got.count(), want.size());
    double largest = 0;
    for (double w : want)
        largest = std::max(largest, std::fabs(w));
    ASSERT_GT(largest, 0);
    for (std::size_t c = 0; c < want.size(); ++c)
        ASSERT_NEAR(got[c], want[c], 1e-10 * largest) << "cell " << c;
}

TEST(GenerateSensitivity, AllQuadrupolesSumEachOnesAbsoluteContribution) {
    SensitivitySurvey s;
    std::vector<DoubleVector> rows = s.jacobianRows();
    std::vector<double> absolute(s.mesh.conductivity.count()), signedSum(absolute.size());
    for (std::size_t c = 0; c < absolute.size(); ++c)
        for (std::size_t d = 0; d < s.data.count; ++d) {
            absolute[c] += std::fabs(s.contribution(rows, d, c));
            signedSum[c] += s.contribution(rows, d, c);
        }
    // The contributions of different quadrupoles have opposite signs in many cells: there the sum of
    // their magnitudes is not the magnitude of their sum.
    std::size_t cancelling = 0;
    // Contributions of 3 and -1 give a signed sum of 2 against 4 in magnitude, and 2 < 3.96 counts
    // the cell. The 0.99 keeps rounding differences from counting.
    for (std::size_t c = 0; c < absolute.size(); ++c)
        if (std::fabs(signedSum[c]) < 0.99 * absolute[c])
            ++cancelling;
    EXPECT_GT(cancelling, absolute.size() / 10);

    // 0 anywhere chooses every quadrupole and ends the list (99 draws no warning); the flag does not
    // matter with several quadrupoles.
    for (const auto &[ids, flag] : {std::pair{std::vector<std::int64_t>{0}, false},
                                    std::pair{std::vector<std::int64_t>{2, 0, 99}, false},
                                    std::pair{std::vector<std::int64_t>{0}, true}}) {
        std::string console;
        ASSERT_TRUE(s.sensitivity(ids, flag, &console));
        EXPECT_TRUE(linesWith(console, "ERR: ").empty()) << console;
        EXPECT_EQ(console.find("Warning"), std::string::npos);
        expectClose(s.mesh.sensitivity, absolute);
    }
}

TEST(GenerateSensitivity, OneQuadrupoleIsSignedUnlessAbsoluteIsAsked) {
    // Quadrupole 3 (A 0, B 1, M 2, N 3) alone: its own survey of four electrodes gives the expectation.
    SensitivitySurvey s, alone({{0, 1, 2, 3}}, {0, 1, 2, 3});
    std::vector<DoubleVector> rows = alone.jacobianRows();
    std::vector<double> signedValues(s.mesh.conductivity.count()), magnitudes(signedValues.size());
    for (std::size_t c = 0; c < signedValues.size(); ++c) {
        signedValues[c] = alone.contribution(rows, 0, c);
        magnitudes[c] = std::fabs(signedValues[c]);
    }
    ASSERT_TRUE(s.sensitivity({3}, false));
    expectClose(s.mesh.sensitivity, signedValues);
    const DoubleVector once = s.mesh.sensitivity;
    ASSERT_TRUE(s.sensitivity({3, 3}, false)); // chosen once
    // Exact equality: counting the repeated number twice would double the values or turn them into
    // magnitudes.
    EXPECT_TRUE(s.mesh.sensitivity == once);
    ASSERT_TRUE(s.sensitivity({3}, true));
    expectClose(s.mesh.sensitivity, magnitudes);
}

TEST(GenerateSensitivity, InvalidNumbersAreSkippedWithAWarning) {
    SensitivitySurvey s;
    std::string console;
    ASSERT_TRUE(s.sensitivity({7}, false, &console));
    EXPECT_EQ(linesWith(console, "LOG: "),
              std::vector<std::string>{"Warning: Invalid quadrupole ID, skipped"});
    ASSERT_EQ(s.mesh.sensitivity.count(), s.mesh.conductivity.count());
    for (double v : s.mesh.sensitivity)
        ASSERT_EQ(v, 0.0);
}

TEST(GenerateSensitivity, WithoutAUsableModelFailsAndKeepsTheSensitivity) {
    struct Case {
        const char *name;
        void (*spoil)(Mesh &);
        std::vector<std::string> errors;
    };
    // Messages number cells from 1, so index 5 is reported as cell 6 and index 0 as cell 1.
    const Case cases[] = {
        {"no mesh", [](Mesh &m) { m.clear(); }, {"Error: A model is needed to proceed"}},
        {"no cells", [](Mesh &m) { m.conductivity.clear(); }, {"Error: A model is needed to proceed"}},
        {"a conductivity that is not a number",
         [](Mesh &m) { m.conductivity[5] = std::numeric_limits<double>::quiet_NaN(); },
         {"Error: Bad Parameter", "Conductivity of cell 6 is not a finite number above 0"}},
        {"an infinite conductivity",
         [](Mesh &m) { m.conductivity[0] = std::numeric_limits<double>::infinity(); },
         {"Error: Bad Parameter", "Conductivity of cell 1 is not a finite number above 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SensitivitySurvey s;
        c.spoil(s.mesh);
        // Copied after the spoiling, since clearing the mesh may change the sensitivity too; only
        // the command's own effect is compared.
        const DoubleVector before = s.mesh.sensitivity;
        std::string console;
        // 9 is out of range and gives the warning, while 1 is valid, so the failure comes from the
        // model and not from an empty choice.
        EXPECT_FALSE(s.sensitivity({9, 1}, false, &console));
        // The warnings of the list come first.
        EXPECT_EQ(linesWith(console, "LOG: "),
                  std::vector<std::string>{"Warning: Invalid quadrupole ID, skipped"});
        EXPECT_EQ(linesWith(console, "ERR: "), c.errors);
        EXPECT_TRUE(s.mesh.sensitivity == before);
    }
}

TEST(GenerateSensitivity, RemotePoleAmongTheChosenIsABadParameter) {
    SensitivitySurvey s;
    s.data.quadrupoles(1, 2) = -1; // quadrupole 3 becomes pole-dipole
    std::string console;
    EXPECT_FALSE(s.sensitivity({3}, false, &console));
    const std::vector<std::string> errors = linesWith(console, "ERR: ");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "Error: Bad Parameter");
}

// Little-endian fields of a file's bytes.
std::int32_t i32At(const std::string &b, std::size_t at) {
    // Works down from the most significant byte: 2C 01 00 00 gives 0x12C = 300. The unsigned char
    // cast stops bytes from 0x80 up from sign-extending into the bits above, and at() throws if
    // the file is too short.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return static_cast<std::int32_t>(v);
}
double f64At(const std::string &b, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return std::bit_cast<double>(v);
}

TEST(GenerateSensitivity, ReachesTheViewerFilesFourthCellArray) {
    SensitivitySurvey s;
    ASSERT_TRUE(s.sensitivity({0}, false));
    const std::filesystem::path dir = freshTestFolder("sensitivity");
    const std::string path = (dir / "model.vwer").string();
    JobContext job;
    WStringList words;
    words.append(WString("BIN"));
    std::string console = captureConsole([&] {
        EXPECT_TRUE(saveMesh(job, FilePath(WString(path)), s.mesh, s.electrodes, s.data, false, 0, words));
    });
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string b = bytes.str();
    // The cell arrays section: version, cell count, four names, then four values per cell.
    std::size_t at = static_cast<std::size_t>(199 + i32At(b, 316));
    const std::size_t cells = s.mesh.conductivity.count();
    ASSERT_EQ(static_cast<std::size_t>(i32At(b, at + 4)), cells);
    ASSERT_EQ(i32At(b, at + 8), 4);
    at += 12;
    // A name is a four-byte length followed by that many bytes, so a length of 11 advances 15.
    for (int name = 0; name < 4; ++name)
        at += 4 + static_cast<std::size_t>(i32At(b, at));
    // Four doubles make 32 bytes per cell and the fourth starts at byte 24, so the value for c = 2
    // is at offset 88.
    for (std::size_t c = 0; c < cells; ++c)
        ASSERT_EQ(f64At(b, at + 32 * c + 24), s.mesh.sensitivity[c]) << c;
    EXPECT_GT(s.mesh.sensitivity[0], 0);
    std::filesystem::remove_all(dir);
}

} // namespace
