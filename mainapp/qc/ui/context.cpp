#include "mainapp/qc/ui/context.h"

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

std::shared_ptr<QcContext> contextFor(shell::ProjectSession &session, qc::QcForm *importForm) {
    auto ctx = current.lock();
    if (ctx && &ctx->session == &session && ctx->open && (!importForm || &ctx->form == importForm))
        return ctx;
    ctx = std::make_shared<QcContext>(session, importForm);
    current = ctx;
    return ctx;
}

} // namespace qcui
