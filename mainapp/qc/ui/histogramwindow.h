// The histogram window: the plot of one quantity's bins with axes, ticks and the two filter bars, painted in
// one widget, and the panel "Histogram properties and operations" with the statistics, the data filter and
// the view options. Apply removes the data outside (or inside) the limits and opens the histogram anew.
#pragma once

#include "mainapp/qc/histogram.h"
#include "mainapp/qc/qcform.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QRadioButton;
class QGroupBox;

namespace qcui {

class QcContext;
class HistogramWindow;

// The plot area: axes, ticks, labels, bars and filter bars, all painted.
class HistogramPlot : public QWidget {
    Q_OBJECT
public:
    HistogramPlot(qc::Histogram &histogram, HistogramWindow &window, QWidget *parent);
    qc::PlotFrame frame() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    qc::Histogram &histogram_;
    HistogramWindow &window_;
    int dragging_ = 0; // 1 the minimum bar, 2 the maximum bar
};

class HistogramWindow : public QWidget {
    Q_OBJECT
public:
    HistogramWindow(std::shared_ptr<QcContext> context, QWidget *parent);

    void build(const qc::ColumnValues &values);
    void replot();
    void apply();
    // The filter boxes changed (typed or dragged): the bars follow.
    void filtersChanged();
    void showBoxes();

    qc::Histogram &histogram() { return histogram_; }
    HistogramPlot *plot() const { return plot_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A click into an axis box chooses its option.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *box(const char *name, QWidget *parent, bool locked);

    std::shared_ptr<QcContext> context_;
    qc::Histogram histogram_;
    int column_ = 0;
    HistogramPlot *plot_ = nullptr;
    QGroupBox *panel_ = nullptr;
    QLabel *unit_ = nullptr, *unitFilter_ = nullptr, *bins_ = nullptr;
    QLineEdit *min_ = nullptr, *max_ = nullptr, *average_ = nullptr, *median_ = nullptr, *stDev_ = nullptr;
    QLineEdit *minFilter_ = nullptr, *maxFilter_ = nullptr, *barWidth_ = nullptr;
    QLineEdit *xNr_[2] = {}, *yNr_[2] = {};
    QRadioButton *outside_ = nullptr, *inside_ = nullptr, *xOpt_[2] = {}, *yOpt_[2] = {};
    bool filling_ = false;
};

// Closes the context's open histogram and opens the histogram of the column's data in use.
void plotStatistics(QcContext &context, int column, QWidget *parentHint);

} // namespace qcui
