/*
 * Checks the typed getters of params.h, the number-list reader and the loading of a parameter
 * file. The ParamGetters tests share one JSON text, parsed in SetUp, and pass in destinations that
 * already hold a marker value, so that a refused key can be seen to leave them alone. The
 * NumberListText tests call appendNumberList directly with texts, then go through the getters for
 * the message about a text that is too long. The last test writes real files in a scratch folder,
 * because readParameterFile takes a path and not a text.
 */
#include "engine/core/params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/testsupport/scratchfolder.h"

namespace {

// Expected both for -1, as its two's-complement pattern, and for numbers of 2^64 and above, which
// saturate here.
constexpr std::uint64_t kMaxUnsigned64 = std::numeric_limits<std::uint64_t>::max();

// One object holding a member of every kind the getters meet.
class ParamGetters : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so nothing a test does to object_ reaches
    // another. When the ASSERT fails, the test body is not run, and no getter is tried on a
    // half-read object.
    void SetUp() override {
        // The large numbers lie on both sides of the limits: 1e19 is still below 2^64 (about
        // 1.8e19), 1e20 is above it, and -1e19 is below -2^63 (about -9.2e18).
        const char *text = "{"
                           "\"yes\": true, \"no\": false, \"one\": 1, \"minus\": -1, \"frac\": 2.9,"
                           "\"nfrac\": -2.9, \"big\": 1e19, \"huge\": 1e20, \"nhuge\": -1e19,"
                           "\"digits17\": 12345678901234567,"
                           "\"sTrue\": \"True\", \"sOff\": \"off\", \"sYes\": \"yes\", \"s7\": \"7\","
                           "\"sReal\": \"2.5e1x\", \"sPath\": \"C:\\/data\\/a b\", \"sEmpty\": \"\","
                           "\"sRange\": \"3:1:6\", \"sNeg\": \"-2 3\", \"nil\": null, \"empty\": [],"
                           "\"nums\": [3], \"mixedNums\": [-1.5, 2.9, -1], \"flags\": [true, false],"
                           "\"strNums\": [\"3\", \"-4\"], \"strBad\": [\"3\", \"x\"],"
                           "\"strFlags\": [\"T\", \"false\"], \"strFlagsBad\": [\"t\", \"yes\"],"
                           "\"obj\": {\"a\": 1}"
                           "}";
        std::size_t pos = 0;
        ASSERT_TRUE(object_.parse(WString(text), pos));
    }
    JsonObject object_;
};

TEST_F(ParamGetters, GetBoolTakesBooleansAndSpelledFlagsOnly) {
    struct Case {
        const char *key;
        bool ok;
        bool value;
    };
    // The number 1, the string "yes", null and an array of booleans are refused just like a
    // missing key: no kind is converted to a flag by being non-zero or non-empty.
    const Case cases[] = {{"yes", true, true},   {"no", true, false},     {"sTrue", true, true},
                          {"sOff", true, false}, {"sYes", false, false},  {"one", false, false},
                          {"nil", false, false}, {"flags", false, false}, {"missing", false, false}};
    for (const Case &c : cases) {
        // Starting from the opposite of the expected value catches a getter that returns true
        // without writing. In the refused rows value is false, so the flag starts as true and has
        // to stay true.
        bool flag = !c.value;
        bool sentinel = flag;
        EXPECT_EQ(getBool(object_, c.key, flag), c.ok) << c.key;
        EXPECT_EQ(flag, c.ok ? c.value : sentinel) << c.key;
        // 7 is neither of the bytes a flag can become, so an untouched byte cannot be mistaken for
        // a written one.
        std::uint8_t byte = 7;
        EXPECT_EQ(getBool(object_, c.key, byte), c.ok) << c.key;
        EXPECT_EQ(byte, c.ok ? (c.value ? 1 : 0) : 7) << c.key;
    }
}

TEST_F(ParamGetters, GetUnsignedTruncatesNumbersAndReadsStrings) {
    struct Case {
        const char *key;
        bool ok;
        std::uint64_t value;
    };
    const Case cases[] = {
        {"one", true, 1},
        {"minus", true, kMaxUnsigned64},
        {"frac", true, 2},
        {"nfrac", true, kMaxUnsigned64 - 1}, // -2 as a bit pattern
        {"big", true, 10000000000000000000ull},
        {"huge", true, kMaxUnsigned64},           // saturates at 2^64 and above
        {"nhuge", true, std::uint64_t{1} << 63},  // saturates below -2^63
        {"digits17", true, 12345678901234600ull}, // stored with 15 significant digits
        {"s7", true, 7},
        {"yes", false, 0},
        {"sYes", false, 0},
        {"nums", false, 0},
        {"missing", false, 0},
    };
    for (const Case &c : cases) {
        // 42 is not the expected value of any accepted row, so a destination left unwritten shows
        // up.
        std::uint64_t v = 42;
        EXPECT_EQ(getUnsigned(object_, c.key, v), c.ok) << c.key;
        EXPECT_EQ(v, c.ok ? c.value : 42) << c.key;
    }
}

TEST_F(ParamGetters, GetDoubleAndGetText) {
    double d = -5;
    EXPECT_TRUE(getDouble(object_, "frac", d));
    EXPECT_EQ(d, 2.9);
    // "2.5e1x" gives 25: the longest leading part that spells a number counts, and the x after it
    // is ignored.
    EXPECT_TRUE(getDouble(object_, "sReal", d));
    EXPECT_EQ(d, 25.0);
    d = -5;
    EXPECT_FALSE(getDouble(object_, "yes", d));
    EXPECT_FALSE(getDouble(object_, "sYes", d));
    EXPECT_FALSE(getDouble(object_, "nums", d));
    EXPECT_EQ(d, -5);

    WString text("unchanged");
    // The JSON text spells the slashes as \/, so this also shows that escapes are resolved before
    // the text is handed out.
    EXPECT_TRUE(getText(object_, "sPath", text));
    EXPECT_EQ(text.toNarrow(), "C:/data/a b");
    EXPECT_TRUE(getText(object_, "sEmpty", text));
    EXPECT_TRUE(text.isEmpty());
    text = WString("unchanged");
    for (const char *key : {"one", "yes", "nil", "strNums", "obj", "missing"}) {
        EXPECT_FALSE(getText(object_, key, text)) << key;
        EXPECT_EQ(text.toNarrow(), "unchanged") << key;
    }
}

TEST_F(ParamGetters, IntegerListsFromArraysAndStrings) {
    // The 99 has to survive the four refusals below. An empty array is among them: it is refused
    // and does not clear the list.
    IndexVector list{99};
    EXPECT_FALSE(getUnsignedList(object_, "one", list)); // a single number is no list
    EXPECT_FALSE(getUnsignedList(object_, "empty", list));
    EXPECT_FALSE(getUnsignedList(object_, "nil", list));
    EXPECT_FALSE(getUnsignedList(object_, "flags", list));
    EXPECT_EQ(list, IndexVector{99});

    // An array replaces the contents of the destination, so 99 is gone afterwards. A number-list
    // text appends instead, which is why the text cases further down start from new lists.
    EXPECT_TRUE(getUnsignedList(object_, "nums", list));
    EXPECT_EQ(list, IndexVector{3});
    // Truncation is toward zero: -1.5 gives -1 (not -2) and 2.9 gives 2. Signed and unsigned
    // reading agree here because the list stores signed 64-bit values, in which the pattern of -1
    // reads as -1 again.
    EXPECT_TRUE(getUnsignedList(object_, "mixedNums", list));
    EXPECT_EQ(list, (IndexVector{-1, 2, -1}));
    EXPECT_TRUE(getSignedList(object_, "mixedNums", list));
    EXPECT_EQ(list, (IndexVector{-1, 2, -1}));
    EXPECT_TRUE(getUnsignedList(object_, "strNums", list));
    EXPECT_EQ(list, (IndexVector{3, -4})); // "-4" read as unsigned wraps
    EXPECT_TRUE(getSignedList(object_, "strNums", list));
    EXPECT_EQ(list, (IndexVector{3, -4}));

    // A string element that does not read empties the destination.
    list = IndexVector{99};
    // "3" reads and "x" does not. The list ends up empty, holding neither the old 99 nor the 3
    // already read.
    EXPECT_FALSE(getUnsignedList(object_, "strBad", list));
    EXPECT_TRUE(list.isEmpty());
    list = IndexVector{99};
    EXPECT_FALSE(getSignedList(object_, "strBad", list));
    EXPECT_TRUE(list.isEmpty());

    IndexVector fromText;
    EXPECT_TRUE(getUnsignedList(object_, "sRange", fromText));
    EXPECT_EQ(fromText, (IndexVector{3, 4, 5, 6}));
    IndexVector none;
    EXPECT_TRUE(getUnsignedList(object_, "sEmpty", none));
    EXPECT_TRUE(none.isEmpty());
    IndexVector unsignedWords, signedWords;
    // In a number-list text a word that does not read is skipped without failing the getter:
    // unsigned reading drops "-2" and keeps 3. The string array above differs, since "-4" wraps
    // there.
    EXPECT_TRUE(getUnsignedList(object_, "sNeg", unsignedWords));
    EXPECT_EQ(unsignedWords, IndexVector{3});
    EXPECT_TRUE(getSignedList(object_, "sNeg", signedWords));
    EXPECT_EQ(signedWords, (IndexVector{-2, 3}));
}

TEST_F(ParamGetters, BoolLists) {
    ByteVector flags{9};
    EXPECT_TRUE(getBoolList(object_, "flags", flags));
    EXPECT_EQ(flags, (ByteVector{1, 0}));
    EXPECT_TRUE(getBoolList(object_, "strFlags", flags));
    EXPECT_EQ(flags, (ByteVector{1, 0}));

    flags = ByteVector{9};
    for (const char *key : {"yes", "sTrue", "nums", "empty", "nil", "missing"}) {
        EXPECT_FALSE(getBoolList(object_, key, flags)) << key;
        EXPECT_EQ(flags, ByteVector{9}) << key;
    }
    // "t" reads but "yes" does not, so the getter fails and the earlier contents are lost, unlike
    // the refusals in the loop above, which leave the 9 in place.
    EXPECT_FALSE(getBoolList(object_, "strFlagsBad", flags));
    EXPECT_TRUE(flags.isEmpty());
}

// The object is written to text and parsed again, so the writer's spelling of names, reals, flags
// and lists has to be one the getters accept.
TEST(ParamGettersRoundTrip, WrittenObjectReadsBackThroughTheGetters) {
    JsonObject written;
    written.addString("Name", "a/b");
    written.addDoubleList("PosX", DoubleVector{1, 2.5});
    written.addBool("Flag", 0);
    written.addUnsignedList("Empty", IndexVector{});
    JsonObject o;
    std::size_t pos = 0;
    ASSERT_TRUE(o.parse(written.toText(), pos));

    WString name;
    EXPECT_TRUE(getText(o, "Name", name));
    EXPECT_EQ(name.toNarrow(), "a/b");
    IndexVector posX;
    // A list written as reals can be read as integers: 1 and 2.5 give 1 and 2.
    EXPECT_TRUE(getUnsignedList(o, "PosX", posX));
    EXPECT_EQ(posX, (IndexVector{1, 2}));
    bool flag = true;
    EXPECT_TRUE(getBool(o, "Flag", flag));
    EXPECT_FALSE(flag);
    IndexVector empty;
    // A list written without values does not read back as an empty list; the getter returns false,
    // and a caller has to treat that as no values given.
    EXPECT_FALSE(getUnsignedList(o, "Empty", empty));
}

// ---------------------------------------------------------------------------------------------
// Number-list texts

struct ListCase {
    const char *text;
    // Expected values when negative parts are not allowed; a word with a negative part then gives
    // nothing at all.
    std::vector<std::int64_t> asUnsigned;
    std::vector<std::int64_t> asSigned;
};

TEST(NumberListText, WordsNumbersAndRanges) {
    // Ranges stop at the last value that does not pass the end: 1:2:10 ends at 9 because 11 would
    // pass 10. Empty parts between colons are dropped, so 1::3 reads as 1:3. 9007199254740993 is
    // 2^53+1, which a double cannot hold, so those rows fail if values go through floating point.
    // The last row starts at the smallest 64-bit value and ends 3 above it: steps of 2 give two
    // values.
    const ListCase cases[] = {
        {"1 3:5 9:7", {1, 3, 4, 5, 9, 8, 7}, {1, 3, 4, 5, 9, 8, 7}},
        {"1:2:10", {1, 3, 5, 7, 9}, {1, 3, 5, 7, 9}},
        {"10:3:1", {10, 7, 4, 1}, {10, 7, 4, 1}},
        {"10:-3:1", {}, {10, 7, 4, 1}}, // the sign of the step does not matter
        {"3:1:6", {3, 4, 5, 6}, {3, 4, 5, 6}},
        {"5:0:7", {5, 6, 7}, {5, 6, 7}},
        {"4:4 4:9:4", {4, 4}, {4, 4}},
        {"x 4", {4}, {4}},
        {"-2 3", {3}, {-2, 3}},
        {"-1:-3", {}, {-1, -2, -3}},
        {"1::3 :5: ::", {1, 2, 3, 5}, {1, 2, 3, 5}},
        {"3abc 1,2 +6", {3, 1, 6}, {3, 1, 6}},
        {"1:2:5:9 1:2:5:x 7", {1, 3, 5, 7}, {1, 3, 5, 7}}, // parts beyond three must still read
        {" \t\r\n ", {}, {}},
        {"", {}, {}},
        {"9007199254740993:9007199254740995",
         {9007199254740993, 9007199254740994, 9007199254740995},
         {9007199254740993, 9007199254740994, 9007199254740995}},
        {"-9223372036854775808:2:-9223372036854775805",
         {},
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 2}},
    };
    for (const ListCase &c : cases) {
        for (bool isSigned : {false, true}) {
            IndexVector out;
            EXPECT_EQ(appendNumberList(WString(c.text), isSigned, out), NumberListResult::Read) << c.text;
            EXPECT_EQ(out.items(), isSigned ? c.asSigned : c.asUnsigned)
                << c.text << (isSigned ? " signed" : "");
        }
    }
}

TEST(NumberListText, ValuesAreAppendedToTheDestination) {
    IndexVector out{8};
    EXPECT_EQ(appendNumberList(WString("1:2"), false, out), NumberListResult::Read);
    EXPECT_EQ(out, (IndexVector{8, 1, 2}));
}

TEST(NumberListText, ATextBeyondTheLimitIsRefusedWhole) {
    // The limit is 10,000,000 values, so last is 9,999,999 and the range 0:last holds exactly as
    // many values as allowed.
    const std::int64_t last = static_cast<std::int64_t>(kMaxNumberListValues) - 1;
    // The ranges near the ends of the 64-bit span would overflow a careless count: from -2^63 to
    // 2^63-1 there are 2^64 values, one more than an unsigned 64-bit number can express. In the
    // first text the 5 comes before the oversized range and must not stay in the list.
    const std::string refused[] = {"5 0:9223372036854775807 7", "-9223372036854775808:9223372036854775807",
                                   "0:1:1000000000000000000", "9223372036854775807:0",
                                   "3 0:" + std::to_string(last + 1),
                                   // the limit holds for the whole list, not only for one word
                                   "1 0:" + std::to_string(last) + " 2"};
    for (const std::string &text : refused) {
        // The 8 that was there before shows that a refusal restores the destination and does not
        // empty it.
        IndexVector out{8};
        EXPECT_EQ(appendNumberList(WString(text), true, out), NumberListResult::TooLong) << text;
        EXPECT_EQ(out, IndexVector{8}) << text;
    }
    // Exactly at the limit the range is read.
    IndexVector full;
    EXPECT_EQ(appendNumberList(WString("0:" + std::to_string(last)), false, full), NumberListResult::Read);
    ASSERT_EQ(full.count(), kMaxNumberListValues);
    EXPECT_EQ(full[full.count() - 1], last);
}

// The getter says once which key holds too many values, and what the limit is.
TEST(NumberListText, GetterRefusesATextBeyondTheLimitWithOneLine) {
    JsonObject object;
    std::size_t pos = 0;
    ASSERT_TRUE(object.parse(
        WString("{\"Sensitivity_Quad_ID\": \"1:100000000\", \"ArrayPar_N\": \"1 -3:10000000\"}"), pos));
    IndexVector ids{4};
    ::testing::internal::CaptureStdout();
    // 1:100000000 holds ten times the limit. The signed text gives 1 plus the 10,000,004 values
    // from -3 to 10,000,000, so it is over by 5.
    EXPECT_FALSE(getUnsignedList(object, "Sensitivity_Quad_ID", ids));
    EXPECT_FALSE(getSignedList(object, "ArrayPar_N", ids));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERR: Error: Only up to 10000000 values allowed for Sensitivity_Quad_ID\r\n"
              "ERR: Error: Only up to 10000000 values allowed for ArrayPar_N\r\n");
    EXPECT_EQ(ids, IndexVector{4});
}

} // namespace

TEST(ParameterFile, ThatCannotBeReadOrParsedIsRefused) {
    JsonObject object;
    EXPECT_FALSE(readParameterFile(WString("\\no\\such\\file.json"), object));
    // Both contents go through the same path, and opening with "wb" empties the file first, so the
    // byte-order mark is the one difference between the refused and the accepted read.
    std::string path = (freshTestFolder("params") / "bom.json").string();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fputs("\xEF\xBB\xBF{\"a\": 1}", f); // a UTF-8 byte-order mark is no opening brace
    std::fclose(f);
    EXPECT_FALSE(readParameterFile(WString(path), object));
    f = std::fopen(path.c_str(), "wb");
    std::fputs("{\"a\": 1}", f);
    std::fclose(f);
    EXPECT_TRUE(readParameterFile(WString(path), object));
    std::remove(path.c_str());
}
