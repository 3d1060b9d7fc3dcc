/*
 * Shows a histogram of one data column in its own window, with statistics, axis settings and a
 * two-bar filter that can take data out of the table. The qc::Histogram object holds the state
 * shared by both widgets: the plot paints from it and moves its filter bars, while the window
 * copies box texts into it and writes them back through showBoxes(). plotStatistics() is the entry
 * point, replacing an open histogram window with one built for the given column. Filter bars are
 * stored as pixel positions, so placeFilters() has to run again when the limits, the scale or the
 * window size change.
 */
#include "mainapp/qc/ui/histogramwindow.h"

#include "mainapp/project/loading.h"
#include "mainapp/qc/ui/context.h"
#include "mainapp/qc/ui/windowsupport.h"
#include "mainapp/shell/ui/linklabel.h"
#include "platform/qt/busycursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <optional>

namespace qcui {

namespace {
// Bars for which barGreen() holds get kGreenBar, the others the palette's button colour. The two
// filter bars are blue for the minimum and red for the maximum, in line with the text and box
// colours set in the window's constructor.
const QColor kGreenBar(0, 0x80, 0);
const QColor kMinBar(0, 0, 0xC0);
const QColor kMaxBar(0xFF, 0, 0);
// The plot's marks in pixels: the ticks (and half the arrow heads' width, the origin's radius), the arrow
// heads' length, the tick labels' and the axis captions' distance from the axes, the filter bars' width.
constexpr double kTick = 7, kArrow = 10, kLabelGap = 13, kCaptionGap = 17, kFilterBar = 4;
} // namespace

HistogramPlot::HistogramPlot(qc::Histogram &histogram, HistogramWindow &window, QWidget *parent)
    : QWidget(parent), histogram_(histogram), window_(window) {
    // Without mouse tracking, move events arrive only while a button is held, and the cursor could
    // not change when it merely passes over a filter bar.
    setObjectName("pctPlots");
    setMouseTracking(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

// Made anew from the widget's current size at each call, so painting, dragging and tool tips share
// one geometry. Pixel values kept from an earlier frame, such as the filter bars' places, do not
// follow a resize by themselves.
qc::PlotFrame HistogramPlot::frame() const {
    return qc::PlotFrame{double(width()), double(height())};
}

void HistogramPlot::paintEvent(QPaintEvent *) {
    // Nothing is painted while the histogram is neither built nor has x ticks. If it has ticks
    // without being built, the axes are still drawn.
    if (!histogram_.built && histogram_.xTicks.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const qc::PlotFrame f = frame();
    // Bars first, so the axes stay on top.
    for (const auto &bar : histogram_.barRects(f)) {
        if (!bar.visible)
            continue;
        const QRectF r(bar.left, bar.top, bar.width, bar.height);
        // The painter has no brush at this point, so drawRect() adds just the black outline and
        // leaves the fill visible.
        p.fillRect(r, histogram_.barGreen(bar) ? kGreenBar : palette().color(QPalette::Button));
        p.setPen(Qt::black);
        p.drawRect(r);
    }
    QPen axis(Qt::black, 2);
    p.setPen(axis);
    const double ox = f.axisLeft(), oy = f.axisBottom(), ex = f.axisRight(), ty = f.axisTop();
    p.drawLine(QPointF(ox, oy), QPointF(ex, oy));
    p.drawLine(QPointF(ox, oy), QPointF(ox, ty));
    // Arrow heads.
    p.drawLine(QPointF(ex, oy - kTick), QPointF(ex, oy + kTick));
    p.drawLine(QPointF(ex, oy - kTick), QPointF(ex + kArrow, oy));
    p.drawLine(QPointF(ex + kArrow, oy), QPointF(ex, oy + kTick));
    p.drawLine(QPointF(ox - kTick, ty), QPointF(ox + kTick, ty));
    p.drawLine(QPointF(ox - kTick, ty), QPointF(ox, ty - kArrow));
    p.drawLine(QPointF(ox, ty - kArrow), QPointF(ox + kTick, ty));
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    // Drawn after the axes so that the filled circle covers their crossing. The brush is then
    // cleared, as it would fill later shapes too.
    p.drawEllipse(QPointF(ox, oy), kTick, kTick);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    const QFontMetrics fm(font());
    const auto xs = histogram_.xTickPositions(f);
    for (std::size_t k = 0; k < xs.size(); ++k) {
        p.drawLine(QPointF(xs[k], oy), QPointF(xs[k], oy + kTick));
        const QString label = QString::fromStdString(histogram_.xTickLabel(k));
        // drawText() takes the baseline, not the top, of the text. Adding the ascent therefore
        // puts the top of the label about 13 pixels below the axis, and half the advance centres
        // it under its tick.
        p.drawText(QPointF(xs[k] - fm.horizontalAdvance(label) / 2.0, oy + kLabelGap + fm.ascent()), label);
    }
    const auto ys = histogram_.yTickPositions(f);
    for (std::size_t k = 0; k < ys.size(); ++k) {
        p.drawLine(QPointF(ox, ys[k]), QPointF(ox - kTick, ys[k]));
        const QString label = QString::fromStdString(histogram_.yTickLabel(k));
        // Right-aligned: the label ends 13 pixels left of the axis whatever its width. Half the
        // ascent lowers the baseline so that the digits stand level with the tick.
        p.drawText(QPointF(ox - kLabelGap - fm.horizontalAdvance(label), ys[k] + fm.ascent() / 2.0 - 1),
                   label);
    }
    const QString unit = QString::fromStdString(histogram_.unitCaption);
    p.drawText(QPointF(ex + kCaptionGap, oy + fm.ascent() / 2.0), unit);
    p.drawText(QPointF(ox - fm.horizontalAdvance("Count") - kTick, ty - kCaptionGap), "Count");
    // Painted last, so the filter bars lie over the histogram bars, axes and labels. Each is 4
    // pixels wide, starts at its stored left edge and spans the full height of the y axis.
    if (histogram_.filtersShown) {
        const double top = ty, height = oy - ty;
        p.fillRect(QRectF(histogram_.barMinLeft, top, kFilterBar, height), kMinBar);
        p.fillRect(QRectF(histogram_.barMaxLeft, top, kFilterBar, height), kMaxBar);
    }
}

void HistogramPlot::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !histogram_.filtersShown)
        return;
    const double x = event->x();
    // A press may miss the bar by its own width on either side: with the left edge at 100 the bar
    // covers 100 to 104, and a press from 96 to 108 takes hold of it.
    auto near = [x](double left) { return x >= left - kFilterBar && x <= left + 2 * kFilterBar; };
    // The maximum bar is tested first, so it is the one taken where the two grab zones overlap.
    // dragging_ is 0 for no drag, 1 for the minimum bar and 2 for the maximum bar.
    if (near(histogram_.barMaxLeft))
        dragging_ = 2;
    else if (near(histogram_.barMinLeft))
        dragging_ = 1;
}

void HistogramPlot::mouseMoveEvent(QMouseEvent *event) {
    // With no drag under way, a move just sets the cursor. The test covers the painted bar alone,
    // a narrower zone than the one mousePressEvent() accepts.
    if (!dragging_) {
        const double x = event->x();
        const bool onBar = histogram_.filtersShown &&
                           ((x >= histogram_.barMinLeft && x <= histogram_.barMinLeft + kFilterBar) ||
                            (x >= histogram_.barMaxLeft && x <= histogram_.barMaxLeft + kFilterBar));
        setCursor(onBar ? Qt::CrossCursor : Qt::ArrowCursor);
        return;
    }
    // The model is changed first; showBoxes() then writes its texts into the boxes, so the limits
    // shown there follow the bar during the drag.
    histogram_.moveFilterBar(dragging_ == 2, event->x(), frame());
    window_.showBoxes();
    update();
}

void HistogramPlot::mouseReleaseEvent(QMouseEvent *event) {
    // The release position counts as a last move, so the bar ends where the button was let go.
    // This must come before dragging_ is cleared, or mouseMoveEvent() would treat it as plain
    // hovering.
    if (dragging_)
        mouseMoveEvent(event);
    dragging_ = 0;
}

bool HistogramPlot::event(QEvent *e) {
    // The bars are not widgets, so the one under the pointer is found by testing the same
    // rectangles that paintEvent() draws. Returning true marks the event as handled; away from the
    // bars a tip still showing is hidden.
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const double x = help->pos().x(), y = help->pos().y();
        for (const auto &bar : histogram_.barRects(frame()))
            if (bar.visible && x >= bar.left && x <= bar.left + bar.width && y >= bar.top &&
                y <= bar.top + bar.height) {
                QToolTip::showText(help->globalPos(), QString::fromStdString(bar.toolTip), this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

// Makes a line edit with the given object name. A locked one is for display: read-only, frameless
// and centred, but its text can still be set from code.
QLineEdit *HistogramWindow::box(const char *name, QWidget *parent, bool locked) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (locked) {
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setBackgroundRole(QPalette::Button);
    }
    return edit;
}

HistogramWindow::HistogramWindow(std::shared_ptr<QcContext> context, QWidget *parent)
    : QWidget(parent, Qt::Window), context_(std::move(context)) {
    setObjectName("frmPlots");
    setWindowTitle("Plots");
    // Closing the window also deletes it, through a deferred delete, so a pointer kept elsewhere
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The classic window size, grown by what today's fonts need for the panel.
    resize(938, 786);
    QFont verdana("Verdana", 8);
    setFont(verdana);
    auto *outer = new QVBoxLayout(this);
    plot_ = new HistogramPlot(histogram_, *this, this);
    outer->addWidget(plot_, 1);

    panel_ = new QGroupBox("Histogram properties and operations", this);
    panel_->setObjectName("frmHisto");
    QFont bold = verdana;
    bold.setBold(true);
    // The bold font is meant for the panel's own title. Fonts pass down to child widgets, so each
    // inner group box sets the plain font again.
    panel_->setFont(bold);
    auto *pl = new QHBoxLayout(panel_);

    auto *stats = new QGroupBox("Statistics", panel_);
    stats->setObjectName("frmStatistics");
    stats->setFont(verdana);
    auto *sg = new QGridLayout(stats);
    unit_ = new QLabel(stats);
    unit_->setObjectName("lblUnit");
    sg->addWidget(unit_, 0, 0, 1, 2);
    const char *statNames[5][2] = {{"MINIMUM", "txtMIN"},
                                   {"MAXIMUM", "txtMAX"},
                                   {"AVERAGE", "txtAver"},
                                   {"MEDIAN", "txtMedian"},
                                   {"ST. DEV.", "txtStDev"}};
    // Pointers to the member pointers, so the loop can both create each box and store it in its
    // member. The order must match statNames.
    QLineEdit **statBoxes[5] = {&min_, &max_, &average_, &median_, &stDev_};
    for (int i = 0; i < 5; ++i) {
        sg->addWidget(new QLabel(statNames[i][0], stats), i + 1, 0);
        *statBoxes[i] = box(statNames[i][1], stats, /*locked=*/true);
        sg->addWidget(*statBoxes[i], i + 1, 1);
    }
    min_->setStyleSheet("color: blue;");
    max_->setStyleSheet("color: red;");
    pl->addWidget(stats);

    auto *filtering = new QGroupBox("Data filtering", panel_);
    filtering->setObjectName("frmFiltering");
    filtering->setFont(verdana);
    auto *fg = new QGridLayout(filtering);
    unitFilter_ = new QLabel(filtering);
    unitFilter_->setObjectName("lblUnitFilter");
    fg->addWidget(unitFilter_, 0, 0, 1, 2);
    fg->addWidget(new QLabel("MINIMUM", filtering), 1, 0);
    minFilter_ = box("txtMINFilter", filtering, /*locked=*/false);
    minFilter_->setStyleSheet("background: #8080FF; font-weight: bold;");
    minFilter_->setToolTip("Set the minimum value for data filter");
    fg->addWidget(minFilter_, 1, 1);
    fg->addWidget(new QLabel("MAXIMUM", filtering), 2, 0);
    maxFilter_ = box("txtMAXFilter", filtering, /*locked=*/false);
    maxFilter_->setStyleSheet("background: #FF8080; font-weight: bold;");
    fg->addWidget(maxFilter_, 2, 1);
    auto *removeLabel = new QLabel("Remove data", filtering);
    QFont underlined = verdana;
    underlined.setUnderline(true);
    removeLabel->setFont(underlined);
    fg->addWidget(removeLabel, 3, 0);
    outside_ = new QRadioButton("Outside limits", filtering);
    outside_->setObjectName("optFilter_1");
    inside_ = new QRadioButton("Inside limits", filtering);
    inside_->setObjectName("optFilter_0");
    // Radio buttons with the same parent exclude one another, so this pair forms its own group, as
    // does the pair in each axis frame.
    outside_->setChecked(true);
    fg->addWidget(outside_, 3, 1);
    fg->addWidget(inside_, 4, 1);
    auto *applyLabel = new shell::LinkLabel("Apply filter to data-set", 0x008000, filtering);
    applyLabel->setObjectName("lblApply");
    applyLabel->setToolTip("Apply filter to data-set and replot histogram");
    auto *applyButton = new QPushButton(filtering);
    applyButton->setObjectName("cmdApply");
    applyButton->setToolTip("Apply filter to data-set and replot histogram");
    applyButton->setStyleSheet("background: #008000; min-width: 18px; max-width: 18px;");
    fg->addWidget(applyLabel, 5, 0);
    fg->addWidget(applyButton, 5, 1, Qt::AlignLeft);
    pl->addWidget(filtering);

    auto *view = new QGroupBox("View options", panel_);
    view->setObjectName("frmView");
    view->setFont(verdana);
    auto *vg = new QGridLayout(view);
    vg->addWidget(new QLabel("Bars width:", view), 0, 0);
    barWidth_ = box("txtBarWidth", view, /*locked=*/false);
    barWidth_->setToolTip("Set data intervals width");
    vg->addWidget(barWidth_, 0, 1);
    bins_ = new QLabel(view);
    bins_->setObjectName("lblNumber");
    vg->addWidget(bins_, 1, 0, 1, 2);
    // Builds the settings of one axis and fills the caller's two arrays: index 0 is the number of
    // ticks, index 1 the start:step:end range. The grid row also picks the object names, row 2
    // giving the X names and any other row the Y names, so moving the X frame to another row would
    // rename its boxes.
    auto axisFrame = [&](const char *title, const char *name, QRadioButton **opts, QLineEdit **boxes, int row,
                         const char *nrTip, const char *rangeTip) {
        auto *frame = new QGroupBox(title, view);
        frame->setObjectName(name);
        auto *g = new QGridLayout(frame);
        g->setContentsMargins(6, 2, 6, 2);
        g->setVerticalSpacing(2);
        opts[0] = new QRadioButton("Ticks nr.", frame);
        opts[1] = new QRadioButton("Range", frame);
        boxes[0] = box(row == 2 ? "txtXnr_0" : "txtYnr_0", frame, /*locked=*/false);
        boxes[1] = box(row == 2 ? "txtXnr_1" : "txtYnr_1", frame, /*locked=*/false);
        boxes[0]->setToolTip(nrTip);
        boxes[1]->setToolTip(rangeTip);
        opts[0]->setChecked(true);
        g->addWidget(opts[0], 0, 0);
        g->addWidget(boxes[0], 0, 1);
        g->addWidget(opts[1], 1, 0);
        g->addWidget(boxes[1], 1, 1);
        frame->setMinimumHeight(2 * boxes[0]->sizeHint().height() + 24);
        vg->addWidget(frame, row, 0, 1, 2);
    };
    axisFrame("X axis ticks", "frmXAxis", xOpt_, xNr_, 2, "Set number of ticks for X axis",
              "Set start:step:end coordinate for X axis");
    axisFrame("Y axis ticks", "frmYAxis", yOpt_, yNr_, 3, "Set number of ticks for Y axis",
              "Set start:step:end coordinate for Y axis (start should be 0)");
    pl->addWidget(view);
    panel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(panel_);
    // Stays hidden until build() succeeds, since statistics and filters mean nothing without a
    // built histogram.
    panel_->hide();

    // The bar width and axis boxes take effect on Enter, not at each keystroke, so a half-typed
    // range is not evaluated.
    for (QLineEdit *edit : {barWidth_, xNr_[0], xNr_[1], yNr_[0], yNr_[1]})
        connect(edit, &QLineEdit::returnPressed, this, &HistogramWindow::replot);
    // The filter lets a click into a box select the option beside it; see eventFilter().
    for (QLineEdit *edit : {xNr_[0], xNr_[1], yNr_[0], yNr_[1]})
        edit->installEventFilter(this);
    for (QRadioButton *option : {xOpt_[0], xOpt_[1], yOpt_[0], yOpt_[1]})
        connect(option, &QRadioButton::clicked, this, &HistogramWindow::replot);
    // textEdited is sent for typing but not for setText(), so showBoxes() cannot set this off.
    // Both texts are stored before filtersChanged() places the bars, and the boxes are not
    // rewritten, which leaves the user's text and cursor alone.
    for (QLineEdit *edit : {minFilter_, maxFilter_})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            histogram_.minFilterText = minFilter_->text().toStdString();
            histogram_.maxFilterText = maxFilter_->text().toStdString();
            filtersChanged();
        });
    for (QRadioButton *option : {outside_, inside_})
        connect(option, &QRadioButton::clicked, this, [this] {
            // The choice moves no bar and changes no box, so a repaint is enough. apply() later
            // passes the same flag on with the limits.
            histogram_.outside = outside_->isChecked();
            plot_->update();
        });
    applyLabel->clicked = [this] { apply(); };
    connect(applyButton, &QPushButton::clicked, this, &HistogramWindow::apply);
}

// Copies the model's texts into the boxes, replacing whatever was typed there; anything worth
// keeping must be in histogram_ first. While filling_ is set, replot() returns at once, so filling
// cannot start a recalculation from half-updated boxes.
void HistogramWindow::showBoxes() {
    filling_ = true;
    unit_->setText(QString::fromStdString(histogram_.unitCaption));
    unitFilter_->setText(QString::fromStdString(histogram_.unitCaption));
    min_->setText(QString::fromStdString(histogram_.minValueText));
    max_->setText(QString::fromStdString(histogram_.maxValueText));
    average_->setText(QString::fromStdString(histogram_.averageText));
    median_->setText(QString::fromStdString(histogram_.medianText));
    stDev_->setText(QString::fromStdString(histogram_.deviationText));
    minFilter_->setText(QString::fromStdString(histogram_.minFilterText));
    maxFilter_->setText(QString::fromStdString(histogram_.maxFilterText));
    barWidth_->setText(QString::fromStdString(histogram_.barWidthText));
    bins_->setText(QString::fromStdString(histogram_.numberLabel));
    xNr_[0]->setText(QString::fromStdString(histogram_.xTickCountText));
    xNr_[1]->setText(QString::fromStdString(histogram_.xRangeText));
    yNr_[0]->setText(QString::fromStdString(histogram_.yTickCountText));
    yNr_[1]->setText(QString::fromStdString(histogram_.yRangeText));
    // Each box as wide as its text needs in its font, which a large font would squeeze otherwise (the
    // maximum read "86.899" for "486.899"); where the design gives more room, the room stays.
    for (QLineEdit *edit : {min_, max_, average_, median_, stDev_, minFilter_, maxFilter_, barWidth_, xNr_[0],
                            xNr_[1], yNr_[0], yNr_[1]}) {
        edit->ensurePolished(); // the style sheet's bold font
        edit->setMinimumWidth(lineEditWidthFor(*edit, edit->text()));
    }
    filling_ = false;
}

// The boxes are filled even if the build fails, but the filter bars and the panel need a built
// histogram. The window may not have its final layout yet, so the bars placed here are placed
// again by resizeEvent().
void HistogramWindow::build(const qc::ColumnValues &values) {
    column_ = values.column;
    histogram_.build(values.values, values.quantity);
    setWindowTitle(QString::fromStdString(histogram_.caption));
    showBoxes();
    if (histogram_.built) {
        histogram_.placeFilters(plot_->frame());
        panel_->show();
    }
    plot_->update();
}

void HistogramWindow::replot() {
    if (filling_)
        return;
    // All the settings go into the model before histogram_.replot() reads them. Index 1 is the
    // range option, so an unchecked one means that the number of ticks applies.
    histogram_.barWidthText = barWidth_->text().toStdString();
    histogram_.xTickCountText = xNr_[0]->text().toStdString();
    histogram_.xRangeText = xNr_[1]->text().toStdString();
    histogram_.yTickCountText = yNr_[0]->text().toStdString();
    histogram_.yRangeText = yNr_[1]->text().toStdString();
    histogram_.xRange = xOpt_[1]->isChecked();
    histogram_.yRange = yOpt_[1]->isChecked();
    const auto outcome = histogram_.replot();
    if (!outcome.message.empty())
        context_->session.prompt().message(
            outcome.message, std::string(kAppTitle) + " - Error",
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
    // rfind(text, 0) != 0 means "does not start with text". The filter bars are placed again for
    // result 0 with no message or with some other message; after one starting with "Invalid" or "Y
    // axis" they stay where they were.
    if (outcome.result == 0 && outcome.message.rfind("Invalid", 0) != 0 &&
        outcome.message.rfind("Y axis", 0) != 0)
        histogram_.placeFilters(plot_->frame());
    // Runs after a failure too, so the boxes then show what the model holds, which may differ from
    // what was typed.
    showBoxes();
    plot_->update();
}

// Leaves the boxes alone, unlike a drag, because the change came from them.
void HistogramWindow::filtersChanged() {
    histogram_.placeFilters(plot_->frame());
    plot_->update();
}

void HistogramWindow::apply() {
    if (!context_->open)
        return;
    // Keeps the busy cursor up until the method returns, so it covers both the removal and the new
    // histogram.
    quarvo::BusyCursor busy;
    const auto [lo, hi] = histogram_.applyLimits();
    const std::optional<int> column =
        context_->form.removeFromHistogram(histogram_.unitCaption, lo, hi, histogram_.outside);
    // Called whether or not a column comes back, and before the histogram is rebuilt.
    context_->tableChanged();
    // plotStatistics() closes the window registered in the context, normally this one, and opens
    // another. Deletion is deferred to the event loop, so this method can still return normally,
    // but nothing should be added after the call that relies on the window staying open. The
    // parent is passed rather than this window, as a child would be deleted along with it.
    if (column)
        plotStatistics(*context_, *column, parentWidget());
}

bool HistogramWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int axis = 0; axis < 2; ++axis)
            for (int k = 0; k < 2; ++k) {
                QLineEdit *box = axis == 0 ? xNr_[k] : yNr_[k];
                QRadioButton *option = axis == 0 ? xOpt_[k] : yOpt_[k];
                if (watched == box && !option->isChecked()) {
                    // setChecked() does not send clicked, the signal that replot() is connected
                    // to, so it is called directly. An option already checked is left alone, which
                    // spares a recalculation at each click into its box.
                    option->setChecked(true);
                    replot();
                }
            }
    }
    // The press is not swallowed, so the box still receives it and places its text cursor.
    return QWidget::eventFilter(watched, event);
}

void HistogramWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The bars' stored pixel positions belong to the old size; without this they would stay put
    // while the axis scale moved beneath them.
    if (histogram_.built)
        histogram_.placeFilters(plot_->frame());
}

void plotStatistics(QcContext &context, int column, QWidget *parentHint) {
    // A histogram opened anew (after Apply) stands where the user left the last one; the first opens at the
    // top left of the workspace area, as the workspaces do, clear of the main window's menu and toolbar. The
    // place is the window's inside: until a window is shown its frame is not known, so the frame that the
    // window manager gives the main window is left room above it.
    std::optional<QPoint> place;
    if (context.histogram) {
        // Has to be read before the old window is closed below. geometry() leaves out the frame,
        // which matches the setGeometry() call at the end.
        place = context.histogram->geometry().topLeft();
    } else if (QWidget *area = context.host ? context.host->workspaceArea() : nullptr) {
        const QWidget *main = area->window();
        // The difference is the thickness of the main window's frame at the left and top. With the
        // frame at (100, 50) and the inside at (108, 81) it is (8, 31), so an area starting at
        // (300, 200) puts the histogram's inside at (308, 231).
        place =
            area->mapToGlobal(QPoint(0, 0)) + (main->geometry().topLeft() - main->frameGeometry().topLeft());
    }
    if (context.histogram) {
        context.histogram->close();
        context.histogram->deleteLater();
    }
    // Cleared before the values are read, so the early returns below do not leave the context
    // pointing to a window about to be deleted. In those cases the old histogram is gone and no
    // new one opens.
    context.histogram = nullptr;
    std::optional<qc::ColumnValues> values;
    try {
        values = context.form.columnValues(column);
    } catch (const std::exception &) {
        return;
    }
    if (!values)
        return;
    // shared_from_this() requires the context to be owned by a shared_ptr already; the window then
    // shares that ownership. The parent is the hint's top-level window, or none without a hint,
    // and deletes the histogram if it goes first.
    auto *window =
        new HistogramWindow(context.shared_from_this(), parentHint ? parentHint->window() : nullptr);
    // Built before it is shown, so the title, statistics and panel are in place when the window
    // appears.
    window->build(*values);
    // Moves the window and keeps its size: a size the user gave the previous histogram is not
    // carried over.
    if (place)
        window->setGeometry(QRect(*place, window->size()));
    window->show();
    context.histogram = window;
}

} // namespace qcui
