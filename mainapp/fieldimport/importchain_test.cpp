// The import chain the workspace window holds: each "File format:" entry goes its way into the workspace,
// and the chain's own steps, not the program's, arrange a binary file.
#include "mainapp/fieldimport/importchain.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/fieldimport/binfile_test.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace fieldimport;

struct NoStart : quarvo::ProcessStarter {
    std::vector<std::string> started;
    bool start(const std::string &program, const std::vector<std::string> &, const std::string &) override {
        started.push_back(program);
        return false;
    }
};

struct Chain : TestForm {
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    NoStart starter;
    ImportWorkspaceModel workspace{project, &prompt};
    std::filesystem::path dir = freshTestFolder("importchain");
    ImportChain chain;
    int questions = 0;

    Chain() {
        chain.askBinFile = [this] { ++questions; };
    }
    void start(const std::string &format) {
        chain.start(format, workspace, {prompt, dialog, starter, log, "/opt"});
    }
};

TEST(ImportChain, EachFormatGoesItsWayIntoTheWorkspace) {
    Chain c;
    c.start(kBinFormat);
    EXPECT_EQ(c.questions, 1) << "the binary format asks its question";
    EXPECT_FALSE(c.workspace.tempShown);

    // A text format: the program's reader reads the chosen file and the workspace shows its schedule.
    const std::string path = (c.dir / "line.txt").string();
    std::ofstream(path, std::ios::binary) << "a[m] = 2\r\n1 2 3 4 x 0.15 0.002\r\n2 3 4 5 x 0.1 0.002\r\n";
    c.dialog.answer(path);
    c.start("PASI Txt");
    EXPECT_TRUE(c.prompt.shown().empty());
    ASSERT_TRUE(c.workspace.tempShown);
    EXPECT_EQ(c.workspace.temp.file, path);
    EXPECT_EQ(c.workspace.temp.electrodes.size(), 5u);

    // A converter program is started, not read.
    c.start("ABEM file");
    ASSERT_EQ(c.starter.started.size(), 1u);
    EXPECT_EQ(c.questions, 1);

    // A chain without its question leaves the binary format doing nothing.
    c.chain.askBinFile = nullptr;
    c.start(kBinFormat);
    EXPECT_EQ(c.questions, 1);
}

TEST(ImportChain, ABinaryFileIsArrangedByTheChainsOwnSteps) {
    Chain c;
    std::vector<bintest::Record> records;
    for (int a = 0; a < 6; ++a)
        records.push_back(bintest::line(2.0f * a, 2.0f * a + 2, 2.0f * a + 4, 2.0f * a + 6));
    const std::string path = (c.dir / "line.bin").string();
    bintest::writeFile(path, bintest::fileBytes(records));
    BinImportRequest request;
    request.option = BinOption::Profile2D;
    request.binFile = path;

    int renumbered = 0;
    c.chain.arrangement.renumber = [&](TempSchedule &, ElectrodeLayout layout, StartCorner, bool,
                                       ErrorLog &) {
        EXPECT_EQ(layout, ElectrodeLayout::Profile2D);
        ++renumbered;
        return true;
    };
    EXPECT_EQ(c.chain.importBinFile(request, c.workspace, c.log, c.prompt).result, BinImportResult::Imported);
    EXPECT_EQ(renumbered, 1);
    EXPECT_TRUE(c.workspace.tempShown);
    EXPECT_EQ(c.workspace.temp.quadrupoles.size(), records.size());

    // Without its renumbering the chain refuses the option and the workspace keeps what it showed.
    c.workspace.cancel();
    c.chain.arrangement.renumber = nullptr;
    EXPECT_EQ(c.chain.importBinFile(request, c.workspace, c.log, c.prompt).result,
              BinImportResult::OptionNotAvailable);
    EXPECT_EQ(c.prompt.shown().back().text, kOptionNotAvailableText);
    EXPECT_FALSE(c.workspace.tempShown);
}

} // namespace
