// Grid: the text table behind every grid control of the interactive programs.
//
// Cells hold text and are addressed by (row, column), both counted from 0. The first fixedRows() rows and
// fixedCols() columns are headers that a view shows as fixed; they are ordinary cells for logic code. A grid
// has one current cell and one selected range (rows and columns counted inclusively) that always lies inside
// the grid. Rows can carry a merge flag (a view joins adjacent equal cells of such a row) and cells a bold
// flag.
//
// Every operation keeps the grid consistent: shrinking clamps the current cell and the selection, inserting
// and removing rows keep the current cell on the same index (clamped). Addressing a cell outside the grid
// throws std::out_of_range, so a fault in the calling logic never writes somewhere else.
//
// Views register a listener and are told after every change; the model does not know any widget.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quarvo {

class Grid {
public:
    struct Range {
        int row1 = 0, col1 = 0, row2 = 0, col2 = 0; // inclusive, row1 <= row2 and col1 <= col2
    };
    using Listener = std::function<void()>;

    explicit Grid(int rows = 0, int cols = 0);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Resizing keeps the text of the cells that stay; new cells are empty.
    void setRows(int rows);
    void setCols(int cols);
    void resize(int rows, int cols);

    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    void setFixedRows(int n); // clamped to 0..rows()
    void setFixedCols(int n);

    const std::string &text(int row, int col) const;
    void setText(int row, int col, std::string text);
    // Text of the current cell.
    const std::string &text() const { return text(row_, col_); }
    void setText(std::string text) { setText(row_, col_, std::move(text)); }

    // Inserts an empty row before `pos` (pos == rows() appends) with the given leading cell texts (extra
    // texts are ignored). Row flags of the new row are cleared.
    void insertRow(int pos, const std::vector<std::string> &cells = {});
    void removeRow(int pos);
    // Empties every cell's text; keeps sizes and flags.
    void clearText();

    // First row at or after `from` whose cell in `col` equals `text` exactly; -1 when none.
    int findRow(int col, const std::string &text, int from = 0) const;

    int row() const { return row_; }
    int col() const { return col_; }
    void setCurrent(int row, int col); // throws std::out_of_range outside the grid
    void setRow(int row) { setCurrent(row, col_); }
    void setCol(int col) { setCurrent(row_, col); }

    const Range &selection() const { return sel_; }
    void setSelection(int row1, int col1, int row2, int col2); // corners in any order, clamped to the grid

    bool rowMerged(int row) const;
    void setRowMerged(int row, bool merged);
    bool bold(int row, int col) const;
    void setBold(int row, int col, bool bold);

    int colWidth(int col) const; // view hint, 0 when unset
    void setColWidth(int col, int width);

    int addListener(Listener listener);
    void removeListener(int id);

private:
    std::size_t at(int row, int col) const;
    void clampState();
    void changed();

    int rows_ = 0, cols_ = 0;
    int fixedRows_ = 0, fixedCols_ = 0;
    int row_ = 0, col_ = 0;
    Range sel_;
    std::vector<std::string> cells_; // row-major
    std::vector<char> bold_;         // row-major, parallel to cells_
    std::vector<char> merged_;       // per row
    std::vector<int> widths_;        // per column
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

} // namespace quarvo
