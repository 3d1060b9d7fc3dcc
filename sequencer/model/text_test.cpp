/*
 * Checks the number texts, the field helpers, the list parsers, the line tokenizer and the error
 * reporters against fixed examples. The field helpers are also compared with plainFields, a slower
 * and simpler statement of the same splitting rule, over texts full of blanks, TABs and empty
 * fields. Errors are expected as SeqError or, where trapped catches them, as entries in a
 * recording reporter or a scripted prompt.
 */
#include "platform/scriptedprompt.h"
#include "sequencer/model/errors.h"
#include "sequencer/model/text.h"

#include <gtest/gtest.h>

using namespace quarvo::seq;

namespace {

// Drops element 0, the count, so a parsed list can be compared with plain values; the count is
// checked on its own.
template <class T> std::vector<double> values(const std::vector<T> &list) {
    std::vector<double> out;
    for (size_t i = 1; i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

} // namespace

TEST(ListParsers, GiveTheValuesOfEachTypedForm) {
    struct Case {
        const char *text;
        std::vector<double> ints;
        std::vector<double> singles;
    };
    // The two columns differ only for 1.5:3, where integers round the start to 2 first. Commas do
    // not separate here, so "1,2,3" is one field that reads 1. In the last row "2 3" is one field
    // between semicolons and reads 23, and "x" reads 0.
    const Case cases[] = {
        {"1 2 3", {1, 2, 3}, {1, 2, 3}},
        {"1;;3", {1, 0, 3}, {1, 0, 3}},
        {"1:5", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {"1:2:10", {1, 3, 5, 7, 9}, {1, 3, 5, 7, 9}},
        {"1:2:12", {1, 3, 5, 7, 9, 11, 13}, {1, 3, 5, 7, 9, 11, 13}},
        {"5:-1:1", {5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}},
        {"1.5:3", {2, 3}, {1.5, 2.5, 3.5}},
        {"1,2,3", {1}, {1}},
        {"", {}, {}},
        {" 1 ; 2 3 ; x", {1, 23, 0}, {1, 23, 0}},
    };
    for (const Case &c : cases) {
        IntList ints;
        SngList singles;
        stringToIntArray(c.text, ints);
        stringToFloatArray(c.text, singles);
        EXPECT_EQ(values(ints), c.ints) << c.text;
        EXPECT_EQ(values(singles), c.singles) << c.text;
        // Element 0 must agree with the number of values, also for the empty text, whose list is a
        // single 0.
        EXPECT_EQ(ints[0], static_cast<int>(c.ints.size())) << c.text;
    }
    // Kept out of the table because the integer parser cannot take it: its step of 0.25 rounds to
    // 0. As singles, (1.5 - 0.5) / 0.25 + 1 gives five values.
    SngList quarter;
    stringToFloatArray("0.5:0.25:1.5", quarter);
    EXPECT_EQ(values(quarter), (std::vector<double>{0.5, 0.75, 1, 1.25, 1.5}));
}

TEST(ListParsers, FailingTextsRaiseAndARangeKeepsTheOldList) {
    // A valid old list of two values, so that a partial overwrite would show.
    IntList list{2, 7, 8};
    EXPECT_THROW(stringToIntArray("0.5:0.25:1.5", list), SeqError); // the step rounds to 0
    EXPECT_EQ(list, (IntList{2, 7, 8}));
    // (1 - 5) / 1 + 1 is -3, and a negative count raises.
    EXPECT_THROW(stringToIntArray("5:1", list), SeqError); // count below 0
    EXPECT_EQ(list, (IntList{2, 7, 8}));
    // A value outside 16 bits: the new count, the values before it, 0 for the rest.
    EXPECT_THROW(stringToIntArray("4 40000 6", list), SeqError);
    EXPECT_EQ(list, (IntList{3, 4, 0, 0}));
}

TEST(FieldHelpers, SplitAtTheChosenSeparator) {
    EXPECT_EQ(countNumbers("  1   2  3 "), 3);
    EXPECT_EQ(countNumbers(""), 0);
    EXPECT_EQ(countNumbers("1;2;"), 3); // a field behind a final ';'
    // Unlike a run of blanks, two TABs enclose an empty field.
    EXPECT_EQ(countNumbers("1\t\t3"), 3);
    EXPECT_EQ(countNumbers("1 2;3 4"), 2); // ';' wins over blanks
    // The second field is "3 4", and the blank inside a number is ignored.
    EXPECT_DOUBLE_EQ(readNthNumber("1 2;3 4", {}, 2), 34);
    // Without ';' or TAB the blank separates, so field 2 is "1,5" and its number ends at the
    // comma.
    EXPECT_DOUBLE_EQ(readNthNumber("a 1,5 -2.5e1", {}, 2), 1);
    EXPECT_DOUBLE_EQ(readNthNumber("a 1,5 -2.5e1", {}, 3), -25);
    EXPECT_DOUBLE_EQ(readNthNumber("1 2", {}, 3), 0);
    // A blank text answers "0", while a field missing from a filled text answers "".
    EXPECT_EQ(readNthString("", {}, 1), "0");
    EXPECT_EQ(readNthString("a; b ;c", {}, 2), "b");
    EXPECT_EQ(readNthString("a b", {}, 3), "");
}

// The splitting rule in its plainest form: cut the trimmed text at the first separator, trim the rest,
// and go on with the rest.
std::vector<std::string> plainFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::string rest = trimBlanks(text);
    if (rest.empty())
        return fields;
    // The rest is trimmed after each cut, which joins runs of blanks when the blank is the
    // separator but keeps the empty fields of the others.
    for (size_t at = rest.find(separator); at != std::string::npos; at = rest.find(separator)) {
        fields.push_back(rest.substr(0, at));
        rest = trimBlanks(std::string_view(rest).substr(at + 1));
    }
    fields.push_back(rest);
    return fields;
}

TEST(FieldHelpers, EveryFieldIsTheOneThePlainRuleCuts) {
    const char *texts[] = {"",       "   ",       "a",         " a ; b ;c ", "a;;b",       "a; ;b",
                           "a;",     "a;  ",      ";a",        "  ;  ",      "1 2;3 4",    "1  2   3 ",
                           "1\t\t3", "1\t 2 \t3", "x\t\ty \t", "a,b c",      "9;8 ; 7 ;; "};
    for (const char *text : texts) {
        const std::string_view view(text);
        const std::vector<std::string> plain = plainFields(view, chooseSeparator(view, {}));
        EXPECT_EQ(splitFields(view, {}), plain) << '"' << text << '"';
        EXPECT_EQ(countNumbers(view), static_cast<int16_t>(plain.size())) << text;
        // Runs one step beyond both ends, so field 0 and the field after the last are covered too.
        for (int n = 0; n <= static_cast<int>(plain.size()) + 1; ++n) {
            const bool inside = n >= 1 && n <= static_cast<int>(plain.size());
            // A blank text gives "0" for whatever n is asked, so that case is decided before the
            // range of n.
            EXPECT_EQ(readNthString(view, {}, n), plain.empty() ? "0"
                                                  : inside ? trimBlanks(plain[static_cast<size_t>(n - 1)])
                                                           : "")
                << text << " field " << n;
            EXPECT_EQ(readNthNumber(view, {}, n),
                      inside ? readNumber(plain[static_cast<size_t>(n - 1)]) : 0.0)
                << text << " field " << n;
        }
    }
    // The separator given wins over the one the text would choose.
    EXPECT_EQ(splitFields("a;b c", " "), plainFields("a;b c", ' '));
    // A text of more fields than the count can hold.
    EXPECT_THROW(countNumbers(std::string(2 * 32768, ';')), SeqError);
    // 32766 separators make 32767 fields, the largest count that fits in 16 bits.
    EXPECT_EQ(countNumbers(std::string(32766, ';')), 32767);
}

TEST(NumberTexts, ReadAndWriteAsTheDesignerDoes) {
    EXPECT_DOUBLE_EQ(readNumber(" 1 2.5x"), 12.5);
    EXPECT_DOUBLE_EQ(readNumber("abc"), 0);
    EXPECT_DOUBLE_EQ(readNumber("-3E2"), -300);
    // 2.5 and 3.5 both lie halfway and go to the even neighbour, one down and one up.
    EXPECT_EQ(toInteger(2.5), 2);
    EXPECT_EQ(toInteger(3.5), 4);
    // The value is below 32768 but rounds up to it.
    EXPECT_THROW(toInteger(32767.6), SeqError);
    EXPECT_EQ(strForm(12), " 12");
    EXPECT_EQ(strForm(-3), "-3");
    EXPECT_EQ(padded(5), " 5 ");
    EXPECT_EQ(strReal(-47), "-47");
    EXPECT_EQ(strReal(0), " 0");
    EXPECT_EQ(strReal(0.5f, 7), " .5");
    EXPECT_EQ(strReal(-3.25f, 7), "-3.25");
    // As a double 0.1f is slightly more than 0.1; seven digits hide the difference.
    EXPECT_EQ(strReal(0.1f, 7), " .1");
    struct Fixed {
        double value;
        int lo, hi;
        const char *text;
    };
    // The less obvious rows: -0.00001 rounds to zero and loses its sign, 1.234567 is rounded at
    // the fifth decimal, and 60 with no required decimal keeps its point.
    for (const Fixed &f :
         {Fixed{75.398, 1, 1, "75.4"}, Fixed{0, 1, 1, "0.0"}, Fixed{-1234.56, 1, 1, "-1234.6"},
          Fixed{0, 3, 5, "0.000"}, Fixed{12.5, 3, 5, "12.500"}, Fixed{1.234567, 3, 5, "1.23457"},
          Fixed{-47, 3, 5, "-47.000"}, Fixed{-3, 1, 5, "-3.0"}, Fixed{-0.00001, 1, 1, "0.0"},
          Fixed{60, 0, 1, "60."}})
        EXPECT_EQ(formatFixed(f.value, f.lo, f.hi), f.text) << f.value;
}

TEST(ParseLineTokenizer, SplitsAtRunsOfSeparatorsAndClampsItsIndex) {
    ParseLine p;
    // The semicolon is not among the default separators and has to be added before the line is
    // split.
    p.addParseChar(';');
    p.addLine(" 100 ;; 5 ");
    ASSERT_EQ(p.number(), 2);
    p.setIndex(3);
    EXPECT_EQ(p.index(), 2);
    EXPECT_EQ(p.text(), "5");
    // A line of separators alone leaves no token; the index is back at 1 and text() must not reach
    // into the empty list.
    p.addLine(";;");
    EXPECT_EQ(p.number(), 0);
    EXPECT_EQ(p.text(), "");
}

TEST(ErrorReporter, WarningsLieBelowTheBoundary) {
    EXPECT_EQ((Failure{kUserErrorBase + 10003, "InsertCableCmd_Click",
                       "A minimum of two electrodes is needed to insert a cable."}
                   .text()),
              "Warning: InsertCableCmd_Click: A minimum of two electrodes is needed to insert a cable.");
    // The last code below the boundary and the first one on it; plain run-time errors are not
    // warnings either.
    EXPECT_TRUE((Failure{kUserErrorBase + 19999, "", ""}.isWarning()));
    EXPECT_FALSE((Failure{kUserErrorBase + 20000, "", ""}.isWarning()));
    EXPECT_FALSE((Failure{SubscriptOutOfRange, "", ""}.isWarning()));
    // trapped returns false when its body raised, and hands the failure to the reporter together
    // with the place name.
    RecordingReporter reporter;
    EXPECT_FALSE(
        trapped(reporter, "Here", [] { raiseUser(CodeNoQuadrupoles, "No quadrapoles have been created."); }));
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].text(), "Error: Here: No quadrapoles have been created.");
}

TEST(ErrorReporter, ShowsOneMessageBoxTitledWithTheProgram) {
    quarvo::ScriptedPrompt prompt;
    PromptReporter reporter(prompt);
    trapped(reporter, "LeggiSequenzaQuarvo",
            [] { raiseUser(CodeNoElecKeywords, "Invalid input format - no #elec keywords"); });
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text,
              "Warning: LeggiSequenzaQuarvo: Invalid input format - no #elec keywords");
    EXPECT_EQ(prompt.shown()[0].title, "Quarvo Sequencer");
    EXPECT_EQ(prompt.shown()[0].style.buttons, quarvo::PromptButtons::Ok);
    EXPECT_EQ(prompt.shown()[0].style.icon, quarvo::PromptIcon::None);
}
