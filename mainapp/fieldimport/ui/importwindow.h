// The import workspace window "Import Field Data": the temporary schedule with its importing options, the
// current schedule's views (quadrupole table, electrode table, 3D view) with the task panels; it opens the
// binary import dialog (bindialog.h). The window shows an ImportWorkspaceModel and calls it; the project is
// the session's.
#pragma once

#include "mainapp/fieldimport/bindialog.h"
#include "mainapp/fieldimport/dispatch.h"
#include "mainapp/fieldimport/workspace.h"
#include "mainapp/shell/session.h"
#include "mainapp/shell/ui/workspaces.h"

#include <QDialog>

namespace view3d {
class Panel;
}
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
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
class QToolButton;
class QVBoxLayout;

namespace quarvo {
class GridView;
}

namespace runs {
class SensitivityPanel;
}

namespace fieldimportui {

class PlacesLayout;

// The views of the current schedule, one shown at a time under the option buttons.
enum class ScheduleView { Quadrupoles, Electrodes, Picture3d };

class ImportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImportWindow(shell::ProjectSession &session, QWidget *parent = nullptr);
    ~ImportWindow() override;

    fieldimport::ImportWorkspaceModel &model() { return *model_; }
    // The steps of the sequence links and renumbering (all of the program's; a test may take some away).
    fieldimport::ScheduleArrangement arrangement;
    // The text instrument readers, when the program has them.
    std::function<fieldimport::TextReader(const std::string &format)> textReader;
    // Shows the binary import dialog (a test replaces it).
    std::function<void()> showBinDialog;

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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void buildTemp();
    void buildOptions();
    void buildView();
    // The electrode manager's frames and its two commands (duplicate removal, move and turn).
    void buildElectrodeManager(QWidget *manager);
    void duplicatesClicked();
    void modifyClicked();
    void buildElectrodeEditing();
    QWidget *panel(const QString &name, const QString &header, QColor colour, int lineEnd);
    // The column of a panel built here: its header, then the layout its controls go into.
    QVBoxLayout *panelColumn(QWidget *panel);
    // Where the resize rule puts the frames and the controls in them for the window's size, in pixels, each
    // widened or heightened where its text needs more than the design gives (a larger font).
    QMap<QString, QRect> places() const;
    void fitToText(QMap<QString, QRect> &places) const;
    // Places the current schedule's controls again after a panel of the 3D view was shown or hidden.
    void applyLayout();
    void readOptions();
    void writeOptions();
    void showView(ScheduleView view);
    void afterMerge();

    shell::ProjectSession &session_;
    shell::WorkspaceHost *host_ = nullptr;
    std::unique_ptr<fieldimport::ImportWorkspaceModel> model_;
    fieldimport::BinDialogState binState_;
    PlacesLayout *viewPlaces_ = nullptr;
    int subscription_ = 0;
    bool detached_ = false;
    bool writing_ = false;
    ScheduleView view_ = ScheduleView::Quadrupoles;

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
    // The task panels under the grids: import, electrode manager, bad-data removal, saving.
    QWidget *importPanel_, *managerPanel_, *removalPanel_, *savePanel_;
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

private:
    QPointer<ImportWindow> window_;
};

// The import workspace of the session's project.
std::unique_ptr<shell::ImportWorkspace> makeImportWorkspace(shell::ProjectSession &session);

} // namespace fieldimportui
