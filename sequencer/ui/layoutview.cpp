/*
 * Shows the designer's scene in a Qt widget and turns mouse events into calls on the designer. The
 * picture's state (view, gesture, highlight, model) is read from the designer; each paint asks it
 * for a new scene and draws that from back to front, with a reduced picture while a gesture runs.
 * Presses are first tested against the electrode marks and quadrupole symbols and otherwise go on
 * as picture gestures. The handlers request a repaint and, where the surroundings may need to
 * follow, call the optional changed callback.
 */
#include "sequencer/ui/layoutview.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <map>

namespace quarvo::seq {

namespace {

// Red is in bits 16 to 23 and blue in the lowest byte, so 0xff8000 gives 255, 128, 0. The top byte
// is ignored.
QColor rgb(uint32_t c) {
    return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}

// For the one button that caused a press or release; others, such as the middle one, become 0.
int buttonOf(Qt::MouseButton b) {
    return b == Qt::LeftButton ? LeftButton : b == Qt::RightButton ? RightButton : 0;
}

// For the set of buttons held during a move: the flags are combined, so left and right together
// give both.
int buttonsOf(Qt::MouseButtons b) {
    return ((b & Qt::LeftButton) ? LeftButton : 0) | ((b & Qt::RightButton) ? RightButton : 0);
}

// The keys are combined as flags, so a test with == ShiftKey fails as soon as Ctrl or Alt is held
// too.
int shiftOf(Qt::KeyboardModifiers m) {
    return ((m & Qt::ShiftModifier) ? ShiftKey : 0) | ((m & Qt::ControlModifier) ? CtrlKey : 0) |
           ((m & Qt::AltModifier) ? AltKey : 0);
}

QPixmap markPicture(const QColor &colour) {
    QPixmap mark(7, 7);
    // A new QPixmap has undefined contents; without this the corners around the disc would not be
    // transparent.
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The half-pixel inset centres the 6 pixel disc at 3.5, the middle of the 7 pixel picture, and
    // leaves room for the smoothed edge.
    p.drawEllipse(QRectF(0.5, 0.5, 6, 6));
    return mark;
}

// A cosmetic pen stays one pixel wide whatever transformation the painter has.
QPen thin(const QColor &colour) {
    QPen pen(colour, 0);
    pen.setCosmetic(true);
    return pen;
}

QPolygon polygon(const PixelPoint *points, size_t n) {
    QPolygon p;
    p.reserve(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
        p << QPoint(points[i].x, points[i].y);
    return p;
}

// The ground grid.
void drawGround(QPainter &p, const Scene &s) {
    p.setPen(thin(QColor(128, 128, 128)));
    // As separate segments: one long polyline takes the slow stroking path.
    QVector<QLine> lines;
    lines.reserve(static_cast<int>(s.ground.size()));
    // Joins each point to the one before it, so n points give n - 1 segments and a single point
    // gives none.
    for (size_t i = 1; i < s.ground.size(); ++i)
        lines << QLine(s.ground[i - 1].x, s.ground[i - 1].y, s.ground[i].x, s.ground[i].y);
    p.drawLines(lines);
}

// The outlines of the electrodes and of the quadrupoles.
void drawOutlines(QPainter &p, const Scene &s) {
    // The electrodes' outline is green and the quadrupoles' red; red is drawn second and wins
    // where they coincide. drawPolyline does not close a figure, so the 16 points must themselves
    // trace every edge, as 15 segments.
    p.setPen(QColor(0, 255, 0));
    p.drawPolyline(polygon(s.electrodeOutline.data(), 16));
    if (s.hasQuadrupoleOutline) {
        p.setPen(QColor(255, 0, 0));
        p.drawPolyline(polygon(s.quadrupoleOutline.data(), 16));
    }
}

// The scene's own labels.
void drawSceneLabels(QPainter &p, const Scene &s, const QFontMetrics &fm) {
    if (s.labels.empty())
        return;
    p.setPen(QColor(96, 96, 96));
    // l.y is the top of the text, but drawText wants the baseline, hence the ascent: top 10 with
    // ascent 12 draws at 22.
    for (const auto &l : s.labels)
        p.drawText(l.x, l.y + fm.ascent(), QString::fromStdString(l.text));
}

// Cable segments, each cable's colour drawn in one call.
void drawCables(QPainter &p, const Scene &s, const SequencerModel &m) {
    for (int c = 1; c <= m.cableCounts.cables; ++c) {
        const CableRecord &r = m.cableTable[static_cast<size_t>(c)];
        QVector<QLine> lines;
        // A cable without electrodes would otherwise reserve -1.
        lines.reserve(std::max(r.electrodeCount - 1, 0));
        // 0 means no electrode yet, as the numbers start at 1.
        int previous = 0;
        for (int e = r.firstElectrode; e <= r.lastElectrode; ++e) {
            // An electrode that is not present is skipped without breaking the line: with 3
            // missing from 1 to 4, the segments are 1-2 and 2-4. The range tests come first
            // because they protect the lookup in present.
            if (e < 1 || static_cast<size_t>(e) >= s.present.size() || !s.present[static_cast<size_t>(e)])
                continue;
            if (previous > 0) {
                const PixelPoint a = s.electrodes[static_cast<size_t>(previous)];
                const PixelPoint b = s.electrodes[static_cast<size_t>(e)];
                lines << QLine(a.x, a.y, b.x, b.y);
            }
            previous = e;
        }
        // Colour value 255 is drawn red and every other value black.
        p.setPen(thin(r.colour == 255 ? QColor(255, 0, 0) : QColor(0, 0, 0)));
        p.drawLines(lines);
    }
}

// The electrode marks over the cables (or their captions), each colour of mark drawn in one call.
void drawElectrodeMarks(QPainter &p, const Scene &s, const QFontMetrics &fm, const Designer &d) {
    const SequencerModel &m = d.model;
    // The map is walked in ascending colour value, so where marks of different colours overlap the
    // higher value lies on top, whatever the electrode numbers.
    std::map<uint32_t, QVector<QPoint>> marks;
    for (size_t e = 1; e < s.present.size(); ++e) {
        if (!s.present[e])
            continue;
        const int cable = s.electrodeCable[e];
        uint32_t colour = d.markOverride(static_cast<int>(e));
        // An override from the designer wins; without one the mark follows its cable's colour. The
        // test for cable >= 1 must stay ahead of the table lookup, and an electrode without a
        // cable is black.
        if (colour == kNoMarkColour)
            colour = cable >= 1 && m.cableTable[static_cast<size_t>(cable)].colour == 255 ? kRed : kBlack;
        const PixelPoint at = s.electrodes[e];
        // Marks are only collected here and stamped after the loop; captions differ in text, so
        // they are drawn at once.
        if (d.view.labelMode == DisplayGraphical) {
            marks[colour] << QPoint(at.x, at.y);
        } else {
            p.setPen(rgb(colour));
            const QString text = QString::fromStdString(electrodeCaption(m, d.view, static_cast<int>(e)));
            // Centres the caption on the electrode: 20 wide with ascent 12 at (100, 50), it starts
            // at x = 90 on baseline 56.
            p.drawText(at.x - fm.horizontalAdvance(text) / 2, at.y + fm.ascent() / 2, text);
        }
    }
    // One small picture of the mark per colour, stamped at every point.
    for (const auto &[colour, points] : marks) {
        const QPixmap mark = markPicture(rgb(colour));
        QVector<QPainter::PixmapFragment> fragments;
        // A fragment is placed by its centre. For an electrode at x = 100 the centre is 100.5, so
        // the 7 pixel mark covers pixels 97 to 103 with the electrode in the middle one.
        fragments.reserve(points.size());
        for (const QPoint &at : points)
            fragments << QPainter::PixmapFragment::create(QPointF(at.x() + 0.5, at.y() + 0.5),
                                                          QRectF(0, 0, mark.width(), mark.height()));
        p.drawPixmapFragments(fragments.data(), fragments.size(), mark);
    }
}

// The pseudo-plot symbols of the quadrupoles; the highlighted one is filled.
void drawQuadrupoleSymbols(QPainter &p, const Scene &s, const Highlight &highlight) {
    p.setBrush(Qt::NoBrush);
    for (size_t k = 1; k < s.quadrupoles.size(); ++k) {
        const PixelPoint at = s.quadrupoles[k];
        p.setPen(QColor(0, 0, 255));
        if (static_cast<int32_t>(k) == highlight.filledSymbol) {
            p.setBrush(QColor(0, 0, 255));
            p.drawEllipse(QPoint(at.x, at.y), 3, 3);
            // Back to no brush, or all symbols after the highlighted one would be filled as well.
            p.setBrush(Qt::NoBrush);
        } else {
            p.drawEllipse(QPoint(at.x, at.y), 2, 2);
        }
    }
}

// The labels of the highlighted quadrupole's poles.
void drawPoleLabels(QPainter &p, const Scene &s, const QFontMetrics &fm, const Highlight &highlight) {
    const int radius = LayoutView::kSymbolRadius;
    // Labels above their symbols are stacked in rows where neighbours would run together.
    std::vector<const PoleLabel *> shown;
    // left, width and shown run in parallel. Labels with an invalid electrode are left out of all
    // three, so the drawing loop must index by shown and not by highlight.labels.
    std::vector<int> left, width;
    for (const PoleLabel &l : highlight.labels) {
        if (l.electrode < 1 || static_cast<size_t>(l.electrode) >= s.electrodes.size())
            continue;
        shown.push_back(&l);
        left.push_back(s.electrodes[static_cast<size_t>(l.electrode)].x - radius);
        // A label beside its symbol passes width 0, and its row is not used when it is drawn.
        width.push_back(l.above ? fm.horizontalAdvance(QString::fromStdString(l.text)) : 0);
    }
    // One blank's width is passed as the spacing between neighbouring labels.
    const std::vector<int> rows = poleLabelRows(left, width, fm.horizontalAdvance(' '));
    p.setPen(Qt::black);
    for (size_t i = 0; i < shown.size(); ++i) {
        const PoleLabel &l = *shown[i];
        const PixelPoint at = s.electrodes[static_cast<size_t>(l.electrode)];
        const QString text = QString::fromStdString(l.text);
        // Each row lifts the text by one font height. With descent 3 and height 15, row 0 has its
        // baseline 8 pixels above the symbol's top and row 1 has it 23 above. Labels not marked
        // above stand to the right, centred on the symbol.
        if (l.above)
            p.drawText(left[i], at.y - radius - fm.descent() - fm.height() / 3 - rows[i] * fm.height(), text);
        else
            p.drawText(at.x + radius + 1, at.y + fm.ascent() / 2, text);
    }
}

// The selection box of a gesture.
void drawSelectionBox(QPainter &p, const Rect &b) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(b.left, b.top, b.width, b.height);
}

// The lines end at the view's pix bounds, which are not read from the widget's own size.
void drawCrossHair(QPainter &p, const ViewState &v) {
    p.setPen(Qt::darkGray);
    p.drawLine(v.pixLeft, v.crossY, v.pixRight, v.crossY);
    p.drawLine(v.crossX, v.pixTop, v.crossX, v.pixBottom);
}

// The angles and zoom of a gesture in progress, one line each in the top left corner.
void drawGestureLabels(QPainter &p, const QFontMetrics &fm, const GestureState &g) {
    p.setPen(Qt::black);
    int y = fm.ascent() + 2;
    for (const std::string *t : {&g.thetaLabel, &g.gammaLabel, &g.philabel, &g.zoomLabel}) {
        // An empty label takes no line, so the others close up.
        if (!t->empty()) {
            p.drawText(4, y, QString::fromStdString(*t));
            y += fm.height();
        }
    }
}

} // namespace

LayoutView::LayoutView(Designer &designer, QWidget *parent) : QWidget(parent), d_(designer) {
    setObjectName("LayOutPic");
    // Qt no longer clears the background with this attribute, so paintEvent must cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking Qt delivers moves only while a button is down, and the designer would not
    // hear of plain hovering.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setMinimumSize(200, 120);
}

void LayoutView::resizeEvent(QResizeEvent *) {
    // The new size must reach the designer before redraw, which would otherwise work with the old
    // one. Qt sends the paint event after a resize by itself.
    d_.resizeView(width(), height());
    d_.redraw();
}

void LayoutView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm = p.fontMetrics();
    // While the view is rotated, zoomed or panned only the outlines and labels are drawn, leaving
    // out the work that grows with the number of electrodes and quadrupoles.
    const bool preview = d_.gesture.rotating || d_.gesture.zooming || d_.gesture.panning;
    // The scene is given this painter's text measurements, so labels are laid out in the font they
    // are drawn in.
    Scene s = d_.scene([&](const std::string &t) { return fm.horizontalAdvance(QString::fromStdString(t)); },
                       fm.height());
    const ViewState &v = d_.view;
    if (!preview && !s.ground.empty())
        drawGround(p, s);
    // During a gesture the outlines appear even when the box is switched off, as they stand in for
    // the full drawing.
    if (preview || v.drawBox)
        drawOutlines(p, s);
    drawSceneLabels(p, s, fm);
    if (!preview) {
        if (v.drawCables)
            drawCables(p, s, d_.model);
        if (v.showElectrodes)
            drawElectrodeMarks(p, s, fm, d_);
        drawQuadrupoleSymbols(p, s, d_.highlight);
        drawPoleLabels(p, s, fm, d_.highlight);
    }
    // Gesture aids come last so that nothing covers them.
    if (d_.gesture.boxVisible)
        drawSelectionBox(p, d_.gesture.box);
    if (d_.gesture.crossHairVisible)
        drawCrossHair(p, v);
    drawGestureLabels(p, fm, d_.gesture);
}

void LayoutView::mousePressEvent(QMouseEvent *e) {
    const int button = buttonOf(e->button()), shift = shiftOf(e->modifiers());
    const QPoint at = e->pos();
    // The marks and symbols lie over the picture and take their own presses.
    if (shift == ShiftKey && (button == LeftButton || button == RightButton)) {
        // 0 means no electrode within the radius; the press then falls through to the picture
        // gesture at the end.
        if (int el = d_.electrodeAt(at.x(), at.y(), kSymbolRadius)) {
            d_.electrodeMouseDown(el, button, shift);
            update();
            if (changed)
                changed();
            return;
        }
    }
    if (button == RightButton && shift == NoKey) {
        if (int k = d_.quadrupoleAt(at.x(), at.y(), kSymbolRadius)) {
            // Remembers that a symbol holds the press: until the release, moves are ignored and
            // the release goes to symbolUp.
            symbolDown_ = k;
            d_.symbolRightDown(k);
            update();
            if (changed)
                changed();
            return;
        }
    }
    d_.mouseDown(button, shift, static_cast<float>(at.x()), static_cast<float>(at.y()));
    update();
}

void LayoutView::mouseMoveEvent(QMouseEvent *e) {
    if (symbolDown_)
        return;
    // A move event has no single button of its own, so the set of held buttons is passed.
    const GestureResult r = d_.mouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()),
                                         static_cast<float>(e->pos().x()), static_cast<float>(e->pos().y()));
    // Repaints only when the designer reports an effect, but changed runs on every move that gets
    // here.
    if (r != GestureResult::Nothing)
        update();
    if (changed)
        changed();
}

void LayoutView::mouseReleaseEvent(QMouseEvent *e) {
    if (symbolDown_) {
        // mouseUp is skipped because this press never went to mouseDown. Nothing is remembered for
        // a press on an electrode, so its release does go to mouseUp.
        symbolDown_ = 0;
        d_.symbolUp();
    } else {
        d_.mouseUp(buttonOf(e->button()), shiftOf(e->modifiers()));
    }
    update();
    if (changed)
        changed();
}

// Qt sends this in place of the second press, after a full press and release, and another release
// follows; both of those have their usual effect. Modifier keys play no part here.
void LayoutView::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
        return;
    if (int el = d_.electrodeAt(e->pos().x(), e->pos().y(), kSymbolRadius))
        d_.electrodeDoubleClick(el);
    else
        d_.pictureDoubleClick();
    update();
    if (changed)
        changed();
}

bool LayoutView::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        std::string tip;
        // An electrode goes before a quadrupole at the same spot. The hit test needs widget
        // coordinates, while showing the tip needs global ones.
        if (int el = d_.electrodeAt(help->pos().x(), help->pos().y(), kSymbolRadius))
            tip = electrodeTip(d_.model, el);
        else if (int k = d_.quadrupoleAt(help->pos().x(), help->pos().y(), kSymbolRadius))
            tip = quadrupoleTip(d_.model, k);
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
        return true;
    }
    // The base class hands paint, mouse and resize events to the handlers above, so everything
    // else must go through it.
    return QWidget::event(e);
}

} // namespace quarvo::seq
