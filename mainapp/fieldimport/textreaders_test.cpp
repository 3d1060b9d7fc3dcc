/*
 * Runs the four text readers on small fixtures in a scratch folder and compares the schedule and
 * the log they leave with tables of expected values. A case's text goes through writeReaderFile,
 * the reader from textReaderFor fills a fresh TempSchedule and MemoryErrorLog, and xs, values and
 * lineNumbersOf flatten these into lists that EXPECT_EQ can compare. Warnings and errors are
 * compared apart, because a refused line is an error while a skipped or repaired one is a warning.
 * The closing tests also drive the import button's chain and call distinctPositions directly.
 */
#include "mainapp/fieldimport/textreaders.h"

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/fieldimport/importchain.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace fieldimport;

// Binary mode keeps the "\r\n" of the fixtures as written on every platform. The stream is a
// temporary, so the file is flushed and closed before the path is returned and a reader opens it.
// A second call with the same name overwrites the first file.
std::string writeReaderFile(const std::string &name, const std::string &text) {
    const auto path = testFolder("textreaders") / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Returns the x of the electrodes and checks on the way what holds for every text format: ids run
// from 1 without a gap, and y and z are 0. EXPECT is used because ASSERT cannot return from a
// function with a result.
std::vector<double> xs(const TempSchedule &s) {
    std::vector<double> out;
    for (std::size_t k = 0; k < s.electrodes.size(); ++k) {
        EXPECT_EQ(s.electrodes[k].id, static_cast<std::int32_t>(k + 1));
        EXPECT_EQ(s.electrodes[k].y, 0);
        EXPECT_EQ(s.electrodes[k].z, 0);
        out.push_back(s.electrodes[k].x);
    }
    return out;
}

struct Values {
    float potential, current, q, m;
};
std::vector<Values> values(const TempSchedule &s) {
    std::vector<Values> out;
    for (const TempDatum &d : s.data)
        out.push_back({d.potential, d.current, d.q, d.m});
    return out;
}
// Exact float equality: the expected numbers must be written so that they round to the same float
// as the value that the reader stores.
bool operator==(const Values &a, const Values &b) {
    return a.potential == b.potential && a.current == b.current && a.q == b.q && a.m == b.m;
}
// Lets gtest print the four numbers when a comparison fails, instead of the raw bytes of the
// struct.
std::ostream &operator<<(std::ostream &os, const Values &v) {
    return os << "{V " << v.potential << ", I " << v.current << ", q " << v.q << ", m " << v.m << "}";
}

std::vector<std::string> lineNumbersOf(const MemoryErrorLog &log, bool warnings) {
    std::vector<std::string> out;
    for (const auto &e : log.entries())
        if (e.warning() == warnings)
            out.push_back(e.description.substr(0, e.description.find_first_of(":"
                                                                              " ",
                                                                              5)));
    return out;
}

std::string aresHeader(const char *spacingLine) {
    std::string text;
    for (int line = 1; line <= 16; ++line)
        text += line == 11 ? std::string(spacingLine) + "\r\n"
                           : "\"Header line\" " + std::to_string(line) + "\r\n";
    return text;
}

// Besides good lines, each fixture holds a short line and a line that is no data, so one pass
// covers values, remote poles and reports.
TEST(TextReaders, EachFormatsFixtureGivesItsSchedule) {
    struct Case {
        const char *format, *text;
        std::vector<double> x;
        std::vector<Poles> poles;
        std::vector<Values> data;
        std::vector<std::string> warnings, errors;
    };
    // ARES counts poles from 0 and marks a remote one with -1, so a file number k becomes
    // electrode k + 1: "0 1 2 3" gives {1, 2, 3, 4} and "-1 4 5 6" gives {0, 5, 6, 7}. The
    // highest, 7, lies at 6 x 2 = 12 m.
    const std::string ares = aresHeader("Spacing: 2") +
                             "0 1 2 3 9 100 50 8 8 0.5 3.25\r\n" // A..N 1..4, m read (11 values)
                             "-1 4 5 6 9 200 20 8 8 0.125\r\n"   // remote A; m stays 0 (10 values)
                             "1 2 3\r\n"                         // no data line
                             "2 3 4 5 9 300 30 7\r\n"            // short: q takes the last value
                             "-3 1 2 3 9 100 10 8 8 0.5\r\n"     // pole below 0: refused
                             "4 5 6 ab 9 100 10 8 8 0.5\r\n";    // no number: refused
    // The other formats number differently. MAE and PASI count from 1 and use 0 for a remote pole.
    // Siber-48 gives positions: 10, 0, 5 and 5.0000005 reduce to 0, 5, 10, so the poles become {3,
    // 1, 2, 2}. PASI gives V and A, which the schedule holds in mV and mA: 0.15 and 0.002 become
    // 150 and 2.
    const Case cases[] = {
        {"ARES Uds",
         ares.c_str(),
         {0, 2, 4, 6, 8, 10, 12},
         {{1, 2, 3, 4}, {0, 5, 6, 7}, {3, 4, 5, 6}},
         {{50, 100, 0.5f, 3.25f}, {20, 200, 0.125f, 0}, {30, 300, 7, 0}},
         {"Line 19", "Line 20"},
         {"Line 21", "Line 22"}},
        {"MAE Tsv",
         "\"Misura\" del giorno\r\n"
         "2024 05 01 12 00\r\n" // a number above the line count: a header line
         "intervallo: 5\r\n"
         "1 1 2 3 4 100 50 8 8 0.5 2.5\r\n"
         "2 0 2 3 4 100 40 8 8 0.25\r\n" // remote A, m stays 0
         "3 1 2 3 4 100 30\r\n",         // short: q takes the last value
         {0, 5, 10, 15},
         {{1, 2, 3, 4}, {0, 2, 3, 4}, {1, 2, 3, 4}},
         {{50, 100, 0.5f, 2.5f}, {40, 100, 0.25f, 0}, {30, 100, 30, 0}},
         {"Line 6"},
         {}},
        {"PASI Txt",
         "PASI survey\r\n"
         "a[m] = 2.5\r\n"
         "n A B M N x V I\r\n"
         "1 2 3 4 x 0.15 0.002\r\n"
         "0 2 3 4 x 0.1 0.001\r\n" // first value 0: no data line
         "2 0 3 4 x 0.2 0.004\r\n" // remote B
         "3 4 5 6 x 0.3\r\n",      // short: I takes the last value
         {0, 2.5, 5, 7.5, 10, 12.5},
         {{1, 2, 3, 4}, {2, 0, 3, 4}, {3, 4, 5, 6}},
         {{150, 2, 0, 0}, {200, 4, 0, 0}, {300, 300, 0, 0}},
         {"Line 5", "Line 7"},
         {}},
        {"Siber-48 csv",
         "Num,A,B,M,N,x,m,V,I,q\r\n"
         "1,10,0,5,5.0000005,x,1.5,20,100,0.25\r\n" // N within the tolerance of M: one electrode
         "\r\n"
         "2,5,10,0,5\r\n" // short: m, V, I and q take the last value
         "3,0,5,10\r\n",  // four values: no data line
         {0, 5, 10},
         {{3, 1, 2, 2}, {2, 3, 1, 2}},
         {{20, 100, 0.25f, 1.5f}, {5, 5, 5, 5}},
         {"Line 4", "Line 5"},
         {}},
    };
    for (const Case &c : cases) {
        const TextReader reader = textReaderFor(c.format);
        // Stops the test before an empty reader could be called.
        ASSERT_TRUE(reader) << c.format;
        TempSchedule s;
        MemoryErrorLog log;
        const std::string path = writeReaderFile("fixture", c.text);
        ASSERT_EQ(reader(path, s, log), InstrumentRead::Read) << c.format;
        EXPECT_EQ(s.file, path);
        EXPECT_EQ(xs(s), c.x) << c.format;
        EXPECT_EQ(s.quadrupoles, c.poles) << c.format;
        EXPECT_EQ(values(s), c.data) << c.format;
        EXPECT_EQ(lineNumbersOf(log, true), c.warnings) << c.format;
        EXPECT_EQ(lineNumbersOf(log, false), c.errors) << c.format;
    }
    // A format that is no text instrument must give an empty reader rather than a default one.
    EXPECT_FALSE(textReaderFor("ABEM file"));
}

// q and m that are no number read 0 and keep the measurement; a V, I or position that is no number, or
// lies beyond the bound, refuses its line; a spacing that cannot place electrodes refuses the file.
TEST(TextReaders, BadQOrMReadZeroWhileBadVIOrPositionsRefuseTheLine) {
    struct Case {
        const char *format, *text;
        InstrumentRead result;
        std::vector<Values> data;
        std::vector<std::string> warnings, errors;
    };
    // The data line is good, so the zero spacing alone makes this file fail.
    const std::string ares = [](const char *spacing) {
        return aresHeader(spacing) + "0 1 2 3 9 100 50 8 8 0.5\r\n";
    }("Spacing: 0");
    const Case cases[] = {
        {"MAE Tsv",
         "intervallo: 5\r\n"
         "1 1 2 3 4 100 50 8 8 0.5 2.5\r\n"
         "2 1 2 3 4 100 40 8 8 - 2.5\r\n"     // q "-": 0
         "3 1 2 3 4 100 30 8 8 0.25 n/a\r\n"  // m "n/a": 0
         "4 1 2 3 4 100 x 8 8 0.25 1\r\n"     // V "x": refused
         "5 1 2 3 4 1e400 20 8 8 0.25 1\r\n", // I beyond the double range: refused
         InstrumentRead::Read,
         {{50, 100, 0.5f, 2.5f}, {40, 100, 0, 2.5f}, {30, 100, 0.25f, 0}},
         {"Line 3", "Line 4"},
         {"Line 5", "Line 6"}},
        {"Siber-48 csv",
         "Num,A,B,M,N,x,m,V,I,q\r\n"
         "1,0,5,10,15,x,nan,20,100,inf\r\n" // m and q no number: 0
         "2,0,5,10,1e308,x,1,20,100,1\r\n"  // N beyond the bound: refused
         "3,0,5,10,15,x,1,20,-,1\r\n",      // I no number: refused
         InstrumentRead::Read,
         {{20, 100, 0, 0}},
         {"Line 2", "Line 2"},
         {"Line 3", "Line 4"}},
        {"MAE Tsv",
         "1 1 2 3 4 100 50 8 8 0.5\r\n",
         InstrumentRead::Read,
         {{50, 100, 0.5f, 0}},
         {"The file"},
         {}},
        {"ARES Uds", ares.c_str(), InstrumentRead::Failed, {}, {}, {"Line 11", "The file"}},
        {"MAE Tsv",
         "intervallo: -2\r\n1 1 2 3 4 100 50 8 8 0.5\r\n",
         InstrumentRead::Failed,
         {},
         {},
         {"Line 1", "The file"}},
        {"PASI Txt",
         "a[m] = 1e308\r\n1 2 3 4 x 0.15 0.002\r\n",
         InstrumentRead::Failed,
         {},
         {},
         {"Line 1", "The file"}},
        {"PASI Txt",
         "a[m]=1e400\r\n1 2 3 4 x 0.15 0.002\r\n",
         InstrumentRead::Failed,
         {},
         {},
         {"Line 1", "The file"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + ": " + c.text);
        TempSchedule s;
        MemoryErrorLog log;
        ASSERT_EQ(textReaderFor(c.format)(writeReaderFile("bad", c.text), s, log), c.result);
        EXPECT_EQ(values(s), c.data);
        EXPECT_EQ(lineNumbersOf(log, true), c.warnings);
        EXPECT_EQ(lineNumbersOf(log, false), c.errors);
        // These fixtures have no short or skipped lines, so a warning that starts with "Line" can
        // only be about a q or m taken as 0, and its text has to say so. The warning about a
        // missing spacing starts with "The file" and is passed over.
        for (const auto &e : log.entries()) {
            if (e.description.rfind("Line", 0) == 0 && e.warning()) {
                EXPECT_NE(e.description.find("reads 0"), std::string::npos) << e.description;
            }
        }
    }
}

// A numbered file places pole k at (k - 1) x spacing, once the whole file is read (the last spacing line
// wins): a line whose pole would lie beyond the bound is refused with its number, the others are kept.
TEST(TextReaders, PolesPlacedBeyondTheBoundRefuseTheirLine) {
    struct Case {
        const char *format;
        std::string text;
        InstrumentRead result;
        std::vector<double> electrodes;
        std::vector<std::string> errors;
        const char *firstError;
    };
    // The bound itself is allowed: at spacing 1e7, electrode 2 lies at exactly 1e7 m and stays. In
    // the MAE case electrode 1000000 would fit at the first spacing, 999999 x 1 m, but the closing
    // line sets 20 and moves it to 19999980 m. In the last case the only data line is refused, so
    // the whole file fails.
    const Case cases[] = {
        {"ARES Uds",
         aresHeader("Spacing: 1e7") + "0 1 1 0 9 100 50 8 8 0.5\r\n0 1 1 999999 9 100 50 8 8 0.5\r\n",
         InstrumentRead::Read,
         {0, 1e7},
         {"Line 18"},
         "Line 18: electrode 1000000 lies at 9999990000000 m, beyond 10000000 m; the line is not imported."},
        {"MAE Tsv",
         "intervallo: 1\r\n1 1 2 3 1000000 100 50 8 8 0.5 2.5\r\n2 1 2 3 4 100 50 8 8 0.5 2.5\r\n"
         "intervallo: 20\r\n",
         InstrumentRead::Read,
         {0, 20, 40, 60},
         {"Line 2"},
         "Line 2: electrode 1000000 lies at 19999980 m, beyond 10000000 m; the line is not imported."},
        {"PASI Txt",
         "a[m]=5e6\r\n1 2 3 4 x 0.15 0.002\r\n1 2 3 2 x 0.15 0.002\r\n",
         InstrumentRead::Read,
         {0, 5e6, 1e7},
         {"Line 2"},
         "Line 2: electrode 4 lies at 15000000 m, beyond 10000000 m; the line is not imported."},
        {"PASI Txt",
         "a[m]=5e6\r\n1 2 3 4 x 0.15 0.002\r\n",
         InstrumentRead::Failed,
         {},
         {"Line 2", "The file"},
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + ": " + c.text);
        TempSchedule s;
        MemoryErrorLog log;
        ASSERT_EQ(textReaderFor(c.format)(writeReaderFile("far", c.text), s, log), c.result);
        // The refused line must leave no electrodes behind: the MAE case keeps four, not a
        // million.
        EXPECT_EQ(xs(s), c.electrodes);
        EXPECT_EQ(s.quadrupoles.size(), c.result == InstrumentRead::Read ? 1u : 0u);
        EXPECT_EQ(lineNumbersOf(log, false), c.errors);
        if (c.firstError) {
            ASSERT_FALSE(log.entries().empty());
            EXPECT_EQ(log.entries()[0].description, c.firstError);
        }
    }
}

// Covers a file that ends within the ARES header, headers with no data after them, an empty file,
// and files whose lines all fail to count as data.
TEST(TextReaders, FilesWithoutDataFailAndLeaveNoSchedule) {
    struct Case {
        const char *format;
        std::string text;
    } cases[] = {
        {"ARES Uds",
         "\"Header\"\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\nSpacing: 2\r\n0 1 2 3 9 100 50 8 8 0.5\r\n"},
        {"ARES Uds", aresHeader("Spacing: 2")},
        {"MAE Tsv", "intervallo: 5\r\n"},
        {"PASI Txt", "a[m]=2\r\n0 1 2 3 x 1 1\r\n"},
        {"Siber-48 csv", ""},
        {"Siber-48 csv", "Num,A,B,M,N\r\n1,0,5,10\r\n"},
    };
    for (const Case &c : cases) {
        TempSchedule s;
        // A leftover electrode from an earlier import: a failing reader has to clear the schedule,
        // not merely leave it unfilled.
        s.electrodes.push_back({1, 5, 5, 5});
        MemoryErrorLog log;
        EXPECT_EQ(textReaderFor(c.format)(writeReaderFile("short", c.text), s, log), InstrumentRead::Failed)
            << c.format << c.text;
        EXPECT_TRUE(s.empty());
        EXPECT_TRUE(s.electrodes.empty());
        ASSERT_FALSE(log.entries().empty());
        // The last entry must be an error, so that the log ends with the failure even if warnings
        // came before it.
        EXPECT_FALSE(log.entries().back().warning());
    }

    // Through the import button: the import error, and no schedule shown.
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    dialog.answer(writeReaderFile("short.uds", "\"Header\"\r\n"));
    // Satisfies the chain's need for a process starter without launching anything.
    struct NoStarter : quarvo::ProcessStarter {
        bool start(const std::string &, const std::vector<std::string> &, const std::string &) override {
            return false;
        }
    } starter;
    TestForm form;
    ImportWorkspaceModel workspace{form.project, &prompt};
    // The scripted dialog answers with the one-line file, so the reader fails inside the chain and
    // the user must see exactly one message.
    ImportChain().start("ARES Uds", workspace, {prompt, dialog, starter, form.log, ""});
    EXPECT_FALSE(workspace.tempShown);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text, kImportFailedText);
}

// Checks the joining rule and the numbering together, with unsorted and repeated input.
TEST(TextReaders, DistinctPositionsJoinTheEarliestKeptOneWithinTheTolerance) {
    std::vector<double> ascending;
    std::vector<std::int32_t> electrodeOf;
    // 5.0000005 comes before 5, so it is the one kept and 5, only 5e-7 away, joins it. 5.0000015
    // is compared with that kept value, not with the dropped 5; at a distance of 1e-6 it is not
    // closer than the tolerance and becomes an electrode of its own.
    distinctPositions({10, 0, 5.0000005, 5, 5.0000015, 10, 0}, 1e-6, ascending, electrodeOf);
    EXPECT_EQ(ascending, (std::vector<double>{0, 5.0000005, 5.0000015, 10}));
    // Numbers follow the ascending list, not the order of arrival: 10 comes first in the input but
    // is electrode 4, and both of its occurrences get that number.
    EXPECT_EQ(electrodeOf, (std::vector<std::int32_t>{4, 1, 2, 2, 3, 4, 1}));
}

} // namespace
