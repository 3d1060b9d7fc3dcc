// The layout picture: one painted widget that draws the designer's scene (ground grid, outlines, cables,
// electrode marks, labels, pseudo-plot symbols, highlight, selection box) and turns mouse events into the
// designer's gestures, with hit-testing and tool tips for electrodes and quadrupole symbols.
#pragma once

#include "sequencer/view/designer.h"

#include <QWidget>
#include <functional>

namespace quarvo::seq {

class LayoutView : public QWidget {
    Q_OBJECT
public:
    explicit LayoutView(Designer &designer, QWidget *parent = nullptr);

    // Told after every event that changed the window's state (boxes, labels, lists).
    std::function<void()> changed;
    // The symbol's half size in pixels, for hit-testing.
    static constexpr int kSymbolRadius = 4;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    bool event(QEvent *) override;

private:
    Designer &d_;
    int symbolDown_ = 0; // the pseudo-plot symbol held with the right button
};

} // namespace quarvo::seq
