// Typed reading of parameter-file members. Each getter looks the key up in the object, converts the
// value into its destination and returns true when the destination was filled; on false the
// destination is unchanged, except after a failing string element of an array (list getters),
// which leaves the list empty.
//
// Besides the JSON kind matching its type, each number or flag getter accepts a string that spells
// the value. The integer-list getters read a string as a number-list text: words separated by
// blanks, tabs, CR or LF, each a number n, a range a:b (steps of 1 toward b) or a:s:b (steps of |s|
// toward b, a zero s counting as 1). Words that do not read are skipped and never make the getter
// fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/json.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// The most values one number-list text may give: a text whose values would take the list beyond it
// is refused as a whole.
inline constexpr std::size_t kMaxNumberListValues = 10'000'000;

// A boolean, or a string decided by its first letter T, F, t or f.
bool getBool(const JsonObject &object, const WString &key, bool &out);
bool getBool(const JsonObject &object, const WString &key, std::uint8_t &out);

// A number truncated toward zero: values in [0, 2^64) give their integer part, negative values down
// to -2^63 give the two's-complement pattern of their integer part (-1 gives the largest value).
// Out of that range the result saturates: 2^64 and above (and +inf) give the largest value, below
// -2^63 (and -inf) give the pattern of -2^63; NaN gives the largest value (the marker of none), as
// DoubleVector::toIndexVector does. A string is read as an unsigned decimal.
bool getUnsigned(const JsonObject &object, const WString &key, std::uint64_t &out);

// A number, or a string read as a real number.
bool getDouble(const JsonObject &object, const WString &key, double &out);

// A string only, escapes resolved.
bool getText(const JsonObject &object, const WString &key, WString &out);

// An array of numbers (truncated toward zero), an array of strings each read as one unsigned
// number, or a number-list text whose values are appended (negative parts do not read). A text that
// would give more than kMaxNumberListValues values fails with one ERR line naming the key and the
// limit.
bool getUnsignedList(const JsonObject &object, const WString &key, IndexVector &out);
// As getUnsignedList with signed values; negative parts of a number-list text are allowed.
bool getSignedList(const JsonObject &object, const WString &key, IndexVector &out);

// An array of booleans, or an array of strings each read as a flag.
bool getBoolList(const JsonObject &object, const WString &key, ByteVector &out);

enum class NumberListResult { Read, TooLong, NoMemory };

// Appends the values of a number-list text to out. TooLong when they would take out beyond
// kMaxNumberListValues, NoMemory when memory runs out; out is then unchanged. Writes no line.
NumberListResult appendNumberList(const WString &text, bool allowNegative, IndexVector &out);

// Reads the parameter file named by a command word into one object; on failure the console line
// "Can't load the file: " and the normalised path.
bool readParameterFile(const WString &pathWord, JsonObject &object);
