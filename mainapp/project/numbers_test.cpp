/*
 * Pins down the number reader, the whole-number conversions, the number text and the bounds,
 * mostly through tables of an input and its expected result. Several cases run a value through
 * numberText and back through a reader, so a change to either side can break them. The expected
 * values are compared exactly unless a check asks for EXPECT_DOUBLE_EQ.
 */
#include "mainapp/project/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>

TEST(LeadingNumber, ReadsTheLeadingNumberLeniently) {
    struct Case {
        const char *text;
        double value;
    };
    // Blanks vanish even inside a number, so " 1 2 " is 12 and "- 5" is -5, whereas a comma or a
    // second point ends it. Texts without a digit read 0.
    for (const Case &c : {Case{"3.9", 3.9},       Case{"  -0.5abc", -0.5},
                          Case{"+7", 7},          Case{".25", 0.25},
                          Case{"1.0E-7", 1e-7},   Case{"2d3", 2000},
                          Case{"1e", 1},          Case{" 1 2 ", 12},
                          Case{"1\t0\n0", 100},   Case{"- 5", -5},
                          Case{"abc", 0},         Case{"", 0},
                          Case{"-", 0},           Case{".", 0},
                          Case{"&H1F", 31},       Case{"&hFFFF", -1},
                          Case{"&O17", 15},       Case{"&Hx", 0},
                          Case{"12,5", 12},       Case{"4.5.6", 4.5},
                          Case{"1e400", HUGE_VAL}}) {
        EXPECT_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(LeadingNumber, IgnoresTheUsersLocale) {
    // setlocale returns null when the locale is not installed; the checks then run under the
    // locale already set, and there is nothing to put back.
    const char *old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(leadingNumber("2.5"), 2.5);
    EXPECT_EQ(numberText(2.5), "2.5");
    if (old)
        std::setlocale(LC_NUMERIC, "C");
}

TEST(WholeNumbers, RoundHalvesToEvenAndRefuseWhatDoesNotFit) {
    EXPECT_EQ(toInt16(1.5), 2);
    EXPECT_EQ(toInt16(2.5), 2);
    EXPECT_EQ(toInt16(-2.5), -2);
    EXPECT_EQ(toInt16(3.5), 4);
    EXPECT_EQ(toInt16(32767.4), 32767);
    // The half goes to the even neighbour 32768, one past the largest 16-bit value.
    EXPECT_THROW(toInt16(32767.5), ConversionError);
    EXPECT_THROW(toInt16(-40000), ConversionError);
    EXPECT_THROW(toInt16(NAN), ConversionError);
    EXPECT_EQ(truncToInt16(3.9), 3);
    EXPECT_EQ(truncToInt16(-0.5), 0);
    // The fraction is cut before the range is checked, so a value slightly below the minimum still
    // fits.
    EXPECT_EQ(truncToInt16(-32768.9), -32768);
    EXPECT_EQ(toInt32(2147483647.0), 2147483647);
    EXPECT_THROW(toInt32(2147483648.0), ConversionError);
}

TEST(NumberText, ShortestTextWithFifteenDigits) {
    struct Case {
        double value;
        const char *text;
    };
    for (const Case &c :
         {Case{10.0, "10"}, Case{0.50, "0.5"}, Case{-5.0, "-5"}, Case{0.1 + 0.2, "0.3"}, Case{1e-7, "1E-07"},
          Case{0.0001, "0.0001"}, Case{123456789012345.0, "123456789012345"}, Case{1e15, "1E+15"},
          Case{-0.0, "0"}, Case{1.0 / 3, "0.333333333333333"}}) {
        EXPECT_EQ(numberText(c.value), c.text);
        // The text is read back, not the value: 0.1 + 0.2 has already become "0.3" at 15 digits,
        // so the comparison is with the expected text's own number.
        EXPECT_DOUBLE_EQ(leadingNumber(numberText(c.value)), std::stod(c.text)) << c.text;
    }
    // Next to the largest double the fifteenth digit rounds beyond it: those values keep the digits that
    // read back as themselves.
    for (const double edge : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0)}) {
        const std::string text = numberText(edge);
        EXPECT_EQ(finiteLeadingNumber(text), edge) << text;
    }
    EXPECT_EQ(numberText(DBL_MAX), "1.7976931348623157E+308");
    // This value survives 15 digits without passing the largest double, so it keeps the short
    // form.
    EXPECT_EQ(numberText(1.79769313486231e308), "1.79769313486231E+308");
    EXPECT_EQ(wholeNumberText(2.7), "2");
    EXPECT_EQ(wholeNumberText(-2.7), "-2");
}

TEST(FiniteLeadingNumber, RefusesValuesBeyondTheDoubleRangeAndNonFiniteWords) {
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // "information" is refused for its first three letters, while "in" and "n" are too short to
    // match and read 0. "1e-400" underflows to a finite 0 and is accepted.
    for (const Case &c :
         {Case{"3.9", 3.9}, Case{"abc", 0.0}, Case{"", 0.0}, Case{"1e308", 1e308},
          Case{"-1.7976931348623157e308", -1.7976931348623157e308}, Case{"1e-400", 0.0}, Case{"&HFFFF", -1.0},
          Case{"information", std::nullopt}, Case{"1e400", std::nullopt}, Case{"-1E400", std::nullopt},
          Case{"1d999", std::nullopt}, Case{"&H1FFFFFFFFFFFFFFFF", std::nullopt}, Case{"inf", std::nullopt},
          Case{" -Infinity", std::nullopt}, Case{"+ INF", std::nullopt}, Case{"nan", std::nullopt},
          Case{"NaN(0x1)", std::nullopt}, Case{"n", 0.0}, Case{"in", 0.0}}) {
        EXPECT_EQ(finiteLeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(PhysicalBounds, CoordinatesAndResistivities) {
    EXPECT_TRUE(withinCoordinateBound(1e7));
    EXPECT_TRUE(withinCoordinateBound(-9999999.0));
    EXPECT_FALSE(withinCoordinateBound(1.0000001e7));
    EXPECT_FALSE(withinCoordinateBound(-1e308));
    EXPECT_FALSE(withinCoordinateBound(NAN));
    EXPECT_TRUE(resistivityUsable(1e-300));
    // Only the reciprocal matters, so a negative value passes; 1e-320 fails because its
    // reciprocal, 1e320, overflows.
    EXPECT_TRUE(resistivityUsable(-5));
    EXPECT_FALSE(resistivityUsable(0));
    EXPECT_FALSE(resistivityUsable(1e-320));
    EXPECT_FALSE(resistivityUsable(HUGE_VAL));
    EXPECT_FALSE(resistivityUsable(NAN));
}
