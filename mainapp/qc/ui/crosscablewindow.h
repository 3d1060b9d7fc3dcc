// The window "Cross Cable Data Plots": the selection of TX and RX cables, array type and dipole length, the
// display options, and the matrix of cells with its electrode markers and colour bar painted in one widget.
// Pressing a cell shows what lies behind it, selecting it writes the information panel, double-clicking it
// takes its datum out of use or puts it back.
#pragma once

#include "mainapp/qc/crosscable.h"
#include "mainapp/qc/ui/context.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace qcui {

class CrossCableWindow;

class MatrixView : public QWidget {
    Q_OBJECT
public:
    MatrixView(qc::CrossCableMap &map, CrossCableWindow &window, QWidget *parent);
    // The side of a grid cell in pixels for the current lists and size (0: no cell fits).
    double cellSide() const;
    // The grid cell (row, column) under a pixel position, or (-1, -1); the centre of a cell.
    std::pair<int, int> cellAt(QPoint pos) const;
    QPointF cellCentre(int row, int col) const;
    // Where the colour scale is painted under the grid: its bar, and the boxes of its three value labels
    // (lower bound at the bar's left end, middle centred, upper bound at its right end). The bar is wide
    // enough in the view's font for the labels to stay apart. Empty while no cell fits.
    struct ScaleLayout {
        QRectF bar;
        std::array<QRectF, 3> labels;
        std::array<QString, 3> texts;
    };
    ScaleLayout scaleLayout() const;
    bool drawn = false;
    bool scaleShown = false;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    qc::CrossCableMap &map_;
    CrossCableWindow &window_;
    QString popup_;
    QRect popupRect_;
    std::pair<int, int> selected_{-1, -1};
};

class CrossCableWindow : public QWidget {
    Q_OBJECT
public:
    CrossCableWindow(std::shared_ptr<QcContext> context, QWidget *parent = nullptr);

    // Builds the maps when needed, then draws; what the build gave, nothing while no data are open.
    std::optional<qc::CrossCableBuild> plot();
    // The cable lists, refilled as the window is activated.
    void refillCables();
    void showPanel(const std::string &text);
    qc::CrossCableMap &map() { return map_; }
    MatrixView *matrix() const { return matrix_; }

    QComboBox *txBox = nullptr, *rxBox = nullptr, *arrayBox = nullptr, *dipoleBox = nullptr;
    QCheckBox *numerical = nullptr, *scale = nullptr;
    QRadioButton *viOption = nullptr, *rhoOption = nullptr, *rainbow = nullptr, *redBlue = nullptr;
    QLineEdit *minBox = nullptr, *maxBox = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void newSelection();
    void readBoxes();
    void writeRange();

    std::shared_ptr<QcContext> context_;
    qc::CrossCableMap map_;
    MatrixView *matrix_ = nullptr;
    QPlainTextEdit *display_ = nullptr;
    QLabel *minLabel_ = nullptr, *maxLabel_ = nullptr;
    bool writing_ = false;
};

} // namespace qcui
