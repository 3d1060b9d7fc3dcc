// The work form of a project (inversion or forward-modelling workspace) as far as the shell needs it: the
// settings grid, the progress box under "PROGRESS INFO" that shows the project's progress log, and the
// "Save LOG file" check box. The workspace commands of later forms hang off this window. The project, its
// settings grid and its log belong to the session; the form shows them.
#pragma once

#include "mainapp/shell/session.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QTextEdit;
class QVBoxLayout;

namespace quarvo {
class GridView;
} // namespace quarvo

namespace shell {

class WorkForm : public QWidget {
    Q_OBJECT
public:
    // Shows the open project of the session.
    explicit WorkForm(ProjectSession &session, QWidget *parent = nullptr);
    ~WorkForm() override;

    Project &project() { return session_.project(); }
    ProgressLog &log() { return session_.log(); }
    QTextEdit *progressBox() const { return progress_; }
    QCheckBox *logCheck() const { return chkLog_; }
    quarvo::GridView *settingsView() const { return gridView_; }
    // A workspace's command panels: beside the settings grid (left), between the grid and the progress box,
    // and beside the progress box (left). The form takes them over; a null panel leaves its place empty.
    void setPanels(QWidget *besideGrid, QWidget *belowGrid, QWidget *besideProgress);
    // The controls that take the workspace colour.
    QList<QWidget *> colouredControls() const;

    // A click on project tree item i, with the Explorer window shown first (the main window sets it).
    std::function<void(std::size_t)> treeClick;

    // Asked when the user closes the window: true lets the project close.
    std::function<bool()> closeRequested;
    bool closingFromCode = false;

    // The "ChkLOG" box: ticked, asks for the log file and saves at once; unticked, saving stops.
    void logCheckChanged(bool ticked);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void appendRun(const TextRun &run);

    ProjectSession &session_;
    int subscription_ = 0;
    bool detached_ = false; // the project closed: the form refers to nothing of the session any more
    QTextEdit *progress_ = nullptr;
    QCheckBox *chkLog_ = nullptr;
    QLabel *heading_ = nullptr;
    quarvo::GridView *gridView_ = nullptr;
    QVBoxLayout *besideGrid_ = nullptr, *belowGrid_ = nullptr, *besideProgress_ = nullptr;
};

} // namespace shell
