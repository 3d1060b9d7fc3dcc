// Value checks of configuration keys, and the list texts of the configuration format.
//
// Every check takes the key (used only in its message), the value text exactly as the reader cut it
// (blanks kept) and an output. It converts the text and tests it against its value rule (the rules and
// their bounds are keyrules', engine/config/rules); on success it fills the output and gives true, on
// refusal it writes one ERR line, the refusal's words followed by the key, and gives false. A scalar output
// is written only on success. A check never stores anything in the settings.
//
// Reals are read as the first number after optional blanks (1,6 gives 1, 12abc gives 12); a real too
// large for a double is no number. Real lists are read word by word after every character other than
// " 0123456789eE.,i+-TF" has become a blank; each word must give one number.
//
// Integers (counts, columns, codes, flags) are words split at blanks, tabs, line ends and commas, as the
// main program splits them; a scalar is the first word of its value. Each word must be a decimal number in
// whole (a sign, digits, a '.' fraction, an e or E exponent of at most ten digits) that is whole and within
// the 64-bit range: 4e2 gives 400, while 4.7 and 1e308 are refused, never cut, and words such as 1d3, &H10,
// 12abc, abc or nan, which the main program reads as other numbers or none, are no number.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/config/rules/keyrules.h"
#include "engine/core/matrix.h"
#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// The ERR line of a refusal: its engine words, then the key.
void logRefusal(keyrules::Refusal refusal, const WString &key);

// ---- Words of numbers ----
// The word as a whole number: a decimal word whose value is whole and within the 64-bit range (3.0 and 3e0
// give 3); false for any other word, out then unchanged. Integer cells of the data blocks are read so.
bool wholeNumberOfWord(std::u16string_view word, std::int64_t &out);

// ---- Checks by a key's rule ----
// The value read by the rule: a scalar integer rule fills an integer (a flag rule: true for 1), a scalar
// real rule a real, an integer list rule an integer list, a real list rule a real list. For
// BoundaryCodes the output always holds 6 codes (a missing sixth code is 2).
bool parseByRule(keyrules::ValueRule rule, const WString &key, const WString &value, std::int64_t &out);
bool parseByRule(keyrules::ValueRule rule, const WString &key, const WString &value, double &out);
bool parseByRule(keyrules::ValueRule rule, const WString &key, const WString &value, bool &out);
bool parseByRule(keyrules::ValueRule rule, const WString &key, const WString &value, DoubleVector &out);
bool parseByRule(keyrules::ValueRule rule, const WString &key, const WString &value, IndexVector &out);

// ---- The checks of the rules by name ----
// Each is parseByRule with the rule of its name (PositiveInteger, ..., NonNegativeIntegerList); a list rule
// takes an empty or blank value as an empty list unless its rule asks for a count.
bool parsePositiveInteger(const WString &key, const WString &value, std::int64_t &out);
bool parseNonNegativeInteger(const WString &key, const WString &value, std::int64_t &out);
bool parseNumber(const WString &key, const WString &value, double &out);
bool parsePositiveNumber(const WString &key, const WString &value, double &out);
bool parseRelaxationFactor(const WString &key, const WString &value, double &out);
// The number as written in the file (counted from 1), or -1.
bool parseColumnIndex(const WString &key, const WString &value, std::int64_t &out);
bool parseYesNoFlag(const WString &key, const WString &value, bool &out);
bool parseUsedFlag(const WString &key, const WString &value, bool &out);
bool parseNumberList(const WString &key, const WString &value, DoubleVector &out);
bool parsePositiveNumberList(const WString &key, const WString &value, DoubleVector &out);
bool parseNonEmptyPositiveNumberList(const WString &key, const WString &value, DoubleVector &out);
bool parseBoundsList(const WString &key, const WString &value, DoubleVector &out);
bool parseBoundaryCodes(const WString &key, const WString &value, IndexVector &out);
bool parsePositiveIntegerList(const WString &key, const WString &value, IndexVector &out);
bool parseNonNegativeIntegerList(const WString &key, const WString &value, IndexVector &out);

// ---- Other values ----
// Words split at blanks, tabs, CR and LF; never refuses.
bool parseWordList(const WString &key, const WString &value, WStringList &out);

// An anomaly: x min, x max, y min, y max, z min, z max, value and, in the borehole form, a radius.
// Seven numbers: box becomes one column of 8 (a flat-grid flag of 0, then the seven numbers) and
// borehole is left alone. Eight numbers (only when borehole is given): borehole becomes one column
// of the eight numbers and box is left alone; the borehole must have a positive radius and extend
// along exactly one axis.
bool parseAnomalyBox(const WString &key, const WString &value, DoubleMatrix &box, DoubleMatrix *borehole);

// ---- List texts ----
// The blank-separated words of text, each read as a signed 64-bit integer, appended to out (emptied
// first); characters that cannot belong to a number separate words. False at the first word that
// gives no integer (out keeps the values before it); an empty or blank text gives true.
bool parseIntegerListText(WString text, IndexVector &out);
// As parseIntegerListText, telling a word that gives no integer from memory running out.
NumberListRead readIntegerListText(WString text, IndexVector &out);
// Each element by formatInteger, one tab between two elements; "DEF" and "DEF" give unsigned
// decimal.
WString formatIntegerList(const IndexVector &values, WString flags, WString conversion);
// The elements in order, one tab between two of them.
WString formatTextList(const WStringList &values, WString flags, WString conversion);
