// Parameter files: an ordered key/value object read from and written to a JSON-like text.
//
// Every value is held as canonical text (numbers in the object's number format, strings
// re-escaped, arrays in the list layout, nested objects as written by toText) and read again at
// each lookup. Keys are held escaped; a key may occur more than once and lookups find the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/vector.h"
#include "engine/core/wstring.h"

struct JsonValue;

// The kind of a value as the value reader reports it. No kind has the code 1.
enum class JsonValueKind : int {
    Object = 0,
    Number = 2,
    Boolean = 3,
    None = 4, // null, "[]", or an array in which no element was retained
    String = 5,
    NumberArray = 6,
    BoolArray = 7,
    StringArray = 8,
};

class JsonObject {
public:
    // Objects and arrays nested deeper than this make the reading fail.
    static constexpr int kMaxNestingDepth = 256;

    JsonObject();

    // The member keys in insertion order, each in its escaped form.
    WStringList keys;
    // Element i is the canonical value text of key i.
    WStringList values;
    // Flags and conversion letter of the number format of addDouble and addDoubleList.
    WString numberFlags;
    WString numberConversion;

    // Releases both lists and the two format texts (reset makes the object usable again).
    void destroy();
    // Empties both lists and restores the format ".15" / "g".
    void reset();
    void assign(const JsonObject &other);
    // Affects later addDouble and addDoubleList only.
    void setNumberFormat(WString flags, WString conversion);

    // Reads one object from pos and adds its members to those already held. On success pos stands
    // just after the closing brace; whatever follows is not read. On failure the members stored
    // before the fault stay.
    bool parse(const WString &text, std::size_t &pos);
    // The whole object: "{}" when empty, else one member per line with CR LF line ends.
    WString toText() const;

    static WString escape(const WString &text);
    static WString quoteText(const WString &text);
    static WString boolText(std::uint8_t flag);
    // The list layout of the list adders for element texts already formatted.
    static WString listText(const WStringList &elements);

    // Reader steps. skipBlanks is false when nothing but blanks (blank, tab, LF, CR) is left.
    static bool skipBlanks(const WString &text, std::size_t &pos);
    static bool readString(const WString &text, std::size_t &pos, WString &out);
    bool parseMember(const WString &text, std::size_t &pos);
    static bool parseValue(const WString &text, std::size_t &pos, JsonValue &out);

    // The first member whose key equals the escaped key, read into out. False (out kind None) for
    // an object without members, an absent key or a value text that does not read.
    bool getValue(const WString &key, JsonValue &out) const;

    // Adders: append the escaped key and the value text; false only when memory runs out, and then
    // the object is left as it was.
    bool addUnsigned(const WString &key, std::uint64_t value);
    bool addDouble(const WString &key, double value);
    bool addBool(const WString &key, std::uint8_t flag);
    bool addNull(const WString &key);
    bool addString(const WString &key, const WString &text);
    bool addDoubleList(const WString &key, const DoubleVector &list);
    bool addUnsignedList(const WString &key, const IndexVector &list);
    bool addBoolList(const WString &key, const ByteVector &list);
    bool addStringList(const WString &key, const WStringList &list);
    // Appends the escaped key with a value text taken as it stands (already canonical).
    bool addValueText(const WString &key, WString valueText);

private:
    bool parseAt(const WString &text, std::size_t &pos, int depth);
    bool parseMemberAt(const WString &text, std::size_t &pos, int depth);
    static bool parseValueAt(const WString &text, std::size_t &pos, JsonValue &out, int depth);
    static bool parseArray(const WString &text, std::size_t &pos, JsonValue &out, int depth);
    WString formatNumber(double value) const;
    bool storeValue(const WString &key, JsonValue &value);
};

// A value handed out by the value reader; only the payload of its kind is meaningful.
struct JsonValue {
    JsonValueKind kind = JsonValueKind::None;
    std::unique_ptr<JsonObject> object; // Object
    double number = 0;                  // Number
    std::uint8_t flag = 0;              // Boolean: 1 true, 0 false
    WString text;                       // String, escapes resolved
    DoubleVector numbers;               // NumberArray
    ByteVector flags;                   // BoolArray
    WStringList texts;                  // StringArray, escapes resolved

    // Drops the payload; the kind becomes None.
    void release();
};
