// The work form of a project (inversion or forward-modelling workspace) as far as the shell needs it: the
// settings grid, the progress box under "PROGRESS INFO" that shows the project's progress log, and the
// "Save LOG file" check box. The workspace commands of later forms hang off this window.
#pragma once

#include "mainapp/project/project.h"
#include "mainapp/shell/logic/progresslog.h"
#include "platform/grid.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QTextEdit;

namespace quarvo {
class FileDialog;
class GridView;
class Prompt;
} // namespace quarvo

namespace shell {

class WorkForm : public QWidget {
    Q_OBJECT
public:
    WorkForm(const std::string &kind, quarvo::Prompt &prompt, quarvo::FileDialog &dialog,
             QWidget *parent = nullptr);
    ~WorkForm() override;

    Project &project() { return project_; }
    ProgressLog &log() { return log_; }
    QTextEdit *progressBox() const { return progress_; }
    QCheckBox *logCheck() const { return chkLog_; }
    quarvo::GridView *settingsView() const { return gridView_; }
    // The controls that take the workspace colour.
    QList<QWidget *> colouredControls() const;

    // Asked when the user closes the window: true lets the project close.
    std::function<bool()> closeRequested;
    bool closingFromCode = false;

    // ChkLOG_Click: ticked, asks for the log file and saves at once; unticked, saving stops.
    void logCheckChanged(bool ticked);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    quarvo::Prompt &prompt_;
    quarvo::FileDialog &dialog_;
    Project project_;
    quarvo::Grid grid_;
    ProgressLog log_;
    QTextEdit *progress_ = nullptr;
    QCheckBox *chkLog_ = nullptr;
    QLabel *heading_ = nullptr;
    quarvo::GridView *gridView_ = nullptr;
};

} // namespace shell
