// The quality-control side of the field-data window's current schedule: the quadrupole table's header menu,
// its double-click on a skip cell and its cell colours, the panel "REMOVE BAD DATA POINTS" and the panel
// "SAVE DATA". QuadTableController attaches them to a table and makes the controls of both panels, which
// the field-data window places in its own panels.
#pragma once

#include "mainapp/qc/ui/context.h"

#include <QObject>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quarvo {
class GridView;
}

namespace qcui {

class QuadTableController : public QObject {
    Q_OBJECT
public:
    QuadTableController(std::shared_ptr<QcContext> context, quarvo::GridView *table);
    ~QuadTableController() override;

    // The controls of the removal panel and of the save panel, each in a widget of its own without a parent:
    // the panel that takes it owns it.
    QWidget *removalControls() const { return removal_; }
    QWidget *saveControls() const { return save_; }

    // The header menu's commands. The main window's menu runs them through the field-data window's
    // workspace, which hands them on here.
    int currentColumn() const;
    void sortMeasurements(int column, bool increase, bool absolute);
    void plotStatistics(int column);
    // setToPositive, after the caller asked its question.
    void setToPositive();
    void saveData();
    // The counters and lists after a change.
    void refresh();
    // The quadrupole view shown: with data, the page is rebuilt and the counters take their shortest form.
    void quadrupoleViewShown();

    QcContext &context() const { return *context_; }

private:
    void headerClicked();
    void writePanel();
    void readPanel();
    void buildRemoval();
    void buildSave();

    std::shared_ptr<QcContext> context_;
    int listener_ = 0;
    quarvo::GridView *table_ = nullptr;
    QWidget *removal_ = nullptr, *save_ = nullptr;
    QRadioButton *options_[4] = {};
    QComboBox *cableBox_ = nullptr, *electrodeBox_ = nullptr, *measBox_ = nullptr, *operatorBox_ = nullptr;
    QLineEdit *valueBox_ = nullptr;
    QCheckBox *removeBox_ = nullptr, *includeBox_ = nullptr;
    QLabel *totalLabel_ = nullptr, *percentLabel_ = nullptr;
};

// Colours of the quadrupole table's cells from the form's shades.
void setQuadTableLook(quarvo::GridView *table, QcContext &context);

} // namespace qcui
