#include "mainapp/fieldimport/dispatch.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/fieldimport/arrangement.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace fieldimport;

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

struct Dispatch {
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    RecordingStarter starter;
    MemoryErrorLog log;
    int binDialogs = 0;
    std::vector<std::string> readFiles, shown;
    InstrumentRead readerResult = InstrumentRead::Read;
    DispatchServices services{prompt, dialog, starter, log, "/opt/quarvo/bin", {}, {}, {}};

    Dispatch() {
        services.showBinDialog = [this] { ++binDialogs; };
        services.textReader = [this](const std::string &format) -> TextReader {
            if (format != "MAE Tsv")
                return {};
            return [this](const std::string &path, TempSchedule &s, ErrorLog &) {
                readFiles.push_back(path);
                s.electrodes = {{1, 0, 0, 0}};
                s.quadrupoles = {{1, 0, 0, 0}};
                s.data = {TempDatum{}};
                return readerResult;
            };
        };
        services.showSchedule = [this](TempSchedule &&s) { shown.push_back(s.file); };
    }
};

TEST(ImportDispatch, TextFormatsAskForTheirFileAndCheckIt) {
    const auto dir = freshTestFolder("dispatch");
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
    for (const Case &c : cases) {
        Dispatch d;
        d.dialog.answer(c.chosen);
        dispatchImport("MAE Tsv", d.services);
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
    dispatchImport("MAE Tsv", failing.services);
    EXPECT_TRUE(failing.shown.empty());
    ASSERT_EQ(failing.log.entries().size(), 1u);
    EXPECT_EQ(failing.log.entries()[0].source, "cmdImport_click");
    EXPECT_EQ(failing.log.entries()[0].description, kImportFailedText);
    EXPECT_EQ(failing.prompt.shown().back().text, kImportFailedText);
    // A format whose reader is not there yet.
    Dispatch later;
    const std::string uds = (dir / "survey.uds").string();
    std::ofstream(uds) << "x";
    later.dialog.answer(uds);
    dispatchImport("ARES Uds", later.services);
    EXPECT_EQ(later.prompt.shown().back().text, kOptionNotAvailableText);
}

TEST(ImportDispatch, BinaryDialogConvertersAndUnknownTexts) {
    Dispatch d;
    dispatchImport("IRIS Syscal Bin", d.services);
    EXPECT_EQ(d.binDialogs, 1);
    dispatchImport("ABEM file", d.services);
    dispatchImport("AGI STG", d.services);
    EXPECT_EQ(d.starter.started, (std::vector<std::pair<std::string, std::string>>{
                                     {"/opt/quarvo/bin/QuarvoAbemConverter", "/opt/quarvo/bin"},
                                     {"/opt/quarvo/bin/QuarvoStgConverter", "/opt/quarvo/bin"}}));
    for (const char *text : {"iris syscal bin", "MAE", ""})
        dispatchImport(text, d.services);
    EXPECT_EQ(d.binDialogs, 1);
    EXPECT_TRUE(d.dialog.uses().empty());
    EXPECT_TRUE(d.prompt.shown().empty());

    d.starter.succeed = false;
    dispatchImport("ABEM file", d.services);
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
    std::filesystem::permissions(program,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    d.services.programFolder = folder.string();
    dispatchImport("AGI STG", d.services);
    EXPECT_EQ(d.prompt.shown().back().text,
              "The program " + program.string() + " cannot be started: Permission denied.");
}

} // namespace
