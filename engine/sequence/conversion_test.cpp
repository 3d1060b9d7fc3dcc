/*
 * Checks the table reader and the electrode conversion on small files written into a test folder.
 * The tables are literal bytes, so the line ends, separators and encoding under test stand in the
 * source, and the conversion gets its table through the reader.
 */
#include "engine/sequence/conversion.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/sequence/binfixture_test.h"

namespace {

namespace fs = std::filesystem;

std::string tableFile(const std::string &name, const std::string &bytes) {
    fs::path path = testFolder("conversion") / name;
    writeBytes(path.string(), bytes);
    return path.string();
}

// A zero high byte after each character makes UTF-16LE of ASCII text; the helper suits no other
// characters.
std::string utf16(const std::string &text) {
    std::string out = "\xFF\xFE";
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Four spellings of one table: CR LF, LF with a blank line and no final line end, CR with tabs and
// semicolons, and UTF-16. Two lines of seven values must read as 2 columns and 7 rows.
TEST(ConversionTable, LineEndsSeparatorsAndEncodingsReadToOneMatrix) {
    const std::vector<std::string> files{
        "1 0 0 0 5 6 7\r\n2 1.5 0 0 8 9 10\r\n",
        "1 0 0 0 5 6 7\n\n2 1.5 0 0 8 9 10",
        "1\t0;0 0 5 6 7\r2;1.5 0 0 8 9 10\r\r",
        utf16("1 0 0 0 5 6 7\r\n2 1.5 0 0 8 9 10\r\n"),
    };
    for (std::size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(f);
        DoubleMatrix table;
        ASSERT_TRUE(readConversionTable(table, FilePath(WString(tableFile("ends", files[f])))));
        ASSERT_EQ(table.columns(), 2u);
        ASSERT_EQ(table.rows(), 7u);
        EXPECT_EQ(table(0, 1), 2.0);
        EXPECT_EQ(table(1, 1), 1.5);
        EXPECT_EQ(table(6, 0), 7.0);
    }
}

TEST(ConversionTable, RefusesWordsRowsOfOtherLengthsAndBlankRows) {
    for (const std::string &bytes : {std::string("elec_ID XBin\r\n1 2\r\n"), std::string("1 2 3\r\n1 2\r\n"),
                                     std::string("1 2\r\n   \r\n3 4\r\n"), std::string("  \r\n1 2\r\n")}) {
        SCOPED_TRACE(bytes);
        DoubleMatrix table;
        EXPECT_FALSE(readConversionTable(table, FilePath(WString(tableFile("bad", bytes)))));
        // Refusing a later line must not leave the earlier ones in the table.
        EXPECT_EQ(table.columns(), 0u);
    }
    DoubleMatrix table;
    EXPECT_FALSE(readConversionTable(table, FilePath(WString("/nonexistent/quarvo/table.txt"))));
    // Line ends alone are a valid file without rows.
    EXPECT_TRUE(readConversionTable(table, FilePath(WString(tableFile("empty", "\r\n\n")))));
    EXPECT_EQ(table.columns(), 0u);
    // Two bytes FF FE alone are no UTF-16 file: read as 8-bit, they are no numbers.
    EXPECT_FALSE(readConversionTable(table, FilePath(WString(tableFile("mark", "\xFF\xFE")))));
}

TEST(ConversionTable, ElectrodesTakeTheFirstRowWithinTheTolerance) {
    DoubleMatrix table;
    ASSERT_TRUE(readConversionTable(
        table, FilePath(WString(tableFile("match", "1 10 0 0 100 0 0\r\n2 10.00009 0 0 200 0 0\r\n"
                                                   "3 5 0 0 300 0 0\r\n")))));
    DoubleVector x{10.00005, 5, 10.00005}, y{0, 0, 0}, z{0, 0, 0};
    // Both electrodes at 10.00005 take the first line and the one at 5 the third, which leaves the
    // second unmatched.
    EXPECT_EQ(convertElectrodes(table, x, y, z), ConversionResult::RowNotUsed); // row 2 shadowed by row 1
    EXPECT_EQ(x[0], 10.00005);
    // With the first line moved to 9.9, 10.00005 reaches the second line and every line is used.
    table(1, 0) = 9.9;
    x = DoubleVector{10.00005, 5, 9.9};
    EXPECT_EQ(convertElectrodes(table, x, y, z), ConversionResult::Converted);
    EXPECT_EQ(x, (DoubleVector{200, 300, 100}));
}

} // namespace
