// Numeric operations on the engine's vectors and matrices beyond their own members (arithmetic with a
// scalar, masks, conversions, ranges, the heap sorts, distinct values, nearest value and line fit, which
// vector.h and matrix.h declare): interpolation, reading a list of numbers from a text, rows of formatted
// numbers, matrix columns, a sum rounded once and the element-wise operations of the inversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

// Piecewise-linear values of the polyline (x, y) at the queries, one per query. x must ascend;
// queries before x[1] use the first segment and queries beyond the last point the last one, so
// both ends extrapolate. Fewer than two points, no queries or fewer y than x give an empty result;
// none (std::nullopt) when the result cannot be held.
std::optional<DoubleVector> interpolateLinear(DoubleVector queries, DoubleVector x, DoubleVector y);

// Reads every number of the text into out, in order. Every character other than
// " 0123456789eE.,i+-TF" separates words; each word must read as one number. False at the first word
// that does not (out keeps the values before it); a text without words gives true and no values.
bool parseNumberText(WString text, DoubleVector &out);

// How reading a list of numbers from a text ended.
enum class NumberListRead { Read, NotANumber, OutOfMemory };
// As parseNumberText, telling a word that gives no number from memory running out.
NumberListRead readNumberText(WString text, DoubleVector &out);
// Every character that cannot be part of a number text (" 0123456789eE.,i+-TF") becomes a blank.
WString keepNumberCharacters(WString text);
// The words of the text (split as parseNumberText splits them), each converted by
// convert(word, value), appended in order to out, which is emptied first.
template <class T, class Convert>
NumberListRead readNumberWords(WString text, Vector<T> &out, Convert convert) {
    out.clear();
    text = keepNumberCharacters(std::move(text));
    std::size_t pos = 0;
    for (;;) {
        WString word = text.nextToken(u' ', pos);
        if (word.isEmpty())
            return NumberListRead::Read;
        T value{};
        if (!convert(word, value))
            return NumberListRead::NotANumber;
        if (!out.append(value))
            return NumberListRead::OutOfMemory;
    }
}

// out becomes every value formatted by formatDouble with the flags and the conversion, one tab
// between two values and no line end; "DEF" stands for the flags "15" and for the conversion "f".
void formatNumberRow(WString &out, const DoubleVector &values, const WString &flags,
                     const WString &conversion);

// The values of column c, one per row (empty when c is not a column).
template <class T> Vector<T> matrixColumn(const Matrix<T> &matrix, std::size_t c) {
    return matrix.column(c);
}

// Writes v into column c (element r into row r) when its length equals the row count; otherwise
// nothing changes and the result is false.
template <class T> bool setMatrixColumn(Matrix<T> &matrix, std::size_t c, const Vector<T> &v) {
    if (c >= matrix.columns() || v.count() != matrix.rows())
        return false;
    for (std::size_t r = 0; r < matrix.rows(); ++r)
        matrix(r, c) = v[r];
    return true;
}

// A sum of finite doubles rounded once, at the end: the nearest double to the exact sum (ties to even),
// so the same bits whatever order the terms are added in, and the plain sum's bits wherever that sum
// lost nothing to rounding. The terms are kept as non-overlapping partial sums, at most one per range of
// exponents that a double spans, which a fixed array holds.
class ExactSum {
public:
    void add(double value);
    double value() const;

private:
    static constexpr std::size_t kMostPartials = 64;
    double partials_[kMostPartials] = {};
    std::size_t count_ = 0;
};

// ---- Element-wise vector operations of the inversion ----
// Each answers no vector at all (std::nullopt) when an operand is too short or the result cannot be
// held, so that a short result never passes for a whole one.

// a[i] + b[i] for every i below count(a); the result has the length of b (its later elements are
// those of b). None when b is shorter than a.
std::optional<DoubleVector> addVectors(const DoubleVector &a, const DoubleVector &b);
// a[i] x b[i]; the length of a. None when b is shorter than a.
std::optional<DoubleVector> multiplyVectors(const DoubleVector &a, const DoubleVector &b);
// a[i] / b[i] (a zero divisor gives an infinity or NaN); the length of a. None when b is shorter
// than a.
std::optional<DoubleVector> divideVectors(const DoubleVector &a, const DoubleVector &b);
// x v[i] for every element.
std::optional<DoubleVector> scaleVector(double x, const DoubleVector &v);
// a[i] = a[i] x b[i], then a; a stays unchanged when b is shorter than a.
DoubleVector &multiplyInPlace(DoubleVector &a, const DoubleVector &b);
// a[i] = a[i] / b[i], then a; a stays unchanged when b is shorter than a.
DoubleVector &divideInPlace(DoubleVector &a, const DoubleVector &b);

// a takes the content of b and b the former content of a (lengths included).
template <class T> void swapVectors(Vector<T> &a, Vector<T> &b) {
    std::swap(a, b);
}

// One byte per element of v: 1 where v[i] equals k (as a double) exactly, else 0 (NaN gives 0).
// None when memory runs out.
std::optional<ByteVector> equalMask(const DoubleVector &v, std::int32_t k);

// A copy of s. The two further texts are the width/precision and conversion texts that the number
// counterpart (formatDouble) uses; a text has no number format, so they are dropped unread.
WString copyText(const WString &s, WString flags, WString conversion);
