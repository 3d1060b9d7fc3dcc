/*
 * Builds and runs the control panel around the painted plot: the list of quadrupoles, the "View"
 * and "Selection" frames, and the canvas, which shares `view_` with them. Nearly every control
 * works the same way: its handler changes `view_`, then the texts, the list or the picture are
 * filled again from `view_`, so the widgets hold no state of their own that matters to the plot.
 * `display()` computes the plot from the open project, and the slab controls do nothing until
 * `plotBuilt` is set. When the session announces that the project is closing, the plot and the
 * selection are dropped, since they were built from the project's arrays. Picks and selection
 * changes leave the panel as Qt signals.
 */
#include "mainapp/view3d/ui/panel.h"

#include "mainapp/project/loading.h"
#include "mainapp/shell/session.h"
#include "mainapp/view3d/ui/canvas.h"
#include "platform/qt/busycursor.h"

#include <QApplication>

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include <vector>

namespace view3d {

// The quadrupole list's lines are tab-separated columns.
class TabbedLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Tab stops after the widest field of each column of the lines shown (long cable names included), so
    // that no field runs into the next.
    void measure(const QStringList &lines, const QFont &font) {
        // `font` must be the one the lines are drawn in, since the stops are pixel distances. If a
        // '0' is 5 wide, the gap is 10 and the least column is 40: widest fields of 62, 20 and 30
        // give stops at 72 and 72 + 40 = 112.
        const QFontMetricsF metrics(font);
        const qreal gap = metrics.horizontalAdvance(QLatin1Char('0')) * 2;
        std::vector<qreal> widths;
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // Lines may have different numbers of fields; the table grows to the longest one, and
            // new columns start at width 0.
            if (widths.size() < static_cast<std::size_t>(fields.size()))
                widths.resize(static_cast<std::size_t>(fields.size()), 0);
            for (int i = 0; i < fields.size(); ++i)
                widths[static_cast<std::size_t>(i)] =
                    std::max(widths[static_cast<std::size_t>(i)], metrics.horizontalAdvance(fields[i]));
        }
        // Each call replaces the stops of the list shown before, so a long name that has gone no
        // longer widens its column.
        stops_.clear();
        qreal at = 0;
        // The last column gets no stop because nothing follows it. Writing the bound as `i + 1 <
        // size` also keeps an empty table from wrapping round, which `size() - 1` on an unsigned
        // value would do.
        for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
            at += std::max(widths[i] + gap, metrics.horizontalAdvance(QLatin1Char('0')) * 8);
            stops_.append(QTextOption::Tab(at, QTextOption::LeftTab));
        }
    }
    // Paints in two passes: the style draws the item without its text, then the text is drawn on
    // top with the measured tab stops. `measure()` has to run for the lines shown before they are
    // painted, or the columns follow older stops.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        // With the text cleared, the style paints just the background, the selection and the focus
        // mark; left in, the line would be drawn twice, the first time without the columns.
        plain.text.clear();
        plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        QTextOption layout;
        // No stops means that nothing has been measured yet or that no line has a tab; even steps
        // of eight digits serve then.
        if (stops_.isEmpty())
            layout.setTabStopDistance(QFontMetricsF(option.font).horizontalAdvance(QLatin1Char('0')) * 8);
        else
            layout.setTabs(stops_);
        // A line wider than the list must run on past the edge; wrapped, its tail would fall into
        // a second row that the item has no height for.
        layout.setWrapMode(QTextOption::NoWrap);
        painter->save();
        // The style no longer handles the text, so the colour for a selected line has to be chosen
        // here.
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawText(QRectF(option.rect).adjusted(3, 0, 0, 0), text, layout);
        painter->restore();
    }

private:
    QList<QTextOption::Tab> stops_;
};

namespace {

// Runs its function when Enter is pressed in the box.
class EnterFilter : public QObject {
public:
    // `parent` owns the filter. The callers pass the watched box itself, so a callback that
    // captures the box cannot outlive it.
    EnterFilter(QObject *parent, std::function<void()> onEnter)
        : QObject(parent), onEnter_(std::move(onEnter)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; both
            // count.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                // Returning true stops the key here: the line edit does not see it, and it cannot
                // travel up to a dialog and press its default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

// Draws list lines with tab stops a few characters apart, so that the poles, rho and chargeability of a line
// stand in columns within the list's width.
QString qtext(const std::string &text) {
    return QString::fromStdString(text);
}

// Rows of small controls, as the frames under the picture hold them.
constexpr int kControlHeight = 20;
constexpr int kFrameGap = 4; // between the frames, and between them and the picture, in the field-data window

// Installs a column layout on the frame and returns `count` empty rows in it, top to bottom. The
// frame's layout owns the rows; the vector just lends them to the caller, who must not delete
// them.
std::vector<QHBoxLayout *> compactRows(QWidget *frame, int count) {
    auto *rows = new QVBoxLayout(frame);
    rows->setContentsMargins(4, 0, 4, 2);
    rows->setSpacing(1);
    std::vector<QHBoxLayout *> out;
    for (int i = 0; i < count; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(3);
        rows->addLayout(row);
        out.push_back(row);
    }
    return out;
}

// The small controls of a frame keep their design sizes at the usual font and grow with a larger one, so that
// a caption or a box's text shows whole.
void growWithFont(QWidget *frame) {
    // Works on the widgets that exist at the call and on their present fonts, so it must run after
    // the frame is filled and its font is set. Labels, check boxes and radio buttons are passed
    // over; their layouts size them by their own hints.
    for (QWidget *w : frame->findChildren<QWidget *>()) {
        const QFontMetrics metrics = w->fontMetrics();
        QSize need;
        if (auto *button = qobject_cast<QPushButton *>(w))
            need = QSize(metrics.horizontalAdvance(button->text()) + 6, metrics.height() + 4);
        else if (qobject_cast<QLineEdit *>(w))
            need = QSize(0, metrics.height() + 4);
        else
            continue;
        // Fixed sizes are a minimum equal to a maximum, so both are raised. `expandedTo` takes the
        // larger of each dimension and never shrinks: a box 20 high with a 19-pixel font needs 23
        // and gets 23, with a 12-pixel font it needs 16 and stays at 20. The zero width asked for
        // a line edit leaves its width alone.
        w->setMinimumSize(w->minimumSize().expandedTo(need));
        w->setMaximumSize(w->maximumSize().expandedTo(need));
    }
}

QPushButton *smallButton(const QString &name, const QString &caption, const QString &tip = {}) {
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setFixedSize(16, kControlHeight);
    // An auto-default button in a dialog is pressed by Enter; switching that off keeps Enter for
    // the text boxes.
    b->setAutoDefault(false);
    return b;
}

// A colour-limit box as wide as the longest text its scale writes ("#####0.##": six digits, the point and two
// decimals), with room for the sign of a chargeability.
void sizeLimitBox(QLineEdit *box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    constexpr int kTextMargins = 2 * 2; // a line edit keeps two pixels free on each side of its text
    // The text is measured with the font the box has at this moment. `growWithFont` later raises a
    // line edit's height but not its width, so this width stays.
    const QSize text(box->fontMetrics().horizontalAdvance("-999999.99") + kTextMargins,
                     box->fontMetrics().height());
    // The style adds its own frame to the text size. Just the width is taken from it; the height
    // is the row height shared by the other small controls.
    box->setFixedSize(box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, box).width(),
                      kControlHeight);
}

QCheckBox *checkBox(const QString &name, const QString &caption, bool checked, const QString &tip = {}) {
    auto *c = new QCheckBox(caption);
    c->setObjectName(name);
    // The state is set before the caller connects anything, so building the panel runs no handler.
    c->setChecked(checked);
    c->setToolTip(tip);
    return c;
}

QRadioButton *option(const QString &name, const QString &caption, const QString &tip = {}) {
    auto *o = new QRadioButton(caption);
    o->setObjectName(name);
    o->setToolTip(tip);
    return o;
}

} // namespace

// `session` is kept by reference and must outlive the panel. The subscription comes after
// `buildControls` because its handler uses `list_` and `canvas_`.
Panel::Panel(shell::ProjectSession &session, QWidget *parent, QWidget *underList)
    : QWidget(parent), session_(session) {
    setObjectName("frm3dView");
    // The callbacks of `view_` are passed on as Qt signals, so that owners of the panel need not
    // touch `view_` itself.
    view_.onPicked = [this](std::int32_t index) { emit datumPicked(index); };
    view_.onSelectionChanged = [this](const std::vector<std::int32_t> &indices) {
        emit selectionChanged(QVector<int>(indices.begin(), indices.end()));
    };
    buildControls(underList);
    subscription_ = session_.subscribe([this](shell::SessionEvent event) {
        if (event == shell::SessionEvent::ProjectClosing) {
            // The project's arrays go: the plot built from them goes first.
            view_.plot = PseudoPlot();
            view_.selection = Selection();
            // With this flag down, the slab buttons and the slider return at once instead of
            // selecting from an empty plot.
            view_.plotBuilt = false;
            view_.drawData = false;
            list_->clear();
            canvas_->update();
        }
    });
}

// The subscribed function captures `this`; left in place, a later session event would call into a
// destroyed panel.
Panel::~Panel() {
    session_.unsubscribe(subscription_);
}

// Asked anew at each use and never stored, so no pointer is held past the closing of a project.
// Callers must handle nullptr.
Project *Panel::project() const {
    return session_.isOpen() ? &session_.project() : nullptr;
}

// Without an error log in the session the message is dropped silently.
void Panel::logError(const std::string &source, const std::string &description) const {
    if (auto *log = session_.errorLog())
        log->error(source, description);
}

// Creates the canvas and the list first, then the two frames, then lays everything out in one of
// two ways: with `underList`, that widget sits in a column below the list and both appear and
// vanish together; without it, the list stands alone beside the picture.
void Panel::buildControls(QWidget *underList) {
    canvas_ = new Canvas(
        view_, [this] { return project(); }, this);
    // A child of the canvas outside any layout, so it floats over the picture; its place is set by
    // hand here and its size in `open3dView`.
    computing_ = new QLabel("Computing Pseudo-plots...", canvas_);
    computing_->setObjectName("txtComputing");
    QFont verdana("Verdana");
    verdana.setPointSizeF(9.75);
    computing_->setFont(verdana);
    computing_->move(10, 10);
    computing_->hide();

    list_ = new QListWidget(this);
    list_->setObjectName("QList");
    QFont listFont("Verdana");
    listFont.setPointSizeF(6.75);
    list_->setFont(listFont);
    // Each item is one line in the same font, so the list may measure one and use its size for the
    // rest, which matters with many quadrupoles.
    list_->setUniformItemSizes(true);
    columns_ = new TabbedLines(list_);
    list_->setItemDelegate(columns_);
    list_->setMinimumWidth(300);
    list_->hide();

    buildViewFrame();
    buildSelectionFrame();

    // A line is picked when it becomes the current one, and again when the line that was already
    // current is clicked (after the user typed another quadrupole into the sensitivity box, say).
    const auto pick = [this](int line) {
        // Row 0 is the header line, and `pickLine` receives the row with that header counted. A
        // negative row means that no line is current, as when the list is cleared, and is ignored.
        if (auto *p = project(); p && line >= 0) {
            view_.pickLine(line, *p);
            canvas_->redrawFull();
        }
    };
    connect(list_, &QListWidget::currentRowChanged, this, pick);
    // The viewport, not the list, receives the mouse presses. A filter installed later runs
    // earlier, so `eventFilter` sees the press before the list moves its current row.
    list_->viewport()->installEventFilter(this);
    // If row 5 is current and row 8 is pressed, `currentRowChanged` has already picked 8, and
    // `rowAtPress_` is 5, so nothing is done twice. If row 8 was current already, that signal
    // stays silent and the pick happens here.
    connect(list_, &QListWidget::clicked, this, [this, pick](const QModelIndex &index) {
        if (index.row() == rowAtPress_)
            pick(index.row());
    });
    // Dragging in the canvas changes `view_` directly; the angle and zoom boxes are brought up to
    // date from there. The canvas does its own painting.
    connect(canvas_, &Canvas::viewChanged, this, [this] { fillTexts(); });

    // The smaller font must be set before the controls are grown, and both must happen before
    // `sizeHint()` is taken below for the frames' fixed widths.
    for (QWidget *frame : {selectionFrame_, viewFrame_}) {
        QFont small = frame->font();
        small.setPointSizeF(8);
        frame->setFont(small);
        growWithFont(frame);
    }
    if (underList) {
        listColumn_ = new QWidget(this);
        auto *column = new QVBoxLayout(listColumn_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The list gets two thirds of the column's free height and the widget under it one third
        // (6 to 3). Adding them to this layout also makes `listColumn_` their parent.
        column->addWidget(list_, 6);
        column->addSpacing(8);
        column->addWidget(underList, 3);
        listColumn_->hide();
        auto *top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(0);
        // With the column hidden, the picture takes the whole width; shown, they share it 2 to 3.
        top->addWidget(listColumn_, 2);
        top->addWidget(canvas_, 3);
        auto *frames = new QHBoxLayout;
        frames->setContentsMargins(0, 0, 0, 0);
        frames->setSpacing(kFrameGap);
        frames->addWidget(selectionFrame_);
        frames->addWidget(viewFrame_);
        frames->addStretch(1);
        auto *page = new QVBoxLayout(this);
        page->setContentsMargins(0, 0, 0, 0);
        page->setSpacing(kFrameGap);
        page->addLayout(top, 1);
        page->addLayout(frames);
        return;
    }
    // The picture with the list beside it, the two frames under them.
    auto *top = new QHBoxLayout;
    top->addWidget(list_);
    top->addWidget(canvas_, 1);
    auto *frames = new QHBoxLayout;
    selectionFrame_->setFixedWidth(selectionFrame_->sizeHint().width());
    viewFrame_->setFixedWidth(viewFrame_->sizeHint().width());
    frames->addWidget(selectionFrame_);
    frames->addWidget(viewFrame_);
    // The stretch takes up the spare width, so the frames stay together at the left when the
    // window grows.
    frames->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top, 1);
    layout->addLayout(frames);
}

// The "View" frame: the rotation angles, the zoom, the projection, the standard views and what is drawn.
void Panel::buildViewFrame() {
    viewFrame_ = new QGroupBox("View", this);
    viewFrame_->setObjectName("frmOpt");
    const auto viewRows = compactRows(viewFrame_, 3);
    QHBoxLayout *angleRow = viewRows[0], *zoomRow = viewRows[1], *drawRow = viewRows[2];
    buildAngleControls(angleRow);
    auto *zoomOut = smallButton("MaxZoomcmd", ">");
    auto *zoomIn = smallButton("MinZoomcmd", "<");
    zoomBox_ = new QLineEdit("1");
    zoomBox_->setObjectName("Zoomtxt");
    zoomBox_->setFixedSize(40, kControlHeight);
    zoomBox_->setReadOnly(true);
    for (QWidget *w : std::initializer_list<QWidget *>{zoomIn, zoomBox_, zoomOut,
                                                       checkBox("ZoomChk", "z", /*checked=*/true)})
        zoomRow->addWidget(w);
    connect(zoomOut, &QPushButton::clicked, this, [this] {
        view_.control.zoomOut();
        redrawHidingMarkers();
    });
    connect(zoomIn, &QPushButton::clicked, this, [this] {
        view_.control.zoomIn();
        redrawHidingMarkers();
    });

    orthographicButton_ = option("Oopt", "OW", "Ortographic View");
    perspectiveButton_ = option("Popt", "PW", "Perspective View");
    orthographicButton_->setChecked(true);
    // Buttons in a group exclude each other. Connecting just the orthographic one below is
    // therefore enough: its switching off is the choice of perspective.
    auto *projection = new QButtonGroup(this);
    projection->addButton(orthographicButton_);
    projection->addButton(perspectiveButton_);
    zoomRow->addWidget(orthographicButton_);
    zoomRow->addWidget(perspectiveButton_);
    connect(orthographicButton_, &QRadioButton::toggled, this, [this](bool on) {
        view_.control.view.orthographic = on;
        redrawHidingMarkers();
    });
    auto *views = new QHBoxLayout;
    const std::pair<const char *, StandardView> standard[] = {
        {"XY", StandardView::XY}, {"ZX", StandardView::ZX}, {"ZY", StandardView::ZY}};
    for (const auto &[caption, which] : standard) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString(caption) + "cmd");
        b->setAutoDefault(false);
        b->setFixedSize(26, kControlHeight);
        views->addWidget(b);
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const StandardView w = which;
        connect(b, &QPushButton::clicked, this, [this, w] {
            view_.control.standardView(w);
            redrawHidingMarkers();
        });
    }
    views->setSpacing(1);
    zoomRow->addLayout(views);
    // One row for each thing that can be drawn; the pointer to member ties the check box to its
    // flag, so a new item needs a flag in `DrawFlags` and a row here.
    const struct {
        const char *name, *caption, *tip;
        bool initial;
        bool DrawFlags::*flag;
    } checks[] = {
        {"BoxChk", "Box", "Draw Box ", true, &DrawFlags::box},
        {"QuadChk", "Data", "Plot Selected Measurements", false, &DrawFlags::data},
        {"ElecChk", "Elec.", "Draw Electrodes", true, &DrawFlags::electrodes},
        {"LblChk", "Label", "", true, &DrawFlags::labels},
        {"ColorChk", "cls", "Draw Color Scale", false, &DrawFlags::colourBar},
    };
    for (const auto &c : checks) {
        auto *box = checkBox(c.name, c.caption, c.initial, c.tip);
        // The box was checked before its handler is connected, so the flag has to be set by hand
        // to agree with it.
        view_.flags.*(c.flag) = c.initial;
        drawRow->addWidget(box);
        // Copied because the table is local to this function, while the handler runs long after it
        // has returned.
        const auto flag = c.flag;
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
            view_.flags.*flag = on;
            redraw();
        });
    }
}

// The three angle rows of the "View" frame: step buttons, the angle box and whether a drag turns it.
void Panel::buildAngleControls(QHBoxLayout *angleRow) {
    // The rows must stand in the order of the values of `Angle`: the boxes are stored by row
    // number here, but `fillTexts` finds them by the value of the angle.
    const struct {
        Angle angle;
        const char *left, *right, *box, *check, *caption, *rightTip, *boxTip;
    } angles[] = {
        {Angle::Theta, "LeftThetacmd", "RightThetacmd", "Thetatxt", "ThetaChk", "\u03b8",
         "Rotate around X (lft-rgt)", "Rotation around X axes"},
        {Angle::Gamma, "LeftGammaCmd", "RightGammaCmd", "GammaTxt", "GammaChk", "\u03b3",
         "Rotate around Y (scrn-out)", "Rotation Around Y axes"},
        {Angle::Phi, "LeftPhicmd", "RightPhicmd", "Phitxt", "PhiChk", "\u03c6", "Rotate around Z (top-down)",
         "Rotation around Z axes"},
    };
    int row = 0;
    for (const auto &a : angles) {
        auto *left = smallButton(a.left, "<");
        auto *right = smallButton(a.right, ">", a.rightTip);
        auto *box = new QLineEdit(qtext(view_.control.angleText(a.angle)));
        box->setObjectName(a.box);
        box->setToolTip(a.boxTip);
        box->setFixedSize(40, kControlHeight);
        angleBoxes_[row] = box;
        auto *check = checkBox(a.check, a.caption, /*checked=*/true);
        for (QWidget *w : std::initializer_list<QWidget *>{left, box, right, check})
            angleRow->addWidget(w);
        const Angle angle = a.angle;
        connect(left, &QPushButton::clicked, this, [this, angle] {
            view_.control.step(angle, -1);
            redrawHidingMarkers();
        });
        connect(right, &QPushButton::clicked, this, [this, angle] {
            view_.control.step(angle, +1);
            redrawHidingMarkers();
        });
        // The typed text goes to the control, and the refill that follows writes back the angle
        // that the control holds, so the box never keeps a text that the view does not use.
        box->installEventFilter(new EnterFilter(box, [this, angle, box] {
            view_.control.enterAngle(angle, box->text().toStdString());
            redrawHidingMarkers();
        }));
        if (angle == Angle::Theta)
            connect(check, &QCheckBox::toggled, this,
                    [this](bool on) { view_.control.thetaFollowsDrag = on; });
        if (angle == Angle::Phi)
            connect(check, &QCheckBox::toggled, this, [this](bool on) { view_.control.phiFollowsDrag = on; });
        ++row;
    }
}

// The "Selection" frame: the slab axis and its slider, the slab position and the quadrupole list switch.
void Panel::buildSelectionFrame() {
    selectionFrame_ = new QGroupBox("Selection", this);
    selectionFrame_->setObjectName("frmSel");
    const auto selRows = compactRows(selectionFrame_, 3);
    QHBoxLayout *axisRow = selRows[0], *slabRow = selRows[1], *colourRow = selRows[2];
    allSlabsButton_ = option("AllOpt", "All");
    xSlabButton_ = option("Xopt", "X", "Select Meas. By X coordinate");
    ySlabButton_ = option("Yopt", "Y", "Select Meas By Y coordinate");
    zSlabButton_ = option("Zopt", "Z", "Select Meas. by Z coordinate");
    allSlabsButton_->setChecked(true);
    // Radio buttons with the same parent would exclude each other by default. This frame also
    // holds Rho and IP, so each choice has its own group; otherwise choosing X would switch Rho
    // off.
    auto *axes = new QButtonGroup(this);
    for (auto *o : {allSlabsButton_, xSlabButton_, ySlabButton_, zSlabButton_}) {
        axes->addButton(o);
        axisRow->addWidget(o);
    }
    const std::pair<QRadioButton *, SlabAxis> axisOptions[] = {{allSlabsButton_, SlabAxis::All},
                                                               {xSlabButton_, SlabAxis::X},
                                                               {ySlabButton_, SlabAxis::Y},
                                                               {zSlabButton_, SlabAxis::Z}};
    for (const auto &[button, axis] : axisOptions) {
        const SlabAxis a = axis;
        connect(button, &QRadioButton::toggled, this, [this, a](bool on) {
            // Going from X to Y fires `toggled` twice, off for X and on for Y. Only the button
            // that goes on acts, so the selection is made once.
            if (!on || !view_.plotBuilt)
                return;
            // The order matters: the axis changes the selection, and the texts, the list and the
            // picture are then read from it.
            view_.chooseAxis(a);
            fillTexts();
            fillList();
            redraw();
        });
    }
    slider_ = new QScrollBar(Qt::Horizontal);
    slider_->setObjectName("HSX");
    slider_->setRange(0, 100);
    slider_->setPageStep(10);
    slider_->setFixedHeight(kControlHeight - 4);
    axisRow->addWidget(slider_, 1);
    connect(slider_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!view_.plotBuilt) {
            return;
        }
        // When all slabs are shown, the slider's position is still handed to `view_`, but the
        // texts, the list and the picture are left as they are, which spares refilling a long list
        // at every slider step.
        const bool all = view_.selection.axis() == SlabAxis::All;
        view_.setScroll(value);
        if (all)
            return;
        fillTexts();
        fillList();
        redraw();
    });
    lowLabel_ = new QLabel("XYZ1");
    lowLabel_->setObjectName("X1lbl");
    positionBox_ = new QLineEdit("Xvalue");
    positionBox_->setObjectName("Xtxt");
    positionBox_->setReadOnly(true);
    positionBox_->setFixedSize(44, kControlHeight);
    highLabel_ = new QLabel("XYZ2");
    highLabel_->setObjectName("X2lbl");
    highLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    slabRow->addWidget(lowLabel_);
    slabRow->addWidget(positionBox_);
    slabRow->addWidget(highLabel_);
    slabRow->addStretch(1);
    selectionCountLabel_ = new QLabel("N. Selected");
    selectionCountLabel_->setObjectName("SelLbl");
    slabRow->addWidget(selectionCountLabel_);
    listShownBox_ = checkBox("ListChk", "Quad. List", /*checked=*/false);
    slabRow->addWidget(listShownBox_);
    connect(listShownBox_, &QCheckBox::toggled, this, [this](bool on) { showList(on); });

    buildColourControls(colourRow);
}

// The colour row of the "Selection" frame: resistivity or IP, the colour scale's limits and "Display".
void Panel::buildColourControls(QHBoxLayout *colourRow) {
    resistivityButton_ = option("Rhoopt", "Rho");
    ipButton_ = option("IPopt", "IP");
    resistivityButton_->setChecked(true);
    auto *quantity = new QButtonGroup(this);
    quantity->addButton(resistivityButton_);
    quantity->addButton(ipButton_);
    minBox_ = new QLineEdit;
    minBox_->setObjectName("RhoMinTxt");
    minBox_->setToolTip("Color Min. [Ohm*m]");
    sizeLimitBox(minBox_);
    maxBox_ = new QLineEdit;
    maxBox_->setObjectName("RhoMaxTxt");
    maxBox_->setToolTip("Color Max. [Ohm*m]");
    sizeLimitBox(maxBox_);
    for (QWidget *w : std::initializer_list<QWidget *>{resistivityButton_, ipButton_, minBox_, maxBox_})
        colourRow->addWidget(w);
    colourRow->addStretch(1);
    // One connection serves both buttons, since they exclude each other. The scale is chosen from
    // the plot first, then its new limits are shown and the picture is repainted.
    connect(resistivityButton_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            view_.scale.selectRho(view_.plot);
        else
            view_.scale.selectIP(view_.plot);
        fillTexts();
        redrawHidingMarkers();
    });
    // The scale may hold a different text from the one typed, and the box then shows the scale's.
    // Writing only on a difference keeps the cursor where the user is typing, as `setText` moves
    // it to the end. `textEdited` is not sent for `setText`, so this does not call itself.
    connect(minBox_, &QLineEdit::textEdited, this, [this](const QString &text) {
        view_.scale.setMinText(text.toStdString());
        if (minBox_->text() != qtext(view_.scale.minText()))
            minBox_->setText(qtext(view_.scale.minText()));
    });
    connect(maxBox_, &QLineEdit::textEdited, this, [this](const QString &text) {
        view_.scale.setMaxText(text.toStdString());
        if (maxBox_->text() != qtext(view_.scale.maxText()))
            maxBox_->setText(qtext(view_.scale.maxText()));
    });
    // Typing alone changes just the text held by the scale; `enterMin` and the repaint wait for
    // Enter.
    minBox_->installEventFilter(new EnterFilter(minBox_, [this] {
        view_.scale.setMinText(minBox_->text().toStdString());
        view_.scale.enterMin();
        fillTexts();
        redraw();
    }));
    maxBox_->installEventFilter(new EnterFilter(maxBox_, [this] {
        view_.scale.setMaxText(maxBox_->text().toStdString());
        view_.scale.enterMax();
        fillTexts();
        redraw();
    }));
    selectButton_ = new QPushButton("Display");
    selectButton_->setObjectName("SelectCmd");
    selectButton_->setToolTip("Display Pseudo-Plots");
    selectButton_->setAutoDefault(false);
    selectButton_->setFixedHeight(kControlHeight + 2);
    colourRow->addWidget(selectButton_);
    connect(selectButton_, &QPushButton::clicked, this, [this] { display(); });
}

// Copies the state of `view_` into the boxes and labels. This overwrites a text the user has typed
// but not yet entered. `setText` does not send `textEdited`, so the colour-limit handlers stay
// quiet.
void Panel::fillTexts() {
    for (const auto angle : {Angle::Theta, Angle::Gamma, Angle::Phi})
        angleBoxes_[static_cast<int>(angle)]->setText(qtext(view_.control.angleText(angle)));
    zoomBox_->setText(qtext(view_.control.zoomText()));
    lowLabel_->setText(qtext(view_.selection.lowText()));
    highLabel_->setText(qtext(view_.selection.highText()));
    positionBox_->setText(qtext(view_.selection.positionText()));
    minBox_->setText(qtext(view_.scale.minText()));
    maxBox_->setText(qtext(view_.scale.maxText()));
    // Can turn the IP button off but never on; `display()` is the place that enables it, after a
    // plot has been computed.
    ipButton_->setEnabled(ipButton_->isEnabled() && view_.plot.ipAvailable);
}

// Rebuilds the list from the selection, with the header in row 0, so the selected record at
// position n stands in row n + 1. `pickLine` and `selectDatum` depend on this shift. With no
// project open the list is left empty and the count label unchanged.
void Panel::fillList() {
    Project *p = project();
    list_->clear();
    if (!p)
        return;
    QStringList lines;
    lines.reserve(static_cast<int>(view_.selection.selected().size()) + 1);
    lines << qtext(listHeader());
    // The selection holds positions in `plot.records`, so it must belong to the plot now in
    // `view_`; that is why closing a project resets both.
    for (const auto i : view_.selection.selected())
        lines << qtext(listLine(view_.plot.records[i], *p));
    // The header is measured with the lines, so its captions stand over their columns too.
    columns_->measure(lines, list_->font());
    list_->addItems(lines);
    selectionCountLabel_->setText(qtext(view_.selection.countText()));
}

void Panel::redraw() {
    canvas_->redrawFull();
}

// For changes that also show in the boxes, such as angles, zoom or colour limits. It differs from
// `redraw()` just in filling the texts first; both paint the full picture.
void Panel::redrawHidingMarkers() {
    fillTexts();
    canvas_->redrawFull();
}

// Notes the current row at the press and lets the event go on, so the list still handles it as
// usual. The `clicked` handler compares this row with the one clicked.
bool Panel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress)
        rowAtPress_ = list_->currentRow();
    return QWidget::eventFilter(watched, event);
}

bool Panel::listChecked() const {
    return listShownBox_->isChecked();
}

// Reached both from the check box and from code. When code calls it, setting the box fires
// `toggled`, which calls this again with the same value; the test on the box ends the recursion
// there.
void Panel::showList(bool shown) {
    list_->setVisible(shown);
    if (listColumn_)
        listColumn_->setVisible(shown);
    if (shown)
        list_->raise();
    if (listShownBox_->isChecked() != shown)
        listShownBox_->setChecked(shown);
    emit listShown(shown);
}

void Panel::display() {
    Project *p = project();
    // A project without electrodes has nothing to plot; the present picture and texts stay.
    if (!p || p->nElec == 0)
        return;
    quarvo::BusyCursor busy;
    try {
        const auto result = view_.display(*p, datumValuesFromProject(*p));
        // Too much data is an ordinary result, not an exception: the user is told, and the button
        // keeps its caption. It reads "Refresh" only once a display has gone through.
        if (result == DisplayResult::TooManyData)
            session_.prompt().message(
                kMaxDataMessage, std::string(kAppTitle) + kMaxDataTitleSuffix,
                quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        else
            selectButton_->setText("Refresh");
    } catch (const std::exception &e) {
        // An error is logged and not passed on. The code below runs in every case, so the controls
        // and the picture show whatever state `view_` is left in.
        logError("SelectCmd_Click", e.what());
    }
    ipButton_->setEnabled(view_.plot.ipAvailable);
    fillTexts();
    fillList();
    redraw();
}

// Makes the datum's line current, which picks it through `currentRowChanged`. A datum outside the
// present selection gives false and changes nothing. If its line is current already, no signal
// comes and nothing is picked again, but the result is still true.
bool Panel::selectDatum(int datumIndex) {
    const auto indices = view_.selectedDatumIndices();
    const auto found = std::find(indices.begin(), indices.end(), datumIndex);
    if (found == indices.end())
        return false;
    // Plus one for the header: a datum found at position 3 is in row 4. This needs the indices in
    // the same order as the lines that `fillList` wrote.
    list_->setCurrentRow(static_cast<int>(found - indices.begin()) + 1);
    return true;
}

void Panel::open3dView() {
    if (!view_.plotBuilt && !openedOnce_) {
        // Set before `processEvents`, which can run other handlers: a second call arriving from
        // there must not start the computation again. It also means that the automatic computation
        // is tried once in the panel's life; later ones come from the button.
        openedOnce_ = true;
        computing_->setText("Computing quadrupoles. Please wait...");
        computing_->adjustSize();
        computing_->show();
        // The computation runs in this thread and blocks the event loop, so waiting events, paints
        // included, are handled now or not until it ends.
        QApplication::processEvents();
        display();
        computing_->hide();
    }
    show();
}

} // namespace view3d
