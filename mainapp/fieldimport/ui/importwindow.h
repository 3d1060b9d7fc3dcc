// The import workspace window "Import Field Data": the temporary schedule with its importing options, the
// current schedule's views (quadrupole table, electrode table, 3D view) with the task panels; it opens the
// binary import dialog (bindialog.h). The window shows an ImportWorkspaceModel and calls it; the project is
// the session's.
#pragma once

#include "mainapp/fieldimport/bindialog.h"
#include "mainapp/fieldimport/importchain.h"
#include "mainapp/fieldimport/workspace.h"
#include "mainapp/shell/session.h"
#include "mainapp/shell/ui/workspaces.h"

#include <QDialog>

namespace view3d {
class Panel;
}
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quarvo {
class GridView;
}

namespace runs {
class SensitivityPanel;
}

namespace fieldimportui {

class TaskPanel;

// The views of the current schedule, one shown at a time under the option buttons; in this order they are the
// pages of the window's view stack.
enum class ScheduleView { Quadrupoles, Electrodes, Picture3d };

// The window offers its quadrupole table and its removal and save panels to the quality control.
class ImportWindow : public QWidget, public shell::QualityControlSurface {
    Q_OBJECT
public:
    // The window on the program's import chain.
    explicit ImportWindow(shell::ProjectSession &session, QWidget *parent = nullptr);
    // The window on the chain given; a chain without its binary question gets the window's dialog.
    ImportWindow(shell::ProjectSession &session, fieldimport::ImportChain chain, QWidget *parent = nullptr);
    ~ImportWindow() override;

    fieldimport::ImportWorkspaceModel &model() { return *model_; }
    // The import steps the window runs (a test may replace some).
    fieldimport::ImportChain &chain() { return chain_; }

    // The views of the current schedule (selectQuadrupoleView, selectElectrodeView, select3dView).
    void showQuadrupoles();
    void showElectrodes();
    void show3dView();
    // The 3D view with the sensitivity panel under its quadrupole list (nothing
    // without electrodes).
    void showSensitivityPanel();
    // Starts the import of the format chosen in the list.
    void importClicked();
    // After the data merge: the window shows the merged set as "MERGED_DATA", with no instrument import.
    void showMergedDataSet();
    // "Import" and "Cancel" of the importing options.
    void mergeClicked();
    void cancelClicked();
    // Applies the model to the widgets.
    void refresh();
    // The main window that shows this window (none while the window stands alone).
    void setHost(shell::WorkspaceHost *host) { host_ = host; }

    qc::QcForm &tableState() override;
    quarvo::GridView *quadrupoleTable() override { return quad_; }
    void fillRemovalPanel(QWidget *controls) override;
    void fillSavePanel(QWidget *controls) override;
    void onQuadrupoleOption(std::function<void()> shown) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void buildTemp();
    void buildOptions();
    void buildView();
    // The electrode manager's frames and its two commands (duplicate removal, move and turn).
    void buildElectrodeManager(TaskPanel *manager);
    void duplicatesClicked();
    void modifyClicked();
    void buildElectrodeEditing();
    void buildImportPanel();
    void buildPicturePage();
    void layOut();
    void readOptions();
    void writeOptions();
    void showView(ScheduleView view);
    void afterMerge();

    shell::ProjectSession &session_;
    shell::WorkspaceHost *host_ = nullptr;
    std::unique_ptr<fieldimport::ImportWorkspaceModel> model_;
    fieldimport::ImportChain chain_;
    fieldimport::BinDialogState binState_;
    int subscription_ = 0;
    bool detached_ = false;
    bool writing_ = false;
    ScheduleView view_ = ScheduleView::Quadrupoles;

    // The temporary schedule with its options, shown in place of the current schedule's frame.
    QWidget *tempArea_;
    QGroupBox *scheduleFrame_, *optionsFrame_, *viewFrame_, *toolsFrame_;
    QPushButton *tempElectrodesButton_, *tempQuadrupolesButton_;
    quarvo::GridView *tempQuadrupoleGrid_, *tempElectrodeGrid_, *quad_, *elec_;
    QLineEdit *cableNameBox_;
    QRadioButton *newCableOption_, *useCableOption_;
    QComboBox *cableList_;
    QCheckBox *appendBox_;
    QLabel *remoteLabels_[2];
    QLabel *remoteCoordinateLabels_[2][3];
    QLineEdit *remoteCoordinateBoxes_[2][3];
    QPushButton *quadrupolesButton_, *electrodesButton_, *view3dButton_;
    QScrollBar *scroll_;
    QComboBox *ipWindowList_, *fileFormatList_;
    QLabel *ipWindowLabel_;
    // The current schedule's views (pages by ScheduleView), and under the tables the row of task panels:
    // import or electrode manager (one place, by view), bad-data removal, saving.
    QStackedWidget *views_;
    QWidget *panelRow_;
    QStackedWidget *leftPanels_;
    TaskPanel *importPanel_, *managerPanel_, *removalPanel_, *savePanel_;
    QPlainTextEdit *filesBox_;
    QListWidget *qList_;
    view3d::Panel *view3d_;
    runs::SensitivityPanel *sensitivity_ = nullptr;
    QLineEdit *toleranceBox_ = nullptr, *shiftBoxes_[3] = {}, *angleBox_ = nullptr;
    QCheckBox *radiansBox_ = nullptr;
};

// The import workspace as the main window calls it; it refers to its window, which the main window's
// workspace area owns.
class ImportWorkspaceHandle : public shell::ImportWorkspace {
public:
    explicit ImportWorkspaceHandle(ImportWindow *window) : window_(window) {}
    QWidget *window() override { return window_; }
    void attach(shell::WorkspaceHost *host) override;
    void selectQuadrupoleView() override;
    void select3dView() override;
    void selectElectrodeView() override;
    void showSensitivity() override;
    shell::QualityControlSurface *qualityControl() override { return window_.data(); }

private:
    QPointer<ImportWindow> window_;
};

// The import workspace of the session's project.
std::unique_ptr<shell::ImportWorkspace> makeImportWorkspace(shell::ProjectSession &session);

} // namespace fieldimportui
