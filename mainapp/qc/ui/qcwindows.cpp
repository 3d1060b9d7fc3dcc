#include "mainapp/qc/ui/qcwindows.h"

#include "mainapp/qc/ui/crosscablewindow.h"
#include "mainapp/qc/ui/quadtablepanel.h"
#include "mainapp/qc/ui/reciprocalswindow.h"
#include "mainapp/qc/ui/windowsupport.h"

#include "platform/qt/gridview.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace qcui {

namespace {

class FieldDataWindow : public QWidget {
public:
    explicit FieldDataWindow(std::shared_ptr<QcContext> context) : context_(std::move(context)) {
        setObjectName("ImportSyscal");
        setWindowTitle("Import Field Data");
        resize(1000, 640);
        auto *layout = new QVBoxLayout(this);
        panel = new QuadTablePanel(context_, this);
        layout->addWidget(panel);
    }
    QuadTablePanel *panel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override { closeThroughProject(*context_, event); }

private:
    std::shared_ptr<QcContext> context_;
};

class FieldDataWorkspace : public shell::ImportWorkspace {
public:
    explicit FieldDataWorkspace(std::shared_ptr<QcContext> context) : window_(new FieldDataWindow(context)) {}
    QWidget *window() override { return window_; }
    void selectQuadrupoleView() override { window_->panel->showQuadrupoles(true); }
    void select3dView() override { window_->panel->showQuadrupoles(true); }
    void selectElectrodeView() override { window_->panel->showQuadrupoles(false); }
    void showSensitivity() override { window_->panel->showQuadrupoles(true); }
    bool offersQuadOperations() const override { return true; }
    int quadColumn() const override { return window_->panel->controller().currentColumn(); }
    void sortMeasurements(int column, bool increasing, bool absolute) override {
        window_->panel->controller().sortMeasurements(column, increasing, absolute);
    }
    void plotStatistics(int column) override { window_->panel->controller().plotStatistics(column); }
    void setToPositive() override { window_->panel->controller().setToPositive(); }

private:
    FieldDataWindow *window_; // owned by the main window's workspace area
};

// The field-data window's workspace with the quadrupole menu's commands added.
class QuadOperationsWorkspace : public shell::ImportWorkspace {
public:
    QuadOperationsWorkspace(std::unique_ptr<shell::ImportWorkspace> inner, QuadTableController *controller)
        : inner_(std::move(inner)), controller_(controller) {}
    QWidget *window() override { return inner_->window(); }
    void attach(shell::WorkspaceHost *host) override { inner_->attach(host); }
    void selectQuadrupoleView() override {
        inner_->selectQuadrupoleView();
        if (controller_)
            controller_->quadrupoleViewShown();
    }
    void select3dView() override { inner_->select3dView(); }
    void selectElectrodeView() override { inner_->selectElectrodeView(); }
    void showSensitivity() override { inner_->showSensitivity(); }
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
    QPointer<QuadTableController> controller_;
};

// The height of the panels' header band (255 twips) and its line.
constexpr int kPanelHeader = 255 / 15 + 3;

} // namespace

void addQualityControlWindows(shell::ProjectSession &session, shell::ProjectWindows &windows,
                              qc::QcForm *importForm) {
    auto context = contextFor(session, importForm);
    windows.reciprocals = new ReciprocalsWindow(context);
    windows.crossCable = new CrossCableWindow(context);
    if (!windows.import) {
        windows.import = std::make_unique<FieldDataWorkspace>(context);
        return;
    }
    QWidget *window = windows.import->window();
    auto *table = window ? window->findChild<quarvo::GridView *>("flxgrdQuad") : nullptr;
    if (!table || !importForm)
        return;
    auto *controller = new QuadTableController(context, table, window->findChild<QWidget *>("frmCoordinates"),
                                               window->findChild<QWidget *>("frmModify"), kPanelHeader);
    if (auto *option = window->findChild<QAbstractButton *>("OptQuad"))
        QObject::connect(option, &QAbstractButton::clicked, controller,
                         [controller] { controller->quadrupoleViewShown(); });
    windows.import = std::make_unique<QuadOperationsWorkspace>(std::move(windows.import), controller);
}

QuadTablePanel *makeQuadTablePanel(shell::ProjectSession &session, QWidget *parent) {
    return new QuadTablePanel(contextFor(session), parent);
}

} // namespace qcui
