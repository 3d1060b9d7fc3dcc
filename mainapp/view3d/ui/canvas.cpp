/*
 * Paints the 3D pseudo-plot in a Qt widget and turns mouse events into calls on the view and its
 * control. Each paint builds a new scene from the view, and hit tests for clicks and tool tips
 * search that last painted scene. Drags go through press, move and release of the control, whose
 * Redraw answer decides whether the next paint is full or restricted to outlines. A right press on
 * a marker holds its poles instead, and a left double click on one removes the datum. The project
 * is fetched anew for each event and may be null.
 */
#include "mainapp/view3d/ui/canvas.h"

#include <QFontMetrics>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace view3d {

namespace {

QColor qcolour(Colour c) {
    return QColor(red(c), green(c), blue(c));
}

int shiftOf(Qt::KeyboardModifiers m) {
    int shift = 0;
    if (m & Qt::ShiftModifier)
        shift |= ShiftKey;
    if (m & Qt::ControlModifier)
        shift |= CtrlKey;
    if (m & Qt::AltModifier)
        shift |= 4;
    return shift;
}

// Other also serves as the value of dragButton_ when no drag is running, so a press of the middle
// button starts none.
MouseButton buttonOf(Qt::MouseButton b) {
    return b == Qt::LeftButton    ? MouseButton::Left
           : b == Qt::RightButton ? MouseButton::Right
                                  : MouseButton::Other;
}

// Radii in pixels. The marker radius also sets the reach of markerUnder, so changing it changes
// what a click can hit.
constexpr int kMarkerRadius = 3, kHighlightRadius = 7, kElectrodeRadius = 2;

} // namespace

Canvas::Canvas(PseudoPlotView &view, std::function<Project *()> project, QWidget *parent)
    : QWidget(parent), view_(view), project_(std::move(project)) {
    setObjectName("CoordPic");
    setCursor(Qt::CrossCursor);
    // Without tracking, move events arrive just while a button is held, which is what
    // mouseMoveEvent expects.
    setMouseTracking(false);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    // The same font measures the labels in metrics() and draws them, so their computed places fit
    // the painted text.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
}

TextMetrics Canvas::metrics() const {
    const QFontMetrics fm(font());
    // The font metrics are captured by value, because the returned function is used after this
    // method has ended.
    return {[fm](const std::string &text) {
                return static_cast<double>(fm.horizontalAdvance(QString::fromStdString(text)));
            },
            fm.height()};
}

void Canvas::redrawFull() {
    outlinesOnly_ = false;
    update();
}

void Canvas::apply(Redraw redraw) {
    switch (redraw) {
    case Redraw::None:
        return;
    case Redraw::Guides:
    case Redraw::Outlines:
        // Guides keeps the current mode: during an outline drag it must not bring back the full
        // scene. Outlines switches to the reduced scene, and it stays on until a Full redraw or
        // redrawFull.
        outlinesOnly_ = redraw == Redraw::Outlines || outlinesOnly_;
        break;
    case Redraw::Full:
        outlinesOnly_ = false;
        break;
    }
    update();
}

void Canvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The order is left, right, top, bottom. No update is requested, as Qt repaints a widget after
    // resizing it.
    view_.setPicture({0, width(), 0, height()});
}

void Canvas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    Project *project = project_ ? project_() : nullptr;
    if (!project || !view_.plotBuilt) {
        // An emptied scene keeps later hit tests from finding markers of a plot that is gone.
        scene_ = Scene();
        return;
    }
    // With the box switched off, an outline drag has nothing to draw but the read-outs, so an
    // empty scene is enough.
    scene_ = outlinesOnly_ ? (view_.flags.box ? view_.outlineScene() : Scene())
                           : view_.fullScene(*project, metrics());

    drawOutlines(p);

    if (!outlinesOnly_) {
        drawMarkers(p);
        drawElectrodes(p);
        drawLabelsAndColourBar(p);
    }

    // Painted last so that read-outs and guides lie over the plot.
    drawReadouts(p);
}

// Box outlines; a point without projection breaks its line.
void Canvas::drawOutlines(QPainter &p) {
    for (const auto &line : scene_.outlines) {
        p.setPen(QPen(qcolour(line.colour), 1));
        QPolygon run;
        // Draws the points gathered so far and starts afresh. Points a, b, none, c, d, e give the
        // lines a-b and c-d-e; a single point between two gaps draws nothing.
        const auto flush = [&] {
            if (run.size() > 1)
                p.drawPolyline(run);
            run.clear();
        };
        for (const auto &pt : line.points) {
            if (pt)
                run << QPoint(pt->x, pt->y);
            else
                flush();
        }
        // The last run has no gap after it, so it is drawn here.
        flush();
    }
}

// Data markers: filled circles in the colour of their value; the picked one enlarged.
void Canvas::drawMarkers(QPainter &p) {
    p.setPen(Qt::NoPen);
    const DataMarker *picked = nullptr;
    for (const auto &m : scene_.markers) {
        // Put off until the loop is done, so that no other marker covers the enlarged one.
        if (m.highlighted) {
            picked = &m;
            continue;
        }
        p.setBrush(qcolour(m.colour));
        p.drawEllipse(QPoint(m.at.x, m.at.y), kMarkerRadius, kMarkerRadius);
    }
    if (picked) {
        p.setBrush(qcolour(picked->colour));
        p.setPen(QPen(Qt::black, 1));
        p.drawEllipse(QPoint(picked->at.x, picked->at.y), kHighlightRadius, kHighlightRadius);
    }
}

// Electrodes: small rings in the window-text colour; marked poles show their number, current poles
// in red and potential poles in green.
void Canvas::drawElectrodes(QPainter &p) {
    // drawMarkers leaves its brush set, which would fill the rings.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    for (const auto &e : scene_.electrodes)
        if (e)
            p.drawEllipse(QPoint(e->x, e->y), kElectrodeRadius, kElectrodeRadius);
    QFont markFont = font();
    markFont.setPointSizeF(10);
    const QFontMetrics markMetrics(markFont);
    p.setFont(markFont);
    for (const auto &mark : scene_.marks) {
        // Rows count from 1. A row of 0 becomes -1 and wraps to a huge index, which the next test
        // rejects together with electrodes that have no projection.
        const auto index = static_cast<std::size_t>(mark.row - 1);
        if (index >= scene_.electrodes.size() || !scene_.electrodes[index])
            continue;
        const auto &at = *scene_.electrodes[index];
        const QString text = QString::number(mark.number);
        // The text's bounding box is relative to its baseline, so it is widened by 2 pixels on
        // each side and then centred on the electrode. The filled box hides the ring beneath.
        QRect box = markMetrics.boundingRect(text).adjusted(-2, 0, 2, 0);
        box.moveCenter(QPoint(at.x, at.y));
        p.fillRect(box, palette().color(QPalette::Window));
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(box);
        p.setPen(mark.current ? QColor(255, 0, 0) : QColor(0, 255, 0));
        p.drawText(box, Qt::AlignCenter, text);
    }
    // Back to the widget's font: the labels that follow were measured with it, not with the larger
    // mark font.
    p.setFont(font());
}

// Corner labels and the colour bar.
void Canvas::drawLabelsAndColourBar(QPainter &p) {
    p.setPen(Qt::black);
    // drawText takes the baseline, while the scene gives the top edge of a text, hence the ascent
    // added below.
    const QFontMetrics fm(font());
    // Each label stands at its corner; the picture's edge clips one that leaves it.
    for (const auto &label : scene_.labels)
        p.drawText(label.left, label.top + fm.ascent(), QString::fromStdString(label.text));

    // Colour bar.
    if (scene_.bar) {
        const auto &bar = *scene_.bar;
        for (const auto &band : bar.bands)
            p.fillRect(QRectF(QPointF(band.left, band.top), QPointF(band.right, band.bottom)),
                       qcolour(band.colour));
        p.setPen(qcolour(bar.ink));
        for (const auto &tick : bar.ticks)
            p.drawLine(QPointF(tick.x, tick.top), QPointF(tick.x, tick.bottom));
        for (const auto &text : bar.texts)
            p.drawText(QPointF(text.left, text.top + fm.ascent()), QString::fromStdString(text.text));
    }
}

// Read-outs while a drag turns or zooms the view, and the perspective guides.
void Canvas::drawReadouts(QPainter &p) {
    p.setPen(Qt::black);
    const auto &control = view_.control;
    // Also a baseline, so the first line starts one text height down. It advances after a
    // non-empty text, which leaves no gap when just the zoom read-out is shown.
    int row = QFontMetrics(font()).height();
    for (const auto *text : {&control.angleReadout(), &control.zoomReadout()})
        if (!text->empty()) {
            p.drawText(4, row, QString::fromStdString(*text));
            row += QFontMetrics(font()).height();
        }
    if (control.guidesShown()) {
        p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        const auto &v = control.view;
        p.drawLine(v.guideColumn, v.picture.top, v.guideColumn, v.picture.bottom);
        p.drawLine(v.picture.left, v.guideRow, v.picture.right, v.guideRow);
    }
}

// The result is a position within the selection, not a record index or a datum number. While
// outlines are shown there is no marker to hit, even if the scene from before the switch has not
// been repainted yet.
std::optional<std::size_t> Canvas::markerUnder(const QPoint &at) const {
    if (outlinesOnly_)
        return std::nullopt;
    return view_.markerAt(scene_, {at.x(), at.y()}, kMarkerRadius + 1);
}

void Canvas::mousePressEvent(QMouseEvent *event) {
    Project *project = project_ ? project_() : nullptr;
    if (!project || !view_.plotBuilt)
        return;
    // The right button on a data marker marks its poles while it is held.
    if (event->button() == Qt::RightButton) {
        // A right press that misses the markers goes on below and starts an ordinary drag.
        if (const auto k = markerUnder(event->pos())) {
            view_.holdPoles(*k, *project);
            holdingPoles_ = true;
            update();
            return;
        }
    }
    if (view_.selection.selected().empty())
        view_.reselect();
    // Remembered because Qt reports no button of its own in move events, and the control needs to
    // know which one is dragging.
    dragButton_ = buttonOf(event->button());
    apply(view_.control.press(dragButton_, shiftOf(event->modifiers()), event->pos().x(), event->pos().y()));
}

void Canvas::mouseMoveEvent(QMouseEvent *event) {
    // Moving the mouse while poles are held must not turn the view.
    if (holdingPoles_ || dragButton_ == MouseButton::Other)
        return;
    apply(view_.control.move(dragButton_, shiftOf(event->modifiers()), event->pos().x(), event->pos().y()));
    emit viewChanged();
}

void Canvas::mouseReleaseEvent(QMouseEvent *event) {
    // Checked first, since holding poles never reached control.press and so has no drag to
    // release.
    if (holdingPoles_) {
        holdingPoles_ = false;
        view_.releasePoles();
        update();
        return;
    }
    if (dragButton_ == MouseButton::Other)
        return;
    // Reset before the redraw, so a further release without a new press is ignored.
    dragButton_ = MouseButton::Other;
    apply(view_.control.release(shiftOf(event->modifiers())));
    update(); // the read-outs and guides go
    emit viewChanged();
}

void Canvas::mouseDoubleClickEvent(QMouseEvent *event) {
    Project *project = project_ ? project_() : nullptr;
    if (project && event->button() == Qt::LeftButton) {
        if (const auto k = markerUnder(event->pos())) {
            // Read before the removal, while the position surely still refers to the clicked
            // datum; the signal then carries the project's own datum number.
            const auto index = view_.selection.datumIndexAt(view_.plot, *k);
            view_.removeSelected(*k, *project);
            update();
            emit datumRemoved(index);
            return;
        }
    }
    // Qt sends the second press of a double click as this event instead of a press, so without
    // this call a quick second click could not start a drag or hold poles.
    mousePressEvent(event);
}

bool Canvas::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        Project *project = project_ ? project_() : nullptr;
        std::string tip;
        if (project && !outlinesOnly_) {
            if (const auto k = markerUnder(help->pos())) {
                // Two steps lead to the record: the marker gives a position in the selection, and
                // that entry gives the index in the plot. The bound matters because the selection
                // may have changed since the scene was painted.
                const auto &sel = view_.selection.selected();
                if (*k < sel.size())
                    tip = markerTip(view_.plot.records[sel[*k]]);
            } else if (const auto e = view_.electrodeAt(scene_, {help->pos().x(), help->pos().y()}, 4)) {
                tip = electrodeTip(*project, *e);
            }
        }
        // Hiding also takes away a tip left from a marker the mouse has moved off.
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace view3d
