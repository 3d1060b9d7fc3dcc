// Row-major matrices (IndexMatrix, DoubleMatrix), lists of matrices and of index vectors, and the
// text table of a configuration block.
//
// Element (row r, column c) of a matrix is element c + r x columns in storage order, and a row is
// contiguous. Internally a row may be followed by spare slots (the row stride exceeds the column
// count) so that appending columns one by one stays linear; every operation below sees the exact
// shape and storage order. Raw contiguous storage is reached through the non-const data(), which
// drops the spare slots first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

namespace matrix_detail {
// a x b, false when the product does not fit.
inline bool multiply(std::size_t a, std::size_t b, std::size_t &out) {
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
        return false;
    out = a * b;
    return true;
}
// The stride to grow to when `needed` columns no longer fit: at least half as much again.
inline std::size_t grownStride(std::size_t current, std::size_t needed) {
    std::size_t grown = current + current / 2 + 1;
    return std::max(needed, grown < current ? needed : grown);
}
} // namespace matrix_detail

template <class T> class Matrix {
public:
    using value_type = T;

    Matrix() = default;
    // A copy that cannot be made leaves the new matrix empty (0 x 0).
    Matrix(const Matrix &other) { copyFrom(other); }
    Matrix(Matrix &&other) noexcept { takeFrom(other); }
    Matrix &operator=(const Matrix &other) {
        if (this != &other) {
            Matrix tmp(other);
            swap(tmp);
        }
        return *this;
    }
    Matrix &operator=(Matrix &&other) noexcept {
        if (this != &other) {
            clear();
            takeFrom(other);
        }
        return *this;
    }
    ~Matrix() = default;

    std::size_t columns() const { return cols_; }
    std::size_t rows() const { return rows_; }
    // Number of elements: columns x rows.
    std::size_t count() const { return cols_ * rows_; }
    bool isEmpty() const { return cols_ == 0 || rows_ == 0 || store_.empty(); }
    bool hasData() const { return !isEmpty(); }

    T &operator()(std::size_t r, std::size_t c) { return store_[c + r * stride_]; }
    const T &operator()(std::size_t r, std::size_t c) const { return store_[c + r * stride_]; }
    T &at(std::size_t r, std::size_t c) { return store_[c + r * stride_]; }
    const T &at(std::size_t r, std::size_t c) const { return store_[c + r * stride_]; }
    // Element i in storage order (c + r x columns).
    T &operator[](std::size_t i) { return store_[physical(i)]; }
    const T &operator[](std::size_t i) const { return store_[physical(i)]; }
    // The columns() contiguous values of row r.
    T *rowData(std::size_t r) { return store_.data() + r * stride_; }
    const T *rowData(std::size_t r) const { return store_.data() + r * stride_; }
    // All elements contiguous in storage order.
    T *data() {
        compact();
        return store_.data();
    }

    friend bool operator==(const Matrix &a, const Matrix &b) {
        if (a.cols_ != b.cols_ || a.rows_ != b.rows_)
            return false;
        for (std::size_t r = 0; r < a.rows_; ++r)
            if (!std::equal(a.rowData(r), a.rowData(r) + a.cols_, b.rowData(r)))
                return false;
        return true;
    }

    void swap(Matrix &other) noexcept {
        store_.swap(other.store_);
        std::swap(cols_, other.cols_);
        std::swap(rows_, other.rows_);
        std::swap(stride_, other.stride_);
    }

    // Sizes the matrix to columns x rows. An unchanged element count keeps the elements in storage
    // order (they then read in the new shape); otherwise the matrix holds zeros. On failure the
    // matrix is empty with shape 0 x 0.
    bool allocate(std::size_t columns, std::size_t rows) {
        std::size_t n = 0;
        if (!matrix_detail::multiply(columns, rows, n)) {
            clear();
            return false;
        }
        if (n == count()) {
            compact();
        } else {
            decltype(store_)().swap(store_);
            try {
                store_.resize(n);
            } catch (const std::bad_alloc &) {
                clear();
                return false;
            } catch (const std::length_error &) {
                clear();
                return false;
            }
        }
        cols_ = columns;
        rows_ = rows;
        stride_ = columns;
        return true;
    }

    void clear() {
        decltype(store_)().swap(store_);
        cols_ = rows_ = stride_ = 0;
    }

    Matrix copy() const { return Matrix(*this); }

    // Takes the other's shape and values; empty (0 x 0) when memory runs out.
    bool assign(const Matrix &other) {
        if (this == &other)
            return true;
        if (!allocate(other.cols_, other.rows_))
            return false;
        copyValues(other);
        return true;
    }

    // Copies every value of an other matrix of the same shape (of a different shape, the values
    // that both shapes hold).
    void copyValues(const Matrix &other) {
        if (this == &other)
            return;
        std::size_t rows = std::min(rows_, other.rows_);
        std::size_t cols = std::min(cols_, other.cols_);
        for (std::size_t r = 0; r < rows; ++r)
            std::copy(other.rowData(r), other.rowData(r) + cols, rowData(r));
    }

    void fill(const T &value) {
        for (std::size_t r = 0; r < rows_; ++r)
            std::fill(rowData(r), rowData(r) + cols_, value);
    }

    // Columns 0..c of rows r0..r1 (ends beyond the matrix are taken as its last column or row).
    Matrix rowBlock(std::size_t c, std::size_t r0, std::size_t r1) const {
        Matrix out;
        if (isEmpty() || r1 < r0 || r0 >= rows_)
            return out;
        c = std::min(c, cols_ - 1);
        r1 = std::min(r1, rows_ - 1);
        if (!out.allocate(c + 1, r1 - r0 + 1))
            return out;
        for (std::size_t r = r0; r <= r1; ++r)
            std::copy(rowData(r), rowData(r) + c + 1, out.rowData(r - r0));
        return out;
    }
    // Columns 0..c of rows 0..r.
    Matrix head(std::size_t c, std::size_t r) const { return rowBlock(c, 0, r); }

    // The values of row r, one per column.
    Vector<T> row(std::size_t r) const {
        Vector<T> out;
        if (r >= rows_ || !out.allocate(cols_))
            return out;
        std::copy(rowData(r), rowData(r) + cols_, out.data());
        return out;
    }
    // The values of column c, one per row.
    Vector<T> column(std::size_t c) const {
        Vector<T> out;
        if (c >= cols_ || !out.allocate(rows_))
            return out;
        for (std::size_t r = 0; r < rows_; ++r)
            out[r] = (*this)(r, c);
        return out;
    }
    // All elements row by row (storage order).
    Vector<T> flatten() const {
        Vector<T> out;
        if (!out.allocate(count()))
            return out;
        for (std::size_t r = 0; r < rows_; ++r)
            std::copy(rowData(r), rowData(r) + cols_, out.data() + r * cols_);
        return out;
    }
    // All elements column by column: column 0 from row 0 down, then column 1, ...
    Vector<T> toColumnMajor() const {
        Vector<T> out;
        if (!out.allocate(count()))
            return out;
        std::size_t k = 0;
        for (std::size_t c = 0; c < cols_; ++c)
            for (std::size_t r = 0; r < rows_; ++r)
                out[k++] = (*this)(r, c);
        return out;
    }

    // One new last column taking v[r] for each row r (extra values ignored). A matrix without data
    // becomes 1 column of count(v) rows holding v. False, and unchanged, when v is too short or
    // memory runs out.
    bool appendColumn(const Vector<T> &v) {
        if (!hasData())
            return replaceBy(v, 1, v.count());
        if (v.count() < rows_)
            return false;
        if (cols_ == stride_ && !regrow(matrix_detail::grownStride(stride_, cols_ + 1)))
            return false;
        for (std::size_t r = 0; r < rows_; ++r)
            (*this)(r, cols_) = v[r];
        ++cols_;
        return true;
    }

    // One new last row taking v[c] for each column c (extra values ignored). A matrix without
    // data becomes count(v) columns of 1 row.
    bool appendRow(Vector<T> v) {
        if (!hasData())
            return replaceBy(v, v.count(), 1);
        if (v.count() < cols_)
            return false;
        try {
            store_.resize(store_.size() + stride_);
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
        std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(cols_), rowData(rows_));
        ++rows_;
        return true;
    }

    // The other's columns after this matrix's columns, taking the other's rows 0..rows-1. A matrix
    // without data becomes a copy of the other. False, and unchanged, when the other has fewer
    // rows or memory runs out.
    bool appendColumns(const Matrix &other) {
        if (&other == this) {
            Matrix self(*this);
            if (self.count() != count())
                return false;
            return appendColumns(self);
        }
        if (!hasData()) {
            Matrix tmp(other);
            if (tmp.count() != other.count())
                return false;
            swap(tmp);
            return true;
        }
        std::size_t extra = other.cols_;
        if (extra == 0)
            return true;
        if (other.rows_ < rows_)
            return false;
        if (cols_ + extra > stride_ && !regrow(matrix_detail::grownStride(stride_, cols_ + extra)))
            return false;
        for (std::size_t r = 0; r < rows_; ++r)
            std::copy(other.rowData(r), other.rowData(r) + extra, rowData(r) + cols_);
        cols_ += extra;
        return true;
    }

    // One line per column: the column's values, each formatted as by numberToText and followed by
    // a tab, then CR LF.
    WString toText() const requires vector_detail::Real<T> {
        std::u16string text;
        for (std::size_t c = 0; c < cols_; ++c) {
            for (std::size_t r = 0; r < rows_; ++r) {
                text += numberToText((*this)(r, c)).units();
                text += u'\t';
            }
            text += u"\r\n";
        }
        return WString(std::move(text));
    }

    // ---- Numeric operations (matrix.cpp) ----
    // In place, every element minus x.
    void subtractInPlace(double x) QUARVO_REQUIRES(vector_detail::Real<T>);
    // m - x and x + m, element by element, in the shape of m.
    static Matrix minus(Matrix m, double x) QUARVO_REQUIRES(vector_detail::Real<T>);
    static Matrix scalarPlus(Matrix m, double x) QUARVO_REQUIRES(vector_detail::Real<T>);

private:
    std::size_t physical(std::size_t i) const {
        if (stride_ == cols_)
            return i;
        return (i % cols_) + (i / cols_) * stride_;
    }

    // Drops the spare slots after each row, in place.
    void compact() {
        if (stride_ == cols_)
            return;
        for (std::size_t r = 1; r < rows_; ++r)
            std::copy(store_.begin() + static_cast<std::ptrdiff_t>(r * stride_),
                      store_.begin() + static_cast<std::ptrdiff_t>(r * stride_ + cols_),
                      store_.begin() + static_cast<std::ptrdiff_t>(r * cols_));
        store_.resize(cols_ * rows_);
        store_.shrink_to_fit();
        stride_ = cols_;
    }

    // Moves the rows into new storage whose rows hold newStride slots.
    bool regrow(std::size_t newStride) {
        std::size_t n = 0;
        if (!matrix_detail::multiply(newStride, rows_, n))
            return false;
        decltype(store_) grown;
        try {
            grown.resize(n);
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
        for (std::size_t r = 0; r < rows_; ++r)
            std::copy(rowData(r), rowData(r) + cols_, grown.data() + r * newStride);
        store_.swap(grown);
        stride_ = newStride;
        return true;
    }

    bool replaceBy(const Vector<T> &v, std::size_t columns, std::size_t rows) {
        decltype(store_) values;
        try {
            values.assign(v.begin(), v.end());
        } catch (const std::bad_alloc &) {
            return false;
        }
        store_.swap(values);
        cols_ = columns;
        rows_ = rows;
        stride_ = columns;
        return true;
    }

    void copyFrom(const Matrix &other) {
        std::size_t n = other.count();
        try {
            store_.resize(n);
        } catch (const std::bad_alloc &) {
            return;
        }
        for (std::size_t r = 0; r < other.rows_; ++r)
            std::copy(other.rowData(r), other.rowData(r) + other.cols_, store_.data() + r * other.cols_);
        cols_ = other.cols_;
        rows_ = other.rows_;
        stride_ = other.cols_;
    }

    void takeFrom(Matrix &other) noexcept {
        store_ = std::move(other.store_);
        cols_ = std::exchange(other.cols_, 0);
        rows_ = std::exchange(other.rows_, 0);
        stride_ = std::exchange(other.stride_, 0);
        other.store_.clear();
    }

    // rows_ x stride_ slots, on large pages where the matrix is large: the fields, the element matrices
    // and the band that the solvers and products stream through
    std::vector<T, LargePageAllocator<T>> store_;
    std::size_t cols_ = 0;
    std::size_t rows_ = 0;
    std::size_t stride_ = 0; // slots per row, at least cols_
};

using IndexMatrix = Matrix<std::int64_t>;
using DoubleMatrix = Matrix<double>;

template <> void Matrix<double>::subtractInPlace(double);
template <> Matrix<double> Matrix<double>::minus(Matrix<double>, double);
template <> Matrix<double> Matrix<double>::scalarPlus(Matrix<double>, double);

// A list of containers: every element is made empty when the list is sized and released with it.
template <class T> class ContainerList {
public:
    using value_type = T;

    std::size_t count() const { return items_.size(); }
    std::size_t size() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    T &operator[](std::size_t i) { return items_[i]; }
    const T &operator[](std::size_t i) const { return items_[i]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // n elements, all empty; an unchanged count keeps the elements. False and an empty list when
    // memory runs out.
    bool allocate(std::size_t n) { return vector_detail::reallocate(items_, n); }

    void clear() { std::vector<T>().swap(items_); }

    // Each element takes the other's element; the list takes the other's count first. An empty
    // other empties this list.
    bool copyElements(const ContainerList &other) {
        if (this == &other)
            return true;
        if (other.isEmpty()) {
            clear();
            return true;
        }
        if (!allocate(other.count()))
            return false;
        for (std::size_t i = 0; i < items_.size(); ++i)
            items_[i] = other.items_[i];
        return true;
    }

    // Copies of the elements a..b; b < a gives an empty list.
    ContainerList slice(std::size_t a, std::size_t b) const {
        ContainerList out;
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

    // Element i of the result is a copy of element index[i]; an index outside the list gives an
    // empty result.
    ContainerList gather(const IndexVector &index) const {
        ContainerList out;
        for (std::int64_t i : index)
            if (static_cast<std::uint64_t>(i) >= items_.size())
                return out;
        try {
            out.items_.reserve(index.count());
            for (std::int64_t i : index)
                out.items_.push_back(items_[static_cast<std::size_t>(i)]);
        } catch (const std::bad_alloc &) {
            out.clear();
        }
        return out;
    }
    ContainerList select(const IndexVector &index) const { return gather(index); }

    // The item becomes the first or the last element; unchanged on failure.
    bool prepend(T item) {
        try {
            items_.insert(items_.begin(), std::move(item));
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }
    bool append(T item) {
        try {
            items_.push_back(std::move(item));
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

private:
    std::vector<T> items_;
};

using MatrixList = ContainerList<DoubleMatrix>;
using IndexVectorList = ContainerList<IndexVector>;

inline void destroyMatrixList(MatrixList &list) {
    list.clear();
}

// A table of texts in the matrix layout: cell (row r, column c) is cell c + r x columns. Like the
// matrices it may keep spare cells after each row while it grows column by column.
class StringTable {
public:
    StringTable() = default;
    StringTable(const StringTable &other);
    StringTable(StringTable &&other) noexcept;
    StringTable &operator=(const StringTable &other);
    StringTable &operator=(StringTable &&other) noexcept;
    ~StringTable() = default;

    std::size_t columns() const { return cols_; }
    std::size_t rows() const { return rows_; }
    bool isEmpty() const { return cols_ == 0 || rows_ == 0 || cells_.isEmpty(); }
    bool hasData() const { return !isEmpty(); }

    WString &cell(std::size_t r, std::size_t c) { return cells_[c + r * stride_]; }
    const WString &cell(std::size_t r, std::size_t c) const { return cells_[c + r * stride_]; }
    // The texts of column c, one per row.
    WStringList column(std::size_t c) const;
    // All cells in storage order, without spare cells.
    const WStringList &cells();

    // columns x rows cells; an unchanged cell count keeps the cells. False and an empty 0 x 0
    // table when memory runs out.
    bool allocate(std::size_t columns, std::size_t rows);
    void clear();
    // Cell (i, c) becomes text i for every row i. False, and nothing changes, when the list's count
    // differs from the rows or c is not a column.
    bool setColumn(std::size_t c, const WStringList &texts);
    // One new last column taking texts[r] for each row r. A table without data becomes 1 column
    // of count(texts) rows. False, and unchanged, when texts is too short or memory runs out.
    bool appendColumn(const WStringList &texts);

private:
    void compact();
    bool regrow(std::size_t newStride);

    WStringList cells_; // rows_ x stride_ cells
    std::size_t cols_ = 0;
    std::size_t rows_ = 0;
    std::size_t stride_ = 0;
};
