/*
 * Checks the text helpers of the converters with small literal inputs: splitting a line into
 * tokens, reading and formatting numbers, rounding with range checks, and reading lines from a
 * file. ParseLine and readNumber are tested without files, while the LineReader test writes its
 * input into a scratch folder. Failures are expected as StepError.
 */
#include "converters/core/test_files_test.h"
#include "converters/core/text.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

TEST(ParseLine, RunsOfSeparatorsMakeOneBreakAndNoEmptyTokens) {
    ParseLine p;
    // The blanks in front, the double comma, the blank and tab, and the closing comma with CR each
    // act as one break, which leaves three tokens.
    p.addLine("  1,,2\t 3 ,\r");
    ASSERT_EQ(p.number(), 3);
    EXPECT_EQ(p.text(1), "1");
    EXPECT_EQ(p.text(2), "2");
    EXPECT_EQ(p.text(3), "3");
    // A new line replaces the tokens of the one before; without tokens, text(1) is empty rather
    // than an error.
    p.addLine(" ,\t ");
    EXPECT_EQ(p.number(), 0);
    EXPECT_EQ(p.text(1), "");
}

TEST(ParseLine, PositionsAreClampedIntoTheTokens) {
    ParseLine p;
    p.addLine("a b c");
    // Positions count from 1: anything below gives the first token, anything above the last.
    EXPECT_EQ(p.text(0), "a");
    EXPECT_EQ(p.text(-4), "a");
    EXPECT_EQ(p.text(4), "c");
    EXPECT_EQ(p.text(999), "c");
}

TEST(ParseLine, OwnSeparatorsReplaceTheDefaults) {
    ParseLine p;
    p.deleteAllParseChars();
    p.addParseChar('.');
    p.addLine("..data.old.txt");
    ASSERT_EQ(p.number(), 3);
    EXPECT_EQ(p.text(1), "data");
    p.addLine("a b");
    EXPECT_EQ(p.text(1), "a b");
}

TEST(ParseLine, TooLongOrTooManyTokensFails) {
    ParseLine p;
    EXPECT_THROW(p.addLine(std::string(ParseLine::kMaxChars + 1, 'x')), StepError);
    std::string many;
    // The loop runs to kMaxTokens inclusive, one token more than the limit.
    for (std::size_t i = 0; i <= ParseLine::kMaxTokens; ++i)
        many += "1 ";
    EXPECT_THROW(p.addLine(many), StepError);
    EXPECT_NO_THROW(p.addLine(std::string(ParseLine::kMaxChars, 'x')));
}

TEST(ReadNumber, TakesTheLongestLeadingNumber) {
    // Blanks inside a number are skipped, so "1 2" is 12, and d works as an exponent mark, so
    // "7d1" is 70. Text without a leading number gives 0, as does underflow, whereas overflow
    // throws.
    const struct {
        const char *text;
        double value;
    } cases[] = {
        {"1.5e3", 1500}, {"-0.25", -0.25}, {"abc", 0}, {"12:30:05", 12}, {"+3", 3},     {".5", 0.5},
        {"1 2", 12},     {"-\t4", -4},     {"1e", 1},  {"2E-2", 0.02},   {"7d1", 70},   {"&HFF", 255},
        {"&o17", 15},    {"", 0},          {"-", 0},   {"1.2.3", 1.2},   {"1e-400", 0}, {"3x", 3},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(readNumber(c.text), c.value) << c.text;
    EXPECT_THROW(readNumber("1e400"), StepError);
}

TEST(Rounding, HalvesGoToTheEvenNeighbourAndRangesAreChecked) {
    const struct {
        double value;
        std::int32_t rounded;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.49, 0}, {-1.6, -2}, {2147483647.0, 2147483647}};
    for (const auto &c : cases)
        EXPECT_EQ(roundToInt32(c.value), c.rounded) << c.value;
    EXPECT_THROW(roundToInt32(2e9 * 2), StepError);
    EXPECT_THROW(roundToInt32(-2147483649.0), StepError);
    // The range applies to the rounded value: 32767.4 passes because it becomes 32767.
    EXPECT_EQ(roundToInt16(32767.4), 32767);
    EXPECT_THROW(roundToInt16(32768), StepError);
}

TEST(LineReader, AcceptsCrLfLfAndLoneCr) {
    testing::ScratchDir dir;
    // CR LF counts as one line end, so the doubled pair after d yields one empty line. The last
    // line counts even without an end.
    const std::string path = dir.write("mixed.txt", "a\r\nb\nc\rd\r\n\r\ne");
    LineReader in(path);
    std::string line;
    std::vector<std::string> got;
    while (in.next(line))
        got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(countLines(path), 6u);
    EXPECT_EQ(countLines(dir.write("ended.txt", "a\nb\n")), 2u);
    EXPECT_THROW(LineReader(dir.path("missing.txt")), StepError);
}

TEST(FormatGeneral, ShortestFormUpTo15Digits) {
    EXPECT_EQ(formatGeneral(10.5), "10.5");
    EXPECT_EQ(formatGeneral(-3), "-3");
    EXPECT_EQ(formatGeneral(0.1), "0.1");
    EXPECT_EQ(formatGeneral(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(formatGeneral(10), "10");
    EXPECT_EQ(formatGeneral(-250), "-250");
    EXPECT_EQ(formatGeneral(1e20), "1e+20");
}

} // namespace
} // namespace conv
