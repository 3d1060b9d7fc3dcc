// The review window of both converters: the electrode table with its cell editor and commands, or the
// quadrupole table paged by one hundred rows with the removal panel and its counters.
#pragma once

#include "converters/core/dataset.h"
#include "converters/review/importform.h"
#include "platform/grid.h"
#include "platform/prompt.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace quarvo {
class GridView;
}

namespace conv::ui {

class ReviewForm : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Electrodes, Quadrupoles };

    ReviewForm(ConverterDataset &data, quarvo::Prompt &prompt, review::Program program,
               QWidget *parent = nullptr);
    ~ReviewForm() override;

    // Fill the electrode table, or the quadrupole table's first page and the cable list.
    void displayElectrodes();
    void displayQuadrupoles();
    // Shows one of the two tables with its controls and lays the window out.
    void setMode(Mode mode);
    Mode mode() const { return mode_; }

    quarvo::Grid &electrodeGrid() { return elecGrid_; }
    quarvo::Grid &quadrupoleGrid() { return quadGrid_; }
    quarvo::GridView &electrodeView() { return *electrodeView_; }
    quarvo::GridView &quadrupoleView() { return *quadrupoleView_; }

    // The handlers of the tables and the panel, as the controls call them.
    void electrodeDoubleClicked();
    void electrodeMousePressed(Qt::MouseButton button);
    void commitCellEdit();
    void quadrupoleDoubleClicked();
    void refillPage();
    void removeData();
    void resetData();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openCellEditor();
    // Widens the tables' columns to their texts where the font needs more than the design widths.
    void fitColumns();
    void layoutMode();
    void resetPanel();
    void showCounters(const std::string &total, const std::string &percent);
    void cableChosen();

    ConverterDataset &data_;
    quarvo::Prompt &prompt_;
    review::Program program_;
    Mode mode_ = Mode::Electrodes;
    quarvo::Grid elecGrid_, quadGrid_;
    long removed_ = 0;
    int editRow_ = 0, editCol_ = 0;

    QGroupBox *tableFrame_;
    quarvo::GridView *electrodeView_;
    quarvo::GridView *quadrupoleView_;
    QScrollBar *quadrupoleScroll_;
    QLineEdit *electrodeEdit_;
    QLabel *removedTotalLabel_, *removedPercentLabel_;
    QGroupBox *removeFrame_;
    QRadioButton *electrodeOption0_, *electrodeOption1_;
    QComboBox *cmbCab_, *cmbEl_, *cmbMeas_, *cmbOperator_;
    QLineEdit *valueEdit_;
    QPushButton *processButton_, *resetButton_;
};

} // namespace conv::ui
