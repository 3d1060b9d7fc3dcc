// The picture of the 3D pseudo-plot: one painted surface for the box outlines, the electrode and data
// markers, the corner labels and the colour bar, with the mouse turning, panning and zooming the view, tool
// tips naming the marker under the pointer, a double click removing a datum and the right button marking a
// datum's poles.
#pragma once

#include "mainapp/view3d/scene.h"

#include <QWidget>
#include <functional>

class QPainter;

namespace view3d {

class Canvas : public QWidget {
    Q_OBJECT
public:
    // `project` gives the open project, or nullptr when none is open.
    Canvas(PseudoPlotView &view, std::function<Project *()> project, QWidget *parent = nullptr);

    // Redraws the full picture (markers, labels and bar included).
    void redrawFull();
    // The scene last painted (for tests and hit tests).
    const Scene &scene() const { return scene_; }
    TextMetrics metrics() const;

signals:
    // A datum was removed by a double click (its project position).
    void datumRemoved(int datumIndex);
    // The view's angles or zoom changed through the mouse.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void apply(Redraw redraw);
    // The stages of a paint, in order; each leaves the painter as the next one expects it.
    void drawOutlines(QPainter &p);
    void drawMarkers(QPainter &p);
    void drawElectrodes(QPainter &p);
    void drawLabelsAndColourBar(QPainter &p);
    void drawReadouts(QPainter &p);
    std::optional<std::size_t> markerUnder(const QPoint &at) const;

    PseudoPlotView &view_;
    std::function<Project *()> project_;
    Scene scene_;
    bool outlinesOnly_ = false;
    bool holdingPoles_ = false;
    MouseButton dragButton_ = MouseButton::Other;
};

} // namespace view3d
