// The binary import dialog without the display: which controls its option enables, and the files OK checks.
#include "mainapp/fieldimport/bindialog.h"

#include "engine/testsupport/scratchfolder.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace fieldimport;

TEST(BinDialog, OptionsEnableTheirControlsAndOKChecksTheFiles) {
    BinDialogState d;
    EXPECT_TRUE(d.sequenceButtonEnabled());
    EXPECT_FALSE(d.conversionButtonEnabled());
    EXPECT_FALSE(d.numberingEnabled());
    // All three paths are still empty; the bin file is checked first, so its message wins.
    EXPECT_EQ(d.request().refusal, kInvalidBinNameText);
    // The path need not exist, since the request checks only for empty names.
    d.binFile = "/data/a.bin";
    EXPECT_EQ(d.request().refusal, kInvalidSequenceNameText);
    d.selectOption(BinOption::ConversionTable);
    EXPECT_TRUE(d.conversionButtonEnabled());
    // The sequence file is empty as well, but this option does not need it.
    EXPECT_EQ(d.request().refusal, kInvalidConversionNameText);

    d.selectOption(BinOption::Grid3D);
    EXPECT_TRUE(d.numberingEnabled());
    EXPECT_TRUE(d.snakeEnabled());
    // Set after the option is selected, because selecting any option but Grid3D would turn it back
    // to true.
    d.snake = false;
    d.start = StartCorner::Ymax;
    auto r = d.request().request;
    // Both text file paths are still empty, which does not stop a request that only renumbers.
    ASSERT_TRUE(r);
    EXPECT_NE(r->option, BinOption::Profile2D);
    EXPECT_FALSE(r->snake);
    EXPECT_EQ(r->start, StartCorner::Ymax);
    d.selectOption(BinOption::Profile2D); // "Snake" checked and disabled, but a profile has no snake
    EXPECT_TRUE(d.snakeShown());
    EXPECT_FALSE(d.snakeEnabled());
    r = d.request().request;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->option, BinOption::Profile2D);
    // The held flag went back to true with the change of option, so this false comes from building
    // the request.
    EXPECT_FALSE(r->snake);
    EXPECT_EQ(r->option, BinOption::Profile2D);
}

TEST(BinDialog, FileButtonsCheckTheChosenFile) {
    const auto dir = freshTestFolder("bindialog");
    // The upper-case extension makes the accepted choice below also show that the extension test
    // ignores case.
    const std::string bin = (dir / "LINE.BIN").string(), txt = (dir / "seq.txt").string();
    std::ofstream(bin) << "x";
    std::ofstream(txt) << "x";
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    BinDialogState d;
    // The answers are used in order, one for each opening: a wrong extension, a missing file, a
    // cancel, then a good file.
    dialog.answer(txt).answer((dir / "gone.bin").string()).answer(std::nullopt).answer(bin);
    EXPECT_FALSE(d.chooseBin(dialog, prompt));
    EXPECT_EQ(prompt.shown().back().text, "Invalid file format!");
    EXPECT_FALSE(d.chooseBin(dialog, prompt));
    EXPECT_EQ(prompt.shown().back().text, (dir / "gone.bin").string() + " not found!");
    EXPECT_FALSE(d.chooseBin(dialog, prompt)); // cancelled: nothing said
    // Still the two messages from the first two refusals.
    EXPECT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(d.chooseBin(dialog, prompt));
    EXPECT_EQ(d.binFile, bin);
    EXPECT_EQ(fileTitle(d.binFile), "LINE.BIN");
    EXPECT_EQ(dialog.uses()[0].title, "Open Bin file");
    EXPECT_EQ(dialog.uses()[0].filter, "Bin (*.bin)|*.bin|");
    // The conversion table takes any file name.
    dialog.answer(bin);
    // The same .bin path passes here because this button gives no extension to check; the file
    // still has to exist.
    EXPECT_TRUE(d.chooseConversion(dialog, prompt));
    EXPECT_EQ(d.conversionFile, bin);
}

} // namespace
