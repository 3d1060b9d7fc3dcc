/*
 * Drives the import chain as the import button does, with scripted answers for the file dialog and
 * message boxes, a starter that launches nothing and a small text reader. A format text goes into
 * dispatchImport, the chain picks the dialog, reader or converter, and the tests then read what
 * each helper recorded. The first test follows a text format from file choice to shown schedule;
 * the second covers the binary dialog, the converters and texts that match no entry.
 */
#include "mainapp/fieldimport/dispatch.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/fieldimport/arrangement.h"
#include "mainapp/fieldimport/importchain.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace fieldimport;

// Notes each start, a refused one too, and returns succeed. It also checks that converters are
// started without arguments.
struct RecordingStarter : quarvo::ProcessStarter {
    bool succeed = true;
    std::vector<std::pair<std::string, std::string>> started; // program, folder
    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &folder) override {
        EXPECT_TRUE(args.empty());
        started.emplace_back(program, folder);
        return succeed;
    }
};

// prompt, dialog, starter and workspace are set up in declaration order, and services is built
// from the first three, so it must stay below them. The constructor's lambdas hold this, so a
// Dispatch must not be copied or moved.
struct Dispatch : TestForm {
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    RecordingStarter starter;
    int binDialogs = 0;
    std::vector<std::string> readFiles, shown;
    InstrumentRead readerResult = InstrumentRead::Read;
    ImportWorkspaceModel workspace{project, &prompt};
    ImportChain chain;
    ChainServices services{prompt, dialog, starter, log, "/opt/quarvo/bin"};

    Dispatch() {
        chain.askBinFile = [this](const BinRun &) { ++binDialogs; };
        // An empty TextReader means that the format has no reader; the chain then tells the user
        // that the option is not available.
        chain.textReader = [this](const std::string &format) -> TextReader {
            if (format != "MAE Tsv")
                return {};
            return [this](const std::string &path, TempSchedule &s, ErrorLog &) {
                readFiles.push_back(path);
                // Fills the smallest schedule, one electrode, one quadrupole and one datum, even
                // when the result is Failed. A failing reader thus leaves data behind, and the
                // test can see that it is not shown.
                s.electrodes = {{1, 0, 0, 0}};
                s.quadrupoles = {{1, 0, 0, 0}};
                s.data = {TempDatum{}};
                return readerResult;
            };
        };
    }
    // The import button on the format; a schedule shown is noted by its file.
    void dispatchImport(const std::string &format) {
        chain.start(format, workspace, services);
        if (workspace.tempShown)
            shown.push_back(workspace.temp.file);
    }
};

TEST(ImportDispatch, TextFormatsAskForTheirFileAndCheckIt) {
    const auto dir = freshTestFolder("dispatch");
    // Both files exist, so their names alone decide: SURVEY.TSV passes because letter case is
    // ignored, while survey.tsv.bak ends in bak.
    const std::string upper = (dir / "SURVEY.TSV").string(), other = (dir / "survey.tsv.bak").string();
    std::ofstream(upper) << "x";
    std::ofstream(other) << "x";
    const std::string missing = (dir / "missing.tsv").string();
    struct Case {
        std::optional<std::string> chosen;
        const char *message; // nullptr: no box
        bool read;
    } cases[] = {
        {upper, nullptr, true},          {other, kInvalidFormatText, false},
        {missing, nullptr, false},       {std::nullopt, nullptr, false}, // cancelled
        {std::string(), nullptr, false},
    };
    // A new Dispatch for each case keeps the recorded files, boxes and shown schedules of one case
    // out of the next.
    for (const Case &c : cases) {
        Dispatch d;
        d.dialog.answer(c.chosen);
        d.dispatchImport("MAE Tsv");
        ASSERT_EQ(d.dialog.uses().size(), 1u);
        EXPECT_EQ(d.dialog.uses()[0].filter, "Tsv (*.tsv)|*.tsv|");
        EXPECT_EQ(d.dialog.uses()[0].title, "Import field data: MAE Tsv")
            << "not the title an earlier dialog left";
        EXPECT_EQ(d.readFiles.size(), c.read ? 1u : 0u) << c.chosen.value_or("cancel");
        EXPECT_EQ(d.shown.size(), c.read ? 1u : 0u);
        if (c.message) {
            ASSERT_EQ(d.prompt.shown().size(), 1u);
            EXPECT_EQ(d.prompt.shown()[0].text, c.message);
            EXPECT_EQ(d.prompt.shown()[0].title, "Quarvo64 - Warning");
        } else if (c.chosen == missing) {
            // The name has the right extension, so the chain gets as far as looking for the file;
            // this box has the plain title, without "Warning".
            ASSERT_EQ(d.prompt.shown().size(), 1u);
            EXPECT_EQ(d.prompt.shown()[0].text, missing + " not found!");
            EXPECT_EQ(d.prompt.shown()[0].title, "Quarvo64");
        } else {
            EXPECT_TRUE(d.prompt.shown().empty());
        }
    }
    // A reader that fails: the import error, logged red and shown.
    Dispatch failing;
    failing.readerResult = InstrumentRead::Failed;
    failing.dialog.answer(upper);
    failing.dispatchImport("MAE Tsv");
    EXPECT_TRUE(failing.shown.empty());
    ASSERT_EQ(failing.log.entries().size(), 1u);
    EXPECT_EQ(failing.log.entries()[0].source, "cmdImport_click");
    EXPECT_EQ(failing.log.entries()[0].description, kImportFailedText);
    EXPECT_EQ(failing.prompt.shown().back().text, kImportFailedText);
    // A format whose reader is not there yet.
    Dispatch later;
    // The file exists and its extension fits, which leaves the absent reader as the reason for the
    // message.
    const std::string uds = (dir / "survey.uds").string();
    std::ofstream(uds) << "x";
    later.dialog.answer(uds);
    later.dispatchImport("ARES Uds");
    EXPECT_EQ(later.prompt.shown().back().text, kOptionNotAvailableText);
}

TEST(ImportDispatch, BinaryDialogConvertersAndUnknownTexts) {
    Dispatch d;
    d.dispatchImport("IRIS Syscal Bin");
    EXPECT_EQ(d.binDialogs, 1);
    d.dispatchImport("ABEM file");
    d.dispatchImport("AGI STG");
    EXPECT_EQ(d.starter.started, (std::vector<std::pair<std::string, std::string>>{
                                     {"/opt/quarvo/bin/QuarvoAbemConverter", "/opt/quarvo/bin"},
                                     {"/opt/quarvo/bin/QuarvoStgConverter", "/opt/quarvo/bin"}}));
    // Entries are compared exactly: another letter case, a part of an entry and an empty text
    // start nothing and show nothing.
    for (const char *text : {"iris syscal bin", "MAE", ""})
        d.dispatchImport(text);
    EXPECT_EQ(d.binDialogs, 1);
    EXPECT_TRUE(d.dialog.uses().empty());
    EXPECT_TRUE(d.prompt.shown().empty());

    // The starter returns just false, so the reason in the message is found from the program's
    // path; this one expects no such file in /opt/quarvo/bin.
    d.starter.succeed = false;
    d.dispatchImport("ABEM file");
    ASSERT_EQ(d.log.entries().size(), 1u);
    EXPECT_FALSE(d.log.entries()[0].warning());
    EXPECT_EQ(d.log.entries()[0].source, "cmdImport_click");
    EXPECT_EQ(
        d.prompt.shown().back().text,
        "The program /opt/quarvo/bin/QuarvoAbemConverter cannot be started: No such file or directory.");

    // The system's reason follows what is wrong with the program file.
    const auto folder = freshTestFolder("dispatch");
    const auto program = folder / "QuarvoStgConverter";
    std::ofstream(program) << "#!/bin/sh\n";
    // The file exists but has no execute permission, which turns the reason into "Permission
    // denied".
    std::filesystem::permissions(program,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    d.services.programFolder = folder.string();
    d.dispatchImport("AGI STG");
    EXPECT_EQ(d.prompt.shown().back().text,
              "The program " + program.string() + " cannot be started: Permission denied.");
}

} // namespace
