#include "platform/filedialog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using quarvo::FileDialog;
using quarvo::ScriptedFileDialog;

TEST(FileDialog, SplitsAClassicFilterIntoPairs) {
    const auto pairs = FileDialog::splitFilter("AMP (*.AMP)|*.AMP| TXT (*.TXT)|*.TXT|");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, "TXT (*.TXT)");
    EXPECT_EQ(pairs[1].second, "*.TXT");
    EXPECT_TRUE(FileDialog::splitFilter("").empty());
}

TEST(FileDialog, RemembersTheLastChoiceAndForgetsItOnCancel) {
    ScriptedFileDialog dialog;
    dialog.answer("/a/b.txt").answer(std::nullopt);
    dialog.title = "Open";
    EXPECT_EQ(dialog.showOpen().value_or(""), "/a/b.txt");
    EXPECT_EQ(dialog.fileName, "/a/b.txt");
    EXPECT_FALSE(dialog.showOpen());
    EXPECT_EQ(dialog.fileName, "");
    ASSERT_EQ(dialog.uses().size(), 2u);
    EXPECT_FALSE(dialog.uses()[1].save);
    EXPECT_EQ(dialog.uses()[1].fileName, "/a/b.txt");
}

// A dialog whose proposal names no folder opens in the folder of the last choice (an open or a save), and a
// save never proposes a file that an open dialog of the same object chose: Enter on it would replace an
// input. What the user typed over the proposal is theirs to choose.
TEST(FileDialog, OpensInTheLastFolderAndNeverProposesAnOpenedFileForSaving) {
    const auto scratch =
        std::filesystem::temp_directory_path() / ("quarvo-filedialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch / "in");
    const std::string folder = (scratch / "in").string() + "/";
    const std::string input = folder + "meter.bin";
    std::ofstream(input) << "x";

    ScriptedFileDialog dialog;
    dialog.answer(input).answer(std::nullopt);
    EXPECT_EQ(dialog.startPath(), "") << "nothing chosen yet: where the dialog starts by itself";
    dialog.fileName.clear();
    ASSERT_TRUE(dialog.showOpen());
    EXPECT_EQ(dialog.lastFolder(), folder);
    EXPECT_TRUE(dialog.opened(folder + "../in/meter.bin")) << "the same file by another path";

    struct Case {
        std::string proposed, shownName, start;
    };
    for (const Case &c : std::vector<Case>{{input, folder, folder},       // the last choice itself
                                           {"meter.bin", folder, folder}, // its bare name, in its folder
                                           {"", "", folder},              // nothing proposed
                                           {"table.txt", "table.txt", folder + "table.txt"},
                                           {"/elsewhere/a.txt", "/elsewhere/a.txt", "/elsewhere/a.txt"}}) {
        dialog.fileName = c.proposed;
        EXPECT_FALSE(dialog.showSave());
        EXPECT_EQ(dialog.uses().back().fileName, c.shownName) << c.proposed;
        EXPECT_EQ(dialog.uses().back().start, c.start) << c.proposed;
    }

    // A save's choice moves the folder too, but a file saved is no input: it may be proposed again.
    dialog.answer(scratch.string() + "/out.txt").answer(std::nullopt);
    ASSERT_TRUE(dialog.showSave());
    EXPECT_EQ(dialog.lastFolder(), scratch.string() + "/");
    EXPECT_FALSE(dialog.showSave());
    EXPECT_EQ(dialog.uses().back().fileName, scratch.string() + "/out.txt");

    // Several files chosen at once: the folder and each name count.
    dialog.answer(folder.substr(0, folder.size() - 1) + std::string(1, '\0') + "a.stg" +
                  std::string(1, '\0') + "b.stg");
    ASSERT_TRUE(dialog.showOpen());
    EXPECT_EQ(dialog.lastFolder(), folder);
    EXPECT_TRUE(dialog.opened(folder + "a.stg"));
    EXPECT_TRUE(dialog.opened(folder + "b.stg"));
    std::filesystem::remove_all(scratch);
}
