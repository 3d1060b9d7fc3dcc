/*
 * Holds a table of text cells with bold flags, merged rows, column widths, a current cell and a
 * selection, and tells listeners about changes. Cells and bold flags are parallel arrays stored
 * row by row, and at() turns a row and column into their shared index, throwing outside the grid.
 * Changes of size go through resize, insertRow or removeRow, which keep the arrays in step, then
 * call clampState and finally changed, so listeners see a consistent grid.
 */
#include "platform/grid.h"

#include <algorithm>
#include <stdexcept>

namespace quarvo {

Grid::Grid(int rows, int cols) {
    resize(rows, cols);
}

void Grid::setRows(int rows) {
    resize(rows, cols_);
}
void Grid::setCols(int cols) {
    resize(rows_, cols);
}

void Grid::resize(int rows, int cols) {
    // Checked before the cast below, which would turn a negative size into a huge one.
    if (rows < 0 || cols < 0)
        throw std::out_of_range("Grid: negative size");
    std::vector<std::string> cells(static_cast<std::size_t>(rows) * cols);
    std::vector<char> bold(cells.size(), 0);
    const int keepRows = std::min(rows, rows_), keepCols = std::min(cols, cols_);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c) {
            // The new index uses the new column count while at() still uses the old one, so cols_
            // may change only after this loop. Growing from 2 to 3 columns moves cell (1, 0) from
            // index 2 to 3.
            const std::size_t to = static_cast<std::size_t>(r) * cols + c;
            cells[to] = std::move(cells_[at(r, c)]);
            bold[to] = bold_[at(r, c)];
        }
    cells_ = std::move(cells);
    bold_ = std::move(bold);
    rows_ = rows;
    cols_ = cols;
    // Surviving rows and columns keep their merged flags and widths; added ones start at 0.
    merged_.resize(rows, 0);
    widths_.resize(cols, 0);
    clampState();
    changed();
}

void Grid::setFixedRows(int n) {
    fixedRows_ = std::clamp(n, 0, rows_);
    changed();
}

void Grid::setFixedCols(int n) {
    fixedCols_ = std::clamp(n, 0, cols_);
    changed();
}

std::size_t Grid::at(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        throw std::out_of_range("Grid: cell (" + std::to_string(row) + ", " + std::to_string(col) +
                                ") outside the grid");
    return static_cast<std::size_t>(row) * cols_ + col;
}

const std::string &Grid::text(int row, int col) const {
    return cells_[at(row, col)];
}

void Grid::setText(int row, int col, std::string text) {
    cells_[at(row, col)] = std::move(text);
    changed();
}

// A position equal to the row count appends. Missing cells stay empty and surplus ones are
// ignored.
void Grid::insertRow(int pos, const std::vector<std::string> &cells) {
    if (pos < 0 || pos > rows_)
        throw std::out_of_range("Grid: row insertion outside the grid");
    const auto offset = static_cast<std::ptrdiff_t>(pos) * cols_;
    cells_.insert(cells_.begin() + offset, cols_, std::string());
    bold_.insert(bold_.begin() + offset, cols_, 0);
    merged_.insert(merged_.begin() + pos, 0);
    // Counted before the cells are filled, or at() would reject an appended row.
    ++rows_;
    for (int c = 0; c < cols_ && c < static_cast<int>(cells.size()); ++c)
        cells_[at(pos, c)] = cells[c];
    clampState();
    changed();
}

void Grid::removeRow(int pos) {
    if (pos < 0 || pos >= rows_)
        throw std::out_of_range("Grid: row removal outside the grid");
    const auto offset = static_cast<std::ptrdiff_t>(pos) * cols_;
    cells_.erase(cells_.begin() + offset, cells_.begin() + offset + cols_);
    bold_.erase(bold_.begin() + offset, bold_.begin() + offset + cols_);
    merged_.erase(merged_.begin() + pos);
    --rows_;
    // The current cell and the selection keep their numbers, not their contents; they move only if
    // they now lie past the end.
    clampState();
    changed();
}

void Grid::clearText() {
    for (auto &cell : cells_)
        cell.clear();
    changed();
}

// Compares whole texts exactly. An unknown column gives -1 instead of an exception, and a negative
// start means the first row.
int Grid::findRow(int col, const std::string &text, int from) const {
    if (col < 0 || col >= cols_)
        return -1;
    for (int r = std::max(from, 0); r < rows_; ++r)
        if (cells_[at(r, col)] == text)
            return r;
    return -1;
}

void Grid::setCurrent(int row, int col) {
    // Called only for its range check, so a bad position throws before the current cell changes.
    at(row, col);
    row_ = row;
    col_ = col;
    changed();
}

// Takes the corners in either order and clamps instead of throwing: with 5 rows, rows 7 and 2
// select 2 to 4.
void Grid::setSelection(int row1, int col1, int row2, int col2) {
    const int maxRow = std::max(rows_ - 1, 0), maxCol = std::max(cols_ - 1, 0);
    sel_.row1 = std::clamp(std::min(row1, row2), 0, maxRow);
    sel_.row2 = std::clamp(std::max(row1, row2), 0, maxRow);
    sel_.col1 = std::clamp(std::min(col1, col2), 0, maxCol);
    sel_.col2 = std::clamp(std::max(col1, col2), 0, maxCol);
    changed();
}

bool Grid::rowMerged(int row) const {
    at(row, 0);
    return merged_[row] != 0;
}

void Grid::setRowMerged(int row, bool merged) {
    if (row < 0 || row >= rows_)
        throw std::out_of_range("Grid: row outside the grid");
    merged_[row] = merged;
    changed();
}

bool Grid::bold(int row, int col) const {
    return bold_[at(row, col)] != 0;
}

void Grid::setBold(int row, int col, bool bold) {
    bold_[at(row, col)] = bold;
    changed();
}

int Grid::colWidth(int col) const {
    if (col < 0 || col >= cols_)
        throw std::out_of_range("Grid: column outside the grid");
    return widths_[col];
}

void Grid::setColWidth(int col, int width) {
    // Called for its range check alone.
    colWidth(col);
    widths_[col] = width;
    changed();
}

int Grid::addListener(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    // Numbers are not reused, so removing a listener twice cannot hit a later one.
    return nextListener_++;
}

void Grid::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto &entry) { return entry.first == id; });
}

// Needs rows_ and cols_ already updated. Fixed counts may equal the size, but positions stop one
// below it, or at 0 in an empty grid.
void Grid::clampState() {
    const int maxRow = std::max(rows_ - 1, 0), maxCol = std::max(cols_ - 1, 0);
    fixedRows_ = std::min(fixedRows_, rows_);
    fixedCols_ = std::min(fixedCols_, cols_);
    row_ = std::clamp(row_, 0, maxRow);
    col_ = std::clamp(col_, 0, maxCol);
    sel_.row1 = std::clamp(sel_.row1, 0, maxRow);
    sel_.row2 = std::clamp(sel_.row2, 0, maxRow);
    sel_.col1 = std::clamp(sel_.col1, 0, maxCol);
    sel_.col2 = std::clamp(sel_.col2, 0, maxCol);
}

// Runs the listeners in the order added, within the changing call and even when the new value
// equals the old. A listener must not add or remove listeners here, as that would invalidate the
// loop.
void Grid::changed() {
    for (const auto &entry : listeners_)
        entry.second();
}

} // namespace quarvo
