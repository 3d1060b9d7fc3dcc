#include "platform/filedialog.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(dialog.showSave());
    EXPECT_EQ(dialog.fileName, "");
    ASSERT_EQ(dialog.uses().size(), 2u);
    EXPECT_TRUE(dialog.uses()[1].save);
    EXPECT_EQ(dialog.uses()[1].fileName, "/a/b.txt");
}
