// The script interpreter: refusals before the data file, each keyword's fields and effect, the
// lines it skips, and the bounds put on waiting.
#include "viewer/script/recorder_test.h"

namespace viewerscript {
namespace {

// Google Test builds a new fixture for a test, so rec_ starts empty there. Inside one test it is
// shared, and several run() calls add to the same recorder.
class ScriptTest : public ScriptFiles {
protected:
    // Writes the script to a file and executes it, with the body starting on the second line. The
    // FILENAME line has two blanks before the path and a blank and CR after it, so a run also
    // checks that these are trimmed off.
    bool run(const std::string &body, const std::string &name = "s.vsk", bool changing = false) {
        return executeScript(file(name, "FILENAME  data file.vwer \r\n" + body), changing, rec_);
    }
    Recorder rec_;
};

// The refusals are silent: neither a load nor a message may be recorded. The checks stand at the
// end so that they cover the whole series at once. The leading quote in e.vsk makes the first word
// something other than FILENAME, which is enough to refuse the script.
TEST_F(ScriptTest, RefusalsBeforeTheDataFileChangeNothing) {
    EXPECT_FALSE(executeScript(file("a.VSK", "FILENAME x.vwer\n"), false, rec_)) << "extension in capitals";
    EXPECT_FALSE(executeScript((dir_ / "missing.vsk").string(), false, rec_));
    EXPECT_FALSE(executeScript(file("c.vsk", "# comment\nFILENAME x.vwer\n"), false, rec_));
    EXPECT_FALSE(executeScript(file("d.vsk", ""), false, rec_));
    EXPECT_FALSE(executeScript(file("e.vsk", "\"FILENAME x.vwer\n"), false, rec_));
    // This script has the right extension and starts with FILENAME, so only the missing document
    // or view can refuse it.
    rec_.isReady = false;
    EXPECT_FALSE(executeScript(file("f.vsk", "FILENAME x.vwer\n"), false, rec_));
    EXPECT_TRUE(rec_.loaded.empty());
    EXPECT_TRUE(rec_.messages.empty());
}

// The path is cut by position, not by word: eight characters are dropped from the start of the
// line and the outer blanks go, while the blank inside "data file.vwer" stays.
TEST_F(ScriptTest, DataFilePathKeepsInnerBlanksAndFollowsTheFirstEightCharacters) {
    EXPECT_TRUE(run("", "s.vsk"));
    ASSERT_EQ(rec_.loaded, std::vector<std::string>{"data file.vwer"});
    EXPECT_EQ(rec_.titles.size(), 1u);
    EXPECT_TRUE(rec_.titles[0].ends_with("s.vsk"));

    // With a leading blank the line still counts as FILENAME, but the first eight characters are
    // now " FILENAM", which leaves "E x.vwer" as the path. The load is made to fail in a second
    // recorder so that the message shows that path too.
    Recorder other;
    other.loadSucceeds = false;
    EXPECT_FALSE(executeScript(file("b.vsk", " FILENAME x.vwer\nEXIT\n"), false, other));
    ASSERT_EQ(other.loaded, std::vector<std::string>{"E x.vwer"});
    EXPECT_EQ(other.messages, std::vector<std::string>{"Can't find the file:\nE x.vwer"});
}

// EXIT and SECTION would both leave a trace in the recorder, so zero exits and no sections show
// that the body was not run after the failed load.
TEST_F(ScriptTest, MissingDataFileIsReportedAndNoFurtherLineRuns) {
    rec_.loadSucceeds = false;
    EXPECT_FALSE(run("EXIT\nSECTION a 0 0 1 0 0 0 1 1 10 1 0\n"));
    EXPECT_EQ(rec_.messages, std::vector<std::string>{"Can't find the file:\ndata file.vwer"});
    EXPECT_EQ(rec_.exits, 0);
    EXPECT_TRUE(rec_.scene.sections.empty());
}

// An empty chosenFile plays the part of Cancel in the dialog. Both runs use one recorder, so the
// loaded list shows the two choices in order.
TEST_F(ScriptTest, ChangingDataTakesTheChosenFileAndCancelKeepsTheScriptsOwn) {
    rec_.chosenFile = "/other.vwer";
    EXPECT_TRUE(run("", "s.vsk", true));
    rec_.chosenFile.reset();
    EXPECT_TRUE(run("", "t.vsk", true));
    EXPECT_EQ(rec_.loaded, (std::vector<std::string>{"/other.vwer", "data file.vwer"}));
}

// After the name come the normal, the origin, and then clip flag, picture, opacity, lines and
// values. The rows cover the odd cases: the clip flag has no effect on cell values, picture 7
// falls back to node values, a values flag of 2 does not count as on, and values stay off when
// lines are off, even with a flag of 1.
TEST_F(ScriptTest, SectionFieldsGiveModeAndFlags) {
    struct Case {
        const char *ints;
        SectionMode mode;
        bool lines, values;
    } cases[] = {
        {"1 1 10 1 1", SectionMode::ContoursClipped, true, true},
        {"0 1 10 1 0", SectionMode::ContoursUnclipped, true, false},
        {"1 2 10 0 0", SectionMode::CellScalars, false, false},
        {"0 7 10 1 2", SectionMode::NodeScalars, true, false},
        {"0 1 4 0 1", SectionMode::ContoursUnclipped, false, false},
    };
    // The counter gives the sections different names, s0 to s4, because a second section with a
    // name already in use is refused.
    int i = 0;
    std::string body;
    for (const auto &c : cases)
        body += "SECTION s" + std::to_string(i++) + " 0 0 1 1.5 -2 3e1 " + c.ints + "\r\n";
    ASSERT_TRUE(run(body));
    // This must stop the test on a mismatch, since the loop below indexes the sections by row.
    ASSERT_EQ(rec_.scene.sections.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto &s = rec_.scene.sections[k];
        EXPECT_EQ(s.mode, cases[k].mode) << k;
        EXPECT_EQ(s.showLines, cases[k].lines) << k;
        EXPECT_EQ(s.showValues, cases[k].values) << k;
        EXPECT_EQ(s.normal, (Vec3f{0, 0, 1}));
        EXPECT_EQ(s.origin, (Vec3f{1.5f, -2, 30}));
    }
    // The last row is the one whose opacity differs from 10, so a field read from the wrong place
    // would show here.
    EXPECT_EQ(rec_.scene.sections[4].opacity, 4);
}

// sectionCodes and sectionModeOf must stay inverse to each other, or a saved scene would reopen
// with a different display. A new SectionMode needs a row here.
TEST(SectionCodesTest, EachDisplayReadsBackFromTheNumbersWrittenForIt) {
    struct Case {
        SectionMode mode;
        bool clipped;
        SectionPicture picture;
    } cases[] = {
        {SectionMode::ContoursClipped, true, SectionPicture::Contours},
        {SectionMode::ContoursUnclipped, false, SectionPicture::Contours},
        {SectionMode::CellScalars, false, SectionPicture::CellValues},
        {SectionMode::NodeScalars, false, SectionPicture::NodeValues},
    };
    for (const auto &c : cases) {
        const SectionCodes codes = sectionCodes(c.mode);
        EXPECT_EQ(codes.clipped, c.clipped);
        EXPECT_EQ(codes.picture, c.picture);
        EXPECT_EQ(sectionModeOf(codes.clipped ? 1 : 0, static_cast<int>(codes.picture)), c.mode);
    }
}

// A line takes effect only when its required fields can be read. POV has two of three numbers,
// AXES lacks its twelfth, the size, and "1,5" fails because the decimal point is '.'. Keywords are
// case-sensitive, so "section" is unknown. The last line is valid and shows that the run got past
// the others.
TEST_F(ScriptTest, MalformedLinesAreSkippedWithoutEffect) {
    ASSERT_TRUE(run("SLEEP\nPOV 1 2\nAXES 1 1 1 1 5 5 5 2 0 0 0\nSECTION a 0 0 x 0 0 0 1 1 10 1 0\n"
                    "RANGE 1,5 7\nsection b 0 0 1 0 0 0 1 1 10 1 0\nUNKNOWN 1\n# EXIT\n  #EXIT\n\n"
                    "ELECTRODES 0 trailing words\n"));
    EXPECT_TRUE(rec_.sleeps.empty());
    EXPECT_EQ(rec_.scene.position, (Vec3f{}));
    EXPECT_TRUE(rec_.scene.sections.empty());
    EXPECT_EQ(rec_.scene.rangeMin, 0);
    EXPECT_EQ(rec_.exits, 0) << "#EXIT is a comment";
    // The test is that the flag was not touched at all, not that it is off: the short AXES line
    // must be dropped before its first flag is applied.
    EXPECT_FALSE(rec_.flags.contains(DisplayFlag::CubeAxes));
    EXPECT_EQ(rec_.flags.at(DisplayFlag::Electrodes), false) << "text after the last field is ignored";
}

// The second section "a" is refused for its name although its normal differs, and the eleventh
// isosurface is over the limit of ten. Neither may reach the tree, so the tree follows what was
// created and not what was asked for.
TEST_F(ScriptTest, NamesDecodeTheSectionSignAndRefusedItemsStayOutOfTheTree) {
    const std::string sign(1, static_cast<char>(0xA7));
    std::string body = "LABEL two" + sign + "words 1 2 3 255 256 1 7\r\n";
    body += "SECTION a 0 1 0 0 0 0 1 1 10 1 0\nSECTION a 1 0 0 0 0 0 1 1 10 1 0\n";
    for (int i = 0; i < 11; ++i)
        body += "ISOSURFACE i" + std::to_string(i) + " 2.5 5\n";
    ASSERT_TRUE(run(body));
    ASSERT_EQ(rec_.scene.labels.size(), 1u);
    EXPECT_EQ(rec_.scene.labels[0].text, "two words");
    // The first number goes into the lowest byte: 255 gives FF, 256 keeps only its low 8 bits and
    // gives 00, and 1 gives 01 in the third byte, hence 0x0100FF.
    EXPECT_EQ(rec_.scene.labels[0].colour, 0x0100FFu) << "low 8 bits of each byte";
    EXPECT_EQ(rec_.scene.sections.size(), 1u);
    EXPECT_EQ(rec_.scene.isosurfaces.size(), 10u);
    EXPECT_EQ(rec_.tree.size(), 1u + 1u + 10u);
    // The 3 is the numeric value of ItemKind::Label, so reordering that enum changes this text.
    EXPECT_EQ(rec_.tree[0], "3:two words");
}

// The quotes are removed before the file is tried, so a path with a blank opens both with and
// without them. A folder must fail even though it exists.
TEST_F(ScriptTest, StartUpOpensTheCommandLineFileWithoutItsQuotes) {
    const std::string script = file("s p.vsk", "FILENAME x.vwer\n");
    EXPECT_EQ(commandLineFile("\"" + script + "\""), script);
    EXPECT_TRUE(commandLineFileOpens(script));
    EXPECT_TRUE(commandLineFileOpens("\"" + script + "\""));
    EXPECT_FALSE(commandLineFileOpens(script + ".missing"));
    EXPECT_FALSE(commandLineFileOpens(dir_.string()));
}

// The quotes are dropped before the ending is examined. The ending must be the last part of the
// name, which rules out "model.vwer.bak", and something must stand before it, which rules out a
// bare ".vwer".
TEST(CommandLine, ScriptsRunDataFilesOpenAndAnythingElseIsRefused) {
    const struct {
        const char *line;
        CommandLineUse use;
    } cases[] = {
        {"", CommandLineUse::Nothing},
        {"/tmp/a b.vsk", CommandLineUse::RunScript},
        {"\"/tmp/a b.vsk\"", CommandLineUse::RunScript},
        {"model.vwer", CommandLineUse::OpenDataFile},
        {"\"/tmp/Model.VWER\"", CommandLineUse::OpenDataFile},
        {"notes.txt", CommandLineUse::Refuse},
        {"model.vwer.bak", CommandLineUse::Refuse},
        {".vwer", CommandLineUse::Refuse},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandLineUse(c.line), c.use) << c.line;
}

// The byte A7 is a blank only when it does not complete a UTF-8 sequence, so the decoder has to
// look at the bytes before it.
TEST(ScriptNames, UTF8LettersKeepTheirBytesWhileALoneSectionSignIsABlank) {
    const std::string sign(1, static_cast<char>(0xA7));
    // The literals are split after \xA7 because a hex escape takes in as many hex digits as
    // follow, and the "ade" of the word would become part of it.
    const struct {
        std::string written, read;
    } cases[] = {
        {"fa\xC3\xA7"
         "ade.bmp",
         "fa\xC3\xA7"
         "ade.bmp"}, // "ç" is C3 A7
        {"Fa\xC3\xA7"
         "ade" +
             sign + "Nord",
         "Fa\xC3\xA7"
         "ade Nord"},                             // letter, then a blank
        {"\xC2\xA7" + sign + sign, "\xC2\xA7  "}, // "§" in UTF-8 stays itself
        {"\xE2\x80\xA7x", "\xE2\x80\xA7x"},       // three-byte letter ending in A7
        {"caf\xE9" + sign + "x", "caf\xE9 x"},    // an 8-bit letter is no UTF-8 lead
        {"\xC3" + sign, "\xC3\xA7"},              // a well-formed pair is kept whole
        {sign, " "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeScriptName(c.written), c.read) << c.written;
    // Encoding turns the blank into a lone A7 after an ASCII letter, so decoding can tell it from
    // the A7 inside the two-byte letter and the name survives the round trip.
    EXPECT_EQ(decodeScriptName(encodeScriptName("Fa\xC3\xA7"
                                                "ade Nord")),
              "Fa\xC3\xA7"
              "ade Nord");
}

// The runs share one recorder on purpose. userValues is the list last handed to the target, while
// scene.contourValues holds what was accepted, so a refused list changes the first and leaves the
// second.
TEST_F(ScriptTest, ContourValuesAreReadByPositionAndTheCountIsChecked) {
    ASSERT_TRUE(run("CONTVALUES 3 10.000000 100 1000 \n"));
    EXPECT_EQ(rec_.scene.contourValues, (std::vector<float>{10, 100, 1000}));
    ASSERT_TRUE(run("CONTVALUES 2 1 2 \n"));
    EXPECT_TRUE(rec_.scene.userContourValues);
    EXPECT_EQ(rec_.scene.contourValues, (std::vector<float>{10, 100, 1000}))
        << "refused count keeps the values";
    ASSERT_TRUE(run("CONTVALUES 4 1 2\n"));
    EXPECT_EQ(*rec_.userValues, (std::vector<float>{1, 2, 0, 0})) << "missing values read 0";
    ASSERT_TRUE(run("CONTVALUES 1000 1 2\n"));
    EXPECT_GT(rec_.userValues->size(), 256u) << "refused, never read past 256";
    // The size is still the one left by the run before. Had this line been carried out, a shorter
    // list would have replaced it.
    ASSERT_TRUE(run("CONTVALUES x 1 2 3\n"));
    EXPECT_GT(rec_.userValues->size(), 256u) << "no count: line skipped";
}

// The twelve numbers are four flags, three label counts, the decimals, three colour bytes and the
// size. 300 keeps its low 8 bits, 44 or 2C, which gives the colour 0x2C80FF.
TEST_F(ScriptTest, AxesSetFlagsFirstAndKeepTheSizeOutsideOneToFive) {
    ASSERT_TRUE(run("AXES 1 0 1 0 4 5 6 2 255 128 300 0\n"));
    EXPECT_TRUE(rec_.flags.at(DisplayFlag::CubeAxes));
    EXPECT_FALSE(rec_.flags.at(DisplayFlag::AxisTicks));
    EXPECT_TRUE(rec_.flags.at(DisplayFlag::AxisLabels));
    EXPECT_FALSE(rec_.flags.at(DisplayFlag::AxisTitles));
    EXPECT_EQ(rec_.scene.axisLabelCounts, (std::array<int, 3>{4, 5, 6}));
    EXPECT_EQ(rec_.scene.axisDecimals, 2);
    EXPECT_EQ(rec_.scene.axisColour, 0x2C80FFu);
    EXPECT_FALSE(rec_.fontSize.has_value());
    ASSERT_TRUE(run("AXES 1 0 1 0 4 5 6 2 255 128 300 5\n"));
    // Sizes are 1 to 5 in a script and 0 to 4 in the viewer, so 5 arrives as 4, while the 0 of the
    // first run gives no size.
    EXPECT_EQ(rec_.fontSize, 4);
}

// EXIT only asks for the exit after the script, so the capture below it must still happen. A
// negative wait becomes 0, and long waits are passed on without being shortened.
TEST_F(ScriptTest, ExitLetsLaterLinesRunAndLongWaitsAreKept) {
    ASSERT_TRUE(run("EXIT\nCAPTUREBMP out" + std::string(1, static_cast<char>(0xA7)) +
                    "file.bmp\nSLEEP -5\nSLEEP 2000000000\nSPLASHSCREEN 10\nSPLASHSCREEN 999999999\n"));
    EXPECT_EQ(rec_.exits, 1);
    EXPECT_EQ(rec_.captures, std::vector<std::string>{"out file.bmp"});
    EXPECT_EQ(rec_.sleeps, (std::vector<int>{0, 2000000000}));
    EXPECT_EQ(rec_.splashes, (std::vector<int>{10, 999999999}));
}

// A failed capture goes to report() and not to message(), and the ELECTRODES line after it proves
// that the run continued.
TEST_F(ScriptTest, FailedCaptureIsReportedAndTheRunGoesOn) {
    rec_.captureSucceeds = false;
    ASSERT_TRUE(run("CAPTUREBMP /no/such/folder/x.bmp\nELECTRODES 0\n"));
    ASSERT_EQ(rec_.reports.size(), 1u);
    EXPECT_NE(rec_.reports[0].find("/no/such/folder/x.bmp"), std::string::npos);
    EXPECT_FALSE(rec_.flags.at(DisplayFlag::Electrodes));
}

// PERSPECTIVE 0 means parallel projection, so the recorded flag is the reverse of the number.
// "+2.5" checks that a leading plus sign is accepted.
TEST_F(ScriptTest, CameraPanelAndViewLines) {
    ASSERT_TRUE(run("POV 1 2 3\nFP -1 -2 -3\nVIEWUP 0 0 1\nDISTANCE 12.5\nPERSPECTIVE 0\nFILTERS 1 0.5 0\n"
                    "VIEW my" +
                    std::string(1, static_cast<char>(0xA7)) +
                    "view 1 2 3 4 5 6 0 0 1\nRANGE -1 +2.5\n"
                    "FILENAME other.vwer\n"));
    EXPECT_EQ(rec_.scene.position, (Vec3f{1, 2, 3}));
    EXPECT_EQ(rec_.scene.focalPoint, (Vec3f{-1, -2, -3}));
    EXPECT_EQ(rec_.scene.parallelScale, 12.5f);
    EXPECT_TRUE(rec_.scene.parallelProjection);
    EXPECT_EQ(rec_.panel, "1 0.500000 0.000000");
    ASSERT_EQ(rec_.scene.views.size(), 1u);
    EXPECT_EQ(rec_.scene.views[0].name, "my view");
    EXPECT_EQ(rec_.scene.rangeMax, 2.5f);
    EXPECT_EQ(rec_.loaded.size(), 1u) << "FILENAME after the first line is skipped";
}

// The long line is five characters over the limit and yields a full piece and "aaaaa". With "A"
// and the unended "B" that makes four lines.
TEST(ScriptLines, LongLinesAreCutAndLastLineWithoutEndCounts) {
    const std::string longLine(kMaxScriptLineChars + 5, 'a');
    const auto lines = scriptLines("A\r\n" + longLine + "\nB");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].size(), kMaxScriptLineChars);
    EXPECT_EQ(lines[2], "aaaaa");
    EXPECT_EQ(lines[3], "B");
}

} // namespace
} // namespace viewerscript
