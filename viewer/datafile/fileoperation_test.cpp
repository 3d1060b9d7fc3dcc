// File operations: the output byte for byte, the three operations cell by cell, and that a failed
// or refused operation leaves no output and never touches an input.
#include <bit>

#include "viewer/datafile/datafile_fixture_test.h"
#include "viewer/datafile/fileoperation.h"
#include "viewer/datafile/vwerreader.h"

namespace {

// A fixed stamp makes the header bytes predictable; the default argument would put the current
// time in them.
const FileStamp kStamp = {2026, 12, 17, 1, 2, 3};

class FileOperationTest : public ScratchFolder {
protected:
    // First input: first array 0 and 4; second input (names without the zero byte): 5 and 6.
    void SetUp() override {
        ScratchFolder::SetUp();
        ViewerFileImage first = twoCellImage();
        // Values run cell by cell: cell 0 holds 0 and 1, cell 1 holds 4 and 1. The second array's
        // values must not turn up in the output.
        first.values = {0, 1, 4, 1};
        file1_ = save("one.vwer", encodeViewerFile(first));
        ViewerFileImage second = twoCellImage();
        // Dropping the terminating zero lets the tests cover both ways of storing a name.
        for (std::string &name : second.arrayNames)
            name.pop_back();
        second.values = {5, 9, 6, 9};
        file2_ = save("two.vwer", encodeViewerFile(second));
    }

    std::vector<float> firstArray(const std::string &file) {
        ViewerGridData data;
        EXPECT_TRUE(readViewerGrid(file, data));
        // An empty result after a failed read makes the caller's comparison fail instead of
        // indexing a missing array.
        return data.arrays.empty() ? std::vector<float>{} : data.arrays[0];
    }

    std::string file1_, file2_;
};

// The header record as laid out for this writer.
std::string expectedRecord(char a, char b, char c) {
    std::string r;
    for (std::uint16_t v :
         {std::uint16_t(a), std::uint16_t(b), std::uint16_t(c), std::uint16_t(1), std::uint16_t(0),
          std::uint16_t(0), std::uint16_t(0), std::uint16_t(0), std::uint16_t(0), std::uint16_t(0)})
        appendU16(r, v);
    for (std::uint16_t v : kStamp)
        appendU16(r, v);
    appendU16(r, 17);
    appendU16(r, 29);
    for (int ch = 65; ch <= 93; ++ch)
        appendU16(r, static_cast<std::uint16_t>(ch));
    appendU16(r, 18);
    // Pads the record to 200 bytes: 20 for the first ten units, 12 for the stamp, 4, 58 for the
    // characters, 2 and these 104. The offsets and sizes patched in later fall within the padding.
    r.append(104, '\0');
    return r;
}

TEST_F(FileOperationTest, OutputIsByteExact) {
    const std::string out = path("out.vwer");
    std::string error;
    ASSERT_TRUE(runFileOperation(file1_, file2_, out, FileOperation::Difference, &error, kStamp)) << error;

    const std::string input = load(file1_);
    std::string expected = expectedRecord('E', 'R', 'T') + expectedRecord('V', 'W', 'R');
    for (int n : {1, 2, 4, 5}) {
        const std::size_t start = sectionStart(input, n);
        // A section's end is taken from the next one's start, which relies on the input holding
        // its sections in table order without gaps.
        const std::size_t end = n == 5 ? input.size() : sectionStart(input, n + 1);
        // Evaluated before the section is appended, while the expected size is still the section's
        // start.
        putI32(expected, 300 + 8 * std::size_t(n - 1), static_cast<std::int32_t>(expected.size() - 200 + 1));
        putI32(expected, 304 + 8 * std::size_t(n - 1), static_cast<std::int32_t>(end - start));
        expected += input.substr(start, end - start);
    }
    std::string cells;
    // Version, two cells, three arrays, then the length of "Operation".
    for (std::int32_t v : {1, 2, 3, 9})
        appendI32(cells, v);
    cells += "Operation";
    appendI32(cells, 18);
    // The explicit length keeps the terminating zero, which a string built from the literal alone
    // would lose.
    cells += std::string("File1_Resistivity\0", 18);
    appendI32(cells, 17);
    cells += "File2_Resistivity";
    // One row for each cell, result first: 5 - 0 = 5 with 0 and 5, then 6 - 4 = 2 with 4 and 6.
    for (double v : {5.0, 0.0, 5.0, 2.0, 4.0, 6.0})
        appendF64(cells, v);
    putI32(expected, 316, static_cast<std::int32_t>(expected.size() - 200 + 1));
    putI32(expected, 320, static_cast<std::int32_t>(cells.size()));
    expected += cells;
    // The model block starts at byte 200, stored 1-based, and its size is everything after the
    // first record.
    putI32(expected, 116, 201);
    putI32(expected, 120, static_cast<std::int32_t>(expected.size() - 200));
    EXPECT_EQ(load(out), expected);
    EXPECT_EQ(fileCount(), 3u); // nothing left beside the output
}

TEST_F(FileOperationTest, OperationsGiveTheirValuesCellByCell) {
    struct Case {
        FileOperation operation;
        std::vector<float> expected;
    };
    // First values 0 and 4, second 5 and 6; a first value of 0 gives 100 in the percentages.
    for (const Case &c :
         {Case{FileOperation::Difference, {5, 2}}, Case{FileOperation::RelativeDifference, {100, 50}},
          Case{FileOperation::Ratio, {100, 150}}}) {
        // The same path in each pass, so the later operations also replace an existing output.
        const std::string out = path("out.vwer");
        ASSERT_TRUE(runFileOperation(file1_, file2_, out, c.operation));
        EXPECT_EQ(firstArray(out), c.expected);
        ViewerGridData data;
        ASSERT_TRUE(readViewerGrid(out, data));
        // The reader cuts names at the first zero byte, so the zero stored in the File1_ name does
        // not show here.
        EXPECT_EQ(data.arrayNames,
                  (std::vector<std::string>{"Operation", "File1_Resistivity", "File2_Resistivity"}));
        EXPECT_EQ(data.arrays[1], (std::vector<float>{0, 4}));
        EXPECT_EQ(data.arrays[2], (std::vector<float>{5, 6}));
    }
}

// Both inputs open the same file but keep separate read positions. The first cell is 0 and takes
// the fixed 100 in both percentages; the second gives (4 - 4) / 4 = 0 and 4 / 4 = 100 percent.
TEST_F(FileOperationTest, TheSameFileTwiceGivesZeroOrOneHundred) {
    const std::string out = path("out.vwer");
    ASSERT_TRUE(runFileOperation(file1_, file1_, out, FileOperation::Difference));
    EXPECT_EQ(firstArray(out), (std::vector<float>{0, 0}));
    ASSERT_TRUE(runFileOperation(file1_, file1_, out, FileOperation::RelativeDifference));
    EXPECT_EQ(firstArray(out), (std::vector<float>{100, 0}));
    ASSERT_TRUE(runFileOperation(file1_, file1_, out, FileOperation::Ratio));
    EXPECT_EQ(firstArray(out), (std::vector<float>{100, 100}));
}

TEST_F(FileOperationTest, AnAbsentElectrodesSectionIsLeftOutAndTheRestCopied) {
    std::string bytes = load(file1_);
    // Byte 324 is 300 + 8 * 3, the offset of section 4. A zero offset is enough to mark it absent,
    // although its size stays in place.
    putI32(bytes, 324, 0);
    const std::string first = save("noelectrodes.vwer", bytes);
    const std::string out = path("out.vwer");
    ASSERT_TRUE(runFileOperation(first, file2_, out, FileOperation::Difference));
    const std::string result = load(out);
    // Offset and size are both zero in the output, so the leftover size was not carried over.
    EXPECT_EQ(result.substr(324, 8), std::string(8, '\0'));
    EXPECT_EQ(firstArray(out), (std::vector<float>{5, 2}));
    // Section 5 follows section 2 directly.
    EXPECT_EQ(result.substr(sectionStart(result, 5), 12), bytes.substr(sectionStart(bytes, 5), 12));
}

TEST_F(FileOperationTest, FailuresLeaveNoOutputAndKeepAnExistingOne) {
    ViewerFileImage three = twoCellImage();
    three = latticeImage(3, 1, 1, 1.0, three.arrayNames, [](std::size_t, int, int, int) { return 1.0; });
    const std::string other = save("three.vwer", encodeViewerFile(three));
    std::string bytes = load(file2_);
    // Byte 6 follows the three 16-bit magic units and belongs to the version, which may be at most
    // 1.
    bytes[6] = 2;
    const std::string version2 = save("version2.vwer", bytes);
    bytes = load(file2_);
    // The section begins with its own version, so this one is refused while the file header
    // remains valid.
    putI32(bytes, sectionStart(bytes, 3), 2);
    const std::string arrays2 = save("arrays2.vwer", bytes);
    // Ends 4 bytes before section 4, which cuts the last cell value in half. As first input the
    // same file fails earlier, when section 4 is found to lie beyond its end.
    const std::string truncated = save("short.vwer", load(file2_).substr(0, sectionStart(bytes, 4) - 4));

    for (const std::string &second : {other, version2, arrays2, truncated, path("absent.vwer")}) {
        const std::string out = path("out.vwer");
        std::string error;
        EXPECT_FALSE(runFileOperation(file1_, second, out, FileOperation::Difference, &error)) << second;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(out)) << second;
        save("kept.vwer", "old");
        // The faulty file now comes first, so the checks on the first input are exercised, this
        // time with an output already in place.
        EXPECT_FALSE(runFileOperation(second, file1_, path("kept.vwer"), FileOperation::Ratio)) << second;
        EXPECT_EQ(load(path("kept.vwer")), "old");
        std::filesystem::remove(path("kept.vwer"));
        // The six are the two inputs from SetUp and the four files saved above; the kept file is
        // removed first so that the count holds in each pass.
        EXPECT_EQ(fileCount(), 6u) << "a partial output stayed behind";
    }
}

TEST_F(FileOperationTest, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    const std::string before = load(file1_);
    // Differs from file1_ as text but leads to the same file, so comparing the strings would not
    // be enough. The folder "sub" has to exist for the file system to follow the path.
    const std::string sameByAnotherName = (folder_ / "sub" / ".." / "one.vwer").string();
    std::filesystem::create_directories(folder_ / "sub");
    for (const std::string &out : {file1_, sameByAnotherName}) {
        std::string error;
        EXPECT_FALSE(runFileOperation(file1_, file2_, out, FileOperation::Difference, &error));
        // With the inputs swapped, the output matches the second input instead of the first, which
        // covers the other half of the check.
        EXPECT_FALSE(runFileOperation(file2_, file1_, out, FileOperation::Difference, &error));
        EXPECT_EQ(load(file1_), before);
    }
}

TEST(FileOperationPaths, TheFirstBlankPathGivesItsMessage) {
    EXPECT_EQ(fileOperationPathMessage("", "", ""), "Insert a valid file name as File1");
    // A path of spaces counts as blank, just like an empty one.
    EXPECT_EQ(fileOperationPathMessage("a", "  ", ""), "Insert a valid file name as File2");
    EXPECT_EQ(fileOperationPathMessage("a", "b", ""), "Insert a valid output file name");
    EXPECT_EQ(fileOperationPathMessage("a", "b", "c"), "");
}

} // namespace
