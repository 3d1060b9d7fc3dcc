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
        chain.askBinFile = [this](const BinRun &) { ++questions; };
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

// A text format's open dialog as the user answers it, through the chain's own reader: only a file of the
// format's extension that exists is read; a choice of several files comes back as one text, which names no
// file.
TEST(ImportChain, ATextFormatReadsOnlyTheOneFileChosenWithItsExtension) {
    const auto dir = freshTestFolder("importchain"); // each chain below starts it afresh
    const std::string txt = (dir / "line.txt").string(), uds = (dir / "line.uds").string();
    const std::string several = dir.string() + '\0' + "line.txt" + '\0' + "other.txt";
    struct Case {
        std::optional<std::string> chosen;
        std::string box; // empty: none
        bool read;
    } cases[] = {
        {txt, "", true},
        {std::nullopt, "", false}, // cancelled
        {std::string(), "", false},
        {uds, kInvalidFormatText, false},
        {(dir / "missing.txt").string(), (dir / "missing.txt").string() + " not found!", false},
        {several, several + " not found!", false},
    };
    for (const Case &k : cases) {
        Chain c;
        for (const std::string &path : {txt, uds, (dir / "other.txt").string()})
            std::ofstream(path) << "x";
        std::vector<std::string> read;
        c.chain.textReader = [&](const std::string &format) -> TextReader {
            EXPECT_EQ(format, "PASI Txt");
            return [&](const std::string &path, TempSchedule &s, ErrorLog &) {
                read.push_back(path);
                s.electrodes = {{1, 0, 0, 0}};
                s.quadrupoles = {{1, 0, 0, 0}};
                s.data = {TempDatum{}};
                return InstrumentRead::Read;
            };
        };
        c.dialog.answer(k.chosen);
        c.start("PASI Txt");
        const std::string what = k.chosen ? k.chosen->substr(k.chosen->rfind('/') + 1) : "cancel";
        ASSERT_EQ(c.dialog.uses().size(), 1u);
        EXPECT_EQ(c.dialog.uses()[0].title, "Import field data: PASI Txt");
        EXPECT_EQ(c.dialog.uses()[0].filter, "Txt (*.txt)|*.txt|");
        EXPECT_EQ(read, k.read ? std::vector<std::string>{txt} : std::vector<std::string>{}) << what;
        EXPECT_EQ(c.workspace.tempShown, k.read) << what;
        if (k.read) {
            EXPECT_EQ(c.workspace.temp.file, txt);
        }
        if (k.box.empty()) {
            EXPECT_TRUE(c.prompt.shown().empty()) << what;
        } else {
            ASSERT_EQ(c.prompt.shown().size(), 1u) << what;
            EXPECT_EQ(c.prompt.shown()[0].text, k.box) << what;
        }
        EXPECT_TRUE(c.log.entries().empty()) << what;
    }
}

// The chain's reader decides: a failing one is the import error, logged red and shown; none is an option
// this program does not have. Neither shows a schedule.
TEST(ImportChain, TheChainsReaderFailingOrMissingShowsNoSchedule) {
    for (const bool missing : {false, true}) {
        Chain c;
        const std::string path = (c.dir / "line.uds").string();
        std::ofstream(path) << "x";
        c.chain.textReader = [missing](const std::string &) -> TextReader {
            if (missing)
                return {};
            return [](const std::string &, TempSchedule &, ErrorLog &) { return InstrumentRead::Failed; };
        };
        c.dialog.answer(path);
        c.start("ARES Uds");
        EXPECT_FALSE(c.workspace.tempShown);
        ASSERT_EQ(c.prompt.shown().size(), 1u);
        EXPECT_EQ(c.prompt.shown()[0].text, missing ? kOptionNotAvailableText : kImportFailedText);
        EXPECT_EQ(c.prompt.shown()[0].title, "Quarvo64 - Warning");
        if (missing) {
            EXPECT_TRUE(c.log.entries().empty());
        } else {
            ASSERT_EQ(c.log.entries().size(), 1u);
            EXPECT_EQ(c.log.entries()[0].source, "cmdImport_click");
            EXPECT_FALSE(c.log.entries()[0].warning());
        }
    }
    // The converters start from the folder the chain was given, in that folder.
    Chain c;
    c.start("AGI STG");
    EXPECT_EQ(c.starter.started, std::vector<std::string>{"/opt/QuarvoStgConverter"});
    EXPECT_EQ(c.prompt.shown().back().text,
              "The program /opt/QuarvoStgConverter cannot be started: No such file or directory.");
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
