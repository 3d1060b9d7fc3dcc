/*
 * Keeps a JSON object as two parallel lists, escaped keys and the JSON text of their values, and
 * converts between these, whole documents and typed values. Adders turn a value into text and
 * append it through addValueText(); toText() joins the pairs. Parsing runs the other way:
 * parseAt() walks the members, parseValueAt() reads one value into a JsonValue, and storeValue()
 * hands it to the adders. The readers share a position that moves through the text, and mostly
 * want one more unit after what they read. Parsing and adding report exhausted memory as false.
 */
#include "engine/core/json.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Shared by the constructor and reset(), so that a reset object writes numbers like a new one;
// destroy() leaves both empty instead.
const char16_t kDefaultFlags[] = u".15";
const char16_t kDefaultConversion[] = u"g";

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isNumberChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

// Moves past the literal word when the text holds it at pos; at least one character must follow.
bool readLiteral(const std::u16string &t, std::size_t &pos, const char16_t *word) {
    std::size_t p = pos;
    for (; *word; ++word, ++p)
        if (p >= t.size() || t[p] != *word)
            return false;
    if (p >= t.size())
        return false;
    pos = p;
    return true;
}

// Key and value go out as they are: the key was escaped when it was added and the value is already
// JSON text.
void appendMember(std::u16string &out, const WString &key, const WString &value, bool last) {
    out += u'"';
    out += key.units();
    out += u"\": ";
    out += value.units();
    out += last ? u"\r\n" : u",\r\n";
}

} // namespace

// Kind None also stands for a null that was read, so it is the reader's return value, not the
// kind, that tells null from a failure.
void JsonValue::release() {
    kind = JsonValueKind::None;
    object.reset();
    number = 0;
    flag = 0;
    text.clear();
    numbers.clear();
    flags.clear();
    texts.clear();
}

JsonObject::JsonObject()
    : numberFlags(std::u16string(kDefaultFlags)), numberConversion(std::u16string(kDefaultConversion)) {}

void JsonObject::destroy() {
    keys.clear();
    values.clear();
    numberFlags.clear();
    numberConversion.clear();
}

void JsonObject::reset() {
    keys.clear();
    values.clear();
    numberFlags = WString(std::u16string(kDefaultFlags));
    numberConversion = WString(std::u16string(kDefaultConversion));
}

void JsonObject::assign(const JsonObject &other) {
    if (this == &other)
        return;
    keys.assign(other.keys);
    values.assign(other.values);
    numberFlags.assign(other.numberFlags);
    numberConversion.assign(other.numberConversion);
}

// Touches only numbers added from now on; those already held were turned into text when they were
// added.
void JsonObject::setNumberFormat(WString flags, WString conversion) {
    numberFlags = std::move(flags);
    numberConversion = std::move(conversion);
}

// ---- Text form ----

WString JsonObject::escape(const WString &text) {
    // Serves keys and texts alike: a/b"c becomes a\/b\"c.
    const std::u16string &in = text.units();
    std::u16string out;
    out.reserve(in.size() + in.size() / 8 + 2);
    for (char16_t c : in) {
        char16_t letter = 0;
        switch (c) {
        case u'"':
            letter = u'"';
            break;
        case u'\\':
            letter = u'\\';
            break;
        case u'/':
            letter = u'/';
            break;
        case 8:
            letter = u'b';
            break;
        case 12:
            letter = u'f';
            break;
        case 10:
            letter = u'n';
            break;
        case 13:
            letter = u'r';
            break;
        case 9:
            letter = u't';
            break;
        default:
            break;
        }
        if (letter) {
            out += u'\\';
            out += letter;
        } else {
            out += c;
        }
    }
    return WString(std::move(out));
}

WString JsonObject::quoteText(const WString &text) {
    std::u16string out = u"\"";
    out += escape(text).units();
    out += u'"';
    return WString(std::move(out));
}

WString JsonObject::boolText(std::uint8_t flag) {
    return WString(flag ? "true" : "false");
}

WString JsonObject::listText(const WStringList &elements) {
    // The elements must be JSON text already, strings with their quotes. Each goes on a line of
    // its own after a tab, with a comma behind all but the last.
    if (elements.isEmpty())
        return WString("[]");
    std::size_t size = 6;
    for (const WString &e : elements)
        size += e.length() + 4;
    std::u16string out;
    out.reserve(size);
    out += u'[';
    for (std::size_t i = 0; i < elements.count(); ++i) {
        out += u"\r\n\t";
        out += elements[i].units();
        if (i + 1 < elements.count())
            out += u',';
    }
    out += u"\r\n\t]";
    return WString(std::move(out));
}

// Without keys the text is "{}"; an empty text means that memory ran out.
WString JsonObject::toText() const {
    if (keys.isEmpty())
        return WString("{}");
    try {
        // 4 for the braces and the first CR LF; 7 per member for two quotes, colon, blank, comma,
        // CR and LF. A single member a with the value 1 reserves 4 + 1 + 1 + 7 = 13 units and uses
        // 12, as the last comma is left out.
        std::size_t size = 4;
        for (std::size_t i = 0; i < keys.count(); ++i)
            size += keys[i].length() + (i < values.count() ? values[i].length() : 0) + 7;
        std::u16string out;
        out.reserve(size);
        out += u"{\r\n";
        for (std::size_t i = 0; i < keys.count(); ++i)
            appendMember(out, keys[i], i < values.count() ? values[i] : WString(), i + 1 == keys.count());
        out += u'}';
        return WString(std::move(out));
    } catch (const std::bad_alloc &) {
        return WString();
    } catch (const std::length_error &) {
        return WString();
    }
}

// ---- Reader ----

bool JsonObject::skipBlanks(const WString &text, std::size_t &pos) {
    // True means that t[pos] exists and is not blank, which callers rely on when they index right
    // after the call.
    const std::u16string &t = text.units();
    while (pos < t.size() && isBlank(t[pos]))
        ++pos;
    return pos < t.size();
}

// Undoes escape(). Besides an unclosed string it refuses one whose closing quote ends the text,
// though out is set by then.
bool JsonObject::readString(const WString &text, std::size_t &pos, WString &out) {
    const std::u16string &t = text.units();
    if (!skipBlanks(text, pos) || t[pos] != u'"')
        return false;
    ++pos;
    std::u16string s;
    for (;;) {
        if (pos >= t.size())
            return false;
        char16_t c = t[pos++];
        if (c == u'"')
            break;
        if (c == u'\\') {
            if (pos >= t.size())
                return false;
            // The unit after a backslash is taken here, so an escaped quote never reaches the test
            // that ends the string.
            c = t[pos++];
            switch (c) {
            case u'b':
                c = 8;
                break;
            case u'f':
                c = 12;
                break;
            case u'n':
                c = 10;
                break;
            case u'r':
                c = 13;
                break;
            case u't':
                c = 9;
                break;
            default: // the unit stands for itself
                break;
            }
        }
        s += c;
    }
    out = WString(std::move(s));
    return pos < t.size();
}

// Adds to the members already held and does not clear them first. After a failure, the members
// read up to that point stay in the object.
bool JsonObject::parse(const WString &text, std::size_t &pos) {
    try {
        return parseAt(text, pos, 1);
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
}

bool JsonObject::parseMember(const WString &text, std::size_t &pos) {
    try {
        return parseMemberAt(text, pos, 1);
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
}

bool JsonObject::parseValue(const WString &text, std::size_t &pos, JsonValue &out) {
    try {
        // Depth 0, as no object or array is open yet; parse() and parseMember() start at 1, for
        // the object itself.
        return parseValueAt(text, pos, out, 0);
    } catch (const std::bad_alloc &) {
        out.release();
        return false;
    } catch (const std::length_error &) {
        out.release();
        return false;
    }
}

// depth counts the objects and arrays open around the one being read, itself included.
bool JsonObject::parseAt(const WString &text, std::size_t &pos, int depth) {
    const std::u16string &t = text.units();
    // The recursion goes one level deeper for each nested container, so this limit bounds the
    // stack that a text can use.
    if (depth > kMaxNestingDepth || t.empty() || pos >= t.size())
        return false;
    if (!skipBlanks(text, pos) || t[pos] != u'{')
        return false;
    if (++pos >= t.size())
        return false;
    for (;;) {
        if (!skipBlanks(text, pos))
            return false;
        // Ends an empty object, and also one whose last member has a comma after it: {"a": 1,} is
        // accepted.
        if (t[pos] == u'}') {
            ++pos;
            return true;
        }
        if (!parseMemberAt(text, pos, depth))
            return false;
        if (!skipBlanks(text, pos))
            return false;
        // Unlike the ']' of an array, this brace may be the last unit of the text. A nested object
        // still needs something after it, which parseMemberAt() or parseArray() checks.
        if (t[pos] == u'}') {
            ++pos;
            return true;
        }
        if (t[pos] != u',')
            return false;
        if (++pos >= t.size())
            return false;
        if (!skipBlanks(text, pos))
            return false;
    }
}

bool JsonObject::parseMemberAt(const WString &text, std::size_t &pos, int depth) {
    const std::u16string &t = text.units();
    // Anything but a key is left to the caller, which accepts only a comma or a closing brace.
    if (pos >= t.size() || t[pos] != u'"')
        return true;
    WString key;
    if (!readString(text, pos, key))
        return false;
    if (!skipBlanks(text, pos) || t[pos] != u':')
        return false;
    if (++pos >= t.size())
        return false;
    if (!skipBlanks(text, pos))
        return false;
    // Read whole before it is stored, so a broken value leaves no member behind.
    JsonValue value;
    if (!parseValueAt(text, pos, value, depth))
        return false;
    if (!storeValue(key, value))
        return false;
    return skipBlanks(text, pos);
}

// Sends the value back through the adders, so it is held as newly written text rather than as it
// stood in the source: a number takes this object's number format and a nested object the layout
// of toText(). A key met twice is added twice.
bool JsonObject::storeValue(const WString &key, JsonValue &value) {
    switch (value.kind) {
    case JsonValueKind::Object:
        return addValueText(key, value.object ? value.object->toText() : WString("{}"));
    case JsonValueKind::Number:
        return addDouble(key, value.number);
    case JsonValueKind::Boolean:
        return addBool(key, value.flag);
    case JsonValueKind::None:
        return addNull(key);
    case JsonValueKind::String:
        return addString(key, value.text);
    case JsonValueKind::NumberArray:
        return addDoubleList(key, value.numbers);
    case JsonValueKind::BoolArray:
        return addBoolList(key, value.flags);
    case JsonValueKind::StringArray:
        return addStringList(key, value.texts);
    }
    return false;
}

// depth counts the containers open around the value.
bool JsonObject::parseValueAt(const WString &text, std::size_t &pos, JsonValue &out, int depth) {
    // Kind stays None until a value has been read whole, so a failed read leaves no kind set.
    out.release();
    const std::u16string &t = text.units();
    if (!skipBlanks(text, pos))
        return false;
    char16_t c = t[pos];
    if (c == u'"') {
        if (!readString(text, pos, out.text))
            return false;
        out.kind = JsonValueKind::String;
        return true;
    }
    if (c == u'{') {
        auto nested = std::make_unique<JsonObject>();
        if (!nested->parseAt(text, pos, depth + 1))
            return false;
        out.object = std::move(nested);
        out.kind = JsonValueKind::Object;
        return true;
    }
    if (c == u'[')
        return parseArray(text, pos, out, depth + 1);
    if (c == u't' || c == u'f') {
        bool isTrue = c == u't';
        if (!readLiteral(t, pos, isTrue ? u"true" : u"false"))
            return false;
        out.flag = isTrue ? 1 : 0;
        out.kind = JsonValueKind::Boolean;
        return true;
    }
    if (c == u'n')
        return readLiteral(t, pos, u"null"); // kind None, already set
    // A number must have a unit after it: "12" at the very end of the text is refused, "12 " is
    // read. pos moves only once the run has been converted.
    std::size_t end = pos;
    while (end < t.size() && isNumberChar(t[end]))
        ++end;
    if (end == pos || end >= t.size())
        return false;
    WString run(t.substr(pos, end - pos));
    if (!run.toDouble(out.number))
        return false;
    pos = end;
    out.kind = JsonValueKind::Number;
    return true;
}

// Enters with pos on '['. The first number, boolean or string fixes the kind of the whole array,
// so [1, "a"] fails at the second element: NumberArray is set and StringArray would be needed.
bool JsonObject::parseArray(const WString &text, std::size_t &pos, JsonValue &out, int depth) {
    const std::u16string &t = text.units();
    if (depth > kMaxNestingDepth)
        return false;
    if (++pos >= t.size())
        return false;
    if (t[pos] == u']') {
        ++pos;
        return pos < t.size();
    }
    JsonValueKind kind = JsonValueKind::None;
    JsonValue element;
    for (;;) {
        if (!skipBlanks(text, pos) || !parseValueAt(text, pos, element, depth))
            return false;
        JsonValueKind k = element.kind;
        if (k == JsonValueKind::Number || k == JsonValueKind::Boolean || k == JsonValueKind::String) {
            JsonValueKind arrayKind = k == JsonValueKind::Number    ? JsonValueKind::NumberArray
                                      : k == JsonValueKind::Boolean ? JsonValueKind::BoolArray
                                                                    : JsonValueKind::StringArray;
            if (kind == JsonValueKind::None)
                kind = arrayKind;
            else if (kind != arrayKind)
                return false;
            bool stored = k == JsonValueKind::Number    ? out.numbers.append(element.number)
                          : k == JsonValueKind::Boolean ? out.flags.append(element.flag)
                                                        : out.texts.append(std::move(element.text));
            if (!stored)
                return false;
        }
        if (!skipBlanks(text, pos))
            return false;
        if (t[pos] == u',') {
            if (++pos >= t.size())
                return false;
            continue;
        }
        if (t[pos] != u']')
            return false;
        ++pos;
        if (pos >= t.size())
            return false;
        out.kind = kind;
        return true;
    }
}

// Reads the stored text anew at each call. When a key was added more than once the first one
// counts, and an unreadable value ends the search instead of passing on to the next.
bool JsonObject::getValue(const WString &key, JsonValue &out) const {
    out.release();
    if (keys.isEmpty())
        return false;
    try {
        // Keys are held escaped, so a/b has to be looked up as a\/b.
        WString wanted = escape(key);
        for (std::size_t i = 0; i < keys.count(); ++i) {
            if (!keys[i].equals(wanted))
                continue;
            if (i >= values.count())
                return false;
            // The added blank gives the reader the character it needs after the last value.
            std::u16string t;
            t.reserve(values[i].length() + 1);
            t = values[i].units();
            t += u' ';
            std::size_t pos = 0;
            if (parseValueAt(WString(std::move(t)), pos, out, 0))
                return true;
            out.release();
            return false;
        }
    } catch (const std::bad_alloc &) {
        out.release();
    } catch (const std::length_error &) {
        out.release();
    }
    return false;
}

// ---- Adders ----

WString JsonObject::formatNumber(double value) const {
    return formatDouble(value, numberFlags, numberConversion);
}

// The adders below all end here. valueText is stored as it is and must be JSON text by itself;
// plain text belongs in addString(), which quotes it. An existing key is not replaced.
bool JsonObject::addValueText(const WString &key, WString valueText) {
    try {
        if (!keys.append(escape(key)))
            return false;
        if (!values.append(std::move(valueText))) {
            // Without this, each later value would sit one place before its key.
            keys.removeAt(keys.count() - 1);
            return false;
        }
        return true;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    // keys and values stay in step: the key goes again when its value could not follow it.
    if (keys.count() > values.count())
        keys.removeAt(keys.count() - 1);
    return false;
}

bool JsonObject::addUnsigned(const WString &key, std::uint64_t value) {
    try {
        return addValueText(key, formatInteger(value, WString(), WString("I64u")));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool JsonObject::addDouble(const WString &key, double value) {
    try {
        // The argument is built before addValueText() enters its own try block, so running out of
        // memory while formatting needs a catch here; the other adders do the same.
        return addValueText(key, formatNumber(value));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool JsonObject::addBool(const WString &key, std::uint8_t flag) {
    try {
        return addValueText(key, boolText(flag));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool JsonObject::addNull(const WString &key) {
    try {
        return addValueText(key, WString("null"));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool JsonObject::addString(const WString &key, const WString &text) {
    try {
        return addValueText(key, quoteText(text));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

namespace {

// Formats into a list of full size and passes it to listText(); out is set only when the list
// could be allocated. An empty list gives "[]".
template <class List, class Format> bool buildList(const List &list, Format format, WString &out) {
    WStringList elements;
    if (!elements.allocate(list.count()))
        return false;
    for (std::size_t i = 0; i < list.count(); ++i)
        elements[i] = format(list[i]);
    out = JsonObject::listText(elements);
    return true;
}

} // namespace

bool JsonObject::addDoubleList(const WString &key, const DoubleVector &list) {
    try {
        WString text;
        if (!buildList(
                list, [this](double v) { return formatNumber(v); }, text))
            return false;
        return addValueText(key, std::move(text));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool JsonObject::addUnsignedList(const WString &key, const IndexVector &list) {
    try {
        WString text;
        // The cast makes a negative entry a large number: -1 is passed on as 18446744073709551615.
        if (!buildList(
                list, [](std::int64_t v) { return formatUnsigned(static_cast<std::uint64_t>(v)); }, text))
            return false;
        return addValueText(key, std::move(text));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool JsonObject::addBoolList(const WString &key, const ByteVector &list) {
    try {
        WString text;
        // Bytes other than 0 are all written as true, so the byte's own value is not kept: a 2 is
        // read back as 1.
        if (!buildList(
                list, [](std::uint8_t v) { return boolText(v); }, text))
            return false;
        return addValueText(key, std::move(text));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool JsonObject::addStringList(const WString &key, const WStringList &list) {
    try {
        WString text;
        // Quoting also escapes, so a quote within an element does not end it early when the list
        // is read again.
        if (!buildList(
                list, [](const WString &v) { return quoteText(v); }, text))
            return false;
        return addValueText(key, std::move(text));
    } catch (const std::bad_alloc &) {
        return false;
    }
}
