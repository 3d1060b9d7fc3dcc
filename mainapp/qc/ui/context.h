// The quality control of the open project as its windows share it: the import form's table state, the
// reciprocal results, the histogram window, and the refresh of every view after a change. One per project,
// kept alive by the windows that use it.
#pragma once

#include "mainapp/qc/qcform.h"
#include "mainapp/qc/reciprocaltable.h"
#include "mainapp/shell/session.h"
#include "mainapp/shell/ui/workspaces.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace qcui {

class QcContext : public std::enable_shared_from_this<QcContext> {
public:
    // The import form's table state is the field-data window's when it has one, else the context's own.
    QcContext(shell::ProjectSession &session, qc::QcForm *importForm);
    ~QcContext();
    QcContext(const QcContext &) = delete;
    QcContext &operator=(const QcContext &) = delete;

    shell::ProjectSession &session;

private:
    std::unique_ptr<qc::QcForm> ownForm_;

public:
    qc::QcForm &form;
    qc::ReciprocalTable reciprocals;
    // The open histogram window (mainapp/qc/ui/histogramwindow.h), closed with the project.
    QPointer<QWidget> histogram;
    bool open = true; // false once the project is closing
    // The main window that shows the project's windows, once it took them (none while they stand alone).
    shell::WorkspaceHost *host = nullptr;

    // Views that show the import form's table follow every change.
    int onTableChanged(std::function<void()> listener);
    void removeListener(int id);
    void tableChanged();

private:
    int subscription_ = 0;
    bool backgroundDerived_ = false; // the data file being loaded has had its background derived
    std::map<int, std::function<void()>> listeners_;
    int next_ = 1;
};

// The context of the session's open project, made on first use (with the field-data window's table state
// when one is given then).
std::shared_ptr<QcContext> contextFor(shell::ProjectSession &session, qc::QcForm *importForm = nullptr);

} // namespace qcui
