// The data merge window ("Multiple data import"): the loaded files with their ticks, the inspector of the
// clicked file (electrode table with its in-cell editor, shift, rotation and number offset, remote notes,
// measurement details) and the merge. The model (fieldimport::DataMergeModel) does the work.
#pragma once

#include "mainapp/fieldimport/datamerge.h"
#include "mainapp/shell/session.h"
#include "platform/grid.h"
#include "platform/qt/qtprompt.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace quarvo {
class GridView;
}

namespace fieldimportui {

class ElectrodeTableEditing;

class DataMergeWindow : public QDialog {
    Q_OBJECT
public:
    // The files of the dialog's result (several, or one with an instrument header); they load when the
    // window is first shown.
    DataMergeWindow(shell::ProjectSession &session, const std::string &dialogResult,
                    QWidget *parent = nullptr);
    ~DataMergeWindow() override;

    fieldimport::DataMergeModel &model() { return model_; }
    // Loads the files once (also run by the first show).
    void loadFiles();
    // Shows the inspector of list entry `index`.
    void showFile(int index);
    void addClicked();
    void modifyClicked();
    void importClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void setLoading(bool loading);
    void appendEntries(std::size_t from);
    // A widget carries the name the form gives its control; the tests find it by that name.
    template <class W> static W *named(W *w, const char *name) {
        w->setObjectName(name);
        return w;
    }

    // The program's boxes open over this window (a test's scripted boxes stay as they are).
    quarvo::Prompt &boxes(shell::ProjectSession &session);

    shell::ProjectSession &session_;
    quarvo::QtPrompt ownPrompt_;
    quarvo::Prompt &prompt_;
    fieldimport::DataMergeModel model_;
    ProjectData emptyArrays_;
    quarvo::Grid elecGrid_;
    QGroupBox *filesFrame_, *inspectFrame_, *electrodesFrame_, *dataFrame_, *importFrame_;
    QListWidget *fileList_;
    QProgressBar *loadProgress_;
    QLabel *loadingLabel_, *remoteLabel_, *electrodeCountLabel_, *quadrupoleCountLabel_, *dataTypeLabel_,
        *frequencyLabel_, *ipWindowsLabel_;
    QLineEdit *xShiftBox_, *yShiftBox_, *zShiftBox_, *angleBox_, *offsetBox_, *toleranceBox_;
    QCheckBox *radiansBox_, *duplicatesBox_;
    quarvo::GridView *elec_;
    ElectrodeTableEditing *editing_ = nullptr;
    bool filling_ = false;
    bool loading_ = false;
};

// Registers the data merge with the session: a result for it opens the window modally over the active
// window; `merged` runs after a merge.
void registerDataMerge(shell::ProjectSession &session, std::function<void()> merged);

} // namespace fieldimportui
