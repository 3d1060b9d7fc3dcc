/*
 * Checks the resize rule and the state behind the binary import dialog. The layout tests compare
 * one ordinary window with hand-computed boxes and then sweep tiny windows for negative values.
 * The dialog tests drive a BinDialogState directly, without a window: one changes options and
 * reads which controls are enabled and why a request is refused, the other feeds scripted file
 * choices to the file buttons.
 */
#include "mainapp/fieldimport/bindialog.h"
#include "mainapp/fieldimport/layout.h"

#include "engine/testsupport/scratchfolder.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using namespace fieldimport;

// The window is 15000 by 11000 twips, so the percentages give whole numbers that can be compared
// exactly.
TEST(ImportLayout, PanelsFollowTheWindow) {
    const auto b = importLayout({15000, 11000, false, false});
    EXPECT_EQ(b.at("frmTemp"), (Box{150, 110, 14700, 6600}));
    // Top is 1.5 * 270 + 330 = 735, width 14700 - 2 * 135 = 14430, height 6600 - 735 - 135 = 5730.
    EXPECT_EQ(b.at("flxgrdTempE"), (Box{135, 735, 14430, 5730}));
    EXPECT_EQ(b.at("flxgrdTempQ"), b.at("flxgrdTempE"));
    EXPECT_EQ(b.at("frmImportingOpt").top, 110 + 1.01 * 6600);
    EXPECT_EQ(b.at("frmView"), (Box{150, 110, 14700, 10780}));
    // The table fills the view above the panels; the scroll bar and the IP-window choice close its right
    // side.
    const Box quad = b.at("flxgrdQuad"), scroll = b.at("VScrQuad"), ip = b.at("cmbIP");
    EXPECT_EQ(quad.left + quad.width, scroll.left);
    EXPECT_EQ(ip.left + ip.width, scroll.left + scroll.width);
    // The gap of 306 is a tenth of the panel's design height, 3060.
    EXPECT_EQ(b.at("frmImport").top, quad.top + quad.height + 306);
    EXPECT_EQ(b.at("frmRenumber").top, b.at("frmImport").top);
    EXPECT_EQ(b.at("frmModify").left, 7800); // keeps its design left
    EXPECT_EQ(b.at("QList").height, b.at("CoordPic").height);

    const auto sens = importLayout({15000, 11000, true, true});
    // The picture's height does not depend on the two flags, so the height from the first layout
    // serves as reference.
    EXPECT_EQ(sens.at("QList").height, 0.6 * b.at("CoordPic").height);
    EXPECT_EQ(sens.at("CoordPic").left, sens.at("QList").left + sens.at("QList").width);
    EXPECT_EQ(sens.at("CoordPic").width, b.at("CoordPic").width - sens.at("QList").width);
    EXPECT_EQ(sens.at("CoordPicBounds").width, std::round(sens.at("CoordPic").width / 15));
}

// The sizes lie below the fixed design offsets, where plain subtraction would go negative. One
// flag switches both optional panels together.
TEST(ImportLayout, NoSizeOrPlaceIsNegativeHoweverSmallTheWindow) {
    for (double w : {0.0, 15.0, 600.0, 3000.0})
        for (double h : {0.0, 15.0, 600.0, 3000.0})
            for (bool list : {false, true})
                for (const auto &[name, box] : importLayout({w, h, list, list})) {
                    EXPECT_GE(box.width, 0) << name << " at " << w << " x " << h;
                    EXPECT_GE(box.height, 0) << name << " at " << w << " x " << h;
                    EXPECT_GE(box.left, 0) << name << " at " << w << " x " << h;
                    EXPECT_GE(box.top, 0) << name << " at " << w << " x " << h;
                }
}

TEST(BinDialog, OptionsEnableTheirControlsAndOKChecksTheFiles) {
    BinDialogState d;
    EXPECT_TRUE(d.sequenceButtonEnabled());
    EXPECT_FALSE(d.conversionButtonEnabled());
    EXPECT_FALSE(d.numberingEnabled());
    // The checks run in order: the binary file name first, then the file the chosen option needs.
    EXPECT_EQ(d.request().refusal, kInvalidBinNameText);
    d.binFile = "/data/a.bin";
    EXPECT_EQ(d.request().refusal, kInvalidSequenceNameText);
    d.selectOption(BinOption::ConversionTable);
    EXPECT_TRUE(d.conversionButtonEnabled());
    EXPECT_EQ(d.request().refusal, kInvalidConversionNameText);

    d.selectOption(BinOption::Grid3D);
    EXPECT_TRUE(d.numberingEnabled());
    EXPECT_TRUE(d.snakeEnabled());
    d.snake = false;
    d.start = StartCorner::Ymax;
    // A 3D grid needs no second file, so the binary file name alone is enough for a request.
    auto r = d.request().request;
    ASSERT_TRUE(r);
    EXPECT_NE(r->option, BinOption::Profile2D);
    EXPECT_FALSE(r->snake);
    EXPECT_EQ(r->start, StartCorner::Ymax);
    d.selectOption(BinOption::Profile2D); // "Snake" checked and disabled, but a profile has no snake
    // Shown as checked although d.snake was set to false above: for a profile the display does not
    // follow the field.
    EXPECT_TRUE(d.snakeShown());
    EXPECT_FALSE(d.snakeEnabled());
    r = d.request().request;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->option, BinOption::Profile2D);
    EXPECT_FALSE(r->snake);
    EXPECT_EQ(r->option, BinOption::Profile2D);
}

TEST(BinDialog, FileButtonsCheckTheChosenFile) {
    const auto dir = freshTestFolder("bindialog");
    // The upper-case extension shows that the check ignores case.
    const std::string bin = (dir / "LINE.BIN").string(), txt = (dir / "seq.txt").string();
    std::ofstream(bin) << "x";
    std::ofstream(txt) << "x";
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    BinDialogState d;
    // The answers are used up in this order, one per chooseBin call; gone.bin is never created.
    dialog.answer(txt).answer((dir / "gone.bin").string()).answer(std::nullopt).answer(bin);
    EXPECT_FALSE(d.chooseBin(dialog, prompt));
    EXPECT_EQ(prompt.shown().back().text, "Invalid file format!");
    EXPECT_FALSE(d.chooseBin(dialog, prompt));
    EXPECT_EQ(prompt.shown().back().text, (dir / "gone.bin").string() + " not found!");
    EXPECT_FALSE(d.chooseBin(dialog, prompt)); // cancelled: nothing said
    // Still the two messages from the refused choices.
    EXPECT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(d.chooseBin(dialog, prompt));
    EXPECT_EQ(d.binFile, bin);
    EXPECT_EQ(fileTitle(d.binFile), "LINE.BIN");
    EXPECT_EQ(dialog.uses()[0].title, "Open Bin file");
    EXPECT_EQ(dialog.uses()[0].filter, "Bin (*.bin)|*.bin|");
    // The conversion table takes any file name.
    dialog.answer(bin);
    EXPECT_TRUE(d.chooseConversion(dialog, prompt));
    EXPECT_EQ(d.conversionFile, bin);
}

} // namespace
