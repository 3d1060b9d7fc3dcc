/*
 * Pins down the text type, the text list and the number formatter with googletest cases, so a
 * change in parsing, bounds or layout shows up as a failing row. Most tests run a local table of
 * inputs and expected results, and a scoped trace names the row that failed. Results pass through
 * small helpers that turn engine texts into byte strings, which googletest can compare and print.
 * The reading tests start the output variable at a marker value, which shows whether a failed read
 * left it alone. No fixture or changing state is shared, so the tests can run in any order.
 */
#include "engine/core/wstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// The extremes of the 64-bit types, 18446744073709551615, 9223372036854775807 and
// -9223372036854775808, mark where the readers wrap or saturate and where the formatter needs its
// longest decimal output.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinI64 = std::numeric_limits<std::int64_t>::min();

// Keeps the low byte of each unit only, so two texts that differ above 0xFF can look equal here.
// Tests with such characters have to compare units() instead.
std::string narrowed(const WString &text) {
    return text.toNarrow();
}

// Flattens a list so that one comparison covers count, order and content together.
std::vector<std::string> words(const WStringList &list) {
    std::vector<std::string> out;
    for (const WString &w : list)
        out.push_back(w.toNarrow());
    return out;
}

// Goes through append, so list tests built on this helper also depend on append keeping the order.
// A null item would become an empty text, because the constructor accepts null.
WStringList listOf(const std::vector<const char *> &items) {
    WStringList list;
    for (const char *item : items)
        list.append(WString(item));
    return list;
}

// ---------------------------------------------------------------------------------------------
// Storage and construction

TEST(WStringStorage, EveryEmptyFormHasLengthZeroAndEqualsTheOthers) {
    WString blank;
    WString allocatedTerminatorOnly;
    // The size passed to allocate counts the terminator, so 1 leaves room for no characters and
    // must equal the default text.
    ASSERT_TRUE(allocatedTerminatorOnly.allocate(1));
    const std::vector<WString> forms = {blank,
                                        WString::fromNarrow(""),
                                        WString::fromNarrow(nullptr),
                                        WString(static_cast<const char *>(nullptr)),
                                        allocatedTerminatorOnly,
                                        WString("abc").substring(2, 1)};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(forms[i].length(), 0u);
        EXPECT_TRUE(forms[i].isEmpty());
        EXPECT_TRUE(forms[i].copy().isEmpty());
        // Compares every pair in both directions, including each form with itself, so no way of
        // making an empty text can carry a hidden terminator or a null state that equals would
        // notice.
        for (const WString &other : forms)
            EXPECT_TRUE(forms[i].equals(other));
    }
}

TEST(WStringStorage, WideningKeepsEveryByteValueAndTheZeroCharacterIsAText) {
    // C3 A9 is one character in UTF-8, yet it must stay two units: the widening does not decode.
    // That is what lets toNarrow give back the same four bytes.
    WString text = WString::fromNarrow("A\xC3\xA9\xFF");
    ASSERT_EQ(text.length(), 4u);
    EXPECT_EQ(text[0], u'A');
    EXPECT_EQ(text[1], 0xC3);
    EXPECT_EQ(text[2], 0xA9);
    EXPECT_EQ(text[3], 0xFF);
    EXPECT_EQ(text.toNarrow(), "A\xC3\xA9\xFF");

    WString zero = WString::fromChar('\0');
    EXPECT_EQ(zero.length(), 1u);
    EXPECT_FALSE(zero.isEmpty());
    EXPECT_EQ(zero[0], 0);
    // Where char is signed, '\xE9' is negative and a direct widening would give 0xFFE9. The cast
    // to unsigned char inside fromChar keeps it at 0xE9.
    EXPECT_EQ(WString::fromChar('\xE9')[0], 0xE9);
}

TEST(WStringStorage, AllocateKeepsContentOnlyForTheSameStoredLength) {
    WString text("abc");
    ASSERT_TRUE(text.allocate(4)); // three characters and the terminator
    EXPECT_EQ(narrowed(text), "abc");

    // A different size drops the old text: 6 stored units mean 5 characters, and the caller is
    // expected to fill them.
    ASSERT_TRUE(text.allocate(6));
    EXPECT_EQ(text.length(), 5u);

    // Zero has no room even for the terminator. It has to be handled apart, since n - 1 would wrap
    // round to the largest size.
    ASSERT_TRUE(text.allocate(0));
    EXPECT_TRUE(text.isEmpty());
}

TEST(WStringStorage, ImpossibleSizesFailWithoutThrowingAndLeaveEmptyValues) {
    WString text("abc");
    // The request must come back as false, not as an exception from the string or vector. The old
    // content is lost as well, so a caller can't go on using "abc" after a failed call.
    EXPECT_FALSE(text.allocate(std::numeric_limits<std::size_t>::max()));
    EXPECT_TRUE(text.isEmpty());

    WStringList list = listOf({"a", "b"});
    EXPECT_FALSE(list.allocate(std::numeric_limits<std::size_t>::max()));
    EXPECT_EQ(list.count(), 0u);
}

TEST(WStringStorage, CopiesAndAssignmentsAreIndependent) {
    WString original("path");
    WString copy = original.copy();
    WString assigned;
    assigned.assign(original);
    // Changing the source after both copies were made is the point of the test: with a shared
    // buffer, the copies would read "PATH".
    original.toUpper();
    EXPECT_EQ(narrowed(copy), "path");
    EXPECT_EQ(narrowed(assigned), "path");
    assigned.assign(WString());
    EXPECT_TRUE(assigned.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Text operations

TEST(WStringText, TrimRemovesSetCharactersAtBothEndsOnly) {
    // The set is a collection of single characters, not a prefix or suffix. "xxaxbxx" with "x"
    // loses two at each end but keeps the inner one, giving "axb". An empty set removes nothing,
    // and a text made up only of set characters becomes empty.
    struct Case {
        const char *text;
        const char *set;
        const char *expected;
    } cases[] = {
        {"  ab \r\n", " \t\r\n", "ab"},    {" \t \t", " \t\r\n", ""},
        {"ab", " \t\r\n", "ab"},           {"", " \t\r\n", ""},
        {" a \t b ", " \t\r\n", "a \t b"}, {"xxaxbxx", "x", "axb"},
        {"  ab  ", "", "  ab  "},          {"\r\n\r\n", " \t\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WString text(c.text);
        text.trim(WString(c.set));
        EXPECT_EQ(narrowed(text), c.expected);
    }
    WString text("\n word\t");
    text.trim(blankSet());
    EXPECT_EQ(narrowed(text), "word");
}

TEST(WStringText, SubstringLeftAndRightHonourTheirBounds) {
    // The end index is inclusive, so 1..2 of "abc" is "bc" and 0..0 is "a". An end before the
    // start, as in 2..1, is a valid request for the empty text.
    const WString abc("abc");
    struct Sub {
        std::size_t start, end;
        const char *expected;
    } subs[] = {{0, 0, "a"}, {0, 2, "abc"}, {1, 2, "bc"}, {2, 2, "c"}, {2, 1, ""}, {1, 0, ""}};
    for (const Sub &c : subs) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        EXPECT_EQ(narrowed(abc.substring(c.start, c.end)), c.expected);
    }
    // A count above the length is cut to the whole text, so 5 on "abc" gives "abc" from either
    // side and callers need not check the length first.
    struct Side {
        std::size_t n;
        const char *left, *right;
    } sides[] = {{0, "", ""}, {1, "a", "c"}, {2, "ab", "bc"}, {3, "abc", "abc"}, {5, "abc", "abc"}};
    for (const Side &c : sides) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(narrowed(abc.left(c.n)), c.left);
        EXPECT_EQ(narrowed(abc.right(c.n)), c.right);
    }
    EXPECT_TRUE(WString().left(3).isEmpty());
    EXPECT_TRUE(WString().right(3).isEmpty());
}

// Position 9 in "ab" is clamped to 2 before the insertion. Without the clamp, the standard string
// would throw out_of_range. The inserted text is checked too, because it must stay as it was.
TEST(WStringText, InsertPlacesTheOtherTextAtThePosition) {
    struct Case {
        const char *text;
        std::size_t at;
        const char *other;
        const char *expected;
    } cases[] =
        {
            {"abef", 2, "cd", "abcdef"}, {"cd", 0, "ab", "abcd"}, {"ab", 2, "cd", "abcd"},
            {"", 0, "ab", "ab"},         {"ab", 1, "", "ab"},     {"", 0, "", ""},
            {"ab", 9, "c", "abc"}, // a position past the end appends
        };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " @" << c.at);
        WString text(c.text);
        WString other(c.other);
        text.insert(c.at, other);
        EXPECT_EQ(narrowed(text), c.expected);
        EXPECT_EQ(narrowed(other), c.other);
    }
}

TEST(WStringText, ConcatAndEqualsCompareExactUnits) {
    WString left("Rem_");
    WString joined = WString::concat(left, WString("7"));
    EXPECT_EQ(narrowed(joined), "Rem_7");
    // concat takes its left side by value and appends to that copy, so the caller's text keeps its
    // old content unless it is moved in.
    EXPECT_EQ(narrowed(left), "Rem_");
    EXPECT_EQ(narrowed(WString::concat(WString(), WString())), "");

    EXPECT_TRUE(WString("Key").equals(WString("Key")));
    EXPECT_FALSE(WString("Key").equals(WString("key")));
    EXPECT_FALSE(WString("Key").equals(WString("Key ")));
    EXPECT_FALSE(WString("Ke").equals(WString("Key")));
    // Equality includes the length: a single zero unit is one character and differs from a text
    // with none.
    EXPECT_FALSE(WString("").equals(WString::fromChar('\0')));
}

TEST(WStringText, ToUpperChangesOnlyTheAsciiLetters) {
    // The characters {, `, @ and [ sit directly beside the letter ranges in ASCII, so an
    // off-by-one in the range test would change one of them.
    std::u16string units = u"abcdefghijklmnopqrstuvwxyz{`@[AZ09_";
    units += std::u16string{0x00E9, 0x00FF, 0x00DF, 0x0101, 0x03B1, 0xFF41};
    std::u16string expected = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ{`@[AZ09_";
    expected += std::u16string{0x00E9, 0x00FF, 0x00DF, 0x0101, 0x03B1, 0xFF41};
    WString text(units);
    text.toUpper();
    // Compared as units because toNarrow would reduce 0x0101 to 0x01 and hide a change in the high
    // byte.
    EXPECT_TRUE(text.units() == expected);

    WString empty;
    empty.toUpper();
    EXPECT_TRUE(empty.isEmpty());
}

// The position carries the state between calls. In "  ab  cd" the first call skips two blanks,
// takes "ab" and stops at 4; the second skips 4 and 5, takes "cd" and stops at 8, the length; the
// third finds nothing. In "::a::" the last call still moves from 3 to 5, because it skips the
// trailing separators before it finds the end.
TEST(WStringText, NextTokenSkipsLeadingSeparatorsAndRestsOnTheNextOne) {
    struct Step {
        const char *token;
        std::size_t pos;
    };
    struct Case {
        const char *text;
        char sep;
        std::vector<Step> steps;
    } cases[] = {
        {"  ab  cd", ' ', {{"ab", 4}, {"cd", 8}, {"", 8}}},
        {"1:5", ':', {{"1", 1}, {"5", 3}, {"", 3}}},
        {"::a::", ':', {{"a", 3}, {"", 5}}},
        {"   ", ' ', {{"", 3}}},
        {"", ' ', {{"", 0}}},
        {"a b", ':', {{"a b", 3}, {"", 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WString text(c.text);
        std::size_t pos = 0;
        for (const Step &step : c.steps) {
            EXPECT_EQ(narrowed(text.nextToken(static_cast<char16_t>(c.sep), pos)), step.token);
            EXPECT_EQ(pos, step.pos);
        }
    }
    // A position beyond the text gives the end token and stays where it is.
    std::size_t pos = 10;
    EXPECT_TRUE(WString("ab").nextToken(u' ', pos).isEmpty());
    EXPECT_EQ(pos, 10u);
    // Starting inside a word returns the rest of that word.
    pos = 1;
    // Nothing looks back to the start of the word, so a caller that moves the position itself gets
    // only the remainder.
    EXPECT_EQ(narrowed(WString("abc def").nextToken(u' ', pos)), "bc");
}

TEST(WStringText, SplitWordsBreaksAtBlanksTabsAndLineEnds) {
    struct Case {
        const char *text;
        std::vector<std::string> expected;
    } cases[] = {
        {"a\tb\r\n  c", {"a", "b", "c"}},      {"", {}},         {" \t\r\n ", {}},
        {"  lead trail  ", {"lead", "trail"}}, {"one", {"one"}}, {"1.5,2;x\t-3", {"1.5,2;x", "-3"}},
        {"#elec_start\r", {"#elec_start"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The list starts with old entries to show that splitWords replaces the content instead of
        // adding to it, even when the text holds no words.
        WStringList out = listOf({"stale", "words"});
        WString text(c.text);
        EXPECT_TRUE(text.splitWords(out));
        EXPECT_EQ(words(out), c.expected);
        EXPECT_EQ(narrowed(text), c.text);
    }
}

// Gaps are filled before the numbering grows: with Rem_1 and Rem_3 taken, the answer is Rem_2.
// Names are compared exactly, so "Cable_01", "cable_1" and "Cable_1 " do not occupy "Cable_1". The
// order of the list has no influence.
TEST(UniqueNumberedName, TakesTheFirstFreeNumber) {
    struct Case {
        const char *base;
        std::vector<const char *> names;
        const char *expected;
    } cases[] = {
        {"Rem_", {"Rem_1", "Rem_3"}, "Rem_2"},
        {"Rem_", {}, "Rem_1"},
        {"Cable_", {"Cable_1", "Cable_2"}, "Cable_3"},
        {"Cable_", {"Cable_2", "Cable_1", "Rem_3"}, "Cable_3"},
        {"Cable_", {"Cable_01", "cable_1", "Cable_1 "}, "Cable_1"},
        {"", {"1", "2"}, "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(narrowed(uniqueNumberedName(WString(c.base), listOf(c.names))), c.expected);
    }
    // Holds 1 to 120 without 100, so the search must pass 99 taken names and go from two digits to
    // three before it reaches the gap.
    WStringList many;
    for (int i = 1; i <= 120; ++i)
        if (i != 100)
            many.append(WString("Cable_" + std::to_string(i)));
    EXPECT_EQ(narrowed(uniqueNumberedName(WString("Cable_"), many)), "Cable_100");
}

// ---------------------------------------------------------------------------------------------
// Reading numbers

TEST(WStringRead, ToDoubleReadsTheLongestDecimalPrefix) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        double expected;
    } cases[] = {
        {" 7.5e2x", 750.0},
        {"12abc", 12.0},
        {"3.5 m", 3.5},
        {"3,5", 3.0},
        {"-0.25", -0.25},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E-3", 0.002},
        {"\t\r\n 42", 42.0},
        {"0x1A", 0.0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"4.9e-324", 4.9e-324},
        {"1" + std::string(400, '0'), inf},
        {"-1" + std::string(400, '0') + "e-10", -inf},
        {"0." + std::string(400, '0') + "1e+10", 0.0},
        {"0." + std::string(300, '0') + "1e+300", 0.1},
        {"1e99999999999999999999", inf},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        double value = -123.0;
        ASSERT_TRUE(WString(c.text).toDouble(value));
        // EXPECT_DOUBLE_EQ tolerates a few units in the last place, and the largest finite double
        // is one such step from infinity. Infinity and zero are therefore compared exactly.
        if (std::isinf(c.expected) || c.expected == 0.0)
            EXPECT_EQ(value, c.expected);
        else
            EXPECT_DOUBLE_EQ(value, c.expected);
    }
}

TEST(WStringRead, ToDoubleFailureLeavesTheValueUnchanged) {
    // A sign, point or exponent without digits is no number, and a blank may not follow the sign.
    // The words inf and nan are refused, as is 0xA0 as a leading blank. That literal is split in
    // two because "\xA01" would be read as one longer hex escape.
    for (const char *text :
         {"", " ", "x1", ".", "-", "+", "- 1", "e5", ".e1", "inf", "-inf", "nan", "infinity", ",5",
          "\xA0"
          "1"}) {
        SCOPED_TRACE(text);
        double value = -123.0;
        EXPECT_FALSE(WString(text).toDouble(value));
        EXPECT_EQ(value, -123.0);
    }
}

// Seventeen significant digits identify any 64-bit double, so the comparison is exact. The values
// include the largest double, the smallest normal one and the smallest subnormal one, where a
// reader with sloppy rounding would fail first.
TEST(WStringRead, ToDoubleReadsBackSeventeenDigitTextExactly) {
    for (double x : {0.1, 1.0 / 3.0, -2.718281828459045, 6.02214076e23, 1.7976931348623157e308,
                     2.2250738585072014e-308, 4.9406564584124654e-324, 123456789.123456789}) {
        WString text = formatDouble(x, WString(".17"), WString("g"));
        SCOPED_TRACE(narrowed(text));
        double back = 0;
        ASSERT_TRUE(text.toDouble(back));
        EXPECT_EQ(back, x);
    }
}

// Only the minus sign wraps: "-1" becomes 2^64 - 1, and "-18446744073709551615" becomes 1. Too
// many digits saturate instead, so "18446744073709551616" gives the maximum and not 0. Fractions
// and exponents are not read, hence "1e5" is 1.
TEST(WStringRead, ToUnsignedReadsDecimalDigitsModuloTwoToThe64) {
    struct Case {
        const char *text;
        std::uint64_t expected;
    } cases[] = {
        {"42", 42},
        {" +7", 7},
        {"-1", kMaxU64},
        {"-2", kMaxU64 - 1},
        {"-0", 0},
        {"18446744073709551615", kMaxU64},
        {"18446744073709551616", kMaxU64},
        {"-18446744073709551615", 1},
        {"12abc", 12},
        {"1.9", 1},
        {"1e5", 1},
        {"3,5", 3},
        {"\t\n007", 7},
        {"0x1F", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::uint64_t value = 99;
        ASSERT_TRUE(WString(c.text).toUnsigned(value));
        EXPECT_EQ(value, c.expected);
    }
    for (const char *text : {"", "  ", "abc", "-", "+", "- 1", ".5", "x12"}) {
        SCOPED_TRACE(text);
        std::uint64_t value = 99;
        EXPECT_FALSE(WString(text).toUnsigned(value));
        EXPECT_EQ(value, 99u);
    }
}

// Values out of range stick at the nearest limit and still count as read. "-12.9" gives -12
// because reading ends at the point, not through rounding. A second sign, as in "--1" or "+-1",
// makes the read fail.
TEST(WStringRead, ToSignedReadsDecimalDigitsAndSaturates) {
    struct Case {
        const char *text;
        std::int64_t expected;
    } cases[] = {
        {"-1", -1},
        {"+15", 15},
        {" 3,5", 3},
        {"-12.9", -12},
        {"9223372036854775807", kMaxI64},
        {"-9223372036854775808", kMinI64},
        {"9223372036854775808", kMaxI64},
        {"-99999999999999999999", kMinI64},
        {"2e3", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t value = 99;
        ASSERT_TRUE(WString(c.text).toSigned(value));
        EXPECT_EQ(value, c.expected);
    }
    for (const char *text : {"", "x", "-", "--1", "+-1",
                             "\xA0"
                             "5"}) {
        SCOPED_TRACE(text);
        std::int64_t value = 99;
        EXPECT_FALSE(WString(text).toSigned(value));
        EXPECT_EQ(value, 99);
    }
}

// The scan looks for the first T, F, t or f anywhere in the text, not for whole words. "Nothing"
// is true through its t, "Off" is false through its f, and "ON", "1" and "0" hold none of the
// four, so they fail.
TEST(WStringRead, ToBoolTakesTheFirstLetterOfTFtf) {
    struct Case {
        const char *text;
        bool expected;
    } cases[] = {
        {"true", true}, {"TRUE", true}, {"T", true},    {"1T", true},      {"t", true},      {"false", false},
        {"F", false},   {"0f", false},  {"Off", false}, {"Nothing", true}, {" \tfT", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Both starting values are tried, so a flag that was never written cannot match the
        // expected result by chance.
        for (bool start : {false, true}) {
            bool flag = start;
            ASSERT_TRUE(WString(c.text).toBool(flag));
            EXPECT_EQ(flag, c.expected);
        }
    }
    for (const char *text : {"yes", "1", "0", "", "no", "ON"}) {
        SCOPED_TRACE(text);
        for (bool start : {false, true}) {
            bool flag = start;
            EXPECT_FALSE(WString(text).toBool(flag));
            EXPECT_EQ(flag, start);
        }
    }
}

TEST(WStringRead, ToTextCopiesTheText) {
    WString out("old");
    EXPECT_TRUE(WString(" a b ").toText(out));
    EXPECT_EQ(narrowed(out), " a b ");
    EXPECT_TRUE(WString().toText(out));
    EXPECT_TRUE(out.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Formatting numbers

TEST(NumberFormat, FormatIntegerFollowsFlagsAndConversion) {
    struct Case {
        std::uint64_t value;
        const char *flags;
        const char *conversion;
        const char *expected;
    } cases[] = {
        {7, "02", "I64u", "07"},
        {123, "02", "I64u", "123"},
        {3, "1", "I64u", "3"},
        {42, "4", "I64u", "  42"},
        {5, "04", "I64u", "0005"},
        {7, "-4", "I64u", "7   "},
        {0, "", "I64u", "0"},
        {kMaxU64, "", "I64u", "18446744073709551615"},
        {kMaxU64, "", "I64d", "-1"},
        {static_cast<std::uint64_t>(-5), "05", "I64d", "-0005"},
        {static_cast<std::uint64_t>(kMinI64), "", "I64d", "-9223372036854775808"},
        {12, "+", "I64d", "+12"},
        {255, "", "I64x", "ff"},
        {255, "#06", "I64X", "0X00FF"},
        {8, "", "I64o", "10"},
        {5, "08.3", "I64d", "     005"}, // a precision turns zero padding off
        {5, "-6.3", "I64u", "005   "},
        {0x100000005ull, "", "u", "5"}, // without I64 only 32 bits are read
        {0xFFFFFFFFull, "", "d", "-1"},
        {0x100000005ull, "", "llu", "4294967301"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "%" << c.flags << c.conversion << " of " << c.value);
        EXPECT_EQ(narrowed(formatInteger(c.value, WString(c.flags), WString(c.conversion))), c.expected);
    }
    EXPECT_EQ(narrowed(formatUnsigned(0)), "0");
    EXPECT_EQ(narrowed(formatUnsigned(kMaxU64)), "18446744073709551615");
}

// Padding must be worked out after the exponent has its three digits. 1234.56 with "12.3" gives
// "1.235e+003", ten characters, so two blanks go in front; padding a two-digit exponent first
// would make the result one too long. An exponent that already has three digits, as in 1e+300,
// gets no extra zero. A width smaller than the number never cuts it: "3.1" prints 100.0 in full.
TEST(NumberFormat, FormatDoubleFollowsFlagsAndConversionWithThreeDigitExponents) {
    struct Case {
        double value;
        const char *flags;
        const char *conversion;
        const char *expected;
    } cases[] = {
        {1234.56, "12.3", "e", "  1.235e+003"},
        {1e-5, "012.3", "e", "001.000e-005"},
        {-2.5e-8, "-14.2", "e", "-2.50e-008    "},
        {-2.5e-8, "+.1", "e", "-2.5e-008"},
        {1e300, ".2", "e", "1.00e+300"},
        {1e20, "", "E", "1.000000E+020"},
        {3.14159, "-8.2", "f", "3.14    "},
        {-1.5, "08.3", "f", "-001.500"},
        {1.5, "08.3", "f", "0001.500"},
        {1.5, "+08.3", "f", "+001.500"},
        {5.0, "3.1", "f", "5.0"},
        {45.26, "3.1", "f", "45.3"},
        {100.0, "3.1", "f", "100.0"},
        {0.5, "15", "f", "       0.500000"},
        {1.26, "1.1", "lf", "1.3"},
        {3.14159265358979, "12.8", "g", "   3.1415927"},
        {1e-7, "12.8", "g", "      1e-007"},
        {1e-7, ".15", "G", "1E-007"},
        {2.5e20, ".15", "g", "2.5e+020"},
        {2.5e10, ".15", "g", "25000000000"},
        {-1e300, ".15", "g", "-1e+300"},
        {4.9406564584124654e-324, ".15", "g", "4.94065645841247e-324"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "%" << c.flags << "l" << c.conversion << " of " << c.value);
        EXPECT_EQ(narrowed(formatDouble(c.value, WString(c.flags), WString(c.conversion))), c.expected);
    }
}

// The general format switches to an exponent below 0.0001 and from 1e15 on, which is why 1e14 is
// written out and 1e15 is not. Trailing zeros are dropped and negative zero keeps its sign.
// Fifteen digits do not always restore the same double, as one third shows.
TEST(NumberFormat, NumberToTextGivesFifteenSignificantDigits) {
    struct Case {
        double value;
        const char *expected;
    } cases[] = {
        {0.1, "0.1"},
        {1e-7, "1e-007"},
        {1.5e20, "1.5e+020"},
        {1.0 / 3.0, "0.333333333333333"},
        {100.0, "100"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-42.5, "-42.5"},
        {1.23456789012346e20, "1.23456789012346e+020"},
        {123456789012345678.0, "1.23456789012346e+017"},
        {1e14, "100000000000000"},
        {1e15, "1e+015"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {1e100, "1e+100"},
        {1.7976931348623157e308, "1.79769313486232e+308"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(narrowed(numberToText(c.value)), c.expected);
    }
    // Infinities and NaN give some non-empty text that does not read back as a finite number.
    for (double special : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        WString text = numberToText(special);
        EXPECT_FALSE(text.isEmpty());
        double back = 7.0;
        EXPECT_FALSE(text.toDouble(back));
    }
}

// An unknown flag or a conversion for the other kind of number gives an empty text, so callers can
// detect refusal with isEmpty. "*" is refused because it would take the width from an argument
// that is not passed. A width of 1000 is one above the limit.
TEST(NumberFormat, RefusedFormatsAndOversizedOutputGiveTheEmptyText) {
    struct Case {
        const char *flags;
        const char *conversion;
    } doubleCases[] = {{"DEF", "g"}, {".15", "DEF"}, {"", "d"}, {"", ""}, {"1000", "f"}, {"*", "f"}};
    for (const Case &c : doubleCases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.conversion);
        EXPECT_TRUE(formatDouble(1.5, WString(c.flags), WString(c.conversion)).isEmpty());
    }
    Case integerCases[] = {{"DEF", "I64u"}, {"", "I64f"}, {"", "I64"}, {"", ""}, {"1000", "I64u"}, {"", "q"}};
    for (const Case &c : integerCases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.conversion);
        EXPECT_TRUE(formatInteger(15, WString(c.flags), WString(c.conversion)).isEmpty());
    }
    // The largest width that still fits the 999-character limit.
    EXPECT_EQ(formatInteger(1, WString("999"), WString("I64u")).length(), 999u);
    EXPECT_EQ(formatDouble(1, WString("999.1"), WString("f")).length(), 999u);
    EXPECT_TRUE(formatDouble(1, WString(".998"), WString("f")).isEmpty()); // "1." + 998 digits
    // A double in fixed notation stays far below the limit.
    WString huge = formatDouble(1e300, WString(""), WString("f"));
    // 301 digits for 1e300, the point and six decimals make 308.
    EXPECT_EQ(huge.length(), 308u);
    EXPECT_EQ(narrowed(huge).find('e'), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Lists

TEST(WStringListTest, AllocateKeepsElementsOnlyForTheSameCount) {
    WStringList list = listOf({"a", "b"});
    ASSERT_TRUE(list.allocate(2));
    EXPECT_EQ(words(list), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(list.allocate(3));
    EXPECT_EQ(words(list), (std::vector<std::string>{"", "", ""}));
    ASSERT_TRUE(list.allocate(0));
    EXPECT_TRUE(list.isEmpty());
}

TEST(WStringListTest, AppendRemoveAndHeadKeepOrder) {
    WStringList list = listOf({"a", "b", "c", "d"});
    // Later elements move down by one, so index 2 in the next call means "d", no longer "c".
    list.removeAt(1);
    EXPECT_EQ(words(list), (std::vector<std::string>{"a", "c", "d"}));
    list.removeAt(2);
    EXPECT_EQ(words(list), (std::vector<std::string>{"a", "c"}));
    list.removeAt(5); // outside the list: nothing happens
    EXPECT_EQ(words(list), (std::vector<std::string>{"a", "c"}));
    // An empty text is an element like any other and raises the count.
    EXPECT_TRUE(list.append(WString()));
    EXPECT_EQ(list.count(), 3u);

    const WStringList source = listOf({"x", "y", "z"});
    // The argument is the last index, not a count: head(0) holds one element. An index past the
    // end gives the whole list, and an empty list gives an empty one.
    EXPECT_EQ(words(source.head(0)), (std::vector<std::string>{"x"}));
    EXPECT_EQ(words(source.head(1)), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(words(source.head(2)), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(words(source.head(7)), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(WStringList().head(0).isEmpty());
}

TEST(WStringListTest, CopiesAreIndependentAndCopyElementsFollowsTheOther) {
    WStringList source = listOf({"a", "b"});
    WStringList copy = source.copy();
    WStringList assigned = listOf({"old"});
    assigned.assign(source);
    source[0] = WString("changed");
    EXPECT_EQ(words(copy), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(words(assigned), (std::vector<std::string>{"a", "b"}));

    WStringList target = listOf({"1", "2"});
    target.copyElements(source);
    EXPECT_EQ(words(target), (std::vector<std::string>{"changed", "b"}));
    // Copying from an empty list must also drop the elements the target already had.
    target.copyElements(WStringList());
    EXPECT_TRUE(target.isEmpty());
}

TEST(WStringListTest, FromArgvWidensEveryArgumentByteByByte) {
    // Writable arrays are used because argv is an array of char pointers, which string literals do
    // not convert to.
    char program[] = "/opt/quarvo/QuarvoVRK64";
    char command[] = "RUNSCRIPT";
    char spaced[] = "my run.txt";
    char utf8[] = "d\xC3\xA9j\xC3\xA0.txt";
    char empty[] = "";
    char *argv[] = {program, command, spaced, utf8, empty, nullptr};

    // The sixth entry is the null pointer, which must become an empty element so that the count
    // still matches argc.
    WStringList list = WStringList::fromArgv(6, argv);
    ASSERT_EQ(list.count(), 6u);
    EXPECT_EQ(words(list),
              (std::vector<std::string>{program, command, spaced, "d\xC3\xA9j\xC3\xA0.txt", "", ""}));
    // One byte for d, two for the first accented letter, one for j, two for the second and four
    // for ".txt" make 10.
    EXPECT_EQ(list[3].length(), 10u); // one unit per byte
    EXPECT_EQ(list[3][1], 0xC3);

    EXPECT_TRUE(WStringList::fromArgv(0, argv).isEmpty());
    EXPECT_TRUE(WStringList::fromArgv(0, nullptr).isEmpty());
    // With no argument array the count still rules, so two elements come back and nothing is read
    // through the null pointer.
    EXPECT_EQ(WStringList::fromArgv(2, nullptr).count(), 2u);
}

} // namespace
