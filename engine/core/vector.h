// The engine's flat vectors: DoubleVector, IndexVector (64-bit integers, -1 for none) and ByteVector
// (flags and masks). The numeric members at the bottom of the class exist for the element types named
// after it.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/wstring.h"

// Clang before 16 cannot match the explicit specializations in vector.cpp and matrix.cpp to a constrained
// member, so for it the members defined there lose their constraint (clang-tidy parses with it); GCC, which
// builds the programs, keeps the check.
#if defined(__clang__) && __clang_major__ < 16
#define QUARVO_REQUIRES(...)
#else
#define QUARVO_REQUIRES(...) requires __VA_ARGS__
#endif

namespace vector_detail {
// Sizes the storage to exactly n default elements; an unchanged size keeps the elements. On failure the
// storage is empty and the answer false.
template <class T> bool reallocate(std::vector<T> &items, std::size_t n) {
    if (n == items.size())
        return true;
    std::vector<T>().swap(items);
    try {
        items.resize(n);
    } catch (const std::bad_alloc &) {
        std::vector<T>().swap(items);
        return false;
    } catch (const std::length_error &) {
        std::vector<T>().swap(items);
        return false;
    }
    return true;
}
} // namespace vector_detail

template <class T> class Vector;

using DoubleVector = Vector<double>;
using IndexVector = Vector<std::int64_t>;
using ByteVector = Vector<std::uint8_t>;

namespace vector_detail {
template <class T>
concept Real = std::same_as<T, double>;
template <class T>
concept Index = std::same_as<T, std::int64_t>;
template <class T>
concept Byte = std::same_as<T, std::uint8_t>;
template <class T>
concept Sortable = Real<T> || Index<T>;
} // namespace vector_detail

// A vector of elements with an exact observable count. Spare capacity may be held internally so
// that repeated appends stay linear. No operation throws; a failed allocation shows in the result.
template <class T> class Vector {
public:
    using value_type = T;

    Vector() = default;
    Vector(std::initializer_list<T> init) {
        try {
            items_.assign(init.begin(), init.end());
        } catch (const std::bad_alloc &) {
            items_ = {};
        }
    }
    explicit Vector(std::vector<T> items) : items_(std::move(items)) {}
    // A copy that cannot be made leaves the new vector empty.
    Vector(const Vector &other) { assign(other); }
    Vector(Vector &&) noexcept = default;
    Vector &operator=(const Vector &other) {
        if (this != &other)
            assign(other);
        return *this;
    }
    Vector &operator=(Vector &&) noexcept = default;
    ~Vector() = default;

    std::size_t count() const { return items_.size(); }
    std::size_t size() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }

    T &operator[](std::size_t i) { return items_[i]; }
    const T &operator[](std::size_t i) const { return items_[i]; }
    T *data() { return items_.data(); }
    const T *data() const { return items_.data(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<T> &items() const { return items_; }

    friend bool operator==(const Vector &a, const Vector &b) { return a.items_ == b.items_; }

    // Sizes the vector to n elements. An unchanged count keeps the elements; otherwise the old
    // content is released and n zero elements are taken. On failure the vector is empty.
    bool allocate(std::size_t n) { return vector_detail::reallocate(items_, n); }

    void clear() { std::vector<T>().swap(items_); }

    // A new copy; empty when memory runs out.
    Vector copy() const { return Vector(*this); }

    // Becomes a copy of other; empty when memory runs out.
    bool assign(const Vector &other) {
        if (this == &other)
            return true;
        try {
            items_.assign(other.items_.begin(), other.items_.end());
        } catch (const std::bad_alloc &) {
            std::vector<T>().swap(items_);
            return false;
        }
        return true;
    }

    void fill(const T &value) { std::fill(items_.begin(), items_.end(), value); }

    // One new last element; unchanged on failure.
    bool append(const T &value) {
        try {
            items_.push_back(value);
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
        return true;
    }

    // The value becomes element p (p <= count); the later elements move up by one.
    bool insertAt(std::size_t p, const T &value) {
        if (p > items_.size())
            return false;
        try {
            items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(p), value);
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
        return true;
    }

    // The other's elements are placed before element p (p = count appends).
    bool insert(std::size_t p, const Vector &other) {
        if (p > items_.size())
            return false;
        if (other.isEmpty())
            return true;
        try {
            if (&other == this) {
                std::vector<T> copy = items_;
                items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(p), copy.begin(), copy.end());
            } else {
                items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(p), other.items_.begin(),
                              other.items_.end());
            }
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
        return true;
    }

    // Removes element p; the rest keep their order. A position beyond the end changes nothing.
    void removeAt(std::size_t p) {
        if (p < items_.size())
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(p));
    }

    // Copy of the elements a..b; b < a gives an empty vector. An end beyond the last element is
    // taken as the last element.
    Vector slice(std::size_t a, std::size_t b) const {
        Vector out;
        if (items_.empty() || b < a || a >= items_.size())
            return out;
        b = std::min(b, items_.size() - 1);
        try {
            out.items_.assign(items_.begin() + static_cast<std::ptrdiff_t>(a),
                              items_.begin() + static_cast<std::ptrdiff_t>(b + 1));
        } catch (const std::bad_alloc &) {
            out.clear();
        }
        return out;
    }

    // Copy of the elements 0..last.
    Vector head(std::size_t last) const { return slice(0, last); }

    // Element i of the result is element index[i] of this vector. An index outside the vector
    // (-1 included) gives an empty result.
    Vector gather(const Vector<std::int64_t> &index) const {
        Vector out;
        for (std::int64_t i : index)
            if (static_cast<std::uint64_t>(i) >= items_.size())
                return out;
        if (!out.allocate(index.count()))
            return out;
        for (std::size_t k = 0; k < index.count(); ++k)
            out.items_[k] = items_[static_cast<std::size_t>(index[k])];
        return out;
    }
    Vector select(const Vector<std::int64_t> &index) const { return gather(index); }

    // ---- Numeric operations (vector.cpp) ----

    // The values formatted as by numberToText, separated by single tabs, no line end.
    WString toTextRow() const QUARVO_REQUIRES(vector_detail::Real<T>);

    // Element-wise arithmetic with a scalar; each gives a new vector.
    Vector plus(double x) const QUARVO_REQUIRES(vector_detail::Real<T>);
    Vector minus(double x) const QUARVO_REQUIRES(vector_detail::Real<T>);
    Vector times(double x) const QUARVO_REQUIRES(vector_detail::Real<T>);
    // Every value times 1 / scale (the IP data scale, 1000 by default).
    Vector dividedByIpScale(double scale = 1000.0) const QUARVO_REQUIRES(vector_detail::Real<T>);
    static Vector scalarPlus(double x, Vector v) QUARVO_REQUIRES(vector_detail::Real<T>);
    static Vector scalarMinus(double x, Vector v) QUARVO_REQUIRES(vector_detail::Real<T>);
    static Vector scalarOver(double x, Vector v) QUARVO_REQUIRES(vector_detail::Real<T>);
    // this[i] += other[i] for every element both vectors have.
    void addInPlace(const Vector &other) QUARVO_REQUIRES(vector_detail::Real<T>);

    // Masks: one byte of 0 or 1 per element.
    // 1 where this[i] and other[i] differ (NaN differs from everything); 1 where other has no element.
    Vector<std::uint8_t> notEqualMask(const Vector &other) const QUARVO_REQUIRES(vector_detail::Real<T>);
    // 1 where the element differs from x (a NaN element differs).
    Vector<std::uint8_t> valueDiffersMask(double x) const QUARVO_REQUIRES(vector_detail::Real<T>);
    // 1 where the element is not -1 (the marker of an absent value).
    Vector<std::uint8_t> presentMask() const QUARVO_REQUIRES(vector_detail::Sortable<T>);
    // 1 where the element equals value in all 64 bits.
    Vector<std::uint8_t> valueMask(std::int64_t value) const QUARVO_REQUIRES(vector_detail::Index<T>);
    bool any() const QUARVO_REQUIRES(vector_detail::Byte<T>);
    // Positions of the non-zero bytes, ascending.
    Vector<std::int64_t> indicesOfSet() const QUARVO_REQUIRES(vector_detail::Byte<T>);
    Vector<std::int64_t> positions() const requires vector_detail::Byte<T> { return indicesOfSet(); }

    // Conversions. Values are truncated toward zero; NaN gives -1 and values outside the target
    // range saturate.
    Vector<std::int64_t> toIndexVector() const QUARVO_REQUIRES(vector_detail::Real<T>);
    Vector<std::int64_t> toSignedVector() const QUARVO_REQUIRES(vector_detail::Real<T>);
    // Copy with 1 subtracted from every element (0 becomes -1).
    Vector minusOne() const QUARVO_REQUIRES(vector_detail::Index<T>);

    // In place: a, a + step, a + step + step, ... (repeated addition), floor(|(b - a) / step|) + 1
    // values, or the single value a when a equals b. False (vector empty) when the count cannot be
    // made: a zero step, NaN arguments or too little memory.
    bool fillRange(double a, double b, double step) QUARVO_REQUIRES(vector_detail::Real<T>);
    // In place: n evenly spaced integers from a to b, read as unsigned numbers.
    bool linspace(std::int64_t a, std::int64_t b, std::size_t n) QUARVO_REQUIRES(vector_detail::Index<T>);

    // Heap sorts, ascending (index elements compared as unsigned, so -1 comes last). Not stable:
    // equal keys end in the order the heap sort leaves them. order receives, for every final
    // position, the position the element held before sorting.
    void sort() QUARVO_REQUIRES(vector_detail::Real<T>);
    bool sortWithOrder(Vector<std::int64_t> &order) QUARVO_REQUIRES(vector_detail::Sortable<T>);
    static Vector sorted(Vector v) QUARVO_REQUIRES(vector_detail::Index<T>);
    // Distinct values in the order of their first occurrence (exact equality).
    static Vector unique(Vector v) QUARVO_REQUIRES(vector_detail::Sortable<T>);
    // Position of the element closest to x; the earlier position wins a tie; 0 for an empty vector.
    std::size_t nearestIndex(double x) const QUARVO_REQUIRES(vector_detail::Real<T>);
    // Least-squares line of y over this vector; false for unequal lengths or a zero spread of x,
    // with both outputs 0.
    bool linearFit(const Vector &y, double &slope, double &intercept) const
        QUARVO_REQUIRES(vector_detail::Real<T>);

private:
    std::vector<T> items_;
};

// The element at i, or `absent` past the end: for the sets whose vectors may hold fewer elements than
// the set's count, which their writers read as far as they go.
template <class T> T elementOr(const Vector<T> &values, std::size_t i, std::type_identity_t<T> absent) {
    return i < values.count() ? values[i] : absent;
}

// The numeric members exist for these element types only (defined in vector.cpp).
template <> WString Vector<double>::toTextRow() const;
template <> Vector<double> Vector<double>::plus(double) const;
template <> Vector<double> Vector<double>::minus(double) const;
template <> Vector<double> Vector<double>::times(double) const;
template <> Vector<double> Vector<double>::dividedByIpScale(double) const;
template <> Vector<double> Vector<double>::scalarPlus(double, Vector<double>);
template <> Vector<double> Vector<double>::scalarMinus(double, Vector<double>);
template <> Vector<double> Vector<double>::scalarOver(double, Vector<double>);
template <> void Vector<double>::addInPlace(const Vector<double> &);
template <> Vector<std::uint8_t> Vector<double>::notEqualMask(const Vector<double> &) const;
template <> Vector<std::uint8_t> Vector<double>::valueDiffersMask(double) const;
template <> Vector<std::uint8_t> Vector<double>::presentMask() const;
template <> Vector<std::uint8_t> Vector<std::int64_t>::presentMask() const;
template <> Vector<std::uint8_t> Vector<std::int64_t>::valueMask(std::int64_t) const;
template <> bool Vector<std::uint8_t>::any() const;
template <> Vector<std::int64_t> Vector<std::uint8_t>::indicesOfSet() const;
template <> Vector<std::int64_t> Vector<double>::toIndexVector() const;
template <> Vector<std::int64_t> Vector<double>::toSignedVector() const;
template <> Vector<std::int64_t> Vector<std::int64_t>::minusOne() const;
template <> bool Vector<double>::fillRange(double, double, double);
template <> bool Vector<std::int64_t>::linspace(std::int64_t, std::int64_t, std::size_t);
template <> void Vector<double>::sort();
template <> bool Vector<double>::sortWithOrder(Vector<std::int64_t> &);
template <> bool Vector<std::int64_t>::sortWithOrder(Vector<std::int64_t> &);
template <> Vector<std::int64_t> Vector<std::int64_t>::sorted(Vector<std::int64_t>);
template <> Vector<double> Vector<double>::unique(Vector<double>);
template <> Vector<std::int64_t> Vector<std::int64_t>::unique(Vector<std::int64_t>);
template <> std::size_t Vector<double>::nearestIndex(double) const;
template <> bool Vector<double>::linearFit(const Vector<double> &, double &, double &) const;
