/*
 * Makes the reciprocal and cross-cable windows on one shared context and, where an import
 * workspace exists, puts a wrapper in its place. The wrapper forwards view changes to the
 * workspace it owns and sends sorting, statistics and sign commands to the table controller.
 * Without a controller those commands do nothing and the quadrupole menu is not offered.
 */
#include "mainapp/qc/ui/qcwindows.h"

#include "mainapp/qc/ui/crosscablewindow.h"
#include "mainapp/qc/ui/quadtablepanel.h"
#include "mainapp/qc/ui/reciprocalswindow.h"

#include <QPointer>

namespace qcui {

namespace {

// The import window's workspace with the quadrupole menu's commands added (when the window offered its
// table).
class QuadOperationsWorkspace : public shell::ImportWorkspace {
public:
    QuadOperationsWorkspace(std::unique_ptr<shell::ImportWorkspace> inner, std::shared_ptr<QcContext> context,
                            QuadTableController *controller)
        : inner_(std::move(inner)), context_(std::move(context)), controller_(controller) {}
    QWidget *window() override { return inner_->window(); }
    void attach(shell::WorkspaceHost *host) override {
        // The host is stored first because the controller's header menu is taken from it; while it
        // is null, a header click opens no menu.
        context_->host = host;
        inner_->attach(host);
    }
    void selectQuadrupoleView() override {
        inner_->selectQuadrupoleView();
        if (controller_)
            controller_->quadrupoleViewShown();
    }
    void select3dView() override { inner_->select3dView(); }
    void selectElectrodeView() override { inner_->selectElectrodeView(); }
    void showSensitivity() override { inner_->showSensitivity(); }
    shell::QualityControlSurface *qualityControl() override { return inner_->qualityControl(); }
    bool offersQuadOperations() const override { return controller_ != nullptr; }
    int quadColumn() const override { return controller_ ? controller_->currentColumn() : 0; }
    void sortMeasurements(int column, bool increasing, bool absolute) override {
        if (controller_)
            controller_->sortMeasurements(column, increasing, absolute);
    }
    void plotStatistics(int column) override {
        if (controller_)
            controller_->plotStatistics(column);
    }
    void setToPositive() override {
        if (controller_)
            controller_->setToPositive();
    }

private:
    std::unique_ptr<shell::ImportWorkspace> inner_;
    std::shared_ptr<QcContext> context_;
    // The grid owns the controller as its QObject parent, so this pointer turns null when the grid
    // goes, and the checks above then skip the commands.
    QPointer<QuadTableController> controller_;
};

} // namespace

void addQualityControlWindows(shell::ProjectSession &session, shell::ProjectWindows &windows) {
    // The surface may be null even with an import window; the context is then made without a table
    // state.
    shell::QualityControlSurface *surface = windows.import ? windows.import->qualityControl() : nullptr;
    auto context = contextFor(session, surface ? &surface->tableState() : nullptr);
    windows.reciprocals = new ReciprocalsWindow(context);
    windows.crossCable = new CrossCableWindow(context);
    if (!windows.import)
        return;
    QuadTableController *controller = nullptr;
    if (surface) {
        controller = new QuadTableController(context, surface->quadrupoleTable());
        surface->fillRemovalPanel(controller->removalControls());
        surface->fillSavePanel(controller->saveControls());
        // Choosing the option inside the window refills the table just as selectQuadrupoleView
        // does.
        surface->onQuadrupoleOption([controller] { controller->quadrupoleViewShown(); });
    }
    // The old workspace moves into the wrapper, so the surface is used before this step.
    windows.import =
        std::make_unique<QuadOperationsWorkspace>(std::move(windows.import), context, controller);
}

} // namespace qcui
