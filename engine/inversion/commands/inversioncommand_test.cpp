// RUNINVERSION on small surveys whose data the engine computed from known models.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config/commands/commands.h"
#include "engine/config/failing_allocation_test.h"
#include "engine/config/settings.h"
#include "engine/config/writer.h"
#include "engine/core/interpreter.h"
#include "engine/core/messagepaths.h"
#include "engine/inversion/commands/commands.h"
#include "engine/inversion/inversionorder.h"
#include "engine/inversion/prepare.h"
#include "engine/mesh/commands/commands.h"
#include "engine/mesh/commands/generate.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/jacobian.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/process.h"
#include "engine/testsupport/scratchfolder.h"
#include "engine/testsupport/solverfixture.h"

namespace {

// Allocations of at least the given size fail while it lives.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes) { failingAllocationSize = bytes; }
    ~FailingAllocations() { failingAllocationSize = std::numeric_limits<std::size_t>::max(); }
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;
};

// Two lines of 8 surface electrodes 2 m apart (y = -1 and y = 1) with dipole-dipole and Wenner
// quadrupoles along the lines and dipole-dipole across them, on a mesh of 1 m cells with a few pads.
class InversionCommand : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngine();
        dir_ = freshTestFolder("invcmd");
        MessagePaths::setOutputBase(WString((dir_ / "run.data").string().c_str()));
        EngineSettings &s = engineSettings();
        s.flatGrid = true;
        s.dimGridX = {1.0};
        s.dimGridY = {1.0};
        s.dimGridZ = {1.0};
        s.foregroundXMin = 0;
        s.foregroundXMax = {14.0};
        s.foregroundYMin = -2;
        s.foregroundYMax = {2.0};
        s.foregroundZMin = -4;
        s.foregroundZMax = {0.0};
        s.depthOfInvestigation = {4.0};
        s.padsXMin = s.padsXMax = s.padsYMin = s.padsYMax = s.padsZMin = {2, 4, 8};
        s.saveIterations = false;
        installForwardCommand();
        installInversionCommand();
        ElectrodeSet &electrodes = globalElectrodes();
        for (int line = 0; line < 2; ++line)
            for (int e = 0; e < 8; ++e)
                addSurfaceElectrode(electrodes, 2.0 * e, line == 0 ? -1.0 : 1.0);
        Dataset &data = globalDataset();
        for (int line = 0; line < 2; ++line) {
            const int o = 8 * line;
            for (int n = 1; n <= 3; ++n)
                for (int a = 0; a + n + 2 < 8; ++a)
                    addQuad(data, o + a, o + a + 1, o + a + n + 1, o + a + n + 2);
            for (int s = 1; s <= 2; ++s)
                for (int a = 0; a + 3 * s < 8; ++a)
                    addQuad(data, o + a, o + a + 3 * s, o + a + s, o + a + 2 * s);
        }
        for (int a = 0; a + 1 < 8; ++a)
            addQuad(data, a, a + 1, 8 + a, 9 + a);
    }
    void TearDown() override {
        engineSettings() = EngineSettings{};
        MessagePaths::setOutputBase(WString());
        freshEngine();
    }

    // The data of a ground of `resistivity` (with a block of `blockResistivity` at x 6..9, y -1..1,
    // z -2..-1 when above 0) and of a uniform chargeability `chargeability` (data units) become the
    // data set's measured values; the mesh is then dropped, so that RUNINVERSION builds it anew from
    // a ground of `start`.
    void computeData(double resistivity, double blockResistivity, double chargeability, double start) {
        EngineSettings &s = engineSettings();
        s.backgroundRes = {resistivity};
        if (blockResistivity > 0)
            s.resAnomalyBoxes.appendColumn({0, 6, 9, -1, 1, -2, -1, blockResistivity});
        const bool ip = s.modelIp;
        s.modelIp = chargeability > 0;
        Mesh &mesh = globalMesh();
        JobContext job;
        std::string console = captureConsole([&] {
            ASSERT_TRUE(generateMesh(job, globalTopography(), globalElectrodes(), mesh));
            mesh.chargeability.fill(chargeability / s.dataIpScale);
            ASSERT_TRUE(runForwardCommand(job));
        });
        ASSERT_FALSE(job.isCancelled()) << console;
        if (blockResistivity > 0) {
            ASSERT_EQ(std::count(mesh.conductivity.begin(), mesh.conductivity.end(), 1 / blockResistivity),
                      6);
        }
        Dataset &data = globalDataset();
        SolverWorkspace &w = globalWorkspace();
        for (std::size_t q = 0; q < data.count; ++q) {
            data.resistance[q] = w.calcResistance[q];
            if (chargeability > 0)
                data.chargeability[q] = -(w.calcIpResponse[q] / w.calcResistance[q]) * s.dataIpScale;
        }
        s.modelIp = ip;
        s.resAnomalyBoxes = DoubleMatrix();
        s.backgroundRes = {start};
        mesh.clear();
        w.clear();
    }

    // Runs RUNINVERSION; answers its console.
    std::string runInversion(bool &ok) {
        WStringList words;
        words.append(WString("RUNINVERSION"));
        JobContext job;
        return captureConsole([&] { ok = executeCommand(words, job); });
    }

    // RUNINVERSION for one iteration that tries two roughness factors, on computeData's 100 and 10 ohm m.
    std::string runTwoTrialIteration(bool &ok) {
        computeData(100, 10, 0, 100);
        EngineSettings &s = engineSettings();
        s.roughTrialsIter = {3, 1};
        s.maxNumIterationsRho = 1;
        return runInversion(ok);
    }

    // The value of the last LOG line that starts with `label`.
    static double lastValue(const std::string &console, const std::string &label) {
        double value = NAN;
        for (const std::string &line : linesWith(console, "LOG: "))
            if (line.rfind(label, 0) == 0)
                value = std::stod(line.substr(label.size()));
        return value;
    }

    // The centre of a cell.
    static std::array<double, 3> centre(const Mesh &mesh, std::size_t cell) {
        std::array<double, 3> c{};
        for (unsigned corner = 0; corner < 8; ++corner)
            for (unsigned axis = 0; axis < 3; ++axis)
                c[axis] += mesh.nodes(axis, static_cast<std::size_t>(mesh.cellCorners(corner, cell))) / 8;
        return c;
    }

    std::filesystem::path dir_;
};

TEST_F(InversionCommand, UniformGroundFromAStartThreeTimesOff) {
    computeData(100, 0, 0, 300);
    // The inner solves run closer to convergence than the default 15 iterations take them, which on so
    // few data leave the model rough by up to 10 %.
    engineSettings().maxInternalPcgRho = 30;
    bool ok = false;
    const std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    std::vector<std::string> logs = linesWith(console, "LOG: ");
    EXPECT_EQ(logs.back(), "Inversion Correctly Run");
    EXPECT_LT(lastValue(console, "Data Resid= "), static_cast<double>(globalDataset().count));
    const Mesh &mesh = globalMesh();
    std::size_t checked = 0;
    for (std::size_t c = 0; c < mesh.conductivity.count(); ++c) {
        std::array<double, 3> at = centre(mesh, c);
        if (at[0] > 0 && at[0] < 14 && at[1] > -2 && at[1] < 2 && at[2] > -2) {
            EXPECT_NEAR(1 / mesh.conductivity[c], 100, 3) << "cell " << c;

            ++checked;
        }
    }
    EXPECT_EQ(checked, 14u * 4 * 2);
    // Without IP modelling nothing of IP is calculated.
    const SolverWorkspace &w = globalWorkspace();
    for (std::size_t q = 0; q < globalDataset().count; ++q) {
        EXPECT_EQ(w.calcIpResponse[q], -1);
        EXPECT_EQ(w.calcIpInvStd[q], -1);
    }
}

TEST_F(InversionCommand, ADataSetWithoutQuadrupolesChangesNothing) {
    globalDataset().clear();
    bool ok = false;
    const std::string console = runInversion(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(
        linesWith(console, "LOG: "),
        (std::vector<std::string>{"RUNINVERSION ", "0/0 quadrupoles removed", "Inversion Correctly Run"}));
    EXPECT_EQ(globalMesh().cellCorners.columns(), 0u);
}

TEST_F(InversionCommand, ConductiveBlockGivesItsMinimumInsideTheBlock) {
    computeData(100, 10, 0, 100);
    bool ok = false;
    const std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    const Mesh &mesh = globalMesh();
    const auto lowest = static_cast<std::size_t>(
        std::max_element(mesh.conductivity.begin(), mesh.conductivity.end()) - mesh.conductivity.begin());
    std::array<double, 3> at = centre(mesh, lowest);
    // Inside the block x 6..9, y -1..1, z -2..-1, or within one cell of it.
    EXPECT_GT(at[0], 5);
    EXPECT_LT(at[0], 10);
    EXPECT_GT(at[1], -2);
    EXPECT_LT(at[1], 2);
    EXPECT_GT(at[2], -3);
    EXPECT_LT(at[2], 0);
    EXPECT_LT(1 / mesh.conductivity[lowest], 80);
}

TEST_F(InversionCommand, ElectrodeRowOrderChangesNoModelValue) {
    // The block's data inverted with the electrode rows as given and reversed: every cell of the model
    // is the same to the bit.
    computeData(100, 10, 0, 100);
    ElectrodeSet &electrodes = globalElectrodes();
    const std::size_t count = electrodes.count;
    std::vector<std::array<double, 3>> positions;
    for (std::size_t e = 0; e < count; ++e)
        positions.push_back({electrodes.x[e], electrodes.y[e], electrodes.z[e]});
    Dataset &data = globalDataset();
    const Dataset measured = data;
    bool ok = false;
    std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    const DoubleVector given = globalMesh().conductivity;

    globalMesh().clear();
    globalWorkspace().clear();
    electrodes = ElectrodeSet();
    for (std::size_t e = count; e-- > 0;)
        addSurfaceElectrode(electrodes, positions[e][0], positions[e][1], positions[e][2]);
    data = measured;
    for (std::size_t q = 0; q < data.count; ++q)
        for (std::size_t slot = 0; slot < 4; ++slot)
            data.quadrupoles(slot, q) = static_cast<std::int64_t>(count - 1) - measured.quadrupoles(slot, q);
    console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    const DoubleVector &reversed = globalMesh().conductivity;
    EXPECT_TRUE(reversed == given);
}

// The codes of the coded lines in order, a run of IPT lines written once as IPTxN.
std::vector<std::string> codeSequence(const std::string &console) {
    std::vector<std::string> codes;
    std::istringstream lines(console);
    std::size_t iptRun = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::string code = line.substr(0, line.find(':'));
        if (code != "IDR" && code != "IIT" && code != "IPT" && code != "IRW" && code != "IDP" &&
            code != "ISP")
            continue;
        if (code == "IPT") {
            ++iptRun;
            continue;
        }
        if (iptRun > 0)
            codes.push_back("IPTx" + std::to_string(iptRun));
        iptRun = 0;
        codes.push_back(code);
    }
    return codes;
}

// The LOG lines of the inversion with their numbers left out; the rows of the inner solver's table, the
// reweighting factors and the forward solve's lines are dropped.
std::vector<std::string> logShape(const std::string &console) {
    std::vector<std::string> out;
    for (std::string line : linesWith(console, "LOG: ")) {
        if (line.empty() || line[0] == ' ' || line.rfind("Electrode:", 0) == 0 ||
            line.rfind("Started PCG", 0) == 0)
            continue;
        line = std::regex_replace(line, std::regex(R"(-?[0-9][0-9./]*)"), "");
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        out.push_back(line);
    }
    return out;
}

TEST_F(InversionCommand, LinesComeInTheirOrderAndIterationFilesOnlyWhenAsked) {
    computeData(100, 0, 0, 300);
    EngineSettings &s = engineSettings();
    s.roughTrialsIter = {2, 1};
    s.maxNumIterationsRho = 2;
    s.maxInternalPcgRho = 3;
    s.invPcgToleranceRho = 0;  // every inner solve runs its 3 iterations
    s.resNoisePercent = 0.001; // never fitted within 2 iterations
    s.saveIterations = true;
    s.forwMaxIterations = 2000; // some fields of the second iteration's trial model take more than 400
    bool ok = false;
    std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    const std::vector<std::string> trial{"IIT", "IPTx3", "IDR", "IDP"}, start{"IDR"},
        end{"IDP", "ISP", "IRW"};
    std::vector<std::string> want{"IDP"};
    for (const auto &part : {start, trial, trial, end, start, trial, end})
        want.insert(want.end(), part.begin(), part.end());
    EXPECT_EQ(codeSequence(console), want);
    const std::vector<std::string> trialLines{
        "Iteration:", "Trial:", "Trial Roughness Factor:", "Computing Trial Resid..."};
    std::vector<std::string> lines{"RUNINVERSION", "quadrupoles removed", "Resistivity Inversion Started",
                                   "Computing Initial Resid...", "Initial Resid="};
    auto add = [&lines](const std::vector<std::string> &part) {
        lines.insert(lines.end(), part.begin(), part.end());
    };
    add(trialLines);
    add({"New Data Resid"});
    add(trialLines);
    add({"New Data Resid", "The New Resid looks smaller", "Old Data Resid", "Completed Iteration",
         "Computing Iteration Resid...", "Roughness Factor=", "Data Resid=", "Reweight for next iteration:"});
    add(trialLines);
    add({"New Data Resid", "Completed Iteration", "Computing Iteration Resid...", "Roughness Factor=",
         "Data Resid=", "Reweight for next iteration:", "Resistivity Inversion Completed",
         "Inversion completed", "Inversion Correctly Run"});
    std::vector<std::string> shape = logShape(console);
    // The second trial's misfit may be the smaller or the bigger one.
    for (std::string &line : shape)
        if (line == "The New Resid looks bigger")
            line = "The New Resid looks smaller";
    EXPECT_EQ(shape, lines);
    std::vector<std::string> isp = linesWith(console, "ISP: ");
    EXPECT_EQ(isp, (std::vector<std::string>{"\"" + (dir_ / "run_Rho_Iter_1.vwer").string() + "\"",
                                             "\"" + (dir_ / "run_Rho_Iter_2.vwer").string() + "\""}));

    // Without either flag no file is written.
    s.saveIterations = false;
    s.maxNumIterationsRho = 1;
    globalMesh().clear();
    std::filesystem::remove(dir_ / "run_Rho_Iter_1.vwer");
    console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    EXPECT_TRUE(linesWith(console, "ISP: ").empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "run_Rho_Iter_1.vwer"));
}

TEST_F(InversionCommand, IpPhaseFollowsAndRecoversAHomogeneousChargeability) {
    computeData(100, 0, 20, 100);
    EngineSettings &s = engineSettings();
    s.modelIp = true;
    s.backgroundIp = {5};
    s.maxInternalPcgIp = 60; // the inner solves close to convergence
    Dataset &data = globalDataset();
    data.chargeability[3] = -1; // absent: not fitted, never a voltage
    bool ok = false;
    const std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    const std::vector<std::string> logs = linesWith(console, "LOG: ");
    auto at = [&logs](const std::string &text) {
        return std::find(logs.begin(), logs.end(), text) - logs.begin();
    };
    EXPECT_LT(at("Resistivity Inversion Completed"), at("IP Inversion Started"));
    EXPECT_LT(at("IP Inversion Started"), at("IP Inversion Completed"));
    EXPECT_LT(at("IP Inversion Completed"), at("Inversion completed"));
    EXPECT_LT(at("Inversion completed"), static_cast<std::ptrdiff_t>(logs.size()));

    const Mesh &mesh = globalMesh();
    for (std::size_t c = 0; c < mesh.chargeability.count(); ++c) {
        std::array<double, 3> p = centre(mesh, c);
        if (p[0] > 0 && p[0] < 14 && p[1] > -2 && p[1] < 2 && p[2] > -2) {
            EXPECT_NEAR(mesh.chargeability[c] * s.dataIpScale, 20, 0.2) << "cell " << c;
        }
    }
    const SolverWorkspace &w = globalWorkspace();
    ASSERT_EQ(w.calcIpResponse.count(), data.count);
    for (std::size_t q = 0; q < data.count; ++q) {
        const double m = -(w.calcIpResponse[q] / w.calcResistance[q]) * s.dataIpScale;
        EXPECT_NEAR(m, 20, 0.2) << "quadrupole " << q;
        if (q != 3) {
            EXPECT_GT(data.chargeabilityStd[q], 0) << q;
        }
    }
    EXPECT_EQ(data.chargeability[3], -1);
    EXPECT_EQ(data.chargeabilityStd[3], -1);
    EXPECT_EQ(w.calcIpInvStd[3], 0);
}

// Absent values weigh nothing: the inversion goes exactly as with those quadrupoles skipped.
TEST_F(InversionCommand, AbsentValuesAreNotFitted) {
    computeData(100, 10, 0, 100);
    // So that the first iteration's misfit lies between the number of present values and the number of
    // quadrupoles: counting the absent ones would stop the inversion there.
    engineSettings().resNoisePercent = 1.5;
    const Dataset measured = globalDataset();
    auto invert = [&](bool skipped, std::ptrdiff_t &iterations) {
        globalDataset() = measured;
        for (std::size_t q = 0; q < measured.count; q += 2) {
            if (skipped)
                globalDataset().skip[q] = 1;
            else
                globalDataset().resistance[q] = -1;
        }
        globalMesh().clear();
        bool ok = false;
        const std::string console = runInversion(ok);
        EXPECT_TRUE(ok) << console;
        const std::vector<std::string> logs = linesWith(console, "LOG: ");
        iterations = std::count_if(logs.begin(), logs.end(), [](const std::string &l) {
            return l.rfind("Completed Iteration", 0) == 0;
        });
        return globalMesh().conductivity;
    };
    std::ptrdiff_t withAbsent = 0, withSkipped = 0;
    const DoubleVector absent = invert(false, withAbsent);
    const SolverWorkspace &w = globalWorkspace();
    EXPECT_EQ(w.calcResistanceInvStd[0], 0);
    EXPECT_GT(w.calcResistanceInvStd[1], 0);
    EXPECT_NE(w.calcResistance[0], -1); // calculated all the same
    const DoubleVector skipped = invert(true, withSkipped);
    // A skipped quadrupole has no calculated value, weight or deviation.
    EXPECT_EQ(w.calcResistance[0], -1);
    EXPECT_EQ(w.calcResistanceInvStd[0], -1);
    EXPECT_EQ(globalDataset().resistanceStd[0], -1);
    EXPECT_GT(globalDataset().resistanceStd[1], 0);
    EXPECT_EQ(withAbsent, 2);
    EXPECT_EQ(withSkipped, 2);
    ASSERT_EQ(absent.count(), skipped.count());
    // The same up to the rounding of sums taken in another order.
    for (std::size_t c = 0; c < absent.count(); ++c)
        ASSERT_NEAR(absent[c], skipped[c], 1e-4 * skipped[c]) << "cell " << c;
}

// 100 ohm m over 1000 ohm m below 2 m: its face is an interface whose images the forward model reads
// (layerimages.h). RUNFORWARDMODEL's values (with a uniform chargeability `chargeability` in data units,
// when above 0) become the measured data, and the mesh keeps the ground.
void computeLayeredData(double chargeability = 0) {
    EngineSettings &s = engineSettings();
    s.backgroundRes = {100.0};
    s.resAnomalyBoxes.appendColumn({0, -1e5, 1e5, -1e5, 1e5, -1e5, -2, 1000});
    s.modelIp = chargeability > 0;
    JobContext job;
    const std::string console = captureConsole([&] {
        ASSERT_TRUE(generateMesh(job, globalTopography(), globalElectrodes(), globalMesh()));
        globalMesh().chargeability.fill(chargeability / s.dataIpScale);
        ASSERT_TRUE(runForwardCommand(job));
    });
    ASSERT_FALSE(job.isCancelled()) << console;
    ASSERT_TRUE(globalWorkspace().fieldOptions.layerImages);
    Dataset &data = globalDataset();
    const SolverWorkspace &w = globalWorkspace();
    for (std::size_t q = 0; q < data.count; ++q) {
        data.resistance[q] = w.calcResistance[q];
        if (chargeability > 0)
            data.chargeability[q] = -(w.calcIpResponse[q] / w.calcResistance[q]) * s.dataIpScale;
    }
    s.resAnomalyBoxes = DoubleMatrix();
}

// The last "Data Resid= " of a console (the initial one when no iteration ran).
double lastLoggedMisfit(const std::string &console) {
    double phi = -1;
    for (const std::string &line : linesWith(console, "LOG: "))
        for (const char *key : {"Data Resid= ", "Initial Resid= "})
            if (line.rfind(key, 0) == 0)
                phi = std::stod(line.substr(std::strlen(key)));
    return phi;
}

// An inversion reads a model as RUNFORWARDMODEL does: with no iteration the values and IP responses it
// saves for its start, a layered ground, are RUNFORWARDMODEL's to the solver's tolerance (the values were
// some 10 % apart when the inversion left out the images), and its reading of the start's fit is theirs.
TEST_F(InversionCommand, WithNoIterationTheSavedValuesOfALayeredStartAreTheForwardModels) {
    computeLayeredData(20);
    const DoubleVector forward = globalWorkspace().calcResistance,
                       forwardIp = globalWorkspace().calcIpResponse;
    engineSettings().maxNumIterationsRho = 0;
    engineSettings().maxNumIterationsIp = 0;
    globalWorkspace().clear(); // no earlier fields to start from: the same solves as RUNFORWARDMODEL's
    bool ok = false;
    const std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    EXPECT_NE(console.find("IP Inversion Started"), std::string::npos);
    const SolverWorkspace &w = globalWorkspace();
    ASSERT_EQ(w.calcResistance.count(), forward.count());
    ASSERT_EQ(w.calcIpResponse.count(), forwardIp.count());
    for (std::size_t q = 0; q < forward.count(); ++q) {
        EXPECT_NEAR(w.calcResistance[q], forward[q], 1e-6 * std::fabs(forward[q])) << "quadrupole " << q;
        EXPECT_NEAR(w.calcIpResponse[q], forwardIp[q], 1e-6 * std::fabs(forwardIp[q])) << "quadrupole " << q;
    }
    EXPECT_LT(lastLoggedMisfit(console), 1e-6);
}

// Inverting RUNFORWARDMODEL's own noise-free data of the layered ground from a uniform start: the misfit
// the inversion reports for its final model is the one RUNFORWARDMODEL's values of that model give.
TEST_F(InversionCommand, TheReportedMisfitIsTheForwardModelsOnTheSavedModel) {
    computeLayeredData();
    EngineSettings &s = engineSettings();
    globalMesh().clear();
    globalWorkspace().clear();
    s.maxNumIterationsRho = 3;
    s.resNoisePercent = 0.2; // not fitted within the iterations
    s.useRobustInv = false;
    bool ok = false;
    const std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    const double reported = lastLoggedMisfit(console);
    const Dataset &data = globalDataset();
    const DoubleVector weights = globalWorkspace().calcResistanceInvStd;
    JobContext job;
    captureConsole([&] { ASSERT_TRUE(runForwardCommand(job)); });
    const DoubleVector &values = globalWorkspace().calcResistance;
    ASSERT_EQ(weights.count(), data.count);
    double phi = 0;
    for (std::size_t q = 0; q < data.count; ++q) {
        const double r = (data.resistance[q] - values[q]) * weights[q];
        phi += r * r;
    }
    EXPECT_GT(reported, 0) << console;
    EXPECT_NEAR(phi, reported, 1e-3 * reported) << console;
}

// With several trials the accepted one keeps its fields: the repeat solves only the electrodes the
// trials left out (here one in no quadrupole), and the fields and values the run ends with are those of a
// whole forward model of the final model.
TEST_F(InversionCommand, TheAcceptedTrialKeepsItsFields) {
    addSurfaceElectrode(globalElectrodes(), 7, 0);
    bool ok = false;
    const std::string console = runTwoTrialIteration(ok);
    EngineSettings &s = engineSettings();
    ASSERT_TRUE(ok) << console;
    // The FME lines of the whole run, split at "Computing Iteration Resid...": the trials' and the
    // repeat's.
    std::size_t trialSolves = 0, repeatSolves = 0;
    bool repeat = false;
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Computing Iteration Resid") != std::string::npos)
            repeat = true;
        else if (line.rfind("IIT: ", 0) == 0)
            trialSolves = 0;
        else if (line.rfind("FME: ", 0) == 0)
            ++(repeat ? repeatSolves : trialSolves);
    }
    const std::size_t electrodes = globalElectrodes().count;
    EXPECT_GT(trialSolves, 0u);
    EXPECT_LT(trialSolves, electrodes);
    EXPECT_EQ(repeatSolves, electrodes - trialSolves) << "only the electrodes the trials left out";

    SolverWorkspace &w = globalWorkspace();
    const DoubleMatrix fields = w.potentials;
    const DoubleVector values = w.calcResistance;
    // The workspace holds the survey in the inversion's order.
    InversionOrder order;
    ASSERT_TRUE(orderForInversion(globalElectrodes(), globalDataset(), order));
    const SurveyProblem ordered{order.electrodes, order.dataset, globalTopography(), globalMesh(), w};
    // The sensitivities follow the accepted model too: its point-source fields are solved afresh.
    const DoubleVector &sigma = globalMesh().conductivity;
    DoubleVector ones, keptProduct, product;
    ASSERT_TRUE(ones.allocate(sigma.count()));
    ones.fill(1.0);
    ASSERT_TRUE(jacobianTimesVector(ordered, sigma, ones, keptProduct));
    // A whole solve of the accepted model as the inversion reads it (its pairs keep one reading
    // throughout the run).
    JobContext job;
    captureConsole([&] {
        ASSERT_TRUE(runForwardModel(job, forwardOptions(s), TxElectrodes::All, ForwardUse::InInversion,
                                    ordered, globalMesh().conductivity, globalMesh().chargeability));
    });
    w.readingFieldsCurrent = false; // solved again for the products below, whatever the run left
    ASSERT_TRUE(jacobianTimesVector(ordered, sigma, ones, product));
    ASSERT_EQ(keptProduct.count(), product.count());
    for (std::size_t q = 0; q < product.count(); ++q)
        EXPECT_NEAR(keptProduct[q], product[q], 1e-4 * std::fabs(product[q])) << q;
    DoubleVector solved;
    ASSERT_TRUE(toUserOrder(w.calcResistance, order, solved));
    ASSERT_EQ(values.count(), solved.count());
    for (std::size_t q = 0; q < values.count(); ++q)
        EXPECT_NEAR(values[q], solved[q], 1e-4 * std::fabs(solved[q])) << q;
    ASSERT_EQ(fields.rows(), w.potentials.rows());
    ASSERT_EQ(fields.columns(), w.potentials.columns());
    for (std::size_t e = 0; e < fields.rows(); ++e) {
        double largest = 0, worst = 0;
        for (std::size_t i = 0; i < fields.columns(); ++i) {
            largest = std::max(largest, std::fabs(w.potentials(e, i)));
            worst = std::max(worst, std::fabs(fields(e, i) - w.potentials(e, i)));
        }
        EXPECT_LT(worst, 1e-4 * largest) << "electrode " << e + 1;
    }
}

TEST_F(InversionCommand, NonFiniteMisfitStopsTheInversion) {
    computeData(100, 0, 0, 100);
    engineSettings().resNoiseConstant = 0;
    globalDataset().resistance[5] = 0; // a deviation of 0: an infinite weight
    bool ok = true;
    const std::string console = runInversion(ok);
    EXPECT_FALSE(ok) << console;
    EXPECT_EQ(linesWith(console, "ERR: "),
              (std::vector<std::string>{"Error: Bad Parameter",
                                        "The data misfit of the inversion is not a finite number"}));
    EXPECT_EQ(console.find("Inversion Correctly Run"), std::string::npos);
}

// A first roughness factor far too small lets the steps overshoot until an iteration finds no better
// model: the model it stops with keeps the one misfit the log gave it, and the warning says on which
// weights its trials were measured.
TEST_F(InversionCommand, AStopWithoutImprovementKeepsTheMisfitOfItsModel) {
    computeData(100, 10, 0, 100);
    EngineSettings &s = engineSettings();
    s.initialRoughRho = 0.0001;
    s.roughTrialsIter = {1};
    s.resNoisePercent = 0.5;
    s.maxNumIterationsRho = 8;
    bool ok = false;
    const std::string console = runInversion(ok);
    ASSERT_TRUE(ok) << console;
    const std::vector<std::string> logs = linesWith(console, "LOG: ");
    const std::regex stop(R"(Warning: Iteration (\d+) found no model with a smaller data misfit \((.*)\), )"
                          R"(the inversion stops with the model of iteration (\d+))");
    std::smatch found;
    auto at = logs.begin();
    for (; at != logs.end(); ++at)
        if (std::regex_match(*at, found, stop))
            break;
    ASSERT_NE(at, logs.end()) << console;
    const std::string model = found[3].str();
    ASSERT_GE(std::stoi(model), 1) << "the stop comes after a reweighted iteration";
    EXPECT_EQ(found[2].str().rfind("on the data reweighted after iteration " + model + ", best trial ", 0),
              0u)
        << *at;
    // The misfit of the model's own iteration, and the only one the log gives for it.
    std::string ownMisfit;
    for (auto line = logs.begin(); line != at; ++line)
        if (*line == "Completed Iteration " + model)
            for (auto next = line; next != at && ownMisfit.empty(); ++next)
                if (next->rfind("Data Resid= ", 0) == 0)
                    ownMisfit = *next;
    ASSERT_FALSE(ownMisfit.empty());
    std::vector<std::string> after;
    for (auto line = at; line != logs.end(); ++line)
        if (line->rfind("Data Resid= ", 0) == 0)
            after.push_back(*line);
    EXPECT_EQ(after, std::vector<std::string>{ownMisfit});
}

// A relaxation factor this far beyond 2 (which the settings' reader refuses) makes the forward
// preconditioner's sweeps overflow: every solve that has to iterate ends without a finite answer. The
// uniform start needs no iteration, so the first trial is the first solve without an answer.
constexpr double kOverflowingRelaxation = 1e300;

// The run fails with the error line, never the success line; the model of the last good iteration (the
// start) and its data stay, and the script's saving lines still write them while its other lines are
// skipped.
TEST_F(InversionCommand, ASolveWithoutAnAnswerKeepsTheLastGoodModelForTheSavingLines) {
    computeData(100, 10, 0, 100);
    installMeshFileCommands();
    installSaveCommand();
    engineSettings().forwSsorOmega = kOverflowingRelaxation;
    const std::filesystem::path script = dir_ / "script.txt", model = dir_ / "model.vwer",
                                data = dir_ / "out.data";
    std::ofstream(script, std::ios::binary)
        << "RUNINVERSION\r\nRUNFORWARDMODEL\r\nSAVEMESH \"" << model.string()
        << "\" BOUNDS BIN\r\nSAVECONFIGURATION \"" << data.string() << "\" V1\r\n";
    WStringList words;
    words.append(WString("RUNSCRIPT"));
    words.append(WString(script.string().c_str()));
    JobContext job;
    bool ok = true;
    const std::string console = captureConsole([&] { ok = runScript(job, words); });
    EXPECT_FALSE(ok) << console;
    EXPECT_TRUE(job.isCancelled()) << "a failed run ends as failed runs do";
    const std::vector<std::string> errors = linesWith(console, "ERR: ");
    ASSERT_GE(errors.size(), 3u) << console;
    EXPECT_EQ(errors.end()[-3].rfind("Error: Forward model, no finite solution for electrode ", 0), 0u);
    EXPECT_EQ(errors.end()[-2], "Error: The inversion stops with the model of the start");
    EXPECT_EQ(errors.back(), "Script Finished (error)");
    const std::vector<std::string> logs = linesWith(console, "LOG: ");
    for (const char *absent : {"Inversion Correctly Run", "Inversion completed", "RUNFORWARDMODEL "})
        EXPECT_EQ(std::find(logs.begin(), logs.end(), absent), logs.end()) << absent;
    for (const char *present : {"Mesh Correctly Saved", "Configuration Correctly Saved"})
        EXPECT_NE(std::find(logs.begin(), logs.end(), present), logs.end()) << present;
    EXPECT_TRUE(std::filesystem::exists(model));
    EXPECT_TRUE(std::filesystem::exists(data));
    for (double conductivity : globalMesh().conductivity)
        ASSERT_NEAR(conductivity, 0.01, 1e-15);
    std::filesystem::remove(script);
    std::filesystem::remove(model);
    std::filesystem::remove(data);
}

// A solve without an answer after two iterations (the reading fields of the third): the phase ends with
// the second iteration's model, as its iteration file holds it, and with that model's data.
TEST_F(InversionCommand, ASolveWithoutAnAnswerAfterAnIterationKeepsThatIterationsModel) {
    computeData(100, 10, 0, 100);
    engineSettings().resNoisePercent = 0.001; // never fitted within the iterations
    InversionOptions options = inversionOptions(engineSettings());
    DoubleVector secondModel;
    options.saveIteration = [&](std::uint64_t iteration, bool, const DoubleVector &conductivity,
                                const DoubleVector &, const Dataset &, JobContext &) {
        if (iteration == 1) {
            EXPECT_TRUE(secondModel.assign(conductivity));
            options.forward.solve.ssorOmega = kOverflowingRelaxation;
        }
        return true;
    };
    JobContext job;
    bool ok = true;
    const std::string console =
        captureConsole([&] { ok = ::runInversion(job, options, globalSurveyProblem(), globalInversion()); });
    EXPECT_FALSE(ok) << console;
    EXPECT_FALSE(job.isCancelled());
    EXPECT_EQ(linesWith(console, "ERR: ").back(), "Error: The inversion stops with the model of iteration 2")
        << console;
    ASSERT_EQ(globalMesh().conductivity.count(), secondModel.count());
    EXPECT_EQ(globalMesh().conductivity, secondModel);
    // The data written back are those of that model, as the inversion reads its pairs.
    const std::vector<double> kept(globalWorkspace().calcResistance.begin(),
                                   globalWorkspace().calcResistance.end());
    JobContext again;
    options.forward.solve.ssorOmega = forwardOptions(engineSettings()).solve.ssorOmega;
    ASSERT_TRUE(captureConsole([&] {
                    EXPECT_TRUE(runForwardModel(again, options.forward, TxElectrodes::All,
                                                ForwardUse::InInversion, globalSurveyProblem(),
                                                globalMesh().conductivity, globalMesh().chargeability));
                }).find("ERR: ") == std::string::npos);
    ASSERT_EQ(globalWorkspace().calcResistance.count(), kept.size());
    for (std::size_t q = 0; q < kept.size(); ++q)
        EXPECT_NEAR(kept[q], globalWorkspace().calcResistance[q], 1e-4 * std::fabs(kept[q])) << q;
}

TEST_F(InversionCommand, MemoryShortageInPreparationOrWriteBackFailsTheCommand) {
    computeData(100, 0, 0, 100);
    JobContext job;
    captureConsole(
        [&] { ASSERT_TRUE(generateMesh(job, globalTopography(), globalElectrodes(), globalMesh())); });
    const DoubleVector start = globalMesh().conductivity;
    // The starting model's copy (a cell vector) cannot be had.
    bool ok = true;
    std::string console;
    {
        FailingAllocations fail(start.count() * sizeof(double));
        console = runInversion(ok);
    }
    EXPECT_FALSE(ok) << console;
    EXPECT_EQ(linesWith(console, "ERR: "), std::vector<std::string>{"Error: Memory"});
    EXPECT_EQ(console.find("Inversion Correctly Run"), std::string::npos);

    // Many skipped quadrupoles: only the results' write-back needs vectors of their length.
    Dataset &data = globalDataset();
    const std::size_t used = data.count;
    for (std::size_t q = 0; q < 100000; ++q)
        addQuad(data, 0, 1, 2, 3);
    for (std::size_t q = used; q < data.count; ++q)
        data.skip[q] = 1;
    {
        FailingAllocations fail(data.count * sizeof(double) - 1);
        console = runInversion(ok);
    }
    EXPECT_FALSE(ok) << console;
    EXPECT_EQ(linesWith(console, "ERR: "), std::vector<std::string>{"Error: Memory"});
    EXPECT_NE(console.find("Inversion completed"), std::string::npos);
    EXPECT_EQ(console.find("Inversion Correctly Run"), std::string::npos);
    EXPECT_EQ(globalMesh().conductivity, start);
}

// The iteration files and the data file of a run on 1 and on 8 worker threads are the same bytes but the
// date line (and the line that records the thread count).
TEST(InversionThreads, FilesDoNotDependOnTheThreadCount) {
    std::filesystem::path dir = freshTestFolder("invthreads");
    auto survey = [](int cores) {
        std::ostringstream out;
        out << "#Quarvo_VRK\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
               "#elec_z_col= 5\r\n#data_res_col= 10\r\n#flat_grid= 1\r\n#dim_grid_x= 1\r\n#dim_grid_y= 1\r\n"
               "#dim_grid_z= 1\r\n#foreground_x_min= 0\r\n#foreground_x_max= 14\r\n#foreground_y_min= -2\r\n"
               "#foreground_y_max= 2\r\n#foreground_z_min= -4\r\n#foreground_z_max= 0\r\n"
               "#depth_of_investigation= 4\r\n#pads_x_min= 2 4\r\n#pads_x_max= 2 4\r\n#pads_y_min= 2 4\r\n"
               "#pads_y_max= 2 4\r\n#pads_z_min= 2 4\r\n#max_num_iterations_rho= 2\r\n#rough_trials_iter= 2 "
               "1\r\n"
               "#save_full_mesh= 1\r\n#pc_num_core= "
            << cores << "\r\n\r\n#elec_start\r\n";
        for (int line = 0; line < 2; ++line)
            for (int e = 1; e <= 8; ++e)
                out << "L" << line << "\t" << e << "\t" << 2 * (e - 1) << "\t" << (line == 0 ? -1 : 1)
                    << "\t0\r\n";
        out << "#elec_end\r\n#data_start\r\n";
        int id = 0;
        for (int line = 0; line < 2; ++line)
            for (int n = 1; n <= 3; ++n)
                for (int a = 1; a + n + 2 <= 8; ++a) {
                    ++id;
                    // A half-space of 100 ohm m with some 20 % of made-up structure: more than one iteration.
                    const double am = 2.0 * (n + 1), an = 2.0 * (n + 2), bm = 2.0 * n, bn = am;
                    const double k = 2 * 3.141592653589793 / (1 / am - 1 / an - 1 / bm + 1 / bn);
                    out << id << "\tL" << line << "\t" << a << "\tL" << line << "\t" << a + 1 << "\tL" << line
                        << "\t" << a + n + 1 << "\tL" << line << "\t" << a + n + 2 << "\t"
                        << 100 / k * (1 + 0.2 * std::sin(id)) << "\r\n";
                }
        out << "#data_end\r\n";
        return out.str();
    };
    std::vector<std::filesystem::path> runs;
    for (int cores : {1, 8}) {
        std::filesystem::path run = dir / ("cores" + std::to_string(cores));
        std::filesystem::create_directories(run);
        std::ofstream(run / "survey.data", std::ios::binary) << survey(cores);
        std::ofstream(run / "run.txt", std::ios::binary)
            << "LOADCONFIGURATION survey.data\r\nGENERATEMESH\r\nRUNINVERSION\r\nSAVECONFIGURATION "
               "out.data\r\n";
        ProcessRun result =
            runProcess(QUARVO_ENGINE, {"RUNSCRIPT", "run.txt"},
                       {run.string(), (run / "console.txt").string(), true, std::chrono::minutes(2)});
        ASSERT_EQ(result.exitCode, 0) << readWholeFile((run / "console.txt").string());
        runs.push_back(run);
    }
    const std::regex varying(R"(#date= [^\r]*\r\n|#pc_num_core= [^\r]*\r\n)");
    std::size_t compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(runs[0])) {
        const std::string name = entry.path().filename().string();
        if (name == "console.txt" || name == "survey.data" || name == "run.txt")
            continue;
        const std::string one = readWholeFile(entry.path().string()),
                          eight = readWholeFile((runs[1] / name).string());
        EXPECT_FALSE(one.empty()) << name;
        EXPECT_EQ(std::regex_replace(one, varying, ""), std::regex_replace(eight, varying, "")) << name;
        ++compared;
    }
    // out.data and, per iteration, a .data and a .vwer file
    EXPECT_EQ(compared, 5u);
}

} // namespace
