/*
 * Checks with GoogleTest that JsonObject writes an exact text layout, reads a JSON-like text into
 * canonical value texts and hands those out again as typed values. Most tests build a small object
 * with the adders or from a literal, then compare the stored keys and values or the whole toText
 * result. The two string helpers convert between std::string and WString, so expected texts can be
 * plain literals. Each test makes its own objects and shares no state with the others. The last
 * group feeds deep nesting and a large text to the same reader.
 */
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string narrow(const WString &text) {
    return text.toNarrow();
}

// The string_view picks the constructor for 8-bit text, so characters beyond that range have to be
// appended to a WString separately, as the escape test does.
WString wide(const std::string &text) {
    return WString(std::string_view(text));
}

// Parses the whole text from position 0 into a fresh object.
bool parseText(const std::string &text, JsonObject &object) {
    // The end position is dropped here, so a caller sees success even when text follows the
    // closing brace. Tests that care about the position call parse directly.
    std::size_t pos = 0;
    return object.parse(wide(text), pos);
}

// The member order matters to the reading test, which compares the first three values unchanged
// and treats the fourth, the empty list, separately.
JsonObject workedExample() {
    JsonObject o;
    o.addString("Name", "a/b");
    o.addDoubleList("PosX", DoubleVector{1, 2.5});
    o.addBool("Flag", 0);
    o.addUnsignedList("Empty", IndexVector{});
    return o;
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(JsonWriter, WorkedExampleGivesTheExactBytes) {
    // Array elements stand on their own lines after a tab, and the closing bracket is indented by
    // a tab too. The final brace has no line end after it.
    EXPECT_EQ(narrow(workedExample().toText()), "{\r\n"
                                                "\"Name\": \"a\\/b\",\r\n"
                                                "\"PosX\": [\r\n"
                                                "\t1,\r\n"
                                                "\t2.5\r\n"
                                                "\t],\r\n"
                                                "\"Flag\": false,\r\n"
                                                "\"Empty\": []\r\n"
                                                "}");
}

TEST(JsonWriter, EmptyObjectAndSingleMemberLayout) {
    JsonObject o;
    EXPECT_EQ(narrow(o.toText()), "{}");
    o.addNull("k");
    EXPECT_EQ(narrow(o.toText()), "{\r\n\"k\": null\r\n}");
}

TEST(JsonWriter, AddersStoreCanonicalValueTexts) {
    JsonObject o;
    // The largest 64-bit value has 20 digits, so it comes out exactly only if integers bypass the
    // 15-digit double format.
    o.addUnsigned("u", std::numeric_limits<std::uint64_t>::max());
    o.addDouble("d", 1.0 / 3.0);
    // The expected exponent has three digits, 1e-007, although many C libraries print two. The
    // stored text must not depend on the library in use.
    o.addDouble("tiny", 1e-7);
    // A flag counts as true for any nonzero byte, so 2 is stored as "true" and not as a number.
    o.addBool("b", 2);
    // The control character 0x01 has no short escape and passes through unchanged, while the other
    // special characters here gain a backslash.
    o.addString("s", "q\"\\/\b\f\n\r\t\x01");
    // List elements are written as unsigned 64-bit numbers, so -1 wraps to 18446744073709551615.
    o.addUnsignedList("ul", IndexVector{-1, 7});
    o.addBoolList("bl", ByteVector{0, 5});
    o.addStringList("sl", WStringList::single("x/y"));
    o.addDoubleList("dl", DoubleVector{});
    const std::vector<std::string> expected = {"18446744073709551615",
                                               "0.333333333333333",
                                               "1e-007",
                                               "true",
                                               "\"q\\\"\\\\\\/\\b\\f\\n\\r\\t\x01\"",
                                               "[\r\n\t18446744073709551615,\r\n\t7\r\n\t]",
                                               "[\r\n\tfalse,\r\n\ttrue\r\n\t]",
                                               "[\r\n\t\"x\\/y\"\r\n\t]",
                                               "[]"};
    // These count checks stop the test before the loop indexes a list that came out too short.
    ASSERT_EQ(o.keys.count(), expected.size());
    ASSERT_EQ(o.values.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(narrow(o.values[i]), expected[i]) << narrow(o.keys[i]);
}

TEST(JsonWriter, NumberFormatAppliesToLaterDoublesAndResetRestoresIt) {
    JsonObject o;
    o.addDouble("before", 1.23456);
    // Values are formatted when they are added, so "before" keeps its old text. With ".3" and "f",
    // 1.23456 becomes 1.235 and 2.0 becomes 2.000, while the integer 12 ignores the format.
    o.setNumberFormat(".3", "f");
    o.addDouble("after", 1.23456);
    o.addDoubleList("list", DoubleVector{2.0});
    o.addUnsigned("count", 12);
    EXPECT_EQ(narrow(o.values[0]), "1.23456");
    EXPECT_EQ(narrow(o.values[1]), "1.235");
    EXPECT_EQ(narrow(o.values[2]), "[\r\n\t2.000\r\n\t]");
    EXPECT_EQ(narrow(o.values[3]), "12");

    JsonObject copy;
    // Assigning carries over the number format as well as the members: 0.5 added to the copy gives
    // "0.500". It lands at index 4, after the four copied values.
    copy.assign(o);
    EXPECT_EQ(narrow(copy.toText()), narrow(o.toText()));
    copy.addDouble("x", 0.5);
    EXPECT_EQ(narrow(copy.values[4]), "0.500");

    o.reset();
    EXPECT_EQ(o.keys.count(), 0u);
    EXPECT_EQ(o.values.count(), 0u);
    o.addDouble("x", 1.23456);
    EXPECT_EQ(narrow(o.values[0]), "1.23456");
}

TEST(JsonWriter, EscapeHandlesExactlyEightCharacters) {
    // The literal is split after \x7f because a hex escape in C++ takes in all hex digits that
    // follow, and A is one.
    WString text("\"\\/\b\f\n\r\t\x01\x7f"
                 "A");
    // A character above the 8-bit range must come through unescaped. The result is therefore
    // compared as wide text with equals rather than narrowed.
    text.appendChar(0x263A);
    WString expected("\\\"\\\\\\/\\b\\f\\n\\r\\t\x01\x7f"
                     "A");
    expected.appendChar(0x263A);
    EXPECT_TRUE(JsonObject::escape(text).equals(expected));
    EXPECT_EQ(narrow(JsonObject::quoteText("a/b")), "\"a\\/b\"");
    EXPECT_EQ(narrow(JsonObject::boolText(0)), "false");
    EXPECT_EQ(narrow(JsonObject::boolText(9)), "true");
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(JsonReader, WorkedExampleReadsBackWithEmptyListAsNull) {
    JsonObject original = workedExample();
    JsonObject o;
    ASSERT_TRUE(parseText(narrow(original.toText()), o));
    ASSERT_EQ(o.keys.count(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(o.keys[i].equals(original.keys[i]));
        // The fourth value is left out because "[]" retains no element, reads as kind None and is
        // stored as "null".
        if (i < 3) {
            EXPECT_TRUE(o.values[i].equals(original.values[i])) << i;
        }
    }
    EXPECT_EQ(narrow(o.values[3]), "null");
    // Written again, the text is stable.
    JsonObject again;
    // The second pass starts from the text that already says null, so from here on reading and
    // writing must reproduce it exactly.
    ASSERT_TRUE(parseText(narrow(o.toText()), again));
    EXPECT_EQ(narrow(again.toText()), narrow(o.toText()));
}

TEST(JsonReader, AcceptedObjectsAndTheirMemberCounts) {
    struct Case {
        const char *text;
        std::size_t members;
    };
    // Between members, a comma with nothing before or after it is skipped, so {,} is empty and a
    // doubled comma adds nothing. Text after the closing brace is not looked at.
    const Case cases[] = {
        {"{}", 0},
        {"{ }", 0},
        {" \t\r\n{\r\n}", 0},
        {"{,}", 0},
        {"{\"a\":1,}", 1},
        {"{,\"a\":1}", 1},
        {"{\"a\":1,,\"b\":2}", 2},
        {"{\"a\" : 1 , \"b\"\t:\n\"x\" }", 2},
        {"{\"a\":1} trailing [ garbage", 1},
        {"{\"a\":{}}", 1},
        {"{\"a\":[], \"b\":null}", 2},
    };
    for (const Case &c : cases) {
        JsonObject o;
        EXPECT_TRUE(parseText(c.text, o)) << c.text;
        EXPECT_EQ(o.keys.count(), c.members) << c.text;
        EXPECT_EQ(o.values.count(), c.members) << c.text;
    }
}

TEST(JsonReader, RejectedTexts) {
    // Arrays are stricter than objects: a trailing comma fails, "[ ]" with a blank fails although
    // "[]" reads, and retained elements must share one kind. Literals match in lower case only,
    // and a number needs some character after it to end its run.
    const char *cases[] = {
        "",
        "   ",
        "[1]",
        "\xEF\xBB\xBF{}", // byte-order mark read as 8-bit characters
        "{",
        "{ ",
        "x{}",
        "{\f}",              // form feed is no blank
        "{\"a\"}",           // key without colon
        "{\"a\" 1}",         //
        "{\"a\":}",          // no value
        "{\"a\":",           //
        "{\"a\":1",          // number run reaches the end of the text
        "{\"a\":1 \"b\":2}", // missing comma
        "{\"a\":1;}",        //
        "{\"a\":\"x}",       // string never closed
        "{\"a\":\"x\\",      //
        "{\"a\":{\"b\":1}",  // nested object never closed
        "{\"a\":True}",
        "{\"a\":NULL}",
        "{\"a\":tru}",
        "{\"a\":nul }",
        "{\"a\":-}",
        "{\"a\":e5}",
        "{\"a\":.}",
        "{\"a\":0x10}", // reads 0, then stops at x
        "{\"a\":[1,]}",
        "{\"a\":[ ]}",
        "{\"a\":[1,\"x\"]}",
        "{\"a\":[true,1]}",
        "{\"a\":[1 2]}",
        "{\"a\":[1}",
        "{\"a\":[",
        "{\"a\":[]",
        "{'a':1}",
    };
    for (const char *text : cases) {
        // A fresh object is needed for each text, since a failed reading keeps the members it had
        // already stored.
        JsonObject o;
        EXPECT_FALSE(parseText(text, o)) << text;
    }
}

TEST(JsonReader, FailureKeepsTheMembersStoredBeforeTheFault) {
    JsonObject o;
    // The third member fails in its value, after its key was read. Neither its key nor a value may
    // be stored, which leaves two.
    EXPECT_FALSE(parseText("{\"a\":1,\"b\":2,\"c\":tru}", o));
    ASSERT_EQ(o.keys.count(), 2u);
    EXPECT_EQ(narrow(o.keys[1]), "b");
}

TEST(JsonReader, MembersAreAddedToThoseHeldAndPositionStopsAfterTheBrace) {
    JsonObject o;
    o.addUnsigned("first", 1);
    WString text("  {\"second\":2} {\"third\":3}");
    std::size_t pos = 0;
    ASSERT_TRUE(o.parse(text, pos));
    // Two blanks plus the 12 characters of {"second":2} put the position at 14. The next call
    // starts there, skips the blank and reads the second object into the same list.
    EXPECT_EQ(pos, 14u);
    ASSERT_TRUE(o.parse(text, pos));
    EXPECT_EQ(pos, text.length());
    ASSERT_EQ(o.keys.count(), 3u);
    EXPECT_EQ(narrow(o.keys[2]), "third");
    // Starting at the end of the text finds no opening brace, so a loop over consecutive objects
    // ends with false.
    pos = text.length();
    EXPECT_FALSE(o.parse(text, pos));
}

TEST(JsonReader, ValuesAreStoredInCanonicalForm) {
    struct Case {
        const char *value;
        const char *stored;
    };
    // Numbers are converted to double and printed again with 15 significant digits, so 007 becomes
    // 7 and 12345678901234567 becomes 1.23456789012346e+016. The longest valid start of a number
    // run counts: 1.5.3 gives 1.5 and 1e gives 1. Inside arrays, nulls, objects and nested arrays
    // are dropped, and an array left with nothing is stored as null.
    const Case cases[] = {
        {"+1", "1"},
        {".5", "0.5"},
        {"007", "7"},
        {"1.0", "1"},
        {"1e3", "1000"},
        {"-2.50E-1", "-0.25"},
        {"1.5.3", "1.5"},
        {"+.5", "0.5"},
        {"1e", "1"},
        {"12345678901234567", "1.23456789012346e+016"},
        {"1e-7", "1e-007"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"\"a/b\"", "\"a\\/b\""},
        {"\"C:\\dir\\new\"", "\"C:dir\\new\""}, // single backslashes: \d is d, \n a line feed
        {"\"\\u0041\"", "\"u0041\""},
        {"\"\\f\\b\\r\\t\\/\\\\\\\"\"", "\"\\f\\b\\r\\t\\/\\\\\\\"\""},
        {"\"two\r\nlines\"", "\"two\\r\\nlines\""},
        {"[]", "null"},
        {"[[1]]", "null"},
        {"[{\"x\":1}]", "null"},
        {"[null, 1]", "[\r\n\t1\r\n\t]"},
        {"[ 1 , 2.50 ]", "[\r\n\t1,\r\n\t2.5\r\n\t]"},
        {"[true,[],false]", "[\r\n\ttrue,\r\n\tfalse\r\n\t]"},
        {"[\"a\",{},\"b/\"]", "[\r\n\t\"a\",\r\n\t\"b\\/\"\r\n\t]"},
        {"{ \"x\" : 1 , \"y\" : [true] }", "{\r\n\"x\": 1,\r\n\"y\": [\r\n\ttrue\r\n\t]\r\n}"},
        {"{ }", "{}"},
    };
    for (const Case &c : cases) {
        JsonObject o;
        std::string text = std::string("{\"k\": ") + c.value + " }";
        ASSERT_TRUE(parseText(text, o)) << text;
        ASSERT_EQ(o.values.count(), 1u);
        EXPECT_EQ(narrow(o.values[0]), c.stored) << text;
    }
}

TEST(JsonReader, KeysAreStoredEscapedAndLookedUpEscaped) {
    JsonObject o;
    // Keys are resolved and then escaped again on storing, so a/b is held as a\/b whichever way
    // the text spelled the slash.
    ASSERT_TRUE(parseText("{\"a/b\":1, \"\":2, \"t\\tab\":3}", o));
    EXPECT_EQ(narrow(o.keys[0]), "a\\/b");
    EXPECT_EQ(narrow(o.keys[1]), "");
    EXPECT_EQ(narrow(o.keys[2]), "t\\tab");
    JsonValue v;
    ASSERT_TRUE(o.getValue("a/b", v));
    EXPECT_EQ(v.number, 1);
    ASSERT_TRUE(o.getValue("", v));
    EXPECT_EQ(v.number, 2);
    ASSERT_TRUE(o.getValue("t\tab", v));
    EXPECT_EQ(v.number, 3);
    // getValue escapes the key it is given. Passing the stored form a\/b escapes it a second time
    // to a\\\/b, which matches nothing.
    EXPECT_FALSE(o.getValue("a\\/b", v));
}

TEST(JsonReader, DuplicateKeysAreAllKeptAndTheFirstIsFound) {
    JsonObject o;
    ASSERT_TRUE(parseText("{\"k\":1,\"k\":2}", o));
    ASSERT_EQ(o.keys.count(), 2u);
    EXPECT_EQ(narrow(o.toText()), "{\r\n\"k\": 1,\r\n\"k\": 2\r\n}");
    JsonValue v;
    ASSERT_TRUE(o.getValue("k", v));
    EXPECT_EQ(v.number, 1);
    // Key comparison respects case. The failed lookup must also clear the number left in v by the
    // successful one before it.
    EXPECT_FALSE(o.getValue("K", v));
    EXPECT_EQ(v.kind, JsonValueKind::None);
}

// ---------------------------------------------------------------------------------------------
// Lookup

TEST(JsonLookup, EveryKindIsHandedOutWithItsPayload) {
    JsonObject o;
    ASSERT_TRUE(parseText("{\"num\":2.5, \"yes\":true, \"no\":false, \"nil\":null, \"str\":\"a\\nb\","
                          "\"nums\":[1,-2], \"flags\":[false,true], \"strs\":[\"x\",\"y/z\"],"
                          "\"obj\":{\"inner\":[1], \"deep\":{\"z\":\"w\"}}, \"empty\":[]}",
                          o));
    // One value is reused for all top-level lookups, so each result must replace the kind and
    // payload of the one before.
    JsonValue v;
    ASSERT_TRUE(o.getValue("num", v));
    EXPECT_EQ(v.kind, JsonValueKind::Number);
    EXPECT_EQ(v.number, 2.5);
    ASSERT_TRUE(o.getValue("yes", v));
    EXPECT_EQ(v.kind, JsonValueKind::Boolean);
    EXPECT_EQ(v.flag, 1);
    ASSERT_TRUE(o.getValue("no", v));
    EXPECT_EQ(v.flag, 0);
    // A stored null is a successful lookup with kind None; an absent key gives the same kind but
    // returns false. The return value is what tells them apart.
    ASSERT_TRUE(o.getValue("nil", v));
    EXPECT_EQ(v.kind, JsonValueKind::None);
    ASSERT_TRUE(o.getValue("str", v));
    EXPECT_EQ(v.kind, JsonValueKind::String);
    EXPECT_EQ(narrow(v.text), "a\nb");
    ASSERT_TRUE(o.getValue("nums", v));
    EXPECT_EQ(v.kind, JsonValueKind::NumberArray);
    EXPECT_EQ(v.numbers, (DoubleVector{1, -2}));
    ASSERT_TRUE(o.getValue("flags", v));
    EXPECT_EQ(v.kind, JsonValueKind::BoolArray);
    EXPECT_EQ(v.flags, (ByteVector{0, 1}));
    ASSERT_TRUE(o.getValue("strs", v));
    EXPECT_EQ(v.kind, JsonValueKind::StringArray);
    ASSERT_EQ(v.texts.count(), 2u);
    EXPECT_EQ(narrow(v.texts[1]), "y/z");
    ASSERT_TRUE(o.getValue("empty", v));
    EXPECT_EQ(v.kind, JsonValueKind::None);

    ASSERT_TRUE(o.getValue("obj", v));
    ASSERT_EQ(v.kind, JsonValueKind::Object);
    ASSERT_TRUE(v.object);
    ASSERT_EQ(v.object->keys.count(), 2u);
    // Each level gets its own value because v owns the object being searched. Using v for the
    // result as well would replace that object during its own lookup.
    JsonValue inner;
    ASSERT_TRUE(v.object->getValue("deep", inner));
    ASSERT_EQ(inner.kind, JsonValueKind::Object);
    JsonValue z;
    ASSERT_TRUE(inner.object->getValue("z", z));
    EXPECT_EQ(narrow(z.text), "w");
}

TEST(JsonLookup, FailuresLeaveKindNoneAndReleaseThePreviousValue) {
    JsonObject empty;
    JsonValue v;
    // The value is filled by hand so that the check can see both the kind and the old text being
    // cleared, even for an object without members.
    v.kind = JsonValueKind::String;
    v.text = "old";
    EXPECT_FALSE(empty.getValue("", v));
    EXPECT_EQ(v.kind, JsonValueKind::None);
    EXPECT_TRUE(v.text.isEmpty());

    JsonObject o;
    o.addString("s", "x");
    // addValueText takes the text unchecked, so a malformed value is noticed only when it is
    // looked up.
    o.addValueText("broken", "tru");
    o.addDouble("inf", std::numeric_limits<double>::infinity());
    // A successful lookup refills v, so the failure that follows has a payload to release.
    ASSERT_TRUE(o.getValue("s", v));
    EXPECT_FALSE(o.getValue("missing", v));
    EXPECT_EQ(v.kind, JsonValueKind::None);
    EXPECT_FALSE(o.getValue("broken", v));
    EXPECT_EQ(v.kind, JsonValueKind::None);
    EXPECT_FALSE(o.getValue("inf", v)); // "inf" is no number text
}

// ---------------------------------------------------------------------------------------------
// Robustness

std::string nested(std::size_t depth, const std::string &open, const std::string &inner,
                   const std::string &close) {
    // Builds depth openings, the inner text and depth closings: depth 2 with "[", "1" and "]"
    // gives [[1]]. An empty closing text makes the result unbalanced.
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(JsonRobustness, NestingIsCappedInsteadOfExhaustingTheStack) {
    // Objects: the outer object is level 1.
    JsonObject ok;
    // The object written around the nested part adds one level, so 255 inner objects reach exactly
    // the cap of 256, which is still accepted.
    EXPECT_TRUE(
        parseText("{\"k\":" + nested(JsonObject::kMaxNestingDepth - 1, "{\"k\":", "1", "}") + "}", ok));
    JsonObject tooDeep;
    // One more inner object makes 257 levels, the first depth that must be refused.
    EXPECT_FALSE(
        parseText("{\"k\":" + nested(JsonObject::kMaxNestingDepth, "{\"k\":", "1", "}") + "}", tooDeep));
    // Arrays count as levels too.
    JsonObject arrays;
    // The enclosing object and 255 arrays also make 256 levels, so both kinds share one depth
    // count.
    EXPECT_TRUE(parseText("{\"k\":" + nested(JsonObject::kMaxNestingDepth - 1, "[", "1", "]") + "}", arrays));
    JsonObject deepArrays;
    EXPECT_FALSE(
        parseText("{\"k\":" + nested(JsonObject::kMaxNestingDepth, "[", "1", "]") + "}", deepArrays));
    // Far beyond the cap, unbalanced or not, the reading simply fails.
    JsonObject huge;
    // Each repetition opens an object and an array, 400000 levels in all, and closes none. The
    // reader has to return false at the cap rather than recurse on.
    EXPECT_FALSE(parseText(nested(200000, "{\"k\":[", "", ""), huge));
    JsonValue v;
    std::size_t pos = 0;
    // The brackets balance here, so depth is the reason for the failure. Calling parseValue
    // directly shows that the cap holds without an enclosing object.
    EXPECT_FALSE(JsonObject::parseValue(wide(nested(200000, "[", "1", "]") + " "), pos, v));
}

TEST(JsonRobustness, LargeParameterFileReadsInLinearTime) {
    // About 1.5 MB: many members, one long string and one long array.
    std::string text = "{";
    for (int i = 0; i < 20000; ++i)
        text += "\"key" + std::to_string(i) + "\": " + std::to_string(i) + ".25,\r\n";
    text += "\"long\": \"" + std::string(500000, 'x') + "\",\r\n";
    text += "\"array\": [";
    // The separator goes before each element but the first, because the reader refuses a trailing
    // comma in an array.
    for (int i = 0; i < 100000; ++i)
        text += (i ? ", " : "") + std::to_string(i);
    text += "]\r\n}";
    JsonObject o;
    ASSERT_TRUE(parseText(text, o));
    // The 20000 numbered members plus "long" and "array" make 20002.
    ASSERT_EQ(o.keys.count(), 20002u);
    JsonValue v;
    ASSERT_TRUE(o.getValue("array", v));
    ASSERT_EQ(v.numbers.count(), 100000u);
    // Element i was written as the number i, so the last one shows that the order and the full
    // length survived.
    EXPECT_EQ(v.numbers[99999], 99999);
    ASSERT_TRUE(o.getValue("long", v));
    EXPECT_EQ(v.text.length(), 500000u);
    JsonObject again;
    // toText writes the array with one element per line, so this second reading covers a large
    // text in the written layout as well.
    ASSERT_TRUE(parseText(narrow(o.toText()), again));
    EXPECT_EQ(again.keys.count(), o.keys.count());
}

} // namespace
