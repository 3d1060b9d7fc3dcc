/*
 * Exercises LineParser through its public calls: splitting with the default and with chosen
 * separators, the clamping of the index, the beep, and reads after the line changed without a
 * split. The parser keeps its separators, index and last split between calls, so the order of
 * calls inside a test matters.
 */
#include "mainapp/project/parseline.h"

#include <gtest/gtest.h>

namespace {

// Reads through the current index, as a caller would, and leaves it on the last token.
std::vector<std::string> tokens(LineParser &p, std::string_view line) {
    p.addLine(line);
    std::vector<std::string> out;
    for (int t = 1; t <= p.tokenCount(); ++t) {
        p.setIndex(t);
        out.push_back(p.text());
    }
    return out;
}

using V = std::vector<std::string>;

} // namespace

TEST(ParseLine, DefaultSeparatorsCollapseRunsAndTrimBlanks) {
    LineParser p;
    struct Case {
        const char *line;
        V tokens;
    };
    // The carriage return separates but the line feed does not, so "x,y\r\n" ends in a token
    // holding the line feed alone.
    for (const Case &c : {Case{"1, 2,,3", V{"1", "2", "3"}}, Case{" 4  5 ", V{"4", "5"}},
                          Case{"a\tb", V{"a", "b"}}, Case{"x,y\r\n", V{"x", "y", "\n"}}, Case{"", V{}},
                          Case{" , \t ,", V{}}, Case{"#Tag= value", V{"#Tag=", "value"}}}) {
        EXPECT_EQ(tokens(p, c.line), c.tokens) << '"' << c.line << '"';
    }
}

TEST(ParseLine, IndexIsClampedAndStartsAtZero) {
    LineParser p;
    p.addLine("a b c");
    EXPECT_EQ(p.index(), 0);
    EXPECT_EQ(p.text(), "");
    p.setIndex(-4);
    EXPECT_EQ(p.index(), 1);
    p.setIndex(9);
    EXPECT_EQ(p.index(), 3);
    EXPECT_EQ(p.text(), "c");
    p.addLine("d e"); // the index comes down to the new count
    EXPECT_EQ(p.index(), 2);
    p.addLine("");
    p.setIndex(1);
    EXPECT_EQ(p.index(), 0);
    EXPECT_EQ(p.text(), "");
}

TEST(ParseLine, OwnSeparatorsAndABlankAsPrincipalSeparator) {
    LineParser p;
    p.deleteAllParseChars();
    p.addParseChar('.');
    EXPECT_EQ(tokens(p, "a.b.c"), (V{"a", "b", "c"}));
    EXPECT_EQ(tokens(p, "abc"), (V{"abc"}));
    EXPECT_EQ(tokens(p, ".x"), (V{"x"}));
    EXPECT_EQ(tokens(p, " my file .dat"), (V{"my file", "dat"}));

    p.deleteAllParseChars();
    p.addParseChar(' ');
    // With a blank first in the list runs no longer collapse, and the line's start counts as a
    // boundary, hence the empty first token of " a".
    EXPECT_EQ(tokens(p, "a  b"), (V{"a", "", "b"}));
    EXPECT_EQ(tokens(p, " a"), (V{"", "a"}));
}

TEST(ParseLine, BeepsWithoutSeparatorsOrWhenTheListIsFull) {
    LineParser p;
    int beeps = 0;
    p.setBeep([&] { ++beeps; });
    p.addLine("1 2");
    p.deleteAllParseChars();
    p.addLine("3 4 5");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(p.tokenCount(), 2); // the previous split stays
    // The list is empty at this point, so 255 additions succeed and the last one gives the second
    // beep.
    for (int i = 0; i < 256; ++i)
        p.addParseChar(',');
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(p.separators().size(), 255u);
    p.defaults();
    // The literal has two blanks; erasing one leaves the four defaults in order.
    EXPECT_EQ(p.separators(), std::string(",  \t\r").erase(1, 1));
}

TEST(ParseLine, ReadingATokenNeverFailsAfterTheLineWasReplacedWithoutASplit) {
    // The kept token positions of a long line point beyond a shorter (or emptied) working line.
    for (const char *replacement : {"x", ""}) {
        LineParser p;
        p.addLine("first,second,third");
        p.deleteAllParseChars();
        // For the empty case deleteAllParseChars has already cleared the line.
        if (*replacement)
            p.addLine(replacement);
        ASSERT_EQ(p.tokenCount(), 3);
        for (int i = 1; i <= 3; ++i) {
            p.setIndex(i);
            EXPECT_NO_THROW(p.text()) << replacement << " token " << i;
            EXPECT_LE(p.text().size(), std::string(replacement).size());
        }
    }
}

TEST(ParseLine, HasNoLimitOnLineLengthOrTokenCount) {
    LineParser p;
    std::string line;
    for (int i = 0; i < 40000; ++i)
        line += std::to_string(i % 10) + ",";
    p.addLine(line);
    ASSERT_EQ(p.tokenCount(), 40000);
    // Token 39999 was written at i = 39998, whose last digit is 8.
    p.setIndex(39999);
    EXPECT_EQ(p.text(), "8");
}
