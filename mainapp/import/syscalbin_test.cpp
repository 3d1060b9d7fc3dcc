/*
 * Checks the binary reader on files built in memory and written to a fresh folder, and the
 * schedule extraction on records set by hand. The reader tests cover records of mixed lengths,
 * leftover bytes, refused files and large counts. Each keeps the return code, the records and the
 * log together, because a refusal has to show in all three.
 */
#include "mainapp/import/binfile_test.h"
#include "mainapp/import/syscalbin.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fieldimport;
using bintest::line;
using bintest::Record;

struct Read {
    std::int32_t code;
    std::vector<SyscalRecord> records;
    MemoryErrorLog log;
};

// Puts one record into the output first, so a reader that only appends would be noticed.
void read(const std::string &bytes, Read &out) {
    const auto path = (freshTestFolder("syscalbin") / "survey.bin").string();
    bintest::writeFile(path, bytes);
    out.records = {SyscalRecord{}}; // whatever was held before goes
    out.code = readSyscalBin(path, out.records, out.log);
}

TEST(SyscalBinReader, RecordsOfMixedKindsFollowEachOtherAndTrailingBytesAreReported) {
    // The kinds 0, 3 and 1 take 248, 304 and 280 bytes, so the records start at 1029, 1277 and
    // 1581. The second has different values in its fields, which makes a wrong offset visible.
    Record first = line(0, 3, 1, 2, 0), second = line(1, 4, 2, 3, 3), third = line(2, 5, 3, 4, 1);
    second.potential = 12.5f, second.current = 250, second.m = 3.25f, second.q = 0.5f;
    second.y = {1, 2, 3, 4};
    second.z = {-1, -2, -3, -4};
    Read r;
    read(bintest::fileBytes({first, second, third}, 100), r);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[1].kind, 3);
    EXPECT_EQ(r.records[1].x, (std::array<float, 4>{1, 4, 2, 3}));
    EXPECT_EQ(r.records[1].y, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(r.records[1].z, (std::array<float, 4>{-1, -2, -3, -4}));
    EXPECT_EQ(r.records[1].potential, 12.5f);
    EXPECT_EQ(r.records[1].current, 250.0f);
    EXPECT_EQ(r.records[1].m, 3.25f);
    EXPECT_EQ(r.records[1].q, 0.5f);
    EXPECT_EQ(r.records[2].x[0], 2.0f); // starts after the 304 bytes of record 2
    // The 100 trailing bytes are fewer than the shortest record, so they give a warning and not an
    // error.
    ASSERT_EQ(r.log.entries().size(), 1u);
    EXPECT_TRUE(r.log.entries()[0].warning());
    EXPECT_NE(r.log.entries()[0].description.find("The last 100 bytes"), std::string::npos);
}

// The records take 304 + 10 * 248 = 2784 bytes. Divided by 304, that would count only 9 of the 11.
TEST(SyscalBinReader, ShorterRecordsAfterALongFirstOneAreAllRead) {
    // Counted by the first record's length, a short first record would leave records unread at the end.
    std::vector<Record> records = {line(0, 1, 2, 3, 3)};
    for (int i = 0; i < 10; ++i)
        records.push_back(line(float(i), float(i + 1), float(i + 2), float(i + 3), 0));
    Read r;
    read(bintest::fileBytes(records), r);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.records.size(), 11u);
    EXPECT_TRUE(r.log.entries().empty());
}

// Runs each refused file through the same checks: code 99, no records, and one error whose text
// names the cause.
TEST(SyscalBinReader, FilesWithoutUsableRecordsAreRefusedAndLeaveNoRecords) {
    Record unknown = line(1, 2, 3, 4);
    unknown.kind = 7;
    Record notANumber = line(1, 2, 3, 4);
    notANumber.potential = NAN;
    std::string truncated = bintest::fileBytes({line(0, 1, 2, 3)});
    // Ends before the 1029 bytes of the header are complete.
    truncated.resize(900);
    // The says text must occur in the error. Record 2 starts at byte 1277, which is the header's
    // 1029 plus the 248 of a kind 0 record; the file of 1046 bytes has just 17 after its header.
    struct Case {
        const char *name;
        std::string bytes;
        const char *says;
    } cases[] = {
        {"cut inside the header", truncated, "holds no whole record"},
        {"1046 bytes", std::string(1046, '\0'), "holds no whole record"},
        {"empty", std::string(), "holds no whole record"},
        {"first record of unknown kind", bintest::fileBytes({unknown, line(1, 2, 3, 4)}),
         "Record 1 (byte 1029)"},
        {"later record of unknown kind", bintest::fileBytes({line(0, 1, 2, 3), unknown}),
         "Record 2 (byte 1277)"},
        {"a value that is no number", bintest::fileBytes({line(0, 1, 2, 3), notANumber}),
         "is not a finite number"},
    };
    for (const Case &c : cases) {
        Read r;
        read(c.bytes, r);
        EXPECT_EQ(r.code, 99) << c.name;
        EXPECT_TRUE(r.records.empty()) << c.name;
        // Exactly one entry, so a file without a whole record does not also get the warning about
        // leftover bytes.
        ASSERT_EQ(r.log.entries().size(), 1u) << c.name;
        EXPECT_FALSE(r.log.entries()[0].warning()) << c.name;
        EXPECT_EQ(r.log.entries()[0].source, "funReadSyscal");
        EXPECT_NE(r.log.entries()[0].description.find(c.says), std::string::npos)
            << c.name << ": " << r.log.entries()[0].description;
    }
    // A path that cannot be opened must clear the records too, although nothing was read.
    Read missing;
    missing.records = {SyscalRecord{}};
    EXPECT_EQ(readSyscalBin("/nonexistent/quarvo.bin", missing.records, missing.log), 99);
    EXPECT_TRUE(missing.records.empty());
}

// 40000 records are more than a signed 16-bit count can hold, which ends at 32767.
TEST(SyscalBinReader, CountsBeyondSixteenBitsAreRead) {
    std::vector<Record> records(40000, line(0, 1, 2, 3));
    Read r;
    read(bintest::fileBytes(records), r);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.records.size(), 40000u);
}

// Follows four records through the numbering, with both remote markers, repeated positions and
// positions that differ in one coordinate only.
TEST(ScheduleExtraction, ElectrodesInOrderOfFirstAppearanceRemotePolesZero) {
    std::vector<SyscalRecord> records(4);
    auto set = [](SyscalRecord &r, std::array<float, 4> x, std::array<float, 4> y = {}) {
        r.x = x;
        r.y = y;
    };
    set(records[0], {5, bintest::kRemoteX, 7, 6});               // pole-dipole: B remote
    set(records[1], {6, 5, bintest::kRemoteX2, 8});              // the other marker is remote too
    set(records[2], {9, 9, 5, 6}, {bintest::kRemoteX, 0, 0, 0}); // only y at the marker: an electrode
    set(records[3], {-0.0f, 0.0f, 7, 8});                       // -0 and 0 are one position
    // The smallest step above 0, so poles A and B of this record share x and y but become
    // electrodes 7 and 8.
    records[3].z[1] = std::nextafter(0.0f, 1.0f);               // ... unless z differs in its last bit
    records[1].potential = 3, records[1].current = 4, records[1].q = 5, records[1].m = 6;
    TempSchedule s;
    // Set beforehand to show that the extraction leaves it alone.
    s.file = "kept.bin";
    extractSchedule(records, s);
    ASSERT_EQ(s.electrodes.size(), 8u);
    // Both 9s are listed because their y differs, and both 0s because their z differs. The 5, 7, 6
    // and 8 that come back in later records add nothing.
    const double expectedX[] = {5, 7, 6, 8, 9, 9, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s.electrodes[i].id, static_cast<int>(i + 1));
        EXPECT_EQ(s.electrodes[i].x, expectedX[i]) << i;
    }
    EXPECT_EQ(s.electrodes[4].y, double(bintest::kRemoteX));
    // In the second record 6 and 5 are already known as 3 and 1, the marker gives 0, and 8 is new
    // as 4.
    EXPECT_EQ(s.quadrupoles, (std::vector<Poles>{{1, 0, 2, 3}, {3, 1, 0, 4}, {5, 6, 1, 3}, {7, 8, 2, 4}}));
    EXPECT_EQ(s.data[1].potential, 3.0f);
    EXPECT_EQ(s.data[1].current, 4.0f);
    EXPECT_EQ(s.data[1].q, 5.0f);
    EXPECT_EQ(s.data[1].m, 6.0f);
    EXPECT_EQ(s.file, "kept.bin");
}

} // namespace
