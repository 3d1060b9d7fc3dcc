// Small helpers for the converters' windows: the Verdana faces they use, and children that their layouts
// place. Design sizes are in pixels at the usual font, as the main program's windows give them; a control
// whose text needs more at a larger font takes more.
#pragma once

#include "platform/grid.h"
#include "platform/qt/gridview.h"

#include <QAbstractItemDelegate>
#include <QFont>
#include <QLayout>
#include <QSizePolicy>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <algorithm>
#include <set>
#include <string>

namespace conv::ui {

inline QFont verdana(double points, bool bold = false) {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Creates a child with an object name and the small Verdana face.
template <typename W, typename... Args> W *named(QWidget *parent, const char *name, Args &&...args) {
    W *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setFont(verdana(8.25));
    return w;
}

// Creates a child with an object name and the small Verdana face, never smaller than its design size: at
// the usual font it keeps that size, at a larger one its layout grows it to what its text needs.
template <typename W, typename... Args>
W *control(QWidget *parent, const char *name, int width, int height, Args &&...args) {
    W *w = named<W>(parent, name, std::forward<Args>(args)...);
    w->setMinimumSize(width, height);
    return w;
}

// The room a frame's contents keep from its border, measured from the frame's outer edge as the design
// measures it: the frame's own border and title are taken off.
inline void frameMargins(QWidget *frame, QLayout *layout, int left, int right, int bottom) {
    const QMargins border = frame->contentsMargins();
    layout->setContentsMargins(std::max(0, left - border.left()), 0, std::max(0, right - border.right()),
                               std::max(0, bottom - border.bottom()));
}

// A control that is shown only with some files keeps its room when hidden, so that the window never moves.
inline void keepRoomWhenHidden(QWidget *w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

// Widens each column of a set width (in the grid's twips) of a table to what its cell painter needs for the
// widest text of its first `rows` rows: at a larger font no value or heading is cut, at the usual font the
// design widths hold. Only the longest texts of a column are measured, so that a table of many rows stays
// quick.
constexpr std::size_t kMeasuredPerColumn = 200;

inline void fitSetWidths(quarvo::GridView &view, int rows) {
    quarvo::Grid &grid = view.grid();
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const int gridLine = view.showGrid() ? 1 : 0;
    rows = std::min(rows, grid.rows());
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.colWidth(c) <= 0)
            continue;
        std::size_t longest = 0;
        for (int r = 0; r < rows; ++r)
            longest = std::max(longest, grid.text(r, c).size());
        std::set<std::pair<bool, std::string>> measured;
        int need = 0;
        for (int r = 0; r < rows; ++r) {
            const std::string &text = grid.text(r, c);
            if (text.size() + 1 < longest || !measured.insert({grid.bold(r, c), text}).second)
                continue;
            if (measured.size() > kMeasuredPerColumn)
                break;
            const QModelIndex cell = view.model()->index(r, c);
            need = std::max(need, view.itemDelegate(cell)->sizeHint(option, cell).width() + gridLine);
        }
        if (need * quarvo::GridView::kTwipsPerPixel > grid.colWidth(c))
            grid.setColWidth(c, need * quarvo::GridView::kTwipsPerPixel);
    }
}

} // namespace conv::ui
