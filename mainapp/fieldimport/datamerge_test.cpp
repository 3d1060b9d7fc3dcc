// The data merge without a display: file paths of the dialog, loading files into records (remote poles,
// failures), the inspector, the transform, and the merge into the project (cable names, IP windows, column
// rows, remote places, a failed check).
#include "mainapp/fieldimport/datafile_test.h"
#include "mainapp/fieldimport/datamerge.h"
#include "mainapp/project/geomfactor.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace fieldimport;
using mergetest::dataFile;
using mergetest::FileSpec;

// Each test gets its own folder. prompt must stay declared before model, because members are
// initialised in declaration order and model is built from prompt and the inherited project.
struct Merge : TestForm {
    quarvo::ScriptedPrompt prompt;
    DataMergeModel model{project, prompt};
    fs::path dir = freshTestFolder("datamerge");

    std::string write(const std::string &name, const std::string &text) {
        // Binary mode keeps the line endings as given. The stream is a temporary that closes at
        // the end of this statement, so the file is complete when its path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // The files chosen together in the dialog, then loaded.
    void choose(const std::vector<std::pair<std::string, FileSpec>> &files) {
        // Builds the dialog's answer for several files: the folder, then each name behind a null
        // character. The separator needs the count constructor, because appending the literal "\0"
        // would append an empty string.
        std::string result = dir.string();
        for (const auto &[name, spec] : files) {
            write(name, dataFile(spec));
            result += std::string(1, '\0') + name;
        }
        // The paths have to be set first; activate then loads them and fills model.entries and
        // model.loadedFiles.
        model.setFilePaths(result);
        model.activate();
    }
    std::vector<std::string> cables() const {
        std::vector<std::string> out;
        // The project's arrays count from 1 and ub() is the last valid index, so the loop includes
        // it.
        for (int c = 1; c <= project.cableNames.ub(); ++c)
            out.push_back(project.cableNames(c));
        return out;
    }
};

TEST(DataMerge, FilePathsOfTheDialogAndWhatOpensTheWindow) {
    // The length is passed because a plain literal would end at its first null: 4 + 1 + 6 + 1 + 6
    // = 18 characters. The folder comes first in the result and each name is joined to it.
    EXPECT_EQ(getFilePaths(std::string("/d/x\0a.data\0b.data", 18)),
              (std::vector<std::string>{"/d/x", "/d/x/a.data", "/d/x/b.data"}));
    // A single file arrives as one path without nulls; its folder is split off with the trailing
    // slash kept.
    EXPECT_EQ(getFilePaths("/d/x/one.data"), (std::vector<std::string>{"/d/x/", "/d/x/one.data"}));
    Merge m;
    // One file opens the merge window when it carries the title tag, in whatever mix of upper and
    // lower case; an ordinary data file does not.
    EXPECT_TRUE(opensDataMerge(m.write("header.data", "#iTiTlE survey\r\n")));
    EXPECT_FALSE(opensDataMerge(m.write("plain.data", dataFile({}))));
    // Several files open the window by being several: neither a nor b is written by this test, so
    // nothing can be read from them.
    EXPECT_TRUE(opensDataMerge(std::string("/d\0a\0b", 6)));
}

// Both files call their cable L1 and number their electrodes from 1, so the file position put
// before the name is what keeps the cables apart.
TEST(DataMerge, TwoFilesWithOneCableNameMergeUnderTheirPositions) {
    Merge m;
    FileSpec second;
    second.y = 5;
    m.choose({{"a.data", {}}, {"b.data", second}});
    ASSERT_EQ(m.model.entries.size(), 2u);
    EXPECT_EQ(m.model.entries[1].text, "b.data");
    EXPECT_TRUE(m.model.entries[1].ticked);
    EXPECT_EQ(m.project.nElec, 0) << "the project arrays are empty between loads";
    // inspect takes the entry index, which counts from 0, while the caption counts files from 1.
    EXPECT_EQ(m.model.inspect(1).caption, "File 2 - b.data");
    EXPECT_EQ(m.model.inspect(1).electrodes, "Total electrodes: 6");
    EXPECT_EQ(m.model.inspect(1).measurementType, "Type of measurements: -");

    ASSERT_EQ(m.model.merge(), MergeOutcome::Merged);
    const Project &p = m.project;
    EXPECT_EQ(m.cables(), (std::vector<std::string>{"1_L1", "2_L1"}));
    // Each file brings 6 electrodes and 3 quadrupoles, appended in file order: electrode rows 1 to
    // 6 and 7 to 12, quadrupoles 1 to 3 and 4 to 6. Row 7 is therefore electrode 1 of file 2.
    ASSERT_EQ(p.nQuad, 6);
    ASSERT_EQ(p.nElec, 12);
    EXPECT_EQ(p.electrodes.cable(7), 2);
    EXPECT_EQ(p.electrodes.number(7), 1) << "electrode numbers stay";
    for (int q = 1; q <= 6; ++q) {
        // The ids run on through the merged set instead of starting again with file 2, and each
        // pole names its cable by the merged index.
        EXPECT_EQ(p.quadrupoles.id(q), q);
        EXPECT_EQ(p.quadrupoles.cable(q, kPoleA), q <= 3 ? 1 : 2);
    }
    EXPECT_EQ(p.quadrupoles.electrode(4, kPoleA), 1);
    EXPECT_DOUBLE_EQ(p.dataVi(4), 1.1);
    EXPECT_TRUE(p.dataLoaded);
    EXPECT_EQ(
        m.model.mergedLines(),
        (std::vector<std::string>{"Files merged: \r\n", (m.dir / "a.data").string() + "\r\n",
                                  (m.dir / "b.data").string() + "\r\n", "12 total electrodes loaded.\r\n",
                                  "6 total quadrupoles loaded.\r\n"}));
    // Without IP windows row 17 stays at -1, and the skip column of row 19 moves up to 12, the
    // first free one.
    EXPECT_EQ(m.value(17), " -1 ");
    EXPECT_EQ(m.value(19), "12");
}

// Columns from 12 on are handed out in order: one per IP window, one for std, one for skip. The
// windows kept are the smallest number among the ticked files, and the std column exists when each
// ticked file has one. With 3 and 2 windows and no std, the IP columns are 12 and 13, std is -1
// and skip is 14.
TEST(DataMerge, IPWindowsAreThoseOfEveryTickedFileAndTheColumnRowsFollow) {
    struct Case {
        int w1, w2;
        bool std1, std2;
        bool tickSecond;
        const char *ipRow, *stdRow, *skipRow;
    };
    // The third case repeats the second with file 2 unticked: its 0 windows no longer count, so
    // file 1 keeps its 3 windows in columns 12 to 14, and std and skip move to 15 and 16. The
    // fourth shows that std values in one of two files are not enough.
    for (const Case c : {Case{3, 2, false, false, true, " 12 13", " -1 ", "14"},
                         Case{3, 0, true, true, true, " -1 ", "12", "13"},
                         Case{3, 0, true, true, false, " 12 13 14", "15", "16"},
                         Case{2, 2, false, true, true, " 12 13", " -1 ", "14"}}) {
        SCOPED_TRACE(std::to_string(c.w1) + " and " + std::to_string(c.w2) + " windows");
        Merge m;
        FileSpec a, b;
        a.ipWindows = c.w1, a.stdVI = c.std1;
        b.ipWindows = c.w2, b.stdVI = c.std2, b.cable = "L2";
        m.choose({{"a.data", a}, {"b.data", b}});
        m.model.entries[1].ticked = c.tickSecond;
        ASSERT_EQ(m.model.merge(), MergeOutcome::Merged);
        EXPECT_EQ(m.value(17), c.ipRow) << c.w1 << c.w2;
        EXPECT_EQ(m.value(20), c.stdRow) << c.w1 << c.w2;
        EXPECT_EQ(m.value(19), c.skipRow) << c.w1 << c.w2;
        EXPECT_EQ(m.value(16), " 10 ");
        EXPECT_EQ(m.value(27), " 1000 ");
        // dataIp takes the window first and the quadrupole second. Reading window 2 is possible
        // because each case that ends with IP data keeps at least two windows.
        if (m.project.hasDataIp) {
            EXPECT_EQ(m.project.ipWindows(), std::min(c.w1, c.tickSecond ? c.w2 : c.w1));
            EXPECT_DOUBLE_EQ(m.project.dataIp(2, 1), 21);
        }
    }
}

TEST(DataMerge, IPOfAnotherScaleIsBroughtToTheCommonScale) {
    Merge m;
    FileSpec a, b;
    a.ipWindows = b.ipWindows = 1;
    // File 2 gives its IP on a scale of 1 while the merged project uses 1000, so its first value,
    // now quadrupole 4, becomes 11 * 1000 = 11000. The 11 of file 1 stays as it is.
    b.ipScale = 1;
    b.cable = "L2";
    m.choose({{"a.data", a}, {"b.data", b}});
    ASSERT_EQ(m.model.merge(), MergeOutcome::Merged);
    EXPECT_DOUBLE_EQ(m.project.dataIp(1, 1), 11);
    EXPECT_DOUBLE_EQ(m.project.dataIp(1, 4), 11000);
    EXPECT_EQ(m.project.ipScale, 1000);
}

TEST(DataMerge, RemotePolesBecomeElectrodesEachOnAFreePlaceOutsideEveryFile) {
    Merge m;
    FileSpec a, b;
    a.remote = b.remote = true;
    b.y = 5;
    m.choose({{"a.data", a}, {"b.data", b}});
    ASSERT_TRUE(m.model.entries[0].ticked) << m.log.texts().back();
    // loadedFiles counts from 1 and entries from 0, so loadedFiles[1] belongs to entries[0]. The
    // cable made for the remote poles carries the file's position as soon as the file is loaded.
    const LoadedFileRecord &r = m.model.loadedFiles[1];
    EXPECT_EQ(r.data.cableNames(2), "1_Rem");
    // Six electrodes of the line, then the two made from remote poles, appended as rows 7 and 8
    // with the numbers 1 and 3.
    ASSERT_EQ(r.data.nElec, 8);
    EXPECT_EQ(r.data.electrodes.number(7), 1);
    EXPECT_EQ(r.data.electrodes.number(8), 3);
    // A negative type marks a remote electrode; the loop over the merged set below picks them out
    // by that sign.
    EXPECT_EQ(r.data.elecType(8), -2);
    EXPECT_EQ(m.model.inspect(0).remoteNote, "Note: remote TX electrodes detected and added to the set.\r\n"
                                             "Note: remote RX electrodes detected and added to the set.");
    EXPECT_EQ(m.model.inspect(0).measurementType, "Type of measurements: Time Domain Data");

    ASSERT_EQ(m.model.merge(), MergeOutcome::Merged);
    const Project &p = m.project;
    EXPECT_EQ(m.cables(), (std::vector<std::string>{"1_L1", "1_Rem", "2_L1", "2_Rem"}));
    // A set keeps equal places once, so four remote electrodes give four entries only if no two of
    // them share a place.
    std::set<std::pair<double, double>> places;
    for (int e = 1; e <= p.nElec; ++e) {
        if (p.elecType(e) >= 0)
            continue;
        const double x = p.electrodes.x(e), y = p.electrodes.y(e);
        EXPECT_TRUE(x < 0 || x > 10 || y < 0 || y > 5) << "remote electrode " << e << " among the others";
        places.emplace(x, y);
    }
    EXPECT_EQ(places.size(), 4u) << "four remote electrodes on four places";
}

// A remote electrode lies outside every file's box and at least the electrodes' spread away from them, and
// V/I worked out from apparent resistivities follow its final place.
TEST(DataMerge, RemoteElectrodesStayRemoteAndApparentResistivitiesKeepTheirValue) {
    Merge m;
    FileSpec a, b;
    a.remoteB = a.appRes = true;
    a.y = 0.5;
    b.cable = "L2";
    // Six electrodes from x = -31 in steps of 20 end at -31 + 5 * 20 = 69. The line has no width,
    // so its box is a stretch of y = -9.5, and the last check of this test fails only for a place
    // on that very stretch.
    b.y = -9.5, b.x0 = -31, b.dx = 20; // its box holds the place that file 1 alone gives its remote
    m.choose({{"a.data", a}, {"b.data", b}});
    ASSERT_TRUE(m.model.entries[0].ticked) << m.log.texts().back();
    // Looks at file 1 before the merge, when its remote place depends on its own electrodes alone.
    // They run from x = 0 to 10, hence the least distance of 10; row 7 is the remote B.
    const ProjectData &one = m.model.loadedFiles[1].data;
    ASSERT_EQ(one.nElec, 7);
    for (int e = 1; e <= 6; ++e)
        EXPECT_GE(
            std::hypot(one.electrodes.x(7) - one.electrodes.x(e), one.electrodes.y(7) - one.electrodes.y(e)),
            10)
            << "the remote B of the file alone, from electrode " << e;

    ASSERT_EQ(m.model.merge(), MergeOutcome::Merged);
    const Project &p = m.project;
    // Works the factors out anew from the merged places. Had V/I been kept from the place used at
    // loading, its product with k would no longer give back the apparent resistivity of 100.
    const Array1<double> k = computeGeometricFactors(p, p.nQuad, p.quadrupoles, 1);
    for (int q = 1; q <= 3; ++q) {
        EXPECT_NEAR(p.dataVi(q) * k(q), 100, 1e-9) << "quadrupole " << q;
        EXPECT_LT(std::abs(k(q)), 200) << "a remote B far away gives about 2 pi AM";
    }
    for (int e = 1; e <= p.nElec; ++e)
        if (p.elecType(e) < 0) {
            const double x = p.electrodes.x(e), y = p.electrodes.y(e);
            EXPECT_TRUE(x < 0 || x > 10 || y < 0.5 || y > 0.5) << "inside the first file's box";
            EXPECT_TRUE(x < -31 || x > 69 || y < -9.5 || y > -9.5) << "inside the second file's box";
        }
}

// An electrode beyond the physical bound refuses its file with the reason; the other file loads.
TEST(DataMerge, AnElectrodeBeyondTheBoundRefusesItsFile) {
    Merge m;
    FileSpec far, near;
    far.remote = true;
    // The coordinates run from -1e308 to -5e307. Each is a finite double, so a test for finite
    // values alone would let them through, yet the squares of their differences overflow to
    // infinity.
    far.x0 = -1e308, far.dx = 1e307;
    near.cable = "L2";
    m.choose({{"far.data", far}, {"near.data", near}});
    EXPECT_FALSE(m.model.loadedFiles[1].loaded);
    EXPECT_TRUE(m.model.loadedFiles[2].loaded);
    // The reason may stand in any log line, so the check does not depend on its position.
    bool told = false;
    for (const auto &line : m.log.texts())
        told = told || line.find("beyond") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST(DataMerge, AFailingFileIsListedAndTheNextOneLoads) {
    Merge m;
    FileSpec bad;
    // The fourth pole names electrode 9 of L1, but the file has 6 electrodes, so its load fails.
    bad.badPole = "L1 1 L1 2 L1 3 L1 9";
    // Written now but left out of the first choice; addFiles brings it in further down.
    m.write("junk.data", "no tags at all");
    std::string result =
        m.dir.string() + std::string(1, '\0') + "bad.data" + std::string(1, '\0') + "good.data";
    m.write("bad.data", dataFile(bad));
    m.write("good.data", dataFile({}));
    m.model.setFilePaths(result);
    m.model.activate();
    // The failed file keeps its place in both lists, so good.data stays file 2 instead of moving
    // up.
    ASSERT_EQ(m.model.entries.size(), 2u);
    EXPECT_EQ(m.model.entries[0].text, "Error on bad.data");
    EXPECT_FALSE(m.model.entries[0].ticked);
    EXPECT_FALSE(m.model.loadedFiles[1].loaded);
    EXPECT_EQ(m.model.entries[1].text, "good.data");
    EXPECT_TRUE(m.model.loadedFiles[2].loaded);
    // A later activation loads nothing again; added files come after.
    m.model.activate();
    EXPECT_EQ(m.model.entries.size(), 2u);
    // An added file is appended and loaded at once, without another activate.
    m.model.addFiles((m.dir / "junk.data").string());
    ASSERT_EQ(m.model.entries.size(), 3u);
    EXPECT_EQ(m.model.entries[2].text, "Error on junk.data");
    // A ticked entry whose load failed is left out of the merge.
    m.model.entries[0].ticked = true;
    ASSERT_EQ(m.model.merge(), MergeOutcome::Merged);
    // The 3 quadrupoles are those of good.data alone.
    EXPECT_EQ(m.project.nQuad, 3);
}

// One model goes through a failed check, a failed duplicate removal, a merge that works and a
// refused one. Each stage relies on the state the one before left, so their order matters.
TEST(DataMerge, AFailedCheckOrNothingTickedLeavesTheProjectAsItWas) {
    Merge m;
    FileSpec second;
    second.cable = "L2";
    m.choose({{"a.data", {}}, {"b.data", second}});
    // An offset that moves the quadrupoles of file 2 off its electrodes' numbers: not possible by the
    // transform, which moves both; spoil the record directly.
    m.model.loadedFiles[2].data.quadrupoles.electrode(1, kPoleA) = 42;
    ASSERT_EQ(m.model.merge(), MergeOutcome::CheckFailed);
    // The check ran on the merged set built aside; its reason is in the project's log all the same.
    ASSERT_FALSE(m.log.entries().empty());
    EXPECT_EQ(m.log.entries().back().source, "funCheckSchedData");
    // The spoiled record belongs to file 2, whose cable is the second of the merged list; that is
    // why the text names cable 2.
    EXPECT_NE(m.log.entries().back().description.find("Cable: 2, Electrode: 42"), std::string::npos)
        << m.log.entries().back().description;
    EXPECT_EQ(m.project.nElec, 0);
    EXPECT_EQ(m.project.nQuad, 0);
    EXPECT_FALSE(m.project.dataLoaded);
    EXPECT_TRUE(m.model.mergedLines().empty());
    // A duplicate removal that fails leaves it so too; one that works runs over the merged electrodes.
    m.model.loadedFiles[2].data.quadrupoles.electrode(1, kPoleA) = 1;
    // The record is whole again, so from here on the duplicate step decides whether the merge goes
    // through.
    m.model.removeDuplicates = true;
    m.model.tolerance = "0.25";
    std::vector<double> asked;
    // Answers in place of the real removal: Failed on the first call, when one tolerance is
    // stored, and Removed on the second. It takes no electrode out, which is why 12 remain. The
    // text 0.25 reaches it as a number both times.
    m.model.duplicates = [&](double tolerance) {
        asked.push_back(tolerance);
        return asked.size() == 1 ? DuplicateOutcome::Failed : DuplicateOutcome::Removed;
    };
    EXPECT_EQ(m.model.merge(), MergeOutcome::CheckFailed);
    EXPECT_EQ(m.project.nElec, 0);
    EXPECT_EQ(m.model.merge(), MergeOutcome::Merged);
    EXPECT_EQ(asked, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(m.project.nElec, 12);
    for (auto &e : m.model.entries)
        e.ticked = false;
    EXPECT_EQ(m.model.merge(), MergeOutcome::Refused);
    EXPECT_EQ(m.project.nElec, 12) << "a refused merge keeps what the project held";
}

TEST(DataMerge, TheTransformRotatesShiftsAndRenumbers) {
    Merge m;
    FileSpec a;
    a.remote = true;
    m.choose({{"a.data", a}});
    ElectrodeTransform t;
    t.angle = "90";
    // Index 0 is the first entry, whose record is loadedFiles[1]. Electrode 2 starts at (2, 0), so
    // a turn by 90 degrees brings it close to (0, 2).
    ASSERT_TRUE(m.model.modify(0, t));
    const ProjectData &d = m.model.loadedFiles[1].data;
    // The shortened pi leaves a trace: half of it is 4.49e-11 short of a right angle, so x becomes
    // about 8.98e-11. A pi of full precision would give about 1e-16 and fail both checks.
    EXPECT_NEAR(d.electrodes.x(2), 2 * std::cos(3.1415926535 / 2), 1e-15);
    EXPECT_NEAR(d.electrodes.x(2), 4.49e-11 * 2, 1e-12) << "pi is 3.1415926535";
    EXPECT_DOUBLE_EQ(d.electrodes.y(2), 2);
    struct Case {
        const char *offset;
        int added;
    };
    int total = 0;
    // Halves go to the even whole number: 2.5 adds 2 and 3.5 adds 4. The offsets build on one
    // another, so electrode 1 becomes 3 and then 7.
    for (const Case c : {Case{"2.5", 2}, Case{"3.5", 4}}) {
        ElectrodeTransform o;
        o.offset = c.offset;
        m.model.modify(0, o);
        total += c.added;
        // Line electrodes, remote electrodes and poles must move by the same amount. A pole left
        // behind would name an electrode that is not there, and the merge at the end would fail
        // its check.
        EXPECT_EQ(d.electrodes.number(1), 1 + total) << c.offset;
        EXPECT_EQ(d.electrodes.number(7), 1 + total) << "the remote A electrode";
        EXPECT_EQ(d.quadrupoles.electrode(1, kPoleA), 1 + total) << "the quadrupole's remote A";
    }
    // The turn comes before the shift: (0, 2) turned by a right angle is (-2, 0), and adding 10
    // gives x = 8. Shifting first would give x = -2.
    t = {};
    t.x = "10";
    t.z = "-1";
    t.angle = "1.5707963267948966";
    t.radians = true;
    m.model.modify(0, t);
    EXPECT_NEAR(d.electrodes.x(2), 10 - 2, 1e-9);
    EXPECT_DOUBLE_EQ(d.electrodes.z(2), -1);
    // One file is loaded, so index 5 names no entry and the call returns false.
    EXPECT_FALSE(m.model.modify(5, t));
    ASSERT_EQ(m.model.merge(), MergeOutcome::Merged) << "renumbered quadrupoles still find their electrodes";
}

} // namespace

#ifdef QUARVO_ENGINE
#include "mainapp/project/enginerun_test.h"
#include "mainapp/project/writers.h"

#include <sstream>

namespace {

// A line of 8 surface electrodes 2 m apart at y, dipole-dipole quadrupoles, without data.
std::string engineLine(double y) {
    std::string t =
        "#Quarvo_VRK\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
        "#elec_z_col= 5\n#data_id_col= 1\n#data_res_col= -1\n#pads_x_min= 2\t4\n#pads_x_max= 2\t4\n"
        "#pads_y_min= 2\t4\n#pads_y_max= 2\t4\n#pads_z_min= 2\t4\n#background_res= 100\n#elec_start\n";
    for (int e = 1; e <= 8; ++e)
        t += "L " + std::to_string(e) + " " + std::to_string(2 * (e - 1)) + " " + std::to_string(y) + " 0\n";
    t += "#elec_end\n#data_start\n";
    int q = 0;
    // The poles are a, a + 1, a + 1 + n and a + 2 + n, and the last must not pass electrode 8. For
    // a from 1 to 4 both values of n fit, for a = 5 only n = 1, so a file has 9 quadrupoles.
    for (int a = 1; a <= 5; ++a)
        for (int n = 1; n <= 2 && a + n + 2 <= 8; ++n)
            t += std::to_string(++q) + " L " + std::to_string(a) + " L " + std::to_string(a + 1) + " L " +
                 std::to_string(a + 1 + n) + " L " + std::to_string(a + 2 + n) + "\n";
    return crlf(t + "#data_end\n");
}

// The engine's computed V/I of a saved file as a data file of the suite: the quadrupoles with their values.
std::string computedDataFile(const fs::path &saved, double y) {
    std::ifstream in(saved);
    std::string line, data;
    bool inData = false;
    // Stays -1 until the header names the column of the computed values. The header has to come
    // before the data rows; otherwise the function returns an empty text, which the caller checks
    // for.
    int calcCol = -1;
    while (std::getline(in, line)) {
        // getline strips the line feed but leaves the carriage return, which would otherwise cling
        // to the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // 19 is the length of the tag with its equals sign, so the number starts right behind it.
        if (line.rfind("#data_calc_res_col=", 0) == 0)
            calcCol = std::stoi(line.substr(19));
        if (line.rfind("#data_start", 0) == 0) {
            inData = true;
            continue;
        }
        // Clearing the flag here lets the next test drop the end tag itself, along with the lines
        // outside the data block.
        if (line.rfind("#data_end", 0) == 0)
            inData = false;
        if (!inData || line.empty() || line[0] == '!')
            continue;
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string s; fields >> s;)
            f.push_back(s);
        if (calcCol < 1 || static_cast<int>(f.size()) < calcCol)
            return {};
        // Copies the id and four cable and electrode pairs, 1 + 4 * 2 = 9 fields, then adds the
        // computed value as field 10 and a constant 100 as field 11, matching the column numbers
        // in the header below. calcCol counts from 1, hence the minus one.
        for (int c = 0; c < 9; ++c)
            data += f[static_cast<std::size_t>(c)] + " ";
        data += f[static_cast<std::size_t>(calcCol - 1)] + " 100\n";
    }
    std::string t =
        "#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
        "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= -1\n#data_id_col= 1\n"
        "#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n#data_b_elec_col= 5\n"
        "#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n#data_n_elec_col= 9\n"
        "#data_res_col= 10\n#data_ip_wind_col= -1\n#data_i_curr_col= 11\n#data_std_res_col= -1\n"
        "#data_skip_col= -1\n#data_std_ip_col= -1\n#data_calc_res_col= -1\n#data_calc_ip_col= -1\n"
        "#data_calc_std_res_col= -1\n#data_calc_std_ip_col= -1\n#data_appres= 1\n#elec_start\n";
    // Must give the same cable, numbers and places as engineLine, because the copied quadrupoles
    // refer to them.
    for (int e = 1; e <= 8; ++e)
        t += "L " + std::to_string(e) + " " + std::to_string(2 * (e - 1)) + " " + std::to_string(y) + " 0\n";
    return crlf(t + "#elec_end\n#data_start\n" + data + "#data_end\n");
}

// Both lines use cable L and electrodes 1 to 8, at y = 0 and y = 3, so the merge has to keep them
// apart before the engine can invert them as one set.
TEST(DataMerge, TheMergedProjectOfTwoComputedFilesLoadsInTheEngineAndInverts) {
    Merge m;
    std::string result = m.dir.string();
    for (const auto &[name, y] : {std::pair<std::string, double>{"a", 0}, {"b", 3}}) {
        m.write(name + "_model.data", engineLine(y));
        // The mesh has to exist before the forward model runs, and the save puts the computed
        // values into the file that computedDataFile reads next.
        ASSERT_EQ(runEngine(m.dir, "LOADCONFIGURATION " + name +
                                       "_model.data\r\nUPDATESETTINGS MESH\r\n"
                                       "GENERATEMESH\r\nRUNFORWARDMODEL\r\nSAVECONFIGURATION " +
                                       name + "_out.data\r\n"),
                  0);
        const std::string file = computedDataFile(m.dir / (name + "_out.data"), y);
        ASSERT_FALSE(file.empty());
        m.write(name + ".data", file);
        result += std::string(1, '\0') + name + ".data";
    }
    m.model.setFilePaths(result);
    m.model.activate();
    ASSERT_TRUE(m.model.entries[0].ticked && m.model.entries[1].ticked);
    ASSERT_EQ(m.model.merge(), MergeOutcome::Merged);
    // 9 quadrupoles from each file.
    ASSERT_EQ(m.project.nQuad, 18);
    ASSERT_EQ(writeEngineInput(m.project, (m.dir / "DataInput.data").string()), WriteResult::Written);
    ASSERT_EQ(runEngine(m.dir, "LOADCONFIGURATION DataInput.data\r\nUPDATESETTINGS MESH\r\nGENERATEMESH\r\n"
                               "RUNINVERSION\r\nSAVECONFIGURATION \"inverted.data\"\r\n"),
              0);
    std::ifstream out(m.dir / "engine.out");
    const std::string console((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    // Besides the exit code, the engine's own output has to report both the inversion and the
    // save.
    EXPECT_NE(console.find("Inversion Correctly Run"), std::string::npos) << console;
    EXPECT_NE(console.find("Configuration Correctly Saved"), std::string::npos) << console;
    EXPECT_TRUE(fs::exists(m.dir / "inverted.data"));
}

} // namespace
#endif
