// GridView: a Qt table that shows and edits a quarvo::Grid.
//
// The view reads the grid's texts, sizes and fixed rows and columns, and follows every change of the model
// (coalesced into one repaint per turn of the event loop; refresh() applies pending changes at once). Fixed
// cells are painted like buttons and cannot be selected. Column widths of the grid are in twips (15 to a
// pixel); a width of 0 keeps the view's default, or fits the column to its texts where the view is told to.
//
// Selection follows the classic grid control: the grid's current cell is where the user pressed the left
// button (or moved with the keyboard), and the selection reaches from there to where the pointer was
// dragged, so a range selected upwards has its current cell on its last row. A press of another button does
// not move the selection; it is only reported through mousePressed().
//
// A look function may give each cell its background and alignment. In a row with the merge flag, adjacent
// cells of equal text are shown as one cell.
#pragma once

#include "platform/grid.h"

#include <QTableView>
#include <functional>

namespace quarvo {

class GridModel;

class GridView : public QTableView {
    Q_OBJECT
public:
    // Marked: a clearly darker shade than the button face, for rows that stand out (removed data).
    enum class Background { Default, White, ButtonFace, Light3D, Marked };
    struct Look {
        Background background = Background::Default;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };
    using LookFunction = std::function<Look(int row, int col)>;

    explicit GridView(Grid &grid, QWidget *parent = nullptr);
    ~GridView() override;

    Grid &grid() { return grid_; }
    void setLook(LookFunction look);
    // Columns without a width of their own fit the texts in view (header included) at every refresh.
    void setFitUnsizedColumns(bool fit);
    // Columns with a width of their own are widened where the view's font needs it to the texts of the fixed
    // rows (the headers), so that a large font does not cut them; the width stays where it is enough.
    void setHeadersFit(bool fit);
    // As setHeadersFit, to the texts of every row in view: a short table whose cells a large font would cut.
    void setCellsFit(bool fit);
    // The columns fill the view's width, and the column given (-1 for none) keeps every text of its unmerged
    // rows whole: it is as wide as its widest text where the other columns leave room, as wide as its
    // longest word at least, and where it is narrower than a text, the text wraps onto more lines and its
    // row grows to show them. Room left over widens the last column; a view too narrow scrolls sideways.
    void setWrappedColumn(int col);

    // Applies pending changes of the model to the view now.
    void refresh();
    // The cell's rectangle in the coordinates of the view's parent widget (for an editor laid over it).
    QRect cellRect(int row, int col) const;

    static constexpr int kTwipsPerPixel = 15;

signals:
    void mousePressed(Qt::MouseButton button);
    void cellDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void gridChanged();
    void showMergedRows();
    void syncFromView();
    void showGridSelection();
    int headerWidth(int col);
    // The width of a column that has a width of its own, widened to its texts where the view is told to.
    int sizedWidth(int col);
    void fitWrappedColumn();

    Grid &grid_;
    GridModel *model_;
    int listener_ = 0;
    bool pending_ = false;
    bool syncing_ = false;
    bool fitUnsized_ = false;
    bool fitHeaders_ = false;
    bool fitCells_ = false;
    int wrappedColumn_ = -1;
    bool fittingWrapped_ = false;
    QModelIndex anchor_;
};

} // namespace quarvo
