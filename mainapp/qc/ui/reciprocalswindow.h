// The window "Table of Reciprocals": the table of every quadrupole with its partner and differences, paged by
// its scroll bar, and the panel "RECIPROCAL CHECK" (run the check, Rho or IP, ordering, statistics, save).
#pragma once

#include "mainapp/qc/ui/context.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QPlainTextEdit;
class QRadioButton;
class QScrollBar;
class QString;

namespace quarvo {
class GridView;
}

namespace qcui {

class ReciprocalsWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReciprocalsWindow(std::shared_ptr<QcContext> context, QWidget *parent = nullptr);

    void runCheck();
    void saveTable();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    // The statistics box takes the room its text needs in its font.
    void fitStatistics(const QString &text);

    std::shared_ptr<QcContext> context_;
    quarvo::GridView *view_ = nullptr;
    QScrollBar *scroll_ = nullptr;
    QComboBox *ordering_ = nullptr;
    QRadioButton *rho_ = nullptr, *ip_ = nullptr;
    QPlainTextEdit *statistics_ = nullptr;
    bool updating_ = false;
};

} // namespace qcui
