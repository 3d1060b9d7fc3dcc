#include "mainapp/qc/ui/context.h"

#include "mainapp/qc/ui/histogramwindow.h"

#include <optional>

namespace qcui {

namespace {
std::weak_ptr<QcContext> current;
}

QcContext::QcContext(shell::ProjectSession &s, qc::QcForm *importForm)
    : session(s), ownForm_(importForm ? nullptr : std::make_unique<qc::QcForm>(s.project(), &s.prompt())),
      form(importForm ? *importForm : *ownForm_), reciprocals(s.project()) {
    subscription_ = session.subscribe([this](shell::SessionEvent event) {
        if (event == shell::SessionEvent::ProjectClosing) {
            open = false;
            if (histogram)
                histogram->close();
            return;
        }
        if (!open)
            return;
        if (event == shell::SessionEvent::DataRead) {
            // A data file's blocks are in: the background is derived now, before the file's own settings
            // are read again, so that a background the file states wins.
            form.loadExternalSchedule();
            if (session.isDataInversion())
                form.computeBackground();
            backgroundDerived_ = true;
            return;
        }
        if (event != shell::SessionEvent::DataSetLoaded)
            return;
        // A data set entered the project: the table follows, and in an inversion project the background
        // resistivity follows the data (unless the data file's load has derived it already).
        form.loadExternalSchedule();
        if (session.isDataInversion() && !backgroundDerived_) {
            form.computeBackground();
            session.notify(shell::SessionEvent::SettingsChanged);
        }
        backgroundDerived_ = false;
        tableChanged();
    });
}

QcContext::~QcContext() {
    session.unsubscribe(subscription_);
}

int QcContext::onTableChanged(std::function<void()> listener) {
    listeners_[next_] = std::move(listener);
    return next_++;
}

void QcContext::removeListener(int id) {
    listeners_.erase(id);
}

void QcContext::tableChanged() {
    const auto copy = listeners_;
    for (const auto &[id, listener] : copy)
        listener();
}

void QcContext::plotStatistics(int column, QWidget *parentHint) {
    // A histogram opened anew (after Apply) stands where the user left the last one; the first opens at the
    // top left of the workspace area, as the workspaces do, clear of the main window's menu and toolbar. The
    // place is the window's inside: until a window is shown its frame is not known, so the frame that the
    // window manager gives the main window is left room above it.
    std::optional<QPoint> place;
    if (histogram) {
        place = histogram->geometry().topLeft();
    } else if (QWidget *area = host ? host->workspaceArea() : nullptr) {
        const QWidget *main = area->window();
        place =
            area->mapToGlobal(QPoint(0, 0)) + (main->geometry().topLeft() - main->frameGeometry().topLeft());
    }
    if (histogram) {
        histogram->close();
        histogram->deleteLater();
    }
    histogram = nullptr;
    std::optional<qc::ColumnValues> values;
    try {
        values = form.columnValues(column);
    } catch (const std::exception &) {
        return;
    }
    if (!values)
        return;
    auto *window = new HistogramWindow(shared_from_this(), parentHint ? parentHint->window() : nullptr);
    window->build(*values);
    if (place)
        window->setGeometry(QRect(*place, window->size()));
    window->show();
    histogram = window;
}

std::shared_ptr<QcContext> contextFor(shell::ProjectSession &session, qc::QcForm *importForm) {
    auto ctx = current.lock();
    if (ctx && &ctx->session == &session && ctx->open && (!importForm || &ctx->form == importForm))
        return ctx;
    ctx = std::make_shared<QcContext>(session, importForm);
    current = ctx;
    return ctx;
}

} // namespace qcui
