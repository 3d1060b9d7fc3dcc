/*
 * Shows the cross-cable map of the project as a grid of coloured cells beside a panel of selection
 * and display options. The window copies its boxes into the map, lets the map build itself and
 * asks the matrix view to repaint; the view reads the same map by reference and keeps no data of
 * its own beyond selection, note and display flags. Clicks go the other way: the view turns a
 * pixel into a cell, asks the map for its texts or toggles it, and calls back into the window. In
 * the grid, column 0 and the last row hold electrode markers, not data.
 */
#include "mainapp/qc/ui/crosscablewindow.h"

#include "mainapp/qc/ui/windowsupport.h"
#include "platform/qt/busycursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qcui {

namespace {
QColor colour(qc::Colour c) {
    // Red sits in the lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue, the reverse of
    // the usual RRGGBB reading.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
// The grid's place in the view, in pixels: its top left corner, and the room that the view keeps free
// beside and under it for the markers, the captions and the colour scale.
constexpr double kGridLeft = 33, kGridTop = 20, kFreeRoom = 134;
// The colour scale under the grid: 256 entries at least this wide, below the grid by at least the gap
// (its title sits in it), and wider where the font needs it for its three value labels to stay apart.
constexpr double kScaleWidth = 341, kScaleHeight = 17, kScaleGap = 20;
// The panel of the selection and the display options at the usual font, in pixels.
constexpr int kPanelWidth = 320;
// The widest range the boxes show: six significant digits with a sign and an exponent.
const char *const kWidestRange = "-1.23457E-05";
} // namespace

MatrixView::MatrixView(qc::CrossCableMap &map, CrossCableWindow &window, QWidget *parent)
    : QWidget(parent), map_(map), window_(window) {
    setObjectName("flxgrdPlots");
    // The background is filled before each paint, so a paintEvent that returns early leaves an
    // empty view instead of old cells.
    setAutoFillBackground(true);
}

double MatrixView::cellSide() const {
    const int nTX = static_cast<int>(map_.txElec.size()), nRX = static_cast<int>(map_.rxElec.size());
    if (nTX == 0 || nRX == 0)
        return 0;
    // Square cells as large as the width allows, or the height where that is less.
    const double across = std::fabs(width() - kFreeRoom) / nTX, down = std::fabs(height() - kFreeRoom) / nRX;
    // For 10 TX and 10 RX electrodes in a view of 634 by 534, 500 / 10 = 50 across and 400 / 10 =
    // 40 down give a side of 40. The marker column and row are not in the division; they take
    // their place from the free room.
    return std::min(across, down);
}

// Gives row and column counted from 0, markers included, or -1, -1 where there is no cell. With a
// side of 40 the pixel (100, 70) lies 67 right of and 50 below the corner, which is row 1, column
// 1.
std::pair<int, int> MatrixView::cellAt(QPoint pos) const {
    const double s = cellSide();
    if (!drawn || s <= 0)
        return {-1, -1};
    const double x = pos.x() - kGridLeft, y = pos.y() - kGridTop;
    // Tested before the casts, because they cut towards zero and would turn -0.5 into cell 0.
    if (x < 0 || y < 0)
        return {-1, -1};
    const int col = static_cast<int>(x / s), row = static_cast<int>(y / s);
    // An index equal to the size is still valid: it is the last TX column, or the marker row,
    // since the grid has one column and one row more than the electrodes.
    if (col > static_cast<int>(map_.txElec.size()) || row > static_cast<int>(map_.rxElec.size()))
        return {-1, -1};
    return {row, col};
}

// Uses the row and column of cellAt: with a side of 40 the centre of row 1, column 1 is (93, 80).
QPointF MatrixView::cellCentre(int row, int col) const {
    const double s = cellSide();
    return {kGridLeft + (col + 0.5) * s, kGridTop + (row + 0.5) * s};
}

// Measures the labels in the current font and places bar and labels below the grid. Without cells
// it returns the layout untouched.
MatrixView::ScaleLayout MatrixView::scaleLayout() const {
    ScaleLayout layout;
    const double s = cellSide();
    if (s <= 0)
        return layout;
    const double gridRight = kGridLeft + (map_.txElec.size() + 1.0) * s;
    const double gridBottom = kGridTop + (map_.rxElec.size() + 1.0) * s;
    const QFontMetricsF fm(font());
    const auto labels = map_.scaleLabels();
    for (std::size_t i = 0; i < labels.size(); ++i)
        layout.texts[i] = QString::fromStdString(labels[i]);
    std::array<double, 3> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = fm.horizontalAdvance(layout.texts[i]);
    // The outer labels reach in from the bar's ends and the middle one spreads both ways from its centre:
    // each half of the bar holds an outer label, half the middle one and a gap of two digits. The bar grows
    // for them as far as the view allows; where that is not enough, the middle label goes a line lower.
    const double gap = fm.horizontalAdvance("00");
    // Label widths of 150 each and a gap of 30 need 2 * (150 + 30) + 150 = 510. A view 600 wide
    // grants all of it; one 500 wide allows 440, so the middle label drops a line.
    const double needed = 2 * (std::max(widths[0], widths[2]) + gap) + widths[1];
    const double width = std::max(kScaleWidth, std::min(needed, this->width() - 2 * gap));
    const double barTop = gridBottom + std::max(kScaleGap, fm.height() + 4);
    // Centres the bar between the view's left edge and the grid's right edge: a grid ending at 473
    // puts a bar of 341 at 66.
    double barLeft = std::fabs(gridRight - width) / 2;
    // Only a bar widened for its labels is pushed back into the view; one of the minimum width
    // stays where the centring put it.
    if (width > kScaleWidth && barLeft + width > this->width())
        barLeft = std::max(0.0, this->width() - width);
    layout.bar = QRectF(barLeft, barTop, width, kScaleHeight);
    const double labelTop = barTop + kScaleHeight + 2;
    const double middleTop = needed > width ? labelTop + fm.height() : labelTop;
    layout.labels = {QRectF(barLeft, labelTop, widths[0], fm.height()),
                     QRectF(barLeft + width / 2 - widths[1] / 2, middleTop, widths[1], fm.height()),
                     QRectF(barLeft + width - widths[2], labelTop, widths[2], fm.height())};
    return layout;
}

// Paints from back to front: cells, markers, captions, colour scale, selection frame and last the
// note, which may cover the rest.
void MatrixView::paintEvent(QPaintEvent *) {
    if (!drawn)
        return;
    const double s = cellSide();
    if (s <= 0)
        return; // a window too small for a cell shows nothing
    QPainter p(this);
    const int nTX = static_cast<int>(map_.txElec.size()), nRX = static_cast<int>(map_.rxElec.size());
    const double left = kGridLeft, top = kGridTop;
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (int c = 1; c <= nTX; ++c)
        for (int r = 0; r < nRX; ++r) {
            // Column 0 is left to the RX markers, so c is both the grid column and the map's TX
            // number from 1. The colour is asked for by a row counted from 1, whereas the mouse
            // handlers pass the map rows counted from 0.
            const QRectF cell(left + c * s, top + r * s, s, s);
            p.fillRect(cell, colour(map_.cellColour(r + 1, c)));
            p.drawRect(cell);
        }
    // Electrode markers: a red bullet per RX electrode (column 0) and per TX electrode (last row).
    p.setPen(Qt::NoPen);
    p.setBrush(colour(qc::kMarkerRed));
    // A sixth of the side, 6.7 pixels for a cell of 40, but never under 1.5, so that the markers
    // stay visible in a dense grid.
    const double radius = std::max(1.5, s / 6);
    for (int r = 0; r < nRX; ++r)
        p.drawEllipse(QPointF(left + s / 2, top + (r + 0.5) * s), radius, radius);
    for (int c = 1; c <= nTX; ++c)
        p.drawEllipse(QPointF(left + (c + 0.5) * s, top + (nRX + 0.5) * s), radius, radius);
    // With the red brush still set, the selection frame below would be filled and hide its cell.
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    const double gridRight = left + (nTX + 1.0) * s, gridBottom = top + (nRX + 1.0) * s;
    const QFontMetrics fm(font());
    p.drawText(QPointF(7, top + (gridBottom - top) / 2 + fm.ascent()), "RX");
    p.drawText(QPointF(gridRight - fm.horizontalAdvance("TX"), gridBottom + 1 + fm.ascent()), "TX");

    if (scaleShown) {
        const ScaleLayout scale = scaleLayout();
        const double entry = scale.bar.width() / 256;
        const auto &colours = map_.colours();
        for (int k = 0; k < 256; ++k) {
            // The entry at the middle of the bar is drawn in colour 1, which is almost black, and
            // so marks the centre above the middle label.
            const qc::Colour c = k == 128 ? 1u : colours[static_cast<std::size_t>(k)];
            // An entry is seldom a whole number of pixels wide (341 / 256 is about 1.33); the
            // extra half pixel overlaps the next one and closes the seams.
            p.fillRect(QRectF(scale.bar.left() + entry * k, scale.bar.top(), entry + 0.5, scale.bar.height()),
                       colour(c));
        }
        const QString title = QString::fromStdString(map_.scaleTitle());
        p.drawText(QPointF(scale.bar.center().x() - fm.horizontalAdvance(title) / 2.0, scale.bar.top() - 4),
                   title);
        for (std::size_t i = 0; i < scale.labels.size(); ++i)
            p.drawText(QPointF(scale.labels[i].left(), scale.labels[i].top() + fm.ascent()), scale.texts[i]);
    }
    // The frame is drawn for marker cells as well as data cells; a negative row stands for no
    // selection.
    if (selected_.first >= 0) {
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(QRectF(left + selected_.second * s, top + selected_.first * s, s, s));
    }
    if (!popup_.isEmpty()) {
        p.setPen(Qt::black);
        p.fillRect(popupRect_, QColor(0xFF, 0xFF, 0x80));
        p.drawRect(popupRect_);
        p.drawText(popupRect_.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop, popup_);
    }
}

// Selects the cell under the pointer, sends its text to the window's panel and prepares the note
// that stays while the button is held. The selection itself outlasts the release.
void MatrixView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const auto [row, col] = cellAt(event->pos());
    const int nRX = static_cast<int>(map_.rxElec.size());
    // The corner where the marker column and the marker row meet belongs to no electrode.
    if (row < 0 || (row == nRX && col == 0))
        return;
    selected_ = {row, col};
    window_.showPanel(map_.panelText(row, col));
    popup_ = QString::fromStdString(map_.popupText(row, col)).replace("\r\n", "\n");
    if (!popup_.isEmpty()) {
        // A note at least 225 pixels wide, and 33 high (100 for three lines or more), beside the cell.
        const double s = cellSide();
        const int lines = popup_.count('\n') + 1;
        int w = 225;
        for (const QString &line : popup_.split('\n'))
            w = std::max(w, fontMetrics().horizontalAdvance(line) + 10);
        const int h = std::max(lines * fontMetrics().height() + 8, lines > 2 ? 100 : 33);
        const int cellLeft = static_cast<int>(kGridLeft + col * s);
        const int cellRight = cellLeft + static_cast<int>(s);
        // The note goes to the right of the cell if it fits, else to its left: in a view 700 wide,
        // a cell from 460 to 500 with a note of 225 would end at 725, so the note starts at 235.
        const int x = cellRight + w < width() ? cellRight : cellLeft - w;
        popupRect_ = QRect(x, static_cast<int>(kGridTop + row * s), w, h);
    }
    update();
}

void MatrixView::mouseReleaseEvent(QMouseEvent *) {
    popup_.clear();
    update();
}

void MatrixView::mouseDoubleClickEvent(QMouseEvent *event) {
    const auto [row, col] = cellAt(event->pos());
    // Stricter than a single click: marker cells have no datum to toggle, so only columns from 1
    // and rows above the marker row pass.
    if (row < 0 || col < 1 || row >= static_cast<int>(map_.rxElec.size()))
        return;
    // The map has to be built again after a toggle, so the window plots instead of the view just
    // repainting.
    if (map_.toggleCell(row, col))
        window_.plot();
}

// The project is taken from context_ because the parameter has been moved from by then; context_
// must therefore stay declared before map_.
CrossCableWindow::CrossCableWindow(std::shared_ptr<QcContext> context, QWidget *parent)
    : QWidget(parent), context_(std::move(context)), map_(context_->session.project()) {
    setObjectName("Form_XCableMaps");
    setWindowTitle("Cross Cable Data Plots");
    resize(954, 570);
    auto *outer = new QHBoxLayout(this);
    auto *left = new QWidget(this);
    left->setObjectName("frmImport");
    auto *ll = new QVBoxLayout(left);
    display_ = new QPlainTextEdit(left);
    display_->setObjectName("txtDisplay");
    display_->setReadOnly(true);
    display_->setFixedHeight(195);
    display_->hide();
    ll->addWidget(display_);

    auto *select = new QGroupBox("Select Dataset", left);
    select->setObjectName("frmSelect");
    auto *sg = new QGridLayout(select);
    auto combo = [](const char *name, QWidget *parent) {
        auto *box = new QComboBox(parent);
        box->setObjectName(name);
        // Editable, so that a box can show a text that is not among its items, as "Cable" may be.
        box->setEditable(true);
        return box;
    };
    txBox = combo("cmbTX", select);
    rxBox = combo("cmbRX", select);
    arrayBox = combo("cmbArray", select);
    for (const auto &type : qc::arrayTypes())
        arrayBox->addItem(QString::fromStdString(type));
    numerical = new QCheckBox("Numerical ordering", select);
    numerical->setObjectName("chkNumerical");
    sg->addWidget(new QLabel("TX Cable:", select), 0, 0);
    sg->addWidget(txBox, 0, 1);
    sg->addWidget(new QLabel("RX Cable:", select), 1, 0);
    sg->addWidget(rxBox, 1, 1);
    sg->addWidget(numerical, 2, 0, 1, 2);
    sg->addWidget(new QLabel("Array type:", select), 3, 0);
    sg->addWidget(arrayBox, 3, 1);
    ll->addWidget(select);

    auto *options = new QGroupBox("Display Options", left);
    options->setObjectName("frmViewOptions");
    auto *og = new QGridLayout(options);
    viOption = new QRadioButton("V/I", options);
    viOption->setObjectName("optData_0");
    rhoOption = new QRadioButton("App. Resistivity", options);
    rhoOption->setObjectName("optData_1");
    og->addWidget(viOption, 0, 0);
    og->addWidget(rhoOption, 0, 1);
    og->addWidget(new QLabel("RX Dipole length:", options), 1, 0);
    dipoleBox = combo("cmbDipole", options);
    // Stands in until the first successful build supplies the list of dipole lengths.
    dipoleBox->addItem("1");
    og->addWidget(dipoleBox, 1, 1);
    scale = new QCheckBox("COLOR SCALE", options);
    scale->setObjectName("chkScale");
    og->addWidget(scale, 2, 0, 1, 2);
    og->addWidget(new QLabel("MIN", options), 3, 0, Qt::AlignHCenter);
    og->addWidget(new QLabel("MAX", options), 3, 1, Qt::AlignHCenter);
    minBox = new QLineEdit(options);
    minBox->setObjectName("txtMIN");
    minBox->setAlignment(Qt::AlignCenter);
    maxBox = new QLineEdit(options);
    maxBox->setObjectName("txtMAX");
    maxBox->setAlignment(Qt::AlignCenter);
    og->addWidget(minBox, 4, 0);
    og->addWidget(maxBox, 4, 1);
    minLabel_ = new QLabel(options);
    minLabel_->setObjectName("lblMINdata");
    maxLabel_ = new QLabel(options);
    maxLabel_->setObjectName("lblMAXData");
    og->addWidget(minLabel_, 5, 0, Qt::AlignHCenter);
    og->addWidget(maxLabel_, 5, 1, Qt::AlignHCenter);
    rainbow = new QRadioButton("Rainbow", options);
    rainbow->setObjectName("optScale_0");
    redBlue = new QRadioButton("Red/Blue", options);
    redBlue->setObjectName("optScale_1");
    // Two groups of options in one frame.
    auto *quantity = new QButtonGroup(this);
    // Radio buttons with one parent exclude each other by default; without the groups, choosing a
    // palette would clear the choice between V/I and resistivity.
    quantity->addButton(viOption);
    quantity->addButton(rhoOption);
    auto *palette = new QButtonGroup(this);
    palette->addButton(rainbow);
    palette->addButton(redBlue);
    viOption->setChecked(true);
    rainbow->setChecked(true);
    og->addWidget(rainbow, 6, 0);
    og->addWidget(redBlue, 6, 1);
    // Room in the boxes' own font for a range such as "-1.23457E-05".
    for (QLineEdit *range : {minBox, maxBox})
        range->setMinimumWidth(lineEditWidthFor(*range, kWidestRange));
    ll->addWidget(options);
    ll->addStretch();
    // The design width, or what the captions and boxes need in a larger font.
    left->setFixedWidth(std::max(kPanelWidth, ll->minimumSize().width()));
    outer->addWidget(left);

    auto *view = new QGroupBox("Cross Cable Data Plots", this);
    view->setObjectName("frmView");
    auto *vl = new QVBoxLayout(view);
    matrix_ = new MatrixView(map_, *this, view);
    vl->addWidget(matrix_);
    outer->addWidget(view, 1);

    // The activated signal comes from the user's choice only, so filling or clearing the boxes in
    // code starts no plot.
    for (QComboBox *box : {txBox, rxBox, arrayBox})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int) { newSelection(); });
    connect(numerical, &QCheckBox::clicked, this, [this] { newSelection(); });
    connect(dipoleBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (map_.tx != "Cable" && map_.rx != "Cable")
            plot();
    });
    for (QRadioButton *option : {viOption, rhoOption})
        connect(option, &QRadioButton::clicked, this, [this] {
            // Set here already, because the range below is filled before plot() reads the boxes.
            // The new range must also be in the boxes by then, or plot() would read back the
            // limits of the other quantity.
            map_.showRho = rhoOption->isChecked();
            if (map_.built) {
                map_.fillRangeBoxes();
                writeRange();
            }
            if (map_.tx != "Cable" && map_.rx != "Cable")
                plot();
        });
    for (QRadioButton *option : {rainbow, redBlue})
        connect(option, &QRadioButton::clicked, this, [this] {
            map_.setPalette(rainbow->isChecked() ? "RAINBOW" : "REDBLUE");
            plot();
        });
    connect(scale, &QCheckBox::clicked, this, [this] {
        // The scale is not part of the map, so a repaint is enough and nothing is built.
        matrix_->scaleShown = scale->isChecked();
        matrix_->update();
    });
    for (QLineEdit *box : {minBox, maxBox})
        connect(box, &QLineEdit::textChanged, this, [this] {
            // textChanged is also sent for setText, so writeRange() raises this flag while it
            // fills the boxes. What the user types plots at each change.
            if (!writing_)
                plot();
        });
    txBox->setEditText("Cable");
    rxBox->setEditText("Cable");
    // Comes after the two texts are set, since refilling keeps whatever a box shows.
    refillCables();
}

// Copies the state of the boxes into the map, which reads no widget itself. A build has to be
// preceded by this, or it works on the former choice.
void CrossCableWindow::readBoxes() {
    map_.tx = txBox->currentText().toStdString();
    map_.rx = rxBox->currentText().toStdString();
    map_.arrayType = arrayBox->currentText().toStdString();
    map_.numerical = numerical->isChecked();
    map_.dipoleText = dipoleBox->currentText().toStdString();
    map_.readRangeBoxes(minBox->text().toStdString(), maxBox->text().toStdString());
    map_.showRho = rhoOption->isChecked();
}

void CrossCableWindow::writeRange() {
    // Without the flag the first setText would start a plot in the middle of the update, with the
    // new minimum and the old maximum.
    writing_ = true;
    minBox->setText(QString::fromStdString(map_.minShown));
    maxBox->setText(QString::fromStdString(map_.maxShown));
    minLabel_->setText(QString::fromStdString(map_.minLabel));
    maxLabel_->setText(QString::fromStdString(map_.maxLabel));
    writing_ = false;
}

void CrossCableWindow::newSelection() {
    map_.newSelection();
    readBoxes();
    // "Cable" is the text of a box in which nothing has been chosen yet; both cables are needed
    // for a plot.
    if (map_.tx != "Cable" && map_.rx != "Cable")
        plot();
}

// Returns nothing once the project is closing, else the outcome of the build. Any outcome but
// Built leaves the view and the boxes as they were.
std::optional<qc::CrossCableBuild> CrossCableWindow::plot() {
    if (!context_->open)
        return std::nullopt;
    quarvo::BusyCursor busy;
    // Noted before build() can change it: only a build that takes the map from unbuilt to built
    // rewrites the range and dipole boxes, so later plots respect what the user entered there.
    const bool wasBuilt = map_.built;
    readBoxes();
    const qc::CrossCableBuild result = map_.build();
    if (result != qc::CrossCableBuild::Built)
        return result;
    if (!wasBuilt && map_.built) {
        writeRange();
        dipoleBox->clear();
        for (const auto &item : map_.dipoleList)
            dipoleBox->addItem(QString::fromStdString(item));
        // Clearing and refilling has put the first item into the box, so the map's own text is
        // written back.
        dipoleBox->setEditText(QString::fromStdString(map_.dipoleText));
    }
    // The boxes may just have been rewritten; reading them again keeps the map in step with what
    // they show.
    readBoxes();
    matrix_->drawn = !map_.txElec.empty();
    matrix_->update();
    return qc::CrossCableBuild::Built;
}

void CrossCableWindow::refillCables() {
    const auto cables = map_.cableList();
    for (QComboBox *box : {txBox, rxBox}) {
        // Kept aside because clear() empties the edit text and the first addItem selects that
        // item. A cable name that has left the list therefore stays in the box as text.
        const QString text = box->currentText();
        box->clear();
        for (const auto &name : cables)
            box->addItem(QString::fromStdString(name));
        box->setEditText(text.isEmpty() ? "Cable" : text);
    }
}

void CrossCableWindow::showPanel(const std::string &text) {
    // An empty text keeps the former one on show; before the first text the display stays hidden
    // and takes no room.
    if (text.empty())
        return;
    display_->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
    display_->show();
}

bool CrossCableWindow::event(QEvent *e) {
    // Cables may change while another window is in front, so the lists are read again whenever
    // this one is shown or activated, but no longer once the project is closing.
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && context_->open)
        refillCables();
    return QWidget::event(e);
}

void CrossCableWindow::closeEvent(QCloseEvent *event) {
    closeThroughProject(*context_, event);
}

} // namespace qcui
