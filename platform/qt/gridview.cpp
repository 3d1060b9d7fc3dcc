/*
 * Shows a Grid in a Qt table and carries the user's selection back to it. Grid changes are
 * gathered into one queued refresh, which reloads the model, then sets spans, column widths,
 * scroll position and selection. Mouse and key events run the other way: the anchor and Qt's
 * current index become the grid's current cell and selection, with syncing_ set so that these
 * writes queue no refresh. The grid must outlive the view, whose destructor still calls it.
 */
#include "platform/qt/gridview.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace quarvo {

// Cell contents are read live from the grid, but the row and column counts are those of the last
// reload(), so Qt sees a stable shape until the reset announces a new one.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(Grid &grid, QObject *parent) : QAbstractTableModel(parent), grid_(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : cols_; }

    QVariant data(const QModelIndex &index, int role) const override {
        const int r = index.row(), c = index.column();
        // The grid may have shrunk since the last reload. If it went from 5 rows to 3, Qt can
        // still ask for row 4, and Grid::text() would throw.
        if (!index.isValid() || r >= grid_.rows() || c >= grid_.cols())
            return {};
        const bool fixed = r < grid_.fixedRows() || c < grid_.fixedCols();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(grid_.text(r, c));
        case Qt::FontRole:
            if (grid_.bold(r, c)) {
                QFont font = QApplication::font();
                font.setBold(true);
                return font;
            }
            return {};
        case Qt::BackgroundRole: {
            GridView::Background b = fixed ? GridView::Background::ButtonFace : GridView::Background::Default;
            if (look)
                b = look(r, c).background;
            if (b == GridView::Background::White)
                return QBrush(Qt::white);
            if (b == GridView::Background::Marked)
                return QBrush(QApplication::palette().color(QPalette::Button).darker(125));
            if (b == GridView::Background::Light3D)
                return QApplication::palette().brush(QPalette::Midlight);
            // A look that leaves a fixed cell at Default still gets the button face here; White,
            // Marked and Light3D have already returned above.
            if (b == GridView::Background::ButtonFace || fixed)
                return QApplication::palette().brush(QPalette::Button);
            return {};
        }
        case Qt::TextAlignmentRole:
            if (look)
                return static_cast<int>(look(r, c).alignment);
            return {};
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const bool fixed = index.row() < grid_.fixedRows() || index.column() < grid_.fixedCols();
        // Fixed cells are drawn as enabled, but the user cannot select them.
        return fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // The counts may change only between the two reset calls. A reset also drops the view's
    // current index and selection, which is why refresh() sets them again.
    void reload() {
        beginResetModel();
        rows_ = grid_.rows();
        cols_ = grid_.cols();
        endResetModel();
    }

    GridView::LookFunction look;

private:
    Grid &grid_;
    int rows_ = 0, cols_ = 0;
};

GridView::GridView(Grid &grid, QWidget *parent)
    : QTableView(parent), grid_(grid), model_(new GridModel(grid, this)) {
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    listener_ = grid_.addListener([this] { gridChanged(); });
    refresh();
}

GridView::~GridView() {
    grid_.removeListener(listener_);
}

void GridView::setLook(LookFunction look) {
    model_->look = std::move(look);
    refresh();
}

void GridView::setFitUnsizedColumns(bool fit) {
    fitUnsized_ = fit;
    refresh();
}

void GridView::setHeadersFit(bool fit) {
    fitHeaders_ = fit;
    refresh();
}

void GridView::setCellsFit(bool fit) {
    fitCells_ = fit;
    refresh();
}

void GridView::setWrappedColumn(int col) {
    wrappedColumn_ = col;
    refresh();
}

// Measures the fixed rows, or all rows when the cells are to fit as well. The grid line takes one
// pixel of the cell, so it is added.
int GridView::headerWidth(int col) {
    int width = 0;
    const QStyleOptionViewItem option = viewOptions();
    const int rows = fitCells_ ? grid_.rows() : std::min(grid_.fixedRows(), grid_.rows());
    for (int r = 0; r < rows; ++r)
        width = std::max(width, itemDelegate()->sizeHint(option, model_->index(r, col)).width());
    return width + (showGrid() ? 1 : 0);
}

int GridView::sizedWidth(int col) {
    // The grid stores widths in twips, and the division drops any part of a pixel. Fitting can
    // only widen the column, never narrow it.
    const int own = grid_.colWidth(col) / kTwipsPerPixel;
    return fitHeaders_ || fitCells_ ? std::max(own, headerWidth(col)) : own;
}

// A loop that sets 100 cells calls this 100 times but queues one refresh, which runs once control
// is back in the event loop. With the view as context object, Qt drops the call if the view is
// destroyed first.
void GridView::gridChanged() {
    if (syncing_ || pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh() in the meantime has cleared the flag and already shown the
            // changes.
            if (pending_)
                refresh();
        },
        Qt::QueuedConnection);
}

void GridView::refresh() {
    pending_ = false;
    // The reload resets the view to its first row; the user's scrolling is kept, so that the cells in view
    // stay in view unless the current cell has moved away from them.
    const int top = verticalScrollBar()->value(), left = horizontalScrollBar()->value();
    model_->reload();
    showMergedRows();
    for (int c = 0; c < grid_.cols(); ++c) {
        if (grid_.colWidth(c) > 0)
            setColumnWidth(c, sizedWidth(c));
        else if (fitUnsized_)
            resizeColumnToContents(c);
        else
            setColumnWidth(c, horizontalHeader()->defaultSectionSize());
    }
    fitWrappedColumn();
    // Brings the scroll bar ranges up to date with the new sizes; with the old ranges the values
    // set below could be cut off.
    updateGeometries();
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
    showGridSelection();
}

void GridView::fitWrappedColumn() {
    const int col = wrappedColumn_;
    if (col < 0 || col >= grid_.cols() || fittingWrapped_)
        return;
    // The row heights change the vertical scroll bar, whose coming or going resizes the view again.
    fittingWrapped_ = true;
    const QStyleOptionViewItem option = viewOptions();
    // What each row's text needs: the delegate's size and the grid line, which takes a pixel of the cell.
    const int gridLine = showGrid() ? 1 : 0;
    std::vector<int> needed(static_cast<std::size_t>(grid_.rows()), 0);
    // A text wraps between its words: the column is never narrower than its longest word.
    int widest = 0, longestWord = 0, others = 0;
    for (int r = 0; r < grid_.rows(); ++r) {
        // The text of a merged row may span several columns, so it must not widen this one. Its
        // needed width stays 0, which leaves the row at the normal height.
        if (grid_.rowMerged(r))
            continue;
        const QModelIndex cell = model_->index(r, col);
        const int whole = itemDelegate()->sizeHint(option, cell).width() + gridLine;
        needed[static_cast<std::size_t>(r)] = whole;
        widest = std::max(widest, whole);
        const QString text = cell.data().toString();
        // What the size hint adds around the text; each word gets the same addition, so words and
        // whole texts compare on equal terms.
        const int margins = whole - option.fontMetrics.horizontalAdvance(text);
        for (const QString &word : text.split(' ', Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, option.fontMetrics.horizontalAdvance(word) + margins);
    }
    for (int c = 0; c < grid_.cols(); ++c)
        if (c != col)
            others += columnWidth(c);
    const int room = viewport()->width() - others;
    // With widest 300 and longestWord 80, a room of 200 gives 200 and longer texts wrap. A room of
    // 50 gives 80, so the columns run past the view. A room of 400 gives 300, and the 100 left
    // over go to the last column.
    const int width = std::max(longestWord, std::min(widest, room));
    setColumnWidth(col, width);
    const int last = grid_.cols() - 1;
    if (room > width)
        setColumnWidth(last, columnWidth(last) + room - width);
    const int lineHeight = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < grid_.rows(); ++r) {
        // Row heights come after the column width, because the height of a wrapped text depends on
        // it.
        const bool wraps = needed[static_cast<std::size_t>(r)] > width;
        setRowHeight(r, wraps ? std::max(lineHeight, sizeHintForRow(r)) : lineHeight);
    }
    fittingWrapped_ = false;
}

// The last column may still hold spare room from the previous fit. Counted among the others at
// that width, it would leave the wrapped column too little.
void GridView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    if (wrappedColumn_ < 0)
        return;
    // The other columns take their widths again before the wrapped one shares out the room.
    for (int c = 0; c < grid_.cols(); ++c)
        if (c != wrappedColumn_ && grid_.colWidth(c) > 0)
            setColumnWidth(c, sizedWidth(c));
    fitWrappedColumn();
}

// Joins runs of equal neighbours: "A", "A", "B" becomes one span of two cells and a single cell.
// Neighbouring empty cells are equal too and join. Old spans go first, since rows may have moved
// or lost their flag.
void GridView::showMergedRows() {
    clearSpans();
    for (int r = 0; r < grid_.rows(); ++r) {
        if (!grid_.rowMerged(r))
            continue;
        for (int c = 0; c < grid_.cols();) {
            int end = c + 1;
            while (end < grid_.cols() && grid_.text(r, end) == grid_.text(r, c))
                ++end;
            if (end - c > 1)
                setSpan(r, c, 1, end - c);
            c = end;
        }
    }
}

void GridView::showGridSelection() {
    if (grid_.rows() == 0 || grid_.cols() == 0)
        return;
    syncing_ = true;
    const Grid::Range &s = grid_.selection();
    const QModelIndex current = model_->index(grid_.row(), grid_.col());
    // NoUpdate moves only the current index; the range is then set by the select() call alone.
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(model_->index(s.row1, s.col1), model_->index(s.row2, s.col2)),
                             QItemSelectionModel::ClearAndSelect);
    // A following Shift+click or Shift+arrow extends from the grid's current cell.
    anchor_ = current;
    syncing_ = false;
}

// The result is in the parent's coordinates, so it fits a sibling widget laid over the cell;
// without a parent it is in the view's own.
QRect GridView::cellRect(int row, int col) const {
    const QRect r = visualRect(model_->index(row, col));
    return QRect(
        viewport()->mapTo(parentWidget() ? parentWidget() : const_cast<GridView *>(this), r.topLeft()),
        r.size());
}

// Qt's current index follows the moving end of a selection, while the grid's current cell stays at
// the anchor. Pressing on (1, 1) and dragging to (3, 2) leaves the current cell at (1, 1) and
// selects rows 1 to 3, columns 1 to 2.
void GridView::syncFromView() {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (!anchor_.isValid())
        anchor_ = current;
    syncing_ = true;
    grid_.setCurrent(anchor_.row(), anchor_.column());
    grid_.setSelection(anchor_.row(), anchor_.column(), current.row(), current.column());
    syncing_ = false;
}

void GridView::mousePressEvent(QMouseEvent *event) {
    // Other buttons are reported without touching the selection.
    if (event->button() != Qt::LeftButton) {
        emit mousePressed(event->button());
        return;
    }
    const QModelIndex pressed = indexAt(event->pos());
    // With Shift held the old anchor stays, so the click extends the range from it.
    if (pressed.isValid() && !(event->modifiers() & Qt::ShiftModifier))
        anchor_ = pressed;
    QTableView::mousePressEvent(event);
    syncFromView();
    // Emitted last, so that a receiver finds the grid already on the pressed cell.
    emit mousePressed(event->button());
}

void GridView::mouseMoveEvent(QMouseEvent *event) {
    QTableView::mouseMoveEvent(event);
    // A move event names no button of its own; buttons() tells which are held down.
    if (event->buttons() & Qt::LeftButton)
        syncFromView();
}

// No sync is needed here: the first press of the double click has already set the grid's current
// cell.
void GridView::mouseDoubleClickEvent(QMouseEvent *event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit cellDoubleClicked();
}

// The base class moves the current index first. Without Shift the anchor follows it and one cell
// is selected; with Shift the anchor stays and the range grows.
void GridView::keyPressEvent(QKeyEvent *event) {
    QTableView::keyPressEvent(event);
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = currentIndex();
    syncFromView();
}

} // namespace quarvo
