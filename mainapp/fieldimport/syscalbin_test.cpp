/*
 * Checks the reader on files built in memory and written to a scratch folder, and the schedule
 * extraction on records filled in by hand. The reader tests go through read(), which gathers the
 * return code, the records, the log and the left-out list in one Read for the assertions. Many
 * expected texts hold byte offsets, which follow from the 1029 header bytes plus the lengths of
 * the records before. A change of a record length or of a message's wording therefore shows up
 * here as well.
 */
#include "mainapp/fieldimport/binfile_test.h"
#include "mainapp/fieldimport/syscalbin.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace fieldimport;
using bintest::line;
using bintest::Record;

struct Read {
    InstrumentRead code = InstrumentRead::Failed;
    std::vector<SyscalRecord> records;
    MemoryErrorLog log;
    LeftOutRecords leftOut;
};

// The log is not emptied here, so a test that counts entries or looks at the first one needs a
// fresh Read for each file.
void read(const std::string &bytes, Read &out) {
    const auto path = (freshTestFolder("syscalbin") / "survey.bin").string();
    bintest::writeFile(path, bytes);
    out.records = {SyscalRecord{}}; // whatever was held before goes
    out.code = readSyscalBin(path, out.records, out.log, out.leftOut);
}

TEST(SyscalBinReader, RecordsOfMixedKindsFollowEachOtherAndTrailingBytesAreReported) {
    // The arguments of line are the x of A, B, M and N and then the kind, as the expected x of
    // record 2 shows. The kinds 0, 3 and 2 give lengths of 248, 304 and 296, so the third record
    // starts at byte 1029 + 248 + 304 = 1581.
    Record first = line(0, 3, 1, 2, 0), second = line(1, 4, 2, 3, 3), third = line(2, 5, 3, 4, 1);
    second.potential = 12.5f, second.current = 250, second.m = 3.25f, second.q = 0.5f;
    second.y = {1, 2, 3, 4};
    second.z = {-1, -2, -3, -4};
    Read r;
    // The 100 extra bytes are fewer than the 248 of the shortest record, so the loop stops before
    // them and they cost a warning, not an error.
    read(bintest::fileBytes({first, second, third}, 100), r);
    ASSERT_EQ(r.code, InstrumentRead::Read);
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
    ASSERT_EQ(r.log.entries().size(), 1u);
    EXPECT_TRUE(r.log.entries()[0].warning());
    EXPECT_NE(r.log.entries()[0].description.find("The last 100 bytes"), std::string::npos);
}

TEST(SyscalBinReader, ShorterRecordsAfterALongFirstOneAreAllRead) {
    // Counted by the first record's length, a short first record would leave records unread at the end.
    std::vector<Record> records = {line(0, 1, 2, 3, 3)};
    // The records take 304 + 10 * 248 = 2784 bytes. Steps of 304 would fit only 9 times, while the
    // file holds 11 records.
    for (int i = 0; i < 10; ++i)
        records.push_back(line(float(i), float(i + 1), float(i + 2), float(i + 3), 0));
    Read r;
    read(bintest::fileBytes(records), r);
    ASSERT_EQ(r.code, InstrumentRead::Read);
    EXPECT_EQ(r.records.size(), 11u);
    EXPECT_TRUE(r.log.entries().empty());
}

TEST(SyscalBinReader, FilesWithoutUsableRecordsAreRefusedAndLeaveNoRecords) {
    // Kind 7 has no length, so the good record placed after this one in its case cannot be found
    // and the whole file fails.
    Record unknown = line(1, 2, 3, 4);
    unknown.kind = 7;
    Record notANumber = line(1, 2, 3, 4);
    notANumber.potential = NAN;
    std::string truncated = bintest::fileBytes({line(0, 1, 2, 3)});
    // 900 bytes end inside the header of 1029. The case of 1046 bytes gets past it, but the 17
    // bytes left are too few for a record.
    truncated.resize(900);
    struct Case {
        const char *name;
        std::string bytes;
        const char *says;
    } cases[] = {
        {"cut inside the header", truncated, "holds no whole record"},
        {"1046 bytes", std::string(1046, '\0'), "holds no whole record"},
        {"empty", std::string(), "holds no whole record"},
        {"first record of unknown kind", bintest::fileBytes({unknown, line(1, 2, 3, 4)}),
         "not readable from record 1 on: Record 1 (byte 1029) is of the unknown kind 7"},
        {"no record with a finite V", bintest::fileBytes({notANumber}), "or none with finite positions"},
    };
    for (const Case &c : cases) {
        Read r;
        read(c.bytes, r);
        EXPECT_EQ(r.code, InstrumentRead::Failed) << c.name;
        EXPECT_TRUE(r.records.empty()) << c.name;
        ASSERT_FALSE(r.log.entries().empty()) << c.name;
        // The last entry is looked at because the file with the NaN first logs a warning for its
        // record and only then the error for the file.
        EXPECT_FALSE(r.log.entries().back().warning()) << c.name;
        EXPECT_EQ(r.log.entries().back().source, "funReadSyscal");
        EXPECT_NE(r.log.entries().back().description.find(c.says), std::string::npos)
            << c.name << ": " << r.log.entries().back().description;
    }
    Read missing;
    // Filled beforehand to show that a file that cannot be opened still empties the records.
    missing.records = {SyscalRecord{}};
    EXPECT_EQ(readSyscalBin("/nonexistent/quarvo.bin", missing.records, missing.log, missing.leftOut),
              InstrumentRead::Failed);
    EXPECT_TRUE(missing.records.empty());
}

// A non-finite m or q reads 0; a non-finite position, V or I leaves its record out; each is named and the
// other records are read.
TEST(SyscalBinReader, NonFiniteFieldsCostOnlyTheirRecordOrTheirValue) {
    std::vector<Record> records(5);
    for (int i = 0; i < 5; ++i)
        records[static_cast<std::size_t>(i)] = line(float(i), float(i + 1), float(i + 2), float(i + 3));
    // Index 1 is record 2 of the file. It loses both m and q but stays, so it gives two warnings,
    // m before q; records 3 and 4 are left out with one warning each.
    records[1].m = NAN;
    records[1].q = INFINITY;
    records[2].current = INFINITY;
    records[3].y[2] = NAN;
    Read r;
    read(bintest::fileBytes(records), r);
    ASSERT_EQ(r.code, InstrumentRead::Read);
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[1].x[0], 1.0f);
    EXPECT_EQ(r.records[1].m, 0.0f);
    EXPECT_EQ(r.records[1].q, 0.0f);
    EXPECT_EQ(r.records[1].potential, 10.0f) << "V and I of the record stay";
    // Record 5 of the file has moved up to index 2, as the two records before it were dropped.
    EXPECT_EQ(r.records[2].x[0], 4.0f);
    std::vector<std::string> said;
    for (const auto &e : r.log.entries()) {
        EXPECT_TRUE(e.warning()) << e.description;
        // Keeps only the name in front of the reason. With kind 0 throughout, record 2 starts at
        // 1029 + 248 = 1277, and records 3 and 4 follow at steps of 248.
        said.push_back(e.description.substr(0, e.description.find(" of the file")));
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Record 2 (byte 1277)", "Record 2 (byte 1277)",
                                              "Record 3 (byte 1525)", "Record 4 (byte 1773)"}));
    EXPECT_EQ(r.leftOut.records, (std::vector<std::size_t>{3, 4}));
}

// Bytes lost inside the record area: the records after the loss would be read half a record off. The file
// is said to be unreadable from the first record whose own fields cannot be a record's; those before stay.
TEST(SyscalBinReader, BytesLostInsideTheRecordAreaAreFoundAtTheFirstRecordThatCannotBeOne) {
    std::vector<Record> records;
    for (int i = 0; i < 10; ++i) {
        Record rec = line(float(i), float(i + 1), float(i + 2), float(i + 3));
        // Read as a 16-bit kind, the bytes 66 66 give 0x6666 = 26214, the number the second case
        // expects.
        rec.y = {1.3f, 1.3f, 1.3f, 1.3f}; // low bytes 66 66
        records.push_back(rec);
    }
    const std::string whole = bintest::fileBytes(records);
    // The first case cuts bytes 124 to 247 out of record 5. Its fields end at byte 87, so it still
    // reads well, but it takes in the first half of record 6; the next read starts at 1029 + 5 *
    // 248 = 2269 and finds its poles in bytes 140 to 187 of the true record 6, beyond the fields.
    // The second case cuts the first 30 bytes of record 3, so the kind at offset 2 comes from
    // offset 32, the y of A.
    struct Case {
        const char *name;
        std::string bytes;
        std::size_t kept;
        const char *says;
    } cases[] = {
        {"half of record 5's tail lost", std::string(whole).erase(1029 + 4 * 248 + 124, 124), 5,
         "not readable from record 6 on: Record 6 (byte 2269) has all four poles on one place"},
        {"the kind word read from a position", std::string(whole).erase(1029 + 2 * 248, 30), 2,
         "not readable from record 3 on: Record 3 (byte 1525) is of the unknown kind 26214"},
    };
    for (const Case &c : cases) {
        Read r;
        read(c.bytes, r);
        EXPECT_EQ(r.code, InstrumentRead::Read) << c.name;
        EXPECT_EQ(r.records.size(), c.kept) << c.name;
        ASSERT_FALSE(r.log.entries().empty()) << c.name;
        // The error is the first entry, as the records before the loss give no warning.
        const auto &said = r.log.entries().front();
        EXPECT_FALSE(said.warning()) << c.name;
        EXPECT_NE(said.description.find(c.says), std::string::npos) << c.name << ": " << said.description;
        EXPECT_NE(
            said.description.find("Only the " + std::to_string(c.kept) + " records before it were read."),
            std::string::npos)
            << said.description;
        // No record is left out singly before the loss, so the unreadable one is numbered directly
        // after those kept.
        EXPECT_EQ(r.leftOut.unreadableFrom, c.kept + 1) << c.name;
        EXPECT_TRUE(r.leftOut.records.empty()) << c.name;
    }
}

// A recording of 68 records, one of whose coordinates lies beyond the bound in record 10: the record's kind
// field is sound, so only that record is wrong and it alone is left out, like a record with a NaN.
TEST(SyscalBinReader, APositionBeyondTheBoundCostsOnlyItsRecord) {
    std::vector<Record> recording;
    // The kinds run through 0 to 3, so finding record 11 depends on stepping over record 10 by its
    // own length: index 9 has kind 1 and takes 280 bytes.
    for (int i = 0; i < 68; ++i)
        recording.push_back(line(float(i), float(i + 1), float(i + 2), float(i + 3), std::int16_t(i % 4)));
    // The values cover x, y and z, both signs, and a NaN, which has to cost the same as a position
    // out of bounds. 1e30 is finite, so only the bound can catch it.
    struct Case {
        const char *name;
        std::function<void(Record &)> spoil;
    } cases[] = {
        {"x of A at 5e7", [](Record &r) { r.x[0] = 5e7f; }},
        {"y of N at -3e7", [](Record &r) { r.y[3] = -3e7f; }},
        {"z of M at 1e30", [](Record &r) { r.z[2] = 1e30f; }},
        {"x of B at NaN", [](Record &r) { r.x[1] = NAN; }},
    };
    for (const Case &c : cases) {
        std::vector<Record> spoiled = recording;
        c.spoil(spoiled[9]);
        Read r;
        read(bintest::fileBytes(spoiled), r);
        ASSERT_EQ(r.code, InstrumentRead::Read) << c.name;
        ASSERT_EQ(r.records.size(), 67u) << c.name;
        EXPECT_EQ(r.records[8].x[0], 8.0f) << c.name;
        // Index 9 now holds record 11, whose A lies at 10; a wrong step over the spoiled record
        // would not give this value.
        EXPECT_EQ(r.records[9].x[0], 10.0f) << c.name << ": the record after it is read where it lies";
        EXPECT_EQ(r.records.back().x[0], 67.0f) << c.name;
        EXPECT_EQ(r.leftOut.records, std::vector<std::size_t>{10}) << c.name;
        EXPECT_EQ(r.leftOut.unreadableFrom, 0u) << c.name;
        ASSERT_EQ(r.log.entries().size(), 1u) << c.name;
        EXPECT_TRUE(r.log.entries()[0].warning()) << c.name;
        // rfind with position 0 matches only at the start of the text, so this asks whether the
        // warning begins with the record's name.
        EXPECT_EQ(r.log.entries()[0].description.rfind("Record 10 (byte ", 0), 0u) << c.name;
        EXPECT_NE(r.log.entries()[0].description.find("; it is left out."), std::string::npos) << c.name;
    }
    std::vector<Record> far = {line(1, 2, 3, 4)};
    far[0].x[0] = 2e7f;
    Read alone;
    read(bintest::fileBytes(far), alone);
    EXPECT_EQ(alone.code, InstrumentRead::Failed)
        << "a file whose only record is left out gives nothing to import";
}

TEST(SyscalBinReader, TheLeftOutMessageSaysHowManyAndWhich) {
    // One record checks the singular wording, twelve check the cut after ten names, and the last
    // has both kinds of loss, whose sentences are parted by a line break.
    LeftOutRecords one{{10}, 0}, many{{2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}, 0}, tail{{4}, 40};
    EXPECT_EQ(leftOutMessage("a.bin", one),
              "1 record of the file a.bin was left out: record 10.\r\nThe progress box says why.");
    EXPECT_EQ(leftOutMessage("a.bin", many),
              "12 records of the file a.bin were left out: records 2, 3, 5, 7, "
              "11, 13, 17, 19, 23, 29 and 2 more.\r\nThe progress box says why.");
    EXPECT_EQ(leftOutMessage("a.bin", tail),
              "1 record of the file a.bin was left out: record 4.\r\nThe file a.bin is not readable from "
              "record 40 on: no record from there on was read.\r\nThe progress box says why.");
    EXPECT_EQ(leftOutMessage("a.bin", {}), "");
}

TEST(SyscalBinReader, CountsBeyondSixteenBitsAreRead) {
    // 40000 is more than a signed 16-bit counter can hold (32767). The records are all alike,
    // which also shows that equal records are not merged.
    std::vector<Record> records(40000, line(0, 1, 2, 3));
    Read r;
    read(bintest::fileBytes(records), r);
    ASSERT_EQ(r.code, InstrumentRead::Read);
    EXPECT_EQ(r.records.size(), 40000u);
}

TEST(ScheduleExtraction, ElectrodesInOrderOfFirstAppearanceRemotePolesZero) {
    std::vector<SyscalRecord> records(4);
    auto set = [](SyscalRecord &r, std::array<float, 4> x, std::array<float, 4> y = {}) {
        r.x = x;
        r.y = y;
    };
    set(records[0], {5, bintest::kRemoteX, 7, 6});               // pole-dipole: B remote
    set(records[1], {6, 5, bintest::kRemoteX2, 8});              // the other marker is remote too
    set(records[2], {9, 9, 5, 6}, {bintest::kRemoteX, 0, 0, 0}); // only y at the marker: an electrode
    set(records[3], {-0.0f, 0.0f, 7, 8});                        // -0 and 0 are one position
    // The smallest float above 0. It sets B apart from A in this record, which is why the two get
    // the numbers 7 and 8.
    records[3].z[1] = std::nextafter(0.0f, 1.0f);                // ... unless z differs in its last bit
    records[1].potential = 3, records[1].current = 4, records[1].q = 5, records[1].m = 6;
    TempSchedule s;
    s.file = "kept.bin";
    extractSchedule(records, s);
    ASSERT_EQ(s.electrodes.size(), 8u);
    // Poles are visited in the order A, B, M, N, so in the first record x = 7 (M) is numbered
    // before x = 6 (N). The two entries at 9 differ in y only.
    const double expectedX[] = {5, 7, 6, 8, 9, 9, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s.electrodes[i].id, static_cast<int>(i + 1));
        EXPECT_EQ(s.electrodes[i].x, expectedX[i]) << i;
    }
    EXPECT_EQ(s.electrodes[4].y, double(bintest::kRemoteX));
    // Electrodes 1 to 4 come back under their first numbers in later records, and the zeros stand
    // where x holds either marker.
    EXPECT_EQ(s.quadrupoles, (std::vector<Poles>{{1, 0, 2, 3}, {3, 1, 0, 4}, {5, 6, 1, 3}, {7, 8, 2, 4}}));
    EXPECT_EQ(s.data[1].potential, 3.0f);
    // q and m were given different values, so mixing up the two would be noticed.
    EXPECT_EQ(s.data[1].current, 4.0f);
    EXPECT_EQ(s.data[1].q, 5.0f);
    EXPECT_EQ(s.data[1].m, 6.0f);
    EXPECT_EQ(s.file, "kept.bin");
}

} // namespace
