/*
 * Checks the forward command from both ends. One test fills the global survey and settings, leaves
 * the mesh empty and runs the command through the interpreter, then compares the results with a
 * uniform ground. The other calls the settings-to-options copy directly on a local object and
 * touches no global state.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/solver/commands/commands.h"
#include "engine/testsupport/solverfixture.h"

namespace {

// Keeps the engine settings of a test from leaking into the next one.
class SettingsGuard {
public:
    SettingsGuard() : saved_(engineSettings()) {}
    // The restore sits in the destructor so that it also happens when a failed ASSERT leaves the
    // test early.
    ~SettingsGuard() { engineSettings() = saved_; }

private:
    EngineSettings saved_;
};

TEST(ForwardCommand, BuildsTheMeshWhenThereIsNone) {
    SettingsGuard settings;
    EngineSettings &set = engineSettings();
    set.flatGrid = true;
    set.dimGridX = {1.0};
    set.dimGridY = {1.0};
    set.dimGridZ = {1.0};
    // The electrodes stand at x = 0 to 12, so this box reaches 2 m past either end of the line.
    set.foregroundXMin = -2;
    set.foregroundXMax = {14.0};
    set.foregroundYMin = -3;
    set.foregroundYMax = {3.0};
    set.foregroundZMin = -5;
    set.foregroundZMax = {0.0};
    set.depthOfInvestigation = {5.0};
    installForwardCommand();
    ElectrodeSet electrodes;
    Dataset data;
    for (int e = 0; e <= 6; ++e)
        addSurfaceElectrode(electrodes, 2.0 * e, 0.0);
    addQuad(data, 0, 3, 1, 2); // Wenner
    addQuad(data, 0, 1, 2, 3); // dipole-dipole
    addQuad(data, 1, 6, 3, 5);
    // A mesh left in memory would be used as it is, and the building step would go untested.
    globalMesh().clear();
    globalElectrodes() = electrodes;
    globalDataset() = data;
    WStringList words;
    ASSERT_TRUE(WString("RUNFORWARDMODEL extra").splitWords(words));
    JobContext job;
    bool ok = false;
    std::string console = captureConsole([&] { ok = executeCommand(words, job); });
    EXPECT_TRUE(ok) << console;
    EXPECT_NE(console.find("Warning: Too Many Parameters"), std::string::npos);
    std::vector<std::string> logs = linesWith(console, "LOG: ");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back(), "Forward Model Correctly Run");
    EXPECT_GT(globalMesh().cellCorners.columns(), 0u);
    ASSERT_EQ(globalWorkspace().calcResistance.count(), data.count);
    // The mesh of the settings' default background (100 ohm m) gives the half-space roughly.
    for (std::size_t q = 0; q < data.count; ++q) {
        // For the Wenner quadrupole, with 2 m spacing, k is 4 pi, about 12.57 m, so 100 ohm m
        // means a resistance near 7.96 ohm.
        double k = halfSpaceFactor(electrodes, data.quadrupoles(0, q), data.quadrupoles(1, q),
                                   data.quadrupoles(2, q), data.quadrupoles(3, q));
        EXPECT_NEAR(k * globalWorkspace().calcResistance[q], 100.0, 25.0) << q;
    }
    // The guard restores the settings alone; the survey, mesh and results are global too and are
    // emptied here.
    globalMesh().clear();
    globalElectrodes().clear();
    globalDataset().clear();
    globalWorkspace().clear();
}

// Every setting of the solve reaches its own field of the options (values unlike any default, so
// that two fields swapped show).
TEST(ForwardCommand, EverySolveSettingReachesItsOwnOption) {
    EngineSettings settings;
    settings.forwSsorOmega = 1.3;
    settings.forwTolerance = 2e-9;
    settings.forwMaxIterations = 77;
    settings.pcNumCore = 3;
    settings.boundaryConds = IndexVector{0, 2, 1, 0, 2, 1};
    settings.modelIp = true;
    const ForwardOptions options = forwardOptions(settings);
    EXPECT_EQ(options.solve.ssorOmega, 1.3);
    EXPECT_EQ(options.solve.tolerance, 2e-9);
    EXPECT_EQ(options.solve.maxIterations, 77);
    EXPECT_EQ(options.solve.coreCount, 3);
    EXPECT_EQ(options.boundaryConditions, (IndexVector{0, 2, 1, 0, 2, 1}));
    EXPECT_TRUE(options.modelIp);
}

} // namespace
