/*
 * Implements the text table and the scalar arithmetic on matrices of doubles. The table keeps its
 * rows one after another in a single list, and stride_ may exceed cols_ so that a new column can
 * land in spare cells. appendColumn widens the rows through regrow once the spare cells are used
 * up. cells, and allocate when the cell count stays the same, call compact first because they
 * depend on gapless storage order.
 */
#include "engine/core/matrix.h"

#include <new>
#include <utility>

// The copy is packed: it asks for cols_ x rows_ cells and takes none of the source's spare ones.
// The counts are set last, so either failure leaves a 0 x 0 table.
StringTable::StringTable(const StringTable &other) {
    std::size_t n = other.cols_ * other.rows_;
    if (!cells_.allocate(n))
        return;
    try {
        for (std::size_t r = 0; r < other.rows_; ++r)
            for (std::size_t c = 0; c < other.cols_; ++c)
                cells_[c + r * other.cols_] = other.cell(r, c);
    } catch (const std::bad_alloc &) {
        cells_.clear();
        return;
    }
    cols_ = other.cols_;
    rows_ = other.rows_;
    stride_ = other.cols_;
}

StringTable::StringTable(StringTable &&other) noexcept
    : cells_(std::move(other.cells_)), cols_(std::exchange(other.cols_, 0)),
      rows_(std::exchange(other.rows_, 0)), stride_(std::exchange(other.stride_, 0)) {
    other.cells_.clear();
}

StringTable &StringTable::operator=(const StringTable &other) {
    if (this != &other) {
        // A copy that runs out of memory is an empty table, and the move then makes this one empty
        // too.
        StringTable tmp(other);
        *this = std::move(tmp);
    }
    return *this;
}

StringTable &StringTable::operator=(StringTable &&other) noexcept {
    if (this != &other) {
        cells_ = std::move(other.cells_);
        other.cells_.clear();
        cols_ = std::exchange(other.cols_, 0);
        rows_ = std::exchange(other.rows_, 0);
        stride_ = std::exchange(other.stride_, 0);
    }
    return *this;
}

WStringList StringTable::column(std::size_t c) const {
    WStringList out;
    if (c >= cols_ || !out.allocate(rows_))
        return out;
    for (std::size_t r = 0; r < rows_; ++r)
        out[r] = cell(r, c);
    return out;
}

const WStringList &StringTable::cells() {
    // The reference is to the table's own list, so a later appendColumn can bring spare cells back
    // into it.
    compact();
    return cells_;
}

void StringTable::compact() {
    if (stride_ == cols_)
        return;
    // Rows move down in place (a cell never moves up), then the spare cells at the end go; nothing
    // is allocated, so this cannot fail.
    for (std::size_t r = 1; r < rows_; ++r)
        for (std::size_t c = 0; c < cols_; ++c)
            cells_[c + r * cols_] = std::move(cells_[c + r * stride_]);
    while (cells_.count() > cols_ * rows_)
        cells_.removeAt(cells_.count() - 1);
    stride_ = cols_;
}

bool StringTable::regrow(std::size_t newStride) {
    std::size_t n = 0;
    if (!matrix_detail::multiply(newStride, rows_, n))
        return false;
    WStringList grown;
    if (!grown.allocate(n))
        return false;
    // Cells move only once the new list exists, so a failed regrow leaves the table as it was.
    for (std::size_t r = 0; r < rows_; ++r)
        for (std::size_t c = 0; c < cols_; ++c)
            grown[c + r * newStride] = std::move(cell(r, c));
    cells_ = std::move(grown);
    stride_ = newStride;
    return true;
}

bool StringTable::allocate(std::size_t columns, std::size_t rows) {
    std::size_t n = 0;
    if (!matrix_detail::multiply(columns, rows, n)) {
        clear();
        return false;
    }
    if (n == cols_ * rows_) {
        // Rows must close up while cols_ still holds the old width. From 1000 x 3 to 3000 x 1, old
        // cell (1, 0) then reads as cell (0, 1000).
        compact();
    } else {
        cells_.clear();
        if (!cells_.allocate(n)) {
            clear();
            return false;
        }
    }
    cols_ = columns;
    rows_ = rows;
    stride_ = columns;
    return true;
}

void StringTable::clear() {
    cells_.clear();
    cols_ = rows_ = stride_ = 0;
}

bool StringTable::setColumn(std::size_t c, const WStringList &texts) {
    if (texts.count() != rows_ || c >= cols_)
        return false;
    WStringList copy;
    try {
        // Copying can fail but the moves below work on finished texts, so the column changes
        // completely or not at all.
        copy = texts;
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (std::size_t r = 0; r < rows_; ++r)
        cell(r, c) = std::move(copy[r]);
    return true;
}

bool StringTable::appendColumn(const WStringList &texts) {
    bool replace = !hasData();
    if (!replace && texts.count() < rows_)
        return false;
    // The new cells are copied first so that a failure leaves the table as it was.
    std::size_t n = replace ? texts.count() : rows_;
    WStringList column;
    if (!column.allocate(n))
        return false;
    try {
        for (std::size_t r = 0; r < n; ++r)
            column[r] = texts[r];
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (replace) {
        cells_ = std::move(column);
        cols_ = 1;
        rows_ = n;
        stride_ = 1;
        return true;
    }
    // Strides run 1, 2, 4, 7, 11, 17. After this step stride_ exceeds cols_, so column cols_ names
    // spare cells rather than the start of the next row.
    if (cols_ == stride_ && !regrow(matrix_detail::grownStride(stride_, cols_ + 1)))
        return false;
    for (std::size_t r = 0; r < rows_; ++r)
        cell(r, cols_) = std::move(column[r]);
    ++cols_;
    return true;
}

// ---- Numeric operations ----

template <> void Matrix<double>::subtractInPlace(double x) {
    for (std::size_t r = 0; r < rows_; ++r)
        for (std::size_t c = 0; c < cols_; ++c)
            (*this)(r, c) -= x;
}

template <> Matrix<double> Matrix<double>::minus(Matrix<double> m, double x) {
    // m is a copy of the argument, so the caller's matrix keeps its values.
    m.subtractInPlace(x);
    return m;
}

template <> Matrix<double> Matrix<double>::scalarPlus(Matrix<double> m, double x) {
    for (std::size_t r = 0; r < m.rows(); ++r)
        for (std::size_t c = 0; c < m.columns(); ++c)
            m(r, c) = x + m(r, c);
    return m;
}
