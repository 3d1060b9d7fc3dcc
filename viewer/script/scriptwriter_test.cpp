// The script writer: exact line layout, and a written scene read back by the interpreter is the same
// scene.
#include "viewer/script/recorder_test.h"

namespace viewerscript {
namespace {

// Gives a fixed time, so the stamp in the script can be compared exactly. tm_mon counts from 0 and
// tm_year from 1900, so 2 and 126 mean March 2026. The one-digit day, hour, minute and second show
// the padding: the stamp reads "5 Mar 2026 at 09:04:03", with a bare day and two-digit time
// fields.
std::tm fifthOfMarch() {
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 2;
    t.tm_year = 2026 - 1900;
    t.tm_hour = 9;
    t.tm_min = 4;
    t.tm_sec = 3;
    return t;
}

// A scene with at least one entry in every list and mostly non-default settings, so a word that is
// lost or swapped changes the text or the scene read back. Its fractions, such as 1.5, -0.25 and
// 42.5, are exact in a float and need fewer than six decimals, which lets the round trip compare
// with equality.
ScriptScene richScene() {
    ScriptScene s;
    s.dataFile = "/data/my model.vwer";
    // Each section: name, origin, normal, display.
    s.sections = {{"two words", {1.5f, -0.25f, -10}, {0, 0, 1}, SectionMode::ContoursClipped, 10, true, true},
                  {"b", {2, 3, 4}, {1, 0, 0}, SectionMode::ContoursUnclipped, 5, true, false},
                  {"c", {0, 0, 0}, {0.5f, 0.5f, 0}, SectionMode::CellScalars, 3, false, false},
                  {"d", {0, 0, 0}, {0, 1, 0}, SectionMode::NodeScalars, 0, false, false}};
    s.userContourValues = true;
    s.contourValues = {10, 100, 1000};
    s.isosurfaces = {{"iso 1", 2.5f, 7}};
    s.volumes = {{"v", 1, 4, 3}};
    // The colour keeps red in its lowest byte: 0x00336699 is written as 153 102 51, that is 0x99,
    // 0x66, 0x33.
    s.labels = {{"A label", {1, 2, 3}, 0x00336699, 8}};
    s.rangeMin = 1.25f;
    s.rangeMax = 300;
    s.axesShown = true;
    s.axisTicks = false;
    s.axisLabelCounts = {4, 6, 8};
    s.axisDecimals = 3;
    s.axisColour = 0x00102030;
    // The script holds this size plus one: 0 here ends the AXES line in 1, and the default 2 ends
    // it in 3.
    s.axisFontSize = 0;
    s.views = {{"front view", {1, 2, 3}, {4, 5, 6}, {0, 0, 1}}};
    s.position = {10, 20, 30};
    s.focalPoint = {1, 2, 3};
    s.viewUp = {0, 0, 1};
    s.parallelScale = 42.5f;
    s.scalarBar = true;
    s.electrodes = false;
    // The script states the opposite, so true here is written as PERSPECTIVE 0.
    s.parallelProjection = true;
    return s;
}

TEST(ScriptWriter, LinesFollowTheFormat) {
    const std::string text = writeViewerScript(richScene(), fifthOfMarch());
    // The byte that replaces a blank inside a name, so that the name stays one word of the line.
    // It is a single byte 0xA7, and the cast is there because the value exceeds the range of a
    // signed char. The path after FILENAME keeps its blanks.
    const std::string sign(1, static_cast<char>(0xA7));
    // Each fragment is searched for anywhere in the text, so order is checked only within a
    // fragment that spans several lines. A SECTION line puts the normal before the origin, the
    // reverse of the initialisers in richScene, and splits the mode in two words: 1 1 for clipped
    // contours, 0 1 for unclipped ones, 0 2 for cell scalars and 0 3 for node scalars.
    for (const std::string &line : std::vector<std::string>{
             "FILENAME /data/my model.vwer\r\n\r\n# Quarvo Viewer script file - Generated on 5 Mar 2026 at "
             "09:04:03\r\n\r\n",
             "SECTION two" + sign +
                 "words 0.000000 0.000000 1.000000 1.500000 -0.250000 -10.000000 1 1 10 1 1\r\n",
             std::string("SECTION b 1.000000 0.000000 0.000000 2.000000 3.000000 4.000000 0 1 5 1 0\r\n"),
             std::string(" 0 2 3 0 0\r\n"), std::string(" 0 3 0 0 0\r\n"),
             std::string("CONTVALUES 3 10.000000 100.000000 1000.000000 \r\n"),
             "ISOSURFACE iso" + sign + "1 2.500000 7\r\n",
             std::string("LABEL A") + sign + "label 1.000000 2.000000 3.000000 153 102 51 8\r\n",
             std::string("RANGE 1.250000 300.000000\r\nAXES 1 0 1 1 4 6 8 3 48 32 16 1\r\n"),
             std::string("DISTANCE 42.500000\r\nSCALARBAR 1\r\nELECTRODES 0\r\nPERSPECTIVE 0\r\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(text.ends_with("PERSPECTIVE 0\r\n"));
    // The saved views come before the scene's own camera.
    EXPECT_LT(text.find("VIEW front"), text.find("POV 10.000000"));
}

TEST(ScriptWriter, EmptySceneWritesBareFilenameAndZeroCountContourValues) {
    ScriptScene s;
    s.userContourValues = true;
    const std::string text = writeViewerScript(s, fifthOfMarch());
    EXPECT_TRUE(text.starts_with("FILENAME \r\n"));
    // Each contour value is followed by a blank, and so is the count, hence the blank before CR LF
    // even with no values.
    EXPECT_NE(text.find("\r\nCONTVALUES 0 \r\n"), std::string::npos);
    EXPECT_NE(text.find("AXES 0 1 1 1 5 5 5 0 0 0 0 3\r\n"), std::string::npos) << "Normal size ends in 3";
    EXPECT_NE(text.find("PERSPECTIVE 1\r\n"), std::string::npos);
}

// Gives these tests their own suite name; the directory dir_ they write to comes from the base
// class.
class RoundTrip : public ScriptFiles {};

TEST_F(RoundTrip, SavedSceneReadsBackTheSame) {
    const ScriptScene s = richScene();
    const std::string path = (dir_ / "scene.vsk").string();
    ASSERT_TRUE(saveViewerScript(path, writeViewerScript(s, fifthOfMarch())));
    Recorder rec;
    ASSERT_TRUE(executeScript(path, false, rec));
    EXPECT_EQ(rec.loaded, std::vector<std::string>{s.dataFile});
    const ScriptScene &r = rec.scene;
    // An assertion, because the loop below indexes both lists by the size of the written one.
    ASSERT_EQ(r.sections.size(), s.sections.size());
    for (std::size_t i = 0; i < s.sections.size(); ++i) {
        EXPECT_EQ(r.sections[i].name, s.sections[i].name);
        EXPECT_EQ(r.sections[i].mode, s.sections[i].mode);
        EXPECT_EQ(r.sections[i].origin, s.sections[i].origin);
        EXPECT_EQ(r.sections[i].normal, s.sections[i].normal);
        EXPECT_EQ(r.sections[i].opacity, s.sections[i].opacity);
        EXPECT_EQ(r.sections[i].showValues, s.sections[i].showValues);
    }
    EXPECT_EQ(r.contourValues, s.contourValues);
    // The blank is back, so the reader undoes the encoding of names.
    EXPECT_EQ(r.isosurfaces[0].name, "iso 1");
    EXPECT_EQ(r.volumes[0].maximum, 4);
    EXPECT_EQ(r.labels[0].colour, s.labels[0].colour);
    EXPECT_EQ(r.labels[0].size, 8);
    EXPECT_EQ(r.rangeMin, s.rangeMin);
    EXPECT_EQ(r.rangeMax, s.rangeMax);
    EXPECT_EQ(r.axesShown, s.axesShown);
    EXPECT_EQ(r.axisTicks, s.axisTicks);
    EXPECT_EQ(r.axisLabelCounts, s.axisLabelCounts);
    EXPECT_EQ(r.axisDecimals, s.axisDecimals);
    EXPECT_EQ(r.axisColour, s.axisColour);
    EXPECT_EQ(r.axisFontSize, s.axisFontSize);
    ASSERT_EQ(r.views.size(), 1u);
    EXPECT_EQ(r.views[0].name, "front view");
    EXPECT_EQ(r.views[0].focalPoint, s.views[0].focalPoint);
    EXPECT_EQ(r.position, s.position);
    EXPECT_EQ(r.focalPoint, s.focalPoint);
    EXPECT_EQ(r.viewUp, s.viewUp);
    EXPECT_EQ(r.parallelScale, s.parallelScale);
    EXPECT_EQ(r.scalarBar, s.scalarBar);
    EXPECT_EQ(r.electrodes, s.electrodes);
    EXPECT_EQ(r.parallelProjection, s.parallelProjection);
}

// The script another program shows a data file with: its exact lines, and what the viewer makes of them,
// for the display of each workspace that writes one.
TEST_F(RoundTrip, SectionsScriptShowsTheDataFileOnThreeSectionsThroughThePoint) {
    // One display, the five words it must produce at the end of each SECTION line, and the mode
    // the interpreter must make of the first two of them.
    struct Case {
        SectionDisplay display;
        std::string words;
        SectionMode mode;
    };
    for (const Case &c :
         {Case{{}, "0 1 10 1 0", SectionMode::ContoursUnclipped},
          Case{{.picture = SectionPicture::CellValues}, "0 2 10 1 0", SectionMode::CellScalars},
          Case{{true, SectionPicture::Contours, 4, true, true}, "1 1 4 1 1", SectionMode::ContoursClipped}}) {
        // The coordinates are passed as text and must reach the script unchanged: "1.5E+20" stays
        // as it is, where fixed6 would write all its digits.
        const std::string text =
            writeSectionsScript("/p/View Mesh.vwer", {"5", "1.5E+20", "-2.5"}, c.display);
        // The whole text is compared, so this also fixes the order of the lines and that nothing
        // else is written.
        EXPECT_EQ(text, "FILENAME /p/View Mesh.vwer\r\nSPLASHSCREEN 10\r\nELECTRODES 1\r\n"
                        "SECTION xy 0 0 1 5 1.5E+20 -2.5 " +
                            c.words + "\r\nSECTION yz 1 0 0 5 1.5E+20 -2.5 " + c.words +
                            "\r\nSECTION xz 0 1 0 5 1.5E+20 -2.5 " + c.words + "\r\n#EXIT\r\n");
        const std::string path = (dir_ / "sections.vsk").string();
        ASSERT_TRUE(saveViewerScript(path, text));
        Recorder rec;
        ASSERT_TRUE(executeScript(path, false, rec));
        EXPECT_EQ(rec.loaded, std::vector<std::string>{"/p/View Mesh.vwer"});
        EXPECT_EQ(rec.splashes, std::vector<int>{10});
        EXPECT_TRUE(rec.scene.electrodes);
        // "#EXIT" is read as a comment, so no exit is recorded.
        EXPECT_EQ(rec.exits, 0) << "the viewer stays open";
        ASSERT_EQ(rec.scene.sections.size(), 3u) << c.words;
        // In the order xy, yz, xz, each normal lies along the axis missing from the section's
        // name: z, x, y.
        const Vec3f normals[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
        for (std::size_t i = 0; i < 3; ++i) {
            const ScriptSection &x = rec.scene.sections[i];
            EXPECT_EQ(x.name, std::string(i == 0 ? "xy" : i == 1 ? "yz" : "xz"));
            EXPECT_EQ(x.normal, normals[i]);
            EXPECT_EQ(x.origin, (Vec3f{5, 1.5e20f, -2.5f}));
            EXPECT_EQ(x.mode, c.mode) << c.words;
            EXPECT_EQ(x.opacity, c.display.opacity);
            EXPECT_EQ(x.showLines, c.display.lines);
            EXPECT_EQ(x.showValues, c.display.values);
        }
    }
}

// The folders "no/such" do not exist, so the file cannot be opened. The extension test is case
// sensitive, which is why "a.VSK" gains a second extension.
TEST_F(RoundTrip, UnwritableScriptIsReportedAndExtensionIsAppended) {
    EXPECT_FALSE(saveViewerScript((dir_ / "no" / "such" / "x.vsk").string(), "x"));
    EXPECT_EQ(withScriptExtension("a"), "a.vsk");
    EXPECT_EQ(withScriptExtension("a.VSK"), "a.VSK.vsk");
    EXPECT_EQ(withScriptExtension("a.vsk"), "a.vsk");
}

} // namespace
} // namespace viewerscript
