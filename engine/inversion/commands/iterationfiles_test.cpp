/*
 * Checks the saving of iteration files through real files in a scratch folder: their names, which
 * settings write which file, the order of the reported paths, and that the mesh's conductivity is
 * restored after success and after a failed write. The fixture fills the engine's global state;
 * the tests then set flags, save, and compare the captured console lines and file contents. Since
 * that state is shared by the whole process, it is reset both before and after each test.
 */
#include "engine/inversion/commands/iterationfiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/config/settings.h"
#include "engine/core/messagepaths.h"
#include "engine/core/messages.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/workspace.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/scratchfolder.h"
#include "engine/testsupport/solverfixture.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, which the byte comparison needs; a file that
// cannot be opened gives an empty string.
std::string fileText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A survey of four quadrupoles, the third skipped, on a small mesh; the phase's data set holds the three
// usable quadrupoles and the workspace one calculated value per usable quadrupole, as during an inversion.
class IterationFiles : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngine();
        dir_ = freshTestFolder("iterfiles");
        // The run folder is not created here, so its absence after a save shows that nothing was
        // written.
        MessagePaths::setOutputBase(WString((dir_ / "run" / "DataInput.data").string().c_str()));
        buildRegularMesh(globalMesh(), {0, 1, 2, 3, 4, 5}, {-1, 0, 1}, {0, -1, -2}, 0.01, 0.0);
        for (int e = 0; e < 6; ++e)
            addSurfaceElectrode(globalElectrodes(), e, 0.0);
        Dataset &data = globalDataset();
        addQuad(data, 0, 1, 2, 3);
        addQuad(data, 1, 2, 3, 4);
        addQuad(data, 2, 3, 4, 5);
        addQuad(data, 0, 3, 1, 2);
        for (std::size_t q = 0; q < 4; ++q)
            data.resistance[q] = 1.0 + static_cast<double>(q);
        data.skip[2] = 1;
        // A copy, so dropping the third quadrupole from it leaves the global data set at four.
        phase_ = data;
        ByteVector keep{1, 1, 0, 1};
        ASSERT_TRUE(phase_.keepSelected(keep));
        // Entry i belongs to the i-th usable quadrupole, so 0.125 is the value of global
        // quadrupole 3, counted from 0, and not of the skipped quadrupole 2.
        globalWorkspace().calcResistance = DoubleVector{0.5, 0.25, 0.125};
        globalWorkspace().calcResistanceInvStd = DoubleVector{2, 4, 8};
        conductivity_.allocate(globalMesh().conductivity.count());
        // Differs from the 0.01 the mesh is built with, so a file written from the mesh's own
        // model would not match.
        conductivity_.fill(0.02);
        chargeability_.allocate(conductivity_.count());
        chargeability_.fill(0.0);
    }
    void TearDown() override {
        // Tests change the save flags, which must not carry over to the next one.
        engineSettings() = EngineSettings{};
        MessagePaths::setOutputBase(WString());
        freshEngine();
    }

    // Runs one save; answers the texts of its ISP lines.
    std::vector<std::string> save(std::uint64_t iteration, bool resistivity, bool &ok) {
        // A new job for each save, so a cancelled one cannot affect a later save in the same test.
        JobContext job;
        std::string console = captureConsole([&] {
            ok = saveIterationFiles(iteration, resistivity, conductivity_, chargeability_, phase_, job);
        });
        return linesWith(console, "ISP: ");
    }

    fs::path dir_;
    Dataset phase_;
    DoubleVector conductivity_, chargeability_;
};

TEST_F(IterationFiles, NamesFollowTheOutputBaseThePhaseAndTheIteration) {
    EXPECT_EQ(iterationFileName(2, true).toNarrow(), (dir_ / "run" / "DataInput_Rho_Iter_3").string());
    EXPECT_EQ(iterationFileName(0, false).toNarrow(), (dir_ / "run" / "DataInput_IP_Iter_1").string());
}

TEST_F(IterationFiles, BothFlagsOffWriteNothing) {
    engineSettings().saveIterations = false;
    engineSettings().saveFullMesh = false;
    // Starts false, so the true checked below can only come from the call.
    bool ok = false;
    EXPECT_TRUE(save(0, true, ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(fs::exists(dir_ / "run"));
}

TEST_F(IterationFiles, DefaultsWriteOneViewerFileAndLeaveTheMeshAsItWas) {
    const DoubleVector before = globalMesh().conductivity;
    bool ok = false;
    std::vector<std::string> isp = save(0, true, ok);
    ASSERT_TRUE(ok);
    const fs::path vwer = dir_ / "run" / "DataInput_Rho_Iter_1.vwer";
    EXPECT_EQ(isp, std::vector<std::string>{"\"" + vwer.string() + "\""});
    EXPECT_TRUE(fs::exists(vwer));
    EXPECT_FALSE(fs::exists(dir_ / "run" / "DataInput_Rho_Iter_1.data"));
    EXPECT_EQ(globalMesh().conductivity, before);

    // The file holds the given model, not the mesh's: the mesh saved with that model gives the same bytes.
    isp = save(1, false, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(isp,
              std::vector<std::string>{"\"" + (dir_ / "run" / "DataInput_IP_Iter_2.vwer").string() + "\""});
    // The chargeability needs no such change, as the given one and the mesh's are both 0.
    globalMesh().conductivity = conductivity_;
    JobContext job;
    WStringList options;
    // These options, the data set and the foreground flag must match what saveIterationFiles
    // passes for the resistivity phase, or the bytes would differ.
    options.append(WString("RES"));
    options.append(WString("BIN"));
    options.append(WString("BOUNDS"));
    const fs::path again = dir_ / "again.vwer";
    captureConsole([&] {
        EXPECT_TRUE(saveMesh(job, FilePath(WString(again.string().c_str())), globalMesh(), globalElectrodes(),
                             phase_, true, 0, options));
    });
    EXPECT_EQ(fileText(again), fileText(vwer));
}

TEST_F(IterationFiles, FullMeshFileComesFirstWithTheCalculatedValuesOfTheUsableQuadrupoles) {
    // saveIterations keeps its default, so this save writes both files.
    engineSettings().saveFullMesh = true;
    bool ok = false;
    std::vector<std::string> isp = save(4, true, ok);
    ASSERT_TRUE(ok);
    const fs::path data = dir_ / "run" / "DataInput_Rho_Iter_5.data",
                   vwer = data.parent_path() / "DataInput_Rho_Iter_5.vwer";
    EXPECT_EQ(isp, (std::vector<std::string>{"\"" + data.string() + "\"", "\"" + vwer.string() + "\""}));
    const std::string text = fileText(data);
    EXPECT_NE(text.find("#mesh_node"), std::string::npos);
    EXPECT_NE(text.find("#model"), std::string::npos);
    // The skipped third quadrupole has no calculated value; the fourth has the third usable one's.
    std::vector<std::string> rows;
    // Starting at the data block keeps the rows of earlier blocks out of the count.
    std::istringstream lines(text.substr(text.find("#data_start")));
    for (std::string line; std::getline(lines, line) && line.rfind("#data_end", 0) != 0;)
        if (!line.empty() && line[0] != '#' && line[0] != '!')
            rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u);
    // Counts from the end, 0 being the last field, so the checks do not depend on how many columns
    // come before.
    auto lastField = [](const std::string &row, int fromEnd) {
        std::vector<std::string> fields;
        std::istringstream in(row);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        return fields[fields.size() - 1 - static_cast<std::size_t>(fromEnd)];
    };
    // calculated resistance, then its deviation (1 / weight)
    EXPECT_EQ(lastField(rows[0], 1), "0.5");
    EXPECT_EQ(lastField(rows[2], 1), "-1");
    EXPECT_EQ(lastField(rows[3], 1), "0.125");
    // Only the first two characters are compared, so the number's further digits or a line ending
    // do not matter.
    EXPECT_EQ(lastField(rows[2], 0).substr(0, 2), "-1");
    // The workspace is back to one value per usable quadrupole.
    EXPECT_EQ(globalWorkspace().calcResistance, (DoubleVector{0.5, 0.25, 0.125}));
}

TEST_F(IterationFiles, AFailedWriteReportsNothingAndKeepsTheMeshModels) {
    // A plain file named run keeps a folder of that name from being created, so the viewer file
    // cannot be written.
    std::ofstream(dir_ / "run") << "a file where the folder should be";
    const DoubleVector before = globalMesh().conductivity;
    bool ok = true;
    // Created here and not through save(), because its cancelled state is checked afterwards.
    JobContext job;
    std::string console =
        captureConsole([&] { ok = saveIterationFiles(0, true, conductivity_, chargeability_, phase_, job); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(linesWith(console, "ISP: ").empty());
    EXPECT_FALSE(linesWith(console, "ERR: ").empty());
    EXPECT_TRUE(job.isCancelled());
    // The early return still runs the guard's destructor, which swaps the mesh's models back.
    EXPECT_EQ(globalMesh().conductivity, before);
}

} // namespace
