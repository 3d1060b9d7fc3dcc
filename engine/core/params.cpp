/*
 * Reads typed parameters out of a JSON object: each getter looks up a key, accepts the value kinds
 * that suit its type, mostly including a string that it converts, and answers false for a missing
 * key or an unsuitable value. The integer lists of both signs go through getIndexList, which hands
 * a text to appendNumberList, which in turn expands it word by word with readWord. Unsigned values
 * travel in the signed elements of an IndexVector as the same 64 bits. readParameterFile fills the
 * object and so comes before the getters.
 */
#include "engine/core/params.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/messages.h"

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// The same rules as DoubleVector::toIndexVector, for one value.
std::uint64_t truncateToUnsigned(double x) {
    // The largest 64-bit integer has no double of its own and would round to 2^64, so the bound is
    // the power itself, compared with >=. Converting a double outside the target's range is
    // undefined, which is why the limits are tested before the casts.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(x) || x >= kTwoTo64)
        return kMaxU64;
    double t = std::trunc(x);
    if (t >= 0)
        return static_cast<std::uint64_t>(t);
    if (t < -kTwoTo63)
        return std::uint64_t{1} << 63;
    // A negative value goes through the signed type to get its two's complement bits: -1.7 is cut
    // to -1 and becomes 2^64 - 1.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
}

// Negating in unsigned arithmetic also works for the smallest value, whose magnitude 2^63 has no
// signed counterpart.
std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

enum class WordResult { Read, Unreadable, TooLong };

// Reads the colon-separated parts of one word into values. Unreadable when a part does not read or
// the word has no part; TooLong when its values would make the list longer than the limit.
WordResult readWord(const WString &word, bool allowNegative, std::size_t already,
                    std::vector<std::int64_t> &values) {
    std::int64_t parts[3] = {0, 0, 0};
    std::size_t count = 0;
    std::size_t pos = 0;
    for (;;) {
        WString part = word.nextToken(u':', pos);
        if (part.isEmpty())
            break;
        std::int64_t v = 0;
        // This covers the step as well: "9:-4:1" is refused in an unsigned list although the sign
        // of a step has no effect.
        if (!part.toSigned(v) || (!allowNegative && v < 0))
            return WordResult::Unreadable;
        // Parts after the third must still read, but their values are dropped.
        if (count < 3)
            parts[count] = v;
        ++count;
    }
    if (count == 0)
        return WordResult::Unreadable;
    std::int64_t a = parts[0];
    // One part is a single value, two are first and last, three are first, step and last: "1:2:9"
    // gives 1, 3, 5, 7, 9.
    std::int64_t b = count == 1 ? a : count == 2 ? parts[1] : parts[2];
    std::uint64_t step = count >= 3 ? magnitude(parts[1]) : 1;
    // A step of zero would divide by zero below, so it counts as 1.
    if (step == 0)
        step = 1;
    // The two ends alone set the direction: "9:4:1" counts down to 9, 5, 1.
    bool up = a < b;
    // Unsigned differences are exact for any two 64-bit values.
    std::uint64_t span = up ? static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a)
                            : static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
    // Rounding down leaves out a last value that the step does not hit: "1:2:8" has a span of 7,
    // so 3 steps, and ends at 7.
    std::uint64_t steps = span / step;
    // The first test keeps steps + 1 from wrapping round to 0 for the widest span. Both come
    // before any memory is reserved, so a huge range costs nothing.
    if (steps >= kMaxNumberListValues || already + steps + 1 > kMaxNumberListValues)
        return WordResult::TooLong;
    std::uint64_t start = static_cast<std::uint64_t>(a);
    std::size_t needed = values.size() + static_cast<std::size_t>(steps) + 1;
    // Reserving just what is needed would reallocate at nearly every word; at least doubling keeps
    // the copying in proportion to the final length.
    if (needed > values.capacity())
        values.reserve(std::max(needed, 2 * values.capacity()));
    // The product and the sum wrap modulo 2^64, and the cast back to signed gives the right value
    // for negative ranges too.
    for (std::uint64_t k = 0; k <= steps; ++k)
        values.push_back(static_cast<std::int64_t>(up ? start + k * step : start - k * step));
    return WordResult::Read;
}

// An array of numbers, an array of strings, or a number-list text into an integer list.
bool getIndexList(const JsonObject &object, const WString &key, IndexVector &out, bool isSigned) {
    JsonValue value;
    if (!object.getValue(key, value))
        return false;
    switch (value.kind) {
    case JsonValueKind::NumberArray: {
        IndexVector converted = isSigned ? value.numbers.toSignedVector() : value.numbers.toIndexVector();
        // A different count marks a failed conversion; out has not been touched by then.
        if (converted.count() != value.numbers.count())
            return false;
        out = std::move(converted);
        return true;
    }
    case JsonValueKind::StringArray:
        // From here the former content of out is gone, and a text that does not convert leaves out
        // empty.
        if (!out.allocate(value.texts.count()))
            return false;
        for (std::size_t i = 0; i < value.texts.count(); ++i) {
            bool ok;
            if (isSigned) {
                std::int64_t v = 0;
                ok = value.texts[i].toSigned(v);
                out[i] = v;
            } else {
                std::uint64_t v = 0;
                ok = value.texts[i].toUnsigned(v);
                out[i] = static_cast<std::int64_t>(v);
            }
            if (!ok) {
                out.clear();
                return false;
            }
        }
        return true;
    case JsonValueKind::String:
        // Unlike the two array kinds, a text is appended to what out already holds.
        switch (appendNumberList(value.text, isSigned, out)) {
        case NumberListResult::Read:
            return true;
        case NumberListResult::TooLong:
            logError(WString("Error: Only up to ") + formatUnsigned(kMaxNumberListValues) +
                     WString(" values allowed for ") + key);
            return false;
        case NumberListResult::NoMemory:
            return false;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

// The values gather in a separate list and reach out only at the end, so a list that turns out too
// long leaves out unchanged.
NumberListResult appendNumberList(const WString &text, bool allowNegative, IndexVector &out) {
    try {
        WStringList words;
        text.splitWords(words);
        std::vector<std::int64_t> values;
        for (const WString &word : words) {
            std::size_t before = values.size();
            // The limit counts what out held before as well as the values gathered so far.
            switch (readWord(word, allowNegative, out.count() + before, values)) {
            case WordResult::Read:
                break;
            case WordResult::Unreadable:
                // The bad word is skipped and reading goes on: "5 -1 7" without negative values
                // gives 5 and 7.
                values.resize(before);
                break;
            case WordResult::TooLong:
                return NumberListResult::TooLong;
            }
        }
        if (out.isEmpty()) {
            out = IndexVector(std::move(values));
            return NumberListResult::Read;
        }
        return out.insert(out.count(), IndexVector(std::move(values))) ? NumberListResult::Read
                                                                       : NumberListResult::NoMemory;
    } catch (const std::bad_alloc &) {
        return NumberListResult::NoMemory;
    } catch (const std::length_error &) {
        // std::vector throws this when asked for more elements than it can ever hold, which the
        // caller sees as lack of memory.
        return NumberListResult::NoMemory;
    }
}

bool getBool(const JsonObject &object, const WString &key, bool &out) {
    JsonValue value;
    if (!object.getValue(key, value))
        return false;
    if (value.kind == JsonValueKind::Boolean) {
        out = value.flag != 0;
        return true;
    }
    if (value.kind == JsonValueKind::String)
        return value.text.toBool(out);
    return false;
}

bool getBool(const JsonObject &object, const WString &key, std::uint8_t &out) {
    // The local flag keeps out unchanged when the read fails.
    bool flag = false;
    if (!getBool(object, key, flag))
        return false;
    out = flag ? 1 : 0;
    return true;
}

bool getUnsigned(const JsonObject &object, const WString &key, std::uint64_t &out) {
    JsonValue value;
    if (!object.getValue(key, value))
        return false;
    if (value.kind == JsonValueKind::Number) {
        // A number is never refused here: 2.9 gives 2, and NaN or anything from 2^64 up gives the
        // largest value.
        out = truncateToUnsigned(value.number);
        return true;
    }
    if (value.kind == JsonValueKind::String)
        return value.text.toUnsigned(out);
    return false;
}

bool getDouble(const JsonObject &object, const WString &key, double &out) {
    JsonValue value;
    if (!object.getValue(key, value))
        return false;
    if (value.kind == JsonValueKind::Number) {
        out = value.number;
        return true;
    }
    if (value.kind == JsonValueKind::String)
        return value.text.toDouble(out);
    return false;
}

bool getText(const JsonObject &object, const WString &key, WString &out) {
    JsonValue value;
    // Numbers and flags are not turned into text; they count as missing.
    if (!object.getValue(key, value) || value.kind != JsonValueKind::String)
        return false;
    out = std::move(value.text);
    return true;
}

bool getUnsignedList(const JsonObject &object, const WString &key, IndexVector &out) {
    return getIndexList(object, key, out, /*isSigned=*/false);
}

bool getSignedList(const JsonObject &object, const WString &key, IndexVector &out) {
    return getIndexList(object, key, out, /*isSigned=*/true);
}

bool getBoolList(const JsonObject &object, const WString &key, ByteVector &out) {
    JsonValue value;
    if (!object.getValue(key, value))
        return false;
    if (value.kind == JsonValueKind::BoolArray) {
        out = std::move(value.flags);
        return true;
    }
    if (value.kind != JsonValueKind::StringArray)
        return false;
    if (!out.allocate(value.texts.count()))
        return false;
    for (std::size_t i = 0; i < value.texts.count(); ++i) {
        bool flag = false;
        // One unreadable text discards the whole list, so a caller gets no half-filled one.
        if (!value.texts[i].toBool(flag)) {
            out.clear();
            return false;
        }
        out[i] = flag ? 1 : 0;
    }
    return true;
}

bool readParameterFile(const WString &pathWord, JsonObject &object) {
    FilePath path(pathWord);
    WString text;
    std::size_t pos = 0;
    // Emptied before the file is read, so a file that cannot be read leaves no parameters of an
    // earlier one behind.
    object.reset();
    // Parsing is tried only after a successful read, and both failures give the same message.
    if (!readTextFile(text, path) || !object.parse(text, pos)) {
        printConsole(WString("Can't load the file: ") + path.text());
        return false;
    }
    return true;
}
