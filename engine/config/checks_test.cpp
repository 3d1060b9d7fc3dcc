/*
 * Pins the value checks and list texts of the configuration by their results: the return value,
 * the output and the exact console text. For the refusal table the checks are wrapped as Check, so
 * scalar, list and anomaly checks run in one loop, with consoleOf catching what they write.
 * Accepted values are tested by direct calls, where outputs are often preset or carried over from
 * the call before, so that a missing write shows. The last test lowers the global
 * failingAllocationSize around a read and restores it before comparing anything.
 */
#include "engine/config/checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "engine/config/blocks.h"
#include "engine/config/failing_allocation_test.h"
#include "engine/config/reader.h"
#include "engine/core/jobs.h"

namespace {

// Runs f with standard output captured; gives what was written.
std::string consoleOf(const std::function<void()> &f) {
    ::testing::internal::CaptureStdout();
    // Google Test allows one stdout capture at a time, so f must not call consoleOf itself. A
    // failed expectation inside f prints into the captured text, not on the console.
    f();
    return ::testing::internal::GetCapturedStdout();
}

using Check = std::function<bool(const WString &key, const WString &value)>;

// T has to be named by the caller because it appears only inside the lambda; F is deduced from the
// function passed, which works because the named checks, unlike parseByRule, are not overloaded.
// The output is fresh for each call and dropped, so only the result and the console text can be
// tested through the wrapper.
template <class T, class F> Check scalar(F f) {
    return [f](const WString &key, const WString &value) {
        T out{};
        return f(key, value, out);
    };
}
// Differs from scalar in that L is a container, default-constructed and therefore empty when the
// check starts.
template <class L, class F> Check list(F f) {
    return [f](const WString &key, const WString &value) {
        L out;
        return f(key, value, out);
    };
}
// Whether a borehole pointer is passed decides which counts are accepted: with it seven or eight
// numbers, with nullptr only seven. The same eight numbers can thus pass as res_anomaly and be
// refused as ip_anomaly.
Check anomaly(bool boreholeAllowed) {
    return [boreholeAllowed](const WString &key, const WString &value) {
        DoubleMatrix box, borehole;
        return parseAnomalyBox(key, value, box, boreholeAllowed ? &borehole : nullptr);
    };
}

// One row of the refusal table. It is separate from keyrules::Refusal: it holds the expected words
// as text, so a change of wording in the rules makes the test fail.
struct Refusal {
    const char *name;
    Check check;
    const char *key;
    const char *value;
    // The words between "ERR: " and the key. They end in a blank because the key is joined on
    // directly.
    const char *message;
};

} // namespace

// Each row must give false and exactly one line. Where a value breaks two rules, the expected
// message also fixes which test comes first.
TEST(ValueChecks, EveryRefusalWritesOneErrLineWithItsTextAndTheKey) {
    const Check positiveInteger = scalar<std::int64_t>(parsePositiveInteger);
    const Check nonNegativeInteger = scalar<std::int64_t>(parseNonNegativeInteger);
    const Check number = scalar<double>(parseNumber);
    const Check positiveNumber = scalar<double>(parsePositiveNumber);
    const Check relaxation = scalar<double>(parseRelaxationFactor);
    const Check column = scalar<std::int64_t>(parseColumnIndex);
    const Check yesNo = scalar<bool>(parseYesNoFlag);
    const Check used = scalar<bool>(parseUsedFlag);
    const Check numberList = list<DoubleVector>(parseNumberList);
    const Check positiveNumberList = list<DoubleVector>(parsePositiveNumberList);
    const Check nonEmptyList = list<DoubleVector>(parseNonEmptyPositiveNumberList);
    const Check bounds = list<DoubleVector>(parseBoundsList);
    const Check codes = list<IndexVector>(parseBoundaryCodes);
    const Check positiveIntegers = list<IndexVector>(parsePositiveIntegerList);
    const Check nonNegativeIntegers = list<IndexVector>(parseNonNegativeIntegerList);
    const Check boxOrBorehole = anomaly(true);
    const Check boxOnly = anomaly(false);

    // Texts shared by several rows are named here; those of a single rule are written out in the
    // table.
    const char *noNumber = "Error: No numeric value specified for ";
    const char *positive = "Error: Only positive values allowed for ";
    const char *positiveOrNull = "Error: Only positive or null values allowed for ";
    const char *relaxationRange = "Error: Only >0 and <2 values allowed for ";
    const char *columnRange = "Error: Only positive (or -1 if not used) values allowed for ";
    const char *whole = "Error: Only whole values allowed for ";
    const char *tooLarge = "Error: Value too large for ";
    // Rows are grouped by the expected message. Several fix the order of the tests: "-0.5" for a
    // non-negative count is reported as not whole before its sign matters, "-1e300" for a column
    // as too large before the column range, and reversed limits before a negative anomaly value.
    // In real lists a lone "e" stays a word, since it can belong to a number, and is refused,
    // while a letter such as x would only separate. For integers 1e400 is no number, but the
    // largest double is a number that is too large.
    const Refusal cases[] = {
        {"integer, empty", positiveInteger, "pc_num_core", "", noNumber},
        {"integer, letters first", positiveInteger, "pc_num_core", "abc", noNumber},
        {"integer, sign only", nonNegativeInteger, "max_num_iterations_rho", " - 3", noNumber},
        {"real, empty", positiveNumber, "forw_tolerance", "", noNumber},
        {"real, letters", number, "foreground_x_min", "x1", noNumber},
        {"relaxation, blanks", relaxation, "forw_ssor_omega", "   ", noNumber},
        {"column, empty", column, "elec_elev_col", "", noNumber},
        {"flag, empty", yesNo, "model_ip", "", noNumber},
        {"used flag, letters", used, "elec_no_cable", "yes", noNumber},
        {"number list, lone e", numberList, "foreground_x_max", "1 e 3", noNumber},
        {"integer list, lone sign", positiveIntegers, "rough_trials_iter", "4 - 1", noNumber},
        {"boundary codes, lone F", codes, "boundary_conds", "1 1 F 1 1", noNumber},
        {"anomaly, lone e", boxOrBorehole, "res_anomaly", "0 10 0 10 -5 0 e", noNumber},
        {"real beyond double range", positiveNumber, "forw_tolerance", "1e999", noNumber},
        {"negative real beyond range", number, "foreground_z_min", "-2e400", noNumber},
        {"list element beyond range", positiveNumberList, "dim_grid_x", "0.5 1e999", noNumber},
        {"anomaly number beyond range", boxOrBorehole, "res_anomaly", "0 1e999 0 10 -5 0 100", noNumber},
        {"background, empty", nonEmptyList, "background_res", "", noNumber},
        {"background, blanks", nonEmptyList, "background_ip", "  \t ", noNumber},

        {"integer beyond double range", positiveInteger, "forw_max_iterations", "1e400", noNumber},
        // Below the double range: a conversion that lets it underflow would read a count of 0.
        {"integer below double range", nonNegativeInteger, "max_num_iterations_rho", "1e-400", noNumber},
        {"integer list, below double range", nonNegativeIntegers, "pads_x_max", "1e-400 2", noNumber},

        // A count's word is a decimal number in whole, in the form the main program reads alike; other
        // forms are no count rather than a number of their first digits or of the digits left over.
        {"count, a d exponent", positiveInteger, "pc_num_core", "1d3", noNumber},
        {"count, letters after the digits", positiveInteger, "pc_num_core", "12abc", noNumber},
        {"count, an exponent without digits", positiveInteger, "forw_max_iterations", "4e", noNumber},
        {"count, an exponent of eleven digits", positiveInteger, "forw_max_iterations", "4e00000000002",
         noNumber},
        {"column, hexadecimal", column, "elec_x_col", "&H3", noNumber},
        {"flag, a d exponent", yesNo, "model_ip", "1d0", noNumber},
        {"pads, a d exponent", nonNegativeIntegers, "pads_x_min", "2 1d3", noNumber},
        {"pads, hexadecimal", nonNegativeIntegers, "pads_x_min", "&H10", noNumber},
        {"pads, letters", nonNegativeIntegers, "pads_x_min", "abc", noNumber},
        {"pads, nan", nonNegativeIntegers, "pads_y_max", "nan", noNumber},
        {"pads, inf", nonNegativeIntegers, "pads_y_max", "1 inf", noNumber},
        {"boundary codes, a letter joined", codes, "boundary_conds", "1 1 1 1 1x", noNumber},

        // Integers are never cut: a count, column, code or flag that is not whole is refused.
        {"count with a fraction", positiveInteger, "forw_max_iterations", "400.9", whole},
        {"count below 1", positiveInteger, "max_internal_pcg_rho", "0.5", whole},
        {"non-negative count with a fraction", nonNegativeInteger, "max_num_iterations_ip", "-0.5", whole},
        {"column with a fraction", column, "elec_x_col", "3.5", whole},
        {"yes/no flag with a fraction", yesNo, "model_ip", "1.5", whole},
        {"used flag with a fraction", used, "elec_no_cable", "-1.5", whole},
        {"integer list, a fraction", positiveIntegers, "rough_trials_iter", "4 1.5", whole},
        {"pads, a fraction", nonNegativeIntegers, "pads_x_min", "1 2 8.5", whole},
        {"boundary codes, a fraction", codes, "boundary_conds", "1 1 1 1 1.5", whole},
        // Whole values beyond the 64-bit range: the largest double, 2 to the 63.
        {"count, the largest double", positiveInteger, "forw_max_iterations", "1.7976931348623157e308",
         tooLarge},
        {"count, 2 to the 63", nonNegativeInteger, "mesh_node_x_size", "9223372036854775808", tooLarge},
        {"column far below -1", column, "elec_x_col", "-1e300", tooLarge},
        {"integer list, too large", nonNegativeIntegers, "pads_z_min", "1 1e19", tooLarge},

        {"positive integer, 0", positiveInteger, "pc_num_core", "0", positive},
        {"positive integer, negative", positiveInteger, "forw_max_iterations", "-5", positive},
        {"positive number, 0", positiveNumber, "forw_tolerance", "0", positive},
        {"positive number, negative", positiveNumber, "data_ip_scale", "-1e3", positive},
        {"positive number list, 0 inside", positiveNumberList, "dim_grid_x", "0.5 0 1", positive},
        {"positive number list, negative", positiveNumberList, "depth_of_investigation", "-2", positive},
        {"background, negative", nonEmptyList, "background_res", "100 -1", positive},
        {"positive integer list, 0", positiveIntegers, "rough_trials_iter", "4 0", positive},

        {"non-negative integer, -1", nonNegativeInteger, "max_num_iterations_rho", "-1", positiveOrNull},
        {"non-negative integer list, -2", nonNegativeIntegers, "pads_x_min", "1 2 -2", positiveOrNull},
        {"anomaly value below 0", boxOrBorehole, "res_anomaly", "0 10 0 10 -5 0 -1", positiveOrNull},
        {"borehole value below 0", boxOrBorehole, "res_anomaly", "0 20 5 5 -3 -3 -1 0.5", positiveOrNull},

        {"relaxation 2", relaxation, "forw_ssor_omega", "2", relaxationRange},
        {"relaxation 0", relaxation, "forw_ssor_omega", "0", relaxationRange},
        {"relaxation -0.5", relaxation, "forw_ssor_omega", "-0.5", relaxationRange},

        {"column 0", column, "elec_elev_col", "0", columnRange},
        {"column -2", column, "elec_elev_col", "-2", columnRange},

        {"yes/no 0", yesNo, "model_ip", "0", "Error: Only 1 and 2 values allowed for "},
        {"yes/no -1", yesNo, "data_appres", "-1", "Error: Only 1 and 2 values allowed for "},
        {"used flag 2", used, "elec_no_cable", "2", "Error: Only 1 and -1 values allowed for "},
        {"used flag 0", used, "elec_no_cable", "0", "Error: Only 1 and -1 values allowed for "},

        {"boundary codes, four", codes, "boundary_conds", "1 1 1 1", "Error: Required 5 or 6 values for "},
        {"boundary codes, seven", codes, "boundary_conds", "1 1 1 1 1 2 2",
         "Error: Required 5 or 6 values for "},
        {"bounds, seven", bounds, "plot_bounds", "0 10 0 10 -5 0 1", "Error: Required 5 or 6 values for "},
        {"bounds, empty", bounds, "plot_bounds", "", "Error: Required 5 or 6 values for "},
        {"boundary code 3", codes, "boundary_conds", "1 1 1 1 3 2",
         "Error: Only 0, 1 and 2 values allowed for "},
        {"boundary code -1", codes, "boundary_conds", "1 1 -1 1 1 2",
         "Error: Only 0, 1 and 2 values allowed for "},
        // The top face gets no term: without a condition on another face the potential is undetermined.
        {"boundary codes, no face with a condition", codes, "boundary_conds", "2 2 2 2 2",
         "Error: At least one of the first five values must be 0 or 1 (the potential is undetermined) for "},
        {"boundary codes, only the top", codes, "boundary_conds", "2 2 2 2 2 0",
         "Error: At least one of the first five values must be 0 or 1 (the potential is undetermined) for "},

        {"anomaly, six numbers", boxOrBorehole, "res_anomaly", "0 10 0 10 -5 0",
         "Error: Required 7 or 8 values for "},
        {"anomaly, nine numbers", boxOrBorehole, "borehole_res_anomaly", "0 10 5 5 1 1 100 1 1",
         "Error: Required 7 or 8 values for "},
        {"IP anomaly, eight numbers", boxOnly, "ip_anomaly", "0 20 5 5 -3 -3 100 0.5",
         "Error: Required 7 values for "},
        {"x limits reversed", boxOrBorehole, "res_anomaly", "10 0 0 10 -5 0 100", "Error: Bad limits for "},
        {"y limits reversed", boxOnly, "ip_anomaly_to_flat_grid", "0 10 10 0 -5 0 1",
         "Error: Bad limits for "},
        {"z limits reversed", boxOrBorehole, "res_anomaly", "0 10 0 10 0 -5 100", "Error: Bad limits for "},
        {"limits before value", boxOrBorehole, "res_anomaly", "10 0 0 10 -5 0 -1", "Error: Bad limits for "},
        {"radius 0", boxOrBorehole, "res_anomaly", "0 20 5 5 -3 -3 100 0",
         "Error: Only positive radius allowed for "},
        {"borehole along two axes", boxOrBorehole, "res_anomaly", "0 20 0 5 -3 -3 100 0.5",
         "Error: Only 1D borehole allowed for "},
        {"borehole along no axis", boxOrBorehole, "borehole_res_anomaly", "5 5 5 5 -3 -3 100 0.5",
         "Error: Only 1D borehole allowed for "},
        {"borehole along three axes", boxOrBorehole, "res_anomaly", "0 1 0 1 0 1 100 0.5",
         "Error: Only 1D borehole allowed for "},
    };
    for (const Refusal &c : cases) {
        // Starts as true so that a check whose result did not arrive would fail the expectation
        // below.
        bool ok = true;
        std::string out = consoleOf([&] { ok = c.check(WString(c.key), WString(c.value)); });
        EXPECT_FALSE(ok) << c.name;
        // The whole captured text is compared, so a second line, a missing key or a line end other
        // than CR LF fails too.
        EXPECT_EQ(out, std::string("ERR: ") + c.message + c.key + "\r\n") << c.name;
    }
}

// Also covers the quiet side of the checks: an accepted value writes nothing to the console.
TEST(ValueChecks, ScalarsReadTheFirstNumberAndKeepTheOutputOnRefusal) {
    // "12 abc" gives 12 because the blank ends the first word, whereas "12abc" is refused in the
    // table above. "0.5e1" is whole once its exponent is applied, 5, and "-0" counts as 0. The
    // last value, 2 to the 63 minus 1024, is the largest double below 2 to the 63, so it tests the
    // upper limit from the accepted side.
    struct IntegerCase {
        const char *value;
        std::int64_t expected;
    };
    // An integer is the first word of the value read whole: an exponent is part of it, the words after
    // it are not read.
    for (IntegerCase c : {IntegerCase{" 4 ", 4},
                          {"12 abc", 12},
                          {"6,5", 6},
                          {"+7", 7},
                          {"-0", 0},
                          {"0.5e1", 5},
                          {"4.", 4},
                          {"4e2", 400},
                          {"400.0", 400},
                          {"9223372036854774784", 9223372036854774784}}) {
        // No row expects -99, so a check that gives true without writing its output is noticed.
        std::int64_t out = -99;
        std::string console =
            consoleOf([&] { EXPECT_TRUE(parseNonNegativeInteger("pc_num_core", c.value, out)); });
        EXPECT_EQ(out, c.expected) << c.value;
        EXPECT_EQ(console, "");
    }
    // n is carried through the next three calls; each expects a value other than the one before,
    // so a skipped write cannot pass.
    std::int64_t n = -99;
    EXPECT_TRUE(parseNonNegativeInteger("max_num_iterations_rho", "0", n));
    EXPECT_EQ(n, 0);
    // -1 is the one negative column allowed; 0 and -2 are refused in the table above.
    EXPECT_TRUE(parseColumnIndex("elec_elev_col", "-1", n));
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(parseColumnIndex("elec_x_col", "7", n));
    EXPECT_EQ(n, 7);

    double x = -99;
    EXPECT_TRUE(parseRelaxationFactor("forw_ssor_omega", "1.99", x));
    EXPECT_DOUBLE_EQ(x, 1.99);
    // Reals take the first number and ignore the rest, so a unit after it does no harm. A count is
    // stricter within its first word.
    EXPECT_TRUE(parsePositiveNumber("forw_tolerance", " 1.5e-3 mA", x));
    EXPECT_DOUBLE_EQ(x, 0.0015);
    // The comma ends the number instead of acting as a decimal point, so the 6 is lost and 1.6 is
    // not the result.
    EXPECT_TRUE(parseNumber("foreground_z_min", "1,6", x));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_TRUE(parseNumber("foreground_z_min", "-12.5", x));
    EXPECT_DOUBLE_EQ(x, -12.5);

    // The check is a column of the table because the two flags write "off" differently: 2 for the
    // yes/no flag, -1 for the used flag.
    struct FlagCase {
        bool (*check)(const WString &, const WString &, bool &);
        const char *value;
        bool expected;
    };
    for (FlagCase c : {FlagCase{parseYesNoFlag, "1", true},
                       {parseYesNoFlag, "2", false},
                       {parseYesNoFlag, "1.0", true},
                       {parseUsedFlag, "1", true},
                       {parseUsedFlag, "-1", false}}) {
        // Starting from the opposite value makes an unwritten output fail for both true and false.
        bool out = !c.expected;
        EXPECT_TRUE(c.check("flag", c.value, out)) << c.value;
        EXPECT_EQ(out, c.expected) << c.value;
    }

    // A refused value leaves the output as it was.
    n = 5;
    x = 1.6;
    bool flag = true;
    // The returned text is dropped: capturing only keeps the three ERR lines out of the test's own
    // output. Their wording is covered by the refusal table.
    consoleOf([&] {
        EXPECT_FALSE(parsePositiveInteger("pc_num_core", "0", n));
        EXPECT_FALSE(parseRelaxationFactor("forw_ssor_omega", "2", x));
        EXPECT_FALSE(parseYesNoFlag("model_ip", "0", flag));
    });
    EXPECT_EQ(n, 5);
    // An exact comparison is right here, since x must still hold the very value assigned above and
    // not a computed one.
    EXPECT_EQ(x, 1.6);
    EXPECT_TRUE(flag);

    // The caller's text is not changed by the conversion.
    WString value(" 4 ");
    // Uses a named string so it can be looked at after the call; the blanks on both sides would
    // reveal trimming done in place.
    EXPECT_TRUE(parsePositiveInteger("pc_num_core", value, n));
    EXPECT_EQ(value, WString(" 4 "));
}

TEST(ValueChecks, ListsAcceptEmptyValuesAndSplitOnlyAtNonNumberCharacters) {
    // Starts with an element so that accepting an empty value must also empty the list. Leaving
    // the 9 in place would fail.
    DoubleVector reals{9};
    EXPECT_TRUE(parsePositiveNumberList("dim_grid_x", "", reals));
    EXPECT_TRUE(reals.isEmpty());
    EXPECT_TRUE(parseNumberList("foreground_x_max", " \t ", reals));
    EXPECT_TRUE(reals.isEmpty());
    // The words are "1,5" and "2". The first gives 1 and its 5 is dropped, so the result has two
    // elements, not three.
    EXPECT_TRUE(parseNumberList("foreground_x_max", "1,5 2", reals)); // the comma does not separate
    EXPECT_EQ(reals, (DoubleVector{1, 2}));
    // The x becomes a blank before the text is split, leaving "-3" and "4.5"; it is not reported.
    EXPECT_TRUE(parseNumberList("layer_ref", "-3 x 4.5", reals)); // a stray letter does
    EXPECT_EQ(reals, (DoubleVector{-3, 4.5}));
    EXPECT_TRUE(parseNonEmptyPositiveNumberList("background_res", " 50\t200 ", reals));
    EXPECT_EQ(reals, (DoubleVector{50, 200}));

    IndexVector integers{9};
    EXPECT_TRUE(parseNonNegativeIntegerList("pads_x_min", "", integers));
    EXPECT_TRUE(integers.isEmpty());
    // 0 is the lower limit and is accepted here, while the positive integer list refuses it.
    EXPECT_TRUE(parseNonNegativeIntegerList("pads_z_max", "0", integers));
    EXPECT_EQ(integers, (IndexVector{0}));
    // Integer lists split at commas too, as the main program reads them.
    EXPECT_TRUE(parsePositiveIntegerList("rough_trials_iter", "1,5 2\t3e1 ", integers));
    // The comma does separate here, giving four words where a real list would see three, and 3e1
    // is read with its exponent as 30.
    EXPECT_EQ(integers, (IndexVector{1, 5, 2, 30}));
    // Separators alone hold no word, so this is an empty list and not a missing number.
    EXPECT_TRUE(parseNonNegativeIntegerList("pads_x_min", " , ", integers));
    EXPECT_TRUE(integers.isEmpty());

    // Five bounds stay five: no sixth value is filled in, unlike the boundary codes below.
    EXPECT_TRUE(parseBoundsList("plot_bounds", "0 10 0 10 5", reals));
    EXPECT_EQ(reals, (DoubleVector{0, 10, 0, 10, 5}));
    EXPECT_TRUE(parseBoundsList("plot_bounds", "0 10 0 10 -5 0", reals));
    EXPECT_EQ(reals.count(), 6u);

    // The sixth code is left out and becomes 2, so later code can rely on six elements.
    EXPECT_TRUE(parseBoundaryCodes("boundary_conds", "1 1 1 1 1", integers));
    EXPECT_EQ(integers, (IndexVector{1, 1, 1, 1, 1, 2}));
    EXPECT_TRUE(parseBoundaryCodes("boundary_conds", "0 0 0 0 0", integers));
    EXPECT_EQ(integers, (IndexVector{0, 0, 0, 0, 0, 2}));
    // A sixth code that is given is kept: the 0 at the end is not replaced by 2.
    EXPECT_TRUE(parseBoundaryCodes("boundary_conds", "2 1 0 1 2 0", integers));
    EXPECT_EQ(integers, (IndexVector{2, 1, 0, 1, 2, 0}));
    // A single 0 or 1 among the first five codes is enough. With 2 in the fifth place as well, the
    // value is refused.
    EXPECT_TRUE(parseBoundaryCodes("boundary_conds", "2 2 2 2 1", integers));
    EXPECT_EQ(integers, (IndexVector{2, 2, 2, 2, 1, 2}));

    // The old element must be gone after the call; the list is replaced and not extended.
    WStringList words = WStringList::single("old");
    EXPECT_TRUE(parseWordList("model_entity_name", " Clay\tSand\r\n  Rock ", words));
    // Stops the test here on a wrong count, because the lines below index up to element 2. The run
    // of CR, LF and blanks before "Rock" must not give empty words.
    ASSERT_EQ(words.count(), 3u);
    EXPECT_EQ(words[0], WString("Clay"));
    EXPECT_EQ(words[2], WString("Rock"));
    EXPECT_TRUE(parseWordList("model_entity_name", "", words));
    EXPECT_TRUE(words.isEmpty());
}

TEST(ValueChecks, AnomalyBoxGetsAFlagRowAndBoreholeKeepsItsEightNumbers) {
    // Both matrices are kept through the whole test, so each call also shows what it does to the
    // output it does not fill.
    DoubleMatrix box, borehole;
    ASSERT_TRUE(parseAnomalyBox("res_anomaly", "0 10 0 10 -5 0 100", box, &borehole));
    ASSERT_EQ(box.columns(), 1u);
    // The first 0 is the flag and the second is x min; the seven numbers as written start at row
    // 1.
    EXPECT_EQ(box.column(0), (DoubleVector{0, 0, 10, 0, 10, -5, 0, 100}));
    // Seven numbers fill only the box, even though a borehole output was offered.
    EXPECT_TRUE(borehole.isEmpty());

    // Equal limits pass for a box; a value of 0 passes.
    ASSERT_TRUE(parseAnomalyBox("ip_anomaly", "3 3 0 1 0 1 0", box, nullptr));
    // The new column replaces the former one: row 0 is again the flag, followed by the equal x
    // limits 3 and 3.
    EXPECT_EQ(box.column(0), (DoubleVector{0, 3, 3, 0, 1, 0, 1, 0}));

    // Borehole along x: the box output is left as it was.
    ASSERT_TRUE(parseAnomalyBox("res_anomaly", "0 20 5 5 -3 -3 100 0.5", box, &borehole));
    ASSERT_EQ(borehole.columns(), 1u);
    // There is no flag row here, so x min is at row 0 and the radius at row 7, one row off from
    // the box layout.
    EXPECT_EQ(borehole.column(0), (DoubleVector{0, 20, 5, 5, -3, -3, 100, 0.5}));
    EXPECT_EQ(box.column(0), (DoubleVector{0, 3, 3, 0, 1, 0, 1, 0}));

    // Vertical borehole; limits that differ by no more than 1e-10 count as equal.
    ASSERT_TRUE(parseAnomalyBox("borehole_res_anomaly", "5 5.00000000001 2 2 -30 0 80 0.1", box, &borehole));
    // The x limits differ by 1e-11 and the y limits are equal, so only z, from -30 to 0, counts as
    // extended. One column afterwards means the second borehole replaced the first and was not
    // added beside it.
    EXPECT_EQ(borehole.rows(), 8u);
    EXPECT_EQ(borehole.columns(), 1u);
}

// These texts follow looser rules than the integer checks: a word needs only to begin with an
// integer.
TEST(ListTexts, IntegerListTextStopsAtTheFirstWordWithoutAnInteger) {
    // Preset so that even an empty text has to clear the output.
    IndexVector out{7, 7};
    EXPECT_TRUE(parseIntegerListText(WString(""), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(parseIntegerListText(WString("   "), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(parseIntegerListText(WString("1 -2\t30;4"), out)); // ';' separates
    EXPECT_EQ(out, (IndexVector{1, -2, 30, 4}));
    // Reading stops at the first character that is not a digit: 3.9 gives 3 and 12e3 gives 12,
    // where the checks would refuse the first and read 12000 for the second. The largest 64-bit
    // integer must come out exactly; a detour through a double would round it up to 2 to the 63.
    EXPECT_TRUE(parseIntegerListText(WString("9223372036854775807 3.9 12e3"), out));
    EXPECT_EQ(out, (IndexVector{9223372036854775807LL, 3, 12}));
    // The e can belong to a number, so it is a word of its own and stops the read. The 3 behind it
    // is not reached.
    EXPECT_FALSE(parseIntegerListText(WString("1 2 e 3"), out));
    EXPECT_EQ(out, (IndexVector{1, 2}));
    // No digit stands before the point, so there is no integer to take. The output is emptied even
    // though the read fails at the first word.
    EXPECT_FALSE(parseIntegerListText(WString(".5"), out));
    EXPECT_TRUE(out.isEmpty());
}

TEST(ListTexts, FormattedListsHaveOneTabBetweenElementsAndNoneAfterTheLast) {
    EXPECT_EQ(formatIntegerList(IndexVector{}, "DEF", "DEF"), WString(""));
    EXPECT_EQ(formatIntegerList(IndexVector{4}, "DEF", "DEF"), WString("4"));
    EXPECT_EQ(formatIntegerList(IndexVector{1, 2, 64}, "DEF", "DEF"), WString("1\t2\t64"));
    // "DEF" formats as unsigned, so -1 appears as 2 to the 64 minus 1. A list that may hold
    // negative values needs a signed conversion, as in the next line.
    EXPECT_EQ(formatIntegerList(IndexVector{-1}, "DEF", "DEF"), WString("18446744073709551615"));
    EXPECT_EQ(formatIntegerList(IndexVector{-1, 3}, "", "I64d"), WString("-1\t3"));
    // Flags apply to each element: "03" pads with zeros to a width of three.
    EXPECT_EQ(formatIntegerList(IndexVector{5}, "03", "I64d"), WString("005"));

    WStringList names;
    EXPECT_EQ(formatTextList(names, "DEF", "DEF"), WString(""));
    names.append("Clay");
    // The empty name in the middle still takes its place, which gives two tabs in a row in the
    // result.
    names.append("");
    names.append("Rock");
    EXPECT_EQ(formatTextList(names, "DEF", "DEF"), WString("Clay\t\tRock"));
    // A list with one empty text formats to the same text as an empty list, so the two cannot be
    // told apart afterwards.
    EXPECT_EQ(formatTextList(WStringList::single(""), "DEF", "DEF"), WString(""));
}

// Running out of memory gives false like a refusal, so the console line is what tells the two
// apart.
TEST(ValueChecks, AListThatMemoryCannotHoldIsAMemoryErrorAndNoRefusalOfTheValue) {
    // 4096 numbers: the text and its copies take 16 KiB each; the list's storage grows to 32 KiB.
    std::string numbers;
    for (int i = 0; i < 4096; ++i)
        numbers += "1 ";
    // Built while memory is still unlimited, so that building the test value is not what fails.
    const WString value(numbers);
    // The rows hold functions because each is read twice, first under the limit and then without
    // it.
    const struct {
        const char *name;
        std::function<bool()> read;
    } cases[] = {
        {"real list", [&] { return list<DoubleVector>(parseNumberList)(WString("dim_grid_x"), value); }},
        {"integer list",
         [&] { return list<IndexVector>(parsePositiveIntegerList)(WString("pads_x_max"), value); }},
        {"row of a mesh node block",
         [&] {
             // Job, blocks and lines are created inside the function, so the second read starts
             // without anything left from the failed one.
             JobContext job;
             ConfigBlocks blocks;
             WStringList lines;
             return lines.append(WString("#mesh_node_start")) && lines.append(value) &&
                    readConfigurationLines(job, lines, blocks);
         }},
    };
    for (const auto &c : cases) {
        bool ok = true;
        const std::string console = consoleOf([&] {
            // 24 KiB lies between the 16 KiB of a text copy and the 32 KiB the list grows to, so
            // the copies succeed and the list's growth fails. If the count of numbers changes,
            // this limit has to move with it.
            failingAllocationSize = 24 * 1024;
            ok = c.read();
            // Lifted inside the captured function, before the console text is fetched and the
            // expectations allocate memory of their own.
            failingAllocationSize = std::numeric_limits<std::size_t>::max();
        });
        EXPECT_FALSE(ok) << c.name;
        // The line names no key, unlike a refusal, and it must be the only one: a refusal written
        // after it would fail the comparison.
        EXPECT_EQ(console, "ERR: Error: Memory\r\n") << c.name;
        // With memory to hold it, the same list reads.
        EXPECT_TRUE(c.read()) << c.name;
    }
}
