#include "viewer/ui/mainframe.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkUnstructuredGrid.h>

#include "platform/qt/busycursor.h"
#include "platform/qt/helpwindow.h"
#include "platform/qt/opener.h"
#include "platform/qt/qtfiledialog.h"
#include "platform/qt/qtprompt.h"
#include "viewer/panellogic/panellogic.h"
#include "viewer/script/scriptwriter.h"
#include "viewer/ui/cameradialogs.h"
#include "viewer/ui/fileoperationdialog.h"
#include "viewer/ui/insertdialogs.h"
#include "viewer/ui/lockkeys.h"
#include "viewer/ui/panel.h"
#include "viewer/ui/sceneview.h"
#include "viewer/ui/splash.h"

using viewerscript::Vec3f;

namespace {
const QString kAppTitle = "Quarvo Viewer";
}

MainFrame::MainFrame(quarvo::Prompt *prompt, quarvo::FileDialog *fileDialog) {
    setObjectName("mainFrame");
    if (!prompt) {
        ownPrompt_ = std::make_unique<quarvo::QtPrompt>(this);
        prompt = ownPrompt_.get();
    }
    if (!fileDialog) {
        ownDialog_ = std::make_unique<quarvo::QtFileDialog>(this);
        fileDialog = ownDialog_.get();
    }
    prompt_ = prompt;
    fileDialog_ = fileDialog;
    setWindowTitle(kAppTitle);
    view_ = new SceneView(document_, this);
    setCentralWidget(view_);
    services_.setActiveDocument(&document_);
    panel_ = new PostProcessPanel(services_, *prompt_, this);
    panel_->hide();
    buildActions();
    buildMenus();
    buildBars();
    connectServices();
    view_->onEmptyPick = [this] {
        prompt_->message("You are in selection mode.\nDisable it to enable interaction.",
                         kAppTitle.toStdString(), quarvo::PromptStyle{});
    };
    document_.onElectrodePicked = [this](const ElectrodeEntry &e) { electrodePicked(e); };
    qApp->installEventFilter(this);
    resize(1100, 760);
}

MainFrame::~MainFrame() {
    qApp->removeEventFilter(this);
}

void MainFrame::connectServices() {
    FrameHooks &h = services_.hooks;
    h.redraw = [this] { view_->redraw(); };
    h.setShow = [this](DisplayFlag flag, bool on) { view_->setShow(flag, on); };
    h.getShow = [this](DisplayFlag flag) { return view_->getShow(flag); };
    h.setParallelScale = [this](double v) { view_->setParallelScale(static_cast<float>(v)); };
    h.addLabelToPanel = [this](const std::string &name) {
        showPanel();
        panel_->addItem(viewerscript::ItemKind::Label, name);
    };
    h.listSavedView = [this](const std::string &name) {
        savedViews_->blockSignals(true);
        savedViews_->addItem(QString::fromStdString(name));
        savedViews_->setCurrentIndex(savedViews_->count() - 1);
        savedViews_->blockSignals(false);
    };
    h.fillArrayList = [this] { fillArrayList(/*reset=*/false); };
}

QAction *MainFrame::command(int id, const QString &text, const char *name) {
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    const panellogic::CommandPrompt prompt = panellogic::commandPrompt(id);
    action->setStatusTip(QString::fromStdString(prompt.prompt));
    if (!prompt.tooltip.empty())
        action->setToolTip(QString::fromStdString(prompt.tooltip));
    return action;
}

void MainFrame::buildActions() {
    Actions &a = actions_;
    a.open = command(57601, "&Open...", "open");
    a.open->setShortcut(QKeySequence("Ctrl+O"));
    connect(a.open, &QAction::triggered, this, &MainFrame::onOpen);
    a.capture = command(32784, "Capture to &bmp...", "capture");
    a.capture->setIconText("Capture");
    connect(a.capture, &QAction::triggered, this, &MainFrame::onCapture);
    a.print = command(57607, "&Print...", "print");
    a.print->setShortcut(QKeySequence("Ctrl+P"));
    connect(a.print, &QAction::triggered, this, &MainFrame::onPrint);
    a.printPreview = command(57609, "Print Pre&view", "printPreview");
    connect(a.printPreview, &QAction::triggered, this, &MainFrame::onPrintPreview);
    a.printSetup = command(57606, "P&rint Setup...", "printSetup");
    connect(a.printSetup, &QAction::triggered, this, &MainFrame::onPrintSetup);
    a.postProcess = command(32783, "&Post-process toolbar", "postProcess");
    a.postProcess->setIconText("Post-process");
    a.postProcess->setCheckable(true);
    connect(a.postProcess, &QAction::triggered, this, [this] {
        if (panel_->isVisible())
            panel_->hide();
        else
            showPanel();
        actions_.postProcess->setChecked(panel_->isVisible());
    });
    a.select = command(32777, "Select", "select");
    connect(a.select, &QAction::triggered, this, [this] {
        if (!view_->isSelectionMode())
            view_->setSelectionMode();
    });
    a.interact = command(32779, "Interact", "interact");
    connect(a.interact, &QAction::triggered, this, [this] {
        if (view_->isSelectionMode()) {
            view_->clearSelectionMode();
            document_.clearSelection();
            view_->redraw();
        }
    });
    a.help = command(57667, "Help", "help");
    a.help->setShortcut(QKeySequence("F1"));
    connect(a.help, &QAction::triggered, this, [this] {
        const QString page = quarvo::besideProgram("QuarvoViewer.html");
        if (quarvo::showHelp(page) == quarvo::HelpShown::Missing)
            prompt_->message(quarvo::helpNotFound(page), kAppTitle.toStdString(), quarvo::PromptStyle{});
    });
}

void MainFrame::buildMenus() {
    QMenu *file = menuBar()->addMenu("&File");
    file->addAction(actions_.open);
    file->addAction(command(182, "Save to s&cript file...", "saveScript"));
    connect(file->actions().back(), &QAction::triggered, this, &MainFrame::onSaveScript);
    file->addAction(command(195, "&Execute script file...", "executeScript"));
    connect(file->actions().back(), &QAction::triggered, this,
            [this] { onExecuteScript(/*changingData=*/false); });
    file->addAction(command(196, "Execute script changing &data...", "executeScriptChangingData"));
    connect(file->actions().back(), &QAction::triggered, this,
            [this] { onExecuteScript(/*changingData=*/true); });
    file->addAction(command(32798, "File Operations", "fileOperations"));
    connect(file->actions().back(), &QAction::triggered, this, &MainFrame::onFileOperations);
    file->addSeparator();
    file->addAction(actions_.print);
    file->addAction(actions_.printPreview);
    file->addAction(actions_.printSetup);
    file->addSeparator();
    file->addAction(command(57665, "E&xit", "exit"));
    connect(file->actions().back(), &QAction::triggered, this, &QWidget::close);
    QMenu *view = menuBar()->addMenu("&View");
    view->addAction(actions_.postProcess);
    connect(view, &QMenu::aboutToShow, this,
            [this] { actions_.postProcess->setChecked(panel_->isVisible()); });
    view->addSeparator();
    viewMenu_ = view;
    QMenu *window = menuBar()->addMenu("&Window");
    window->addAction(command(197, "&Bigger", "bigger"));
    connect(window->actions().back(), &QAction::triggered, this, [this] { stepWindowSize(/*bigger=*/true); });
    window->addAction(command(198, "&Smaller", "smaller"));
    connect(window->actions().back(), &QAction::triggered, this,
            [this] { stepWindowSize(/*bigger=*/false); });
    QMenu *help = menuBar()->addMenu("&Help");
    help->addAction(command(57664, "&About Quarvo Viewer...", "about"));
    connect(help->actions().back(), &QAction::triggered, this,
            [this] { QMessageBox::about(this, "About Quarvo Viewer", "Quarvo Viewer (build 74)"); });
    help->addAction(actions_.help);
}

void MainFrame::buildBars() {
    QToolBar *main = addToolBar("Toolbar");
    main->setObjectName("mainToolBar");
    main->addAction(actions_.open);
    main->addSeparator();
    main->addAction(actions_.capture);
    main->addAction(actions_.print);
    main->addSeparator();
    main->addAction(actions_.postProcess);
    main->addSeparator();
    main->addAction(actions_.select);
    main->addAction(actions_.interact);
    main->addSeparator();
    main->addAction(actions_.help);

    QToolBar *viewBar = addToolBar("View bar");
    viewBar->setObjectName("viewBar");
    perspective_ = new QCheckBox("Perspective", viewBar);
    perspective_->setObjectName("perspective");
    perspective_->setChecked(true);
    connect(perspective_, &QCheckBox::clicked, this, [this] {
        // The frame decides the state from the projection, as the box has no toggle of its own.
        perspective_->setChecked(!perspective_->isChecked());
        togglePerspective();
    });
    viewBar->addWidget(perspective_);
    viewBar->addSeparator();
    const struct {
        int id;
        const char *text, *name;
        void (SceneView::*operation)();
    } presets[] = {{32787, "X", "viewFromX", &SceneView::viewFromX},
                   {32788, "Y", "viewFromY", &SceneView::viewFromY},
                   {32789, "Z", "viewFromZ", &SceneView::viewFromZ},
                   {32790, "Center", "centerView", &SceneView::resetView}};
    for (const auto &p : presets) {
        QAction *action = command(p.id, p.text, p.name);
        connect(action, &QAction::triggered, this, [this, op = p.operation] { (view_->*op)(); });
        viewBar->addAction(action);
    }

    QToolBar *advanced = addToolBar("Advanced view bar");
    advanced->setObjectName("advancedViewBar");
    auto *save = new QPushButton("Save current view", advanced);
    save->setObjectName("saveCurrentView");
    connect(save, &QPushButton::clicked, this, &MainFrame::onSaveCurrentView);
    savedViews_ = new QComboBox(advanced);
    savedViews_->setObjectName("savedViews");
    savedViews_->setMinimumWidth(110);
    connect(savedViews_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { recallView(savedViews_->itemText(i).toStdString()); });
    auto *refresh = new QPushButton("Refresh", advanced);
    connect(refresh, &QPushButton::clicked, this, [this] { view_->refresh(); });
    arrays_ = new QComboBox(advanced);
    arrays_->setObjectName("arrays");
    arrays_->setMinimumWidth(110);
    connect(arrays_, QOverload<int>::of(&QComboBox::activated), this, &MainFrame::chooseArray);
    auto *pov = new QPushButton("POV", advanced);
    pov->setObjectName("pov");
    connect(pov, &QPushButton::clicked, this, &MainFrame::onPov);
    for (QWidget *w : std::initializer_list<QWidget *>{save, savedViews_, refresh, arrays_, pov})
        advanced->addWidget(w);
    const struct {
        QToolBar *bar;
        int id;
        const char *text, *name;
    } toggles[] = {{main, 59392, "&Toolbar", "toolbarToggle"},
                   {viewBar, 188, "&View bar", "viewBarToggle"},
                   {advanced, 187, "&Advanced view bar", "advancedViewBarToggle"}};
    for (const auto &t : toggles) {
        QAction *action = command(t.id, t.text, t.name);
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, t.bar, &QWidget::setVisible);
        connect(t.bar->toggleViewAction(), &QAction::toggled, action, &QAction::setChecked);
        viewMenu_->addAction(action);
    }
    QAction *statusToggle = command(59393, "&Status Bar", "statusBarToggle");
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
    viewMenu_->addAction(statusToggle);

    // The lock keys, then the camera.
    const struct {
        QLabel **pane;
        const char *name, *text;
    } locks[] = {
        {&capsPane_, "capsLock", "CAP"}, {&numPane_, "numLock", "NUM"}, {&scrollPane_, "scrollLock", "SCRL"}};
    for (const auto &lock : locks) {
        auto *pane = new QLabel(this);
        pane->setObjectName(lock.name);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(lock.text) + 8);
        statusBar()->addPermanentWidget(pane);
        *lock.pane = pane;
    }
    cameraPane_ = new QLabel(this);
    cameraPane_->setObjectName("cameraPane");
    cameraPane_->setMinimumWidth(cameraPane_->fontMetrics().horizontalAdvance(
        "\"POV (xxxxxx ; yyyyyy ; zzzzzz) - FOCUS (xxxxxx ; yyyyyy ; zzzzzz)\""));
    statusBar()->addPermanentWidget(cameraPane_);
    // The message pane says "Ready" whenever no prompt is shown.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            statusBar()->showMessage("Ready");
    });
    statusBar()->showMessage("Ready");
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MainFrame::updateStatusPanes);
    timer->start(300);
    updateStatusPanes();
}

void MainFrame::updateStatusPanes() {
    const LockKeyState keys = readLockKeys();
    capsPane_->setText(keys.caps ? "CAP" : "");
    numPane_->setText(keys.num ? "NUM" : "");
    scrollPane_->setText(keys.scroll ? "SCRL" : "");
    cameraPane_->setText(cameraPaneText());
}

QString MainFrame::cameraPaneText() const {
    const Vec3f p = view_->getPosition(), f = view_->getFocalPoint();
    return QString::fromStdString(panellogic::cameraPaneText({p[0], p[1], p[2]}, {f[0], f[1], f[2]}));
}

bool MainFrame::loadData(const std::string &path) {
    quarvo::BusyCursor busy;
    showPanel();
    // The electrodes are checked first and the grid keeps the current one when it cannot be read, so
    // a bad file leaves the scene as it was.
    std::string error;
    {
        ElectrodesItem probe(nullptr);
        if (!probe.readElectrodes(path, &error)) {
            lastLoadError_ = error;
            return false;
        }
    }
    view_->setSuspendDraw(true);
    if (!document_.loadData(path, &error)) {
        lastLoadError_ = error;
        view_->setSuspendDraw(false);
        return false;
    }
    view_->removeAllProps();
    panel_->resetItems();
    document_.clearItems();
    document_.loadElectrodes(path, &error);
    document_.setDataFileName(path);
    document_.setCurrentArray(0);
    showArrayRange(0);
    view_->setShow(DisplayFlag::MeshOutline, true);
    view_->setShow(DisplayFlag::Electrodes, true);
    panel_->flagChanged(DisplayFlag::Electrodes, /*on=*/true);
    updateCoveredStrip();
    view_->requestCameraReset();
    view_->setSuspendDraw(false);
    services_.redrawView();
    return true;
}

void MainFrame::fillArrayList(bool reset) {
    const int selection = reset ? 0 : arrays_->currentIndex();
    arrays_->clear();
    vtkUnstructuredGrid *grid = document_.getGrid();
    if (grid)
        for (int i = 0; i < grid->GetCellData()->GetNumberOfArrays(); ++i) {
            const char *name = grid->GetCellData()->GetArrayName(i);
            arrays_->addItem(name ? name : "");
        }
    arrays_->setCurrentIndex(std::max(0, std::min(selection, arrays_->count() - 1)));
}

void MainFrame::chooseArray(int index) {
    document_.setCurrentArray(index);
    vtkUnstructuredGrid *grid = document_.getGrid();
    const std::string name = document_.getCurrentArrayName();
    if (grid && index >= 0 && index < grid->GetCellData()->GetNumberOfArrays()) {
        grid->GetCellData()->SetActiveScalars(name.c_str());
        showArrayRange(index);
    }
    services_.redrawView();
}

void MainFrame::showArrayRange(int index) {
    double range[2] = {0, 0};
    vtkUnstructuredGrid *grid = document_.getGrid();
    if (vtkDataArray *array = grid ? grid->GetCellData()->GetArray(index) : nullptr)
        array->GetRange(range);
    const auto lo = static_cast<float>(range[0]), hi = static_cast<float>(range[1]);
    panel_->setDataRange(lo, hi);
    // The colours span the mesh's foreground, not the padding around it.
    const auto shown = document_.foregroundRange(index).value_or(std::pair{lo, hi});
    panel_->showDisplayedRange(shown.first, shown.second);
}

void MainFrame::onOpen() {
    fileDialog_->title = "Open";
    fileDialog_->filter = "Data file (*.vwer)|*.vwer|All files (*.*)|*.*|";
    fileDialog_->fileName.clear();
    if (const auto path = fileDialog_->showOpen())
        openPath(*path);
}

void MainFrame::openPath(const std::string &path) {
    lastLoadError_.clear();
    if (loadData(path)) {
        setWindowTitle(kAppTitle + " - " + QString::fromStdString(path));
        fillArrayList(/*reset=*/true);
    } else {
        prompt_->message("Can't open the file:\n" + path +
                             (lastLoadError_.empty() ? "" : "\n" + lastLoadError_),
                         kAppTitle.toStdString(), quarvo::PromptStyle{});
    }
}

void MainFrame::onFileOperations() {
    FileOperationDialog dialog(*prompt_, *fileDialog_, this);
    if (dialog.exec() == QDialog::Accepted)
        openPath(dialog.output());
}

QPrinter &MainFrame::printer() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void MainFrame::onPrint() {
    QPrintDialog dialog(&printer(), this);
    dialog.setObjectName("printDialog");
    if (dialog.exec() == QDialog::Accepted)
        onPrintDirect();
}

void MainFrame::onPrintDirect() {
    if (!view_->print(printer()))
        prompt_->message("The picture cannot be printed.", kAppTitle.toStdString(), quarvo::PromptStyle{});
}

void MainFrame::onPrintPreview() {
    QPrintPreviewDialog dialog(&printer(), this);
    dialog.setObjectName("printPreviewDialog");
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { view_->print(*p); });
    dialog.exec();
}

void MainFrame::onPrintSetup() {
    QPageSetupDialog dialog(&printer(), this);
    dialog.setObjectName("printSetupDialog");
    dialog.exec();
}

std::string MainFrame::scriptText() {
    viewerscript::ScriptScene s;
    s.dataFile = document_.getDataFileName();
    SectionList &sections = document_.sections();
    for (std::size_t i = 0; i < sections.count(); ++i) {
        const SectionItem &x = sections.entry(i).item;
        s.sections.push_back({x.name, x.origin, x.normal, x.mode, x.opacity, x.showLines, x.showValues});
    }
    s.userContourValues = sections.userContourValues();
    if (s.userContourValues) {
        const int n = std::clamp(sections.contourValueCount(), 0, SectionList::kMaxContourValues);
        s.contourValues.assign(sections.contourValues(), sections.contourValues() + n);
    }
    for (std::size_t i = 0; i < document_.isosurfaces().count(); ++i) {
        const auto &x = document_.isosurfaces().entry(i).item;
        s.isosurfaces.push_back({x.name, x.value, x.opacity});
    }
    for (std::size_t i = 0; i < document_.volumes().count(); ++i) {
        const auto &x = document_.volumes().entry(i).item;
        s.volumes.push_back({x.name, x.minimum, x.maximum, x.opacity});
    }
    for (std::size_t i = 0; i < document_.labels().count(); ++i) {
        const auto &x = document_.labels().entry(i).item;
        s.labels.push_back({x.text, x.position, x.color, x.size});
    }
    std::tie(s.rangeMin, s.rangeMax) = document_.getRange();
    s.axesShown = view_->getShow(DisplayFlag::CubeAxes);
    s.axisTicks = view_->getShow(DisplayFlag::AxisTicks);
    s.axisLabels = view_->getShow(DisplayFlag::AxisLabels);
    s.axisTitles = view_->getShow(DisplayFlag::AxisTitles);
    s.axisLabelCounts = document_.getAxisLabels();
    s.axisDecimals = document_.getAxisDecimals();
    s.axisColour = document_.getAxisColor();
    s.axisFontSize = document_.getAxisFontSize();
    for (const SavedView &v : savedViewList_)
        s.views.push_back({v.name, v.position, v.focalPoint, v.viewUp});
    s.position = view_->getPosition();
    s.focalPoint = view_->getFocalPoint();
    s.viewUp = view_->getViewUp();
    s.parallelScale = view_->getParallelScale();
    s.scalarBar = view_->getShow(DisplayFlag::ScalarBar);
    s.electrodes = view_->getShow(DisplayFlag::Electrodes);
    s.parallelProjection = view_->isParallelProjection();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return viewerscript::writeViewerScript(s, local);
}

void MainFrame::onSaveScript() {
    fileDialog_->title = "Save to script file";
    fileDialog_->filter = "Quarvo Viewer script file (*.vsk)|*.vsk|";
    fileDialog_->fileName =
        panellogic::saveProposal("*.vsk", fileDialog_->lastFolder(), document_.getDataFileName());
    const auto chosen = fileDialog_->showSave();
    if (!chosen)
        return;
    const std::string path = viewerscript::withScriptExtension(*chosen);
    if (!viewerscript::saveViewerScript(path, scriptText()))
        prompt_->message("Error opening script file", kAppTitle.toStdString(), quarvo::PromptStyle{});
}

void MainFrame::onExecuteScript(bool changingData) {
    fileDialog_->title = "Execute script file";
    fileDialog_->filter = "Script file (*.vsk)|*.vsk|";
    fileDialog_->fileName = "*.vsk";
    const auto path = fileDialog_->showOpen();
    if (path)
        viewerscript::executeScript(*path, changingData, *this);
}

void MainFrame::onCapture() {
    fileDialog_->title = "Capture to bmp";
    fileDialog_->filter = "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*|";
    fileDialog_->fileName =
        panellogic::saveProposal("*.bmp", fileDialog_->lastFolder(), document_.getDataFileName());
    const auto chosen = fileDialog_->showSave();
    if (!chosen)
        return;
    const std::string path = panellogic::withBitmapExtension(*chosen);
    if (!view_->captureBmp(path))
        prompt_->message("Can't write the picture:\n" + path, kAppTitle.toStdString(), quarvo::PromptStyle{});
}

void MainFrame::onSaveCurrentView() {
    const Vec3f p = view_->getPosition(), f = view_->getFocalPoint(), u = view_->getViewUp();
    InsertViewNameDialog dlg(document_.getSavedViewCount(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    saveNamedView(dlg.name(), p, f, u);
}

void MainFrame::recallView(const std::string &name) {
    SavedView v;
    if (!document_.findSavedView(name, v))
        return;
    view_->setPosition(v.position);
    view_->setFocalPoint(v.focalPoint);
    view_->setViewUp(v.viewUp);
}

void MainFrame::onPov() {
    PovValues values{view_->getPosition(), view_->getFocalPoint(), view_->getViewUp(),
                     view_->getParallelScale(), view_->isParallelProjection()};
    PovDialog dlg(values, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    view_->setPosition(dlg.values().position);
    view_->setFocalPoint(dlg.values().focalPoint);
    view_->setViewUp(dlg.values().viewUp);
    view_->setParallelScale(dlg.values().distance);
}

void MainFrame::togglePerspective() {
    const bool wasChecked = perspective_->isChecked();
    perspective_->setChecked(!wasChecked);
    view_->setParallelProjection(wasChecked);
}

void MainFrame::stepWindowSize(bool bigger) {
    const auto [w, h] = panellogic::resizedWindow(width(), height(), bigger);
    resize(w, h);
    repaint();
}

bool MainFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == panel_ && actions_.postProcess &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        actions_.postProcess->setChecked(event->type() == QEvent::Show);
    // A panel dragged by the user stays where it was put.
    // (the window manager's own small shift for the frame when it maps the panel is no drag).
    if (watched == panel_ && event->type() == QEvent::Move && event->spontaneous() && !movingPanel_ &&
        panel_->isVisible() && (panel_->pos() - panelTarget_).manhattanLength() > 64)
        panelFollowsView_ = false;
    if (watched == panel_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Move))
        updateCoveredStrip();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *w = qobject_cast<QWidget *>(watched);
        // A key that its widget ignores goes on to the parents and passes here again: only its
        // first receiver (the focus widget, or the window without one) moves the camera.
        QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (w && w == first && w->window() == this) {
            const int code = key->key() == Qt::Key_Left    ? 37
                             : key->key() == Qt::Key_Up    ? 38
                             : key->key() == Qt::Key_Right ? 39
                             : key->key() == Qt::Key_Down  ? 40
                                                           : 0;
            if (code)
                view_->moveCamera(code);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::electrodePicked(const ElectrodeEntry &e) {
    view_->redraw();
    InsertLabelDialog dlg(services_, *prompt_, this, Vec3f{e.x, e.y, e.z});
    if (dlg.exec() == QDialog::Accepted)
        services_.addLabelToPanel(dlg.name());
}

// ---- Script target ----

std::optional<std::string> MainFrame::chooseDataFile() {
    fileDialog_->title = "Open";
    fileDialog_->filter = "Data file (*.vwer)|*.vwer|All files (*.*)|*.*|";
    fileDialog_->fileName.clear();
    return fileDialog_->showOpen();
}

void MainFrame::scriptDataLoaded(const std::string &scriptPath) {
    setWindowTitle(kAppTitle + " - " + QString::fromStdString(scriptPath));
    fillArrayList(/*reset=*/true);
}

void MainFrame::message(const std::string &text) {
    prompt_->message(text, kAppTitle.toStdString(), quarvo::PromptStyle{});
}

ItemResult MainFrame::createSection(const SectionSpec &section) {
    return panel_->createSection(section);
}
ItemResult MainFrame::createIsosurface(const std::string &name, float value, int opacity) {
    return panel_->createIsosurface(name, value, opacity);
}
ItemResult MainFrame::createVolume(const std::string &name, float minimum, float maximum, int opacity) {
    return panel_->createVolume(name, minimum, maximum, opacity);
}
ItemResult MainFrame::createLabel(const std::string &text, const Vec3f &position, std::uint32_t colour,
                                  int size) {
    return panel_->createLabel(text, position, colour, size);
}
void MainFrame::addTreeItem(viewerscript::ItemKind kind, const std::string &name) {
    panel_->addItem(kind, name);
}

void MainFrame::setUserContourValues(const std::vector<float> &values) {
    SectionList &sections = document_.sections();
    sections.setUserContourValues(true);
    sections.setContourValues(static_cast<int>(values.size()), values.data());
}

void MainFrame::setRange(float minimum, float maximum) {
    services_.setRange(minimum, maximum);
    panel_->showDisplayedRange(minimum, maximum);
}

void MainFrame::setShow(DisplayFlag flag, bool on) {
    view_->setShow(flag, on);
    panel_->flagChanged(flag, on);
}

void MainFrame::setAxes(const std::array<int, 3> &labels, int decimals, std::uint32_t colour,
                        std::optional<int> fontSize) {
    document_.setAxisLabelsX(labels[0]);
    document_.setAxisLabelsY(labels[1]);
    document_.setAxisLabelsZ(labels[2]);
    document_.setAxisDecimals(decimals);
    document_.setAxisColor(colour);
    if (fontSize)
        document_.setAxisFontSize(*fontSize);
}

void MainFrame::saveNamedView(const std::string &name, const Vec3f &position, const Vec3f &focalPoint,
                              const Vec3f &viewUp) {
    const SavedView v{name, position, focalPoint, viewUp};
    if (document_.addSavedView(v))
        savedViewList_.push_back(v);
    services_.hooks.listSavedView(name);
}

void MainFrame::setPosition(const Vec3f &p) {
    view_->setPosition(p);
}
void MainFrame::setFocalPoint(const Vec3f &p) {
    view_->setFocalPoint(p);
}
void MainFrame::setViewUp(const Vec3f &v) {
    view_->setViewUp(v);
}
void MainFrame::setParallelScale(float scale) {
    services_.setParallelScale(scale);
}

void MainFrame::setPerspective(bool on) {
    perspective_->setChecked(on);
    view_->setParallelProjection(!on);
}

void MainFrame::placePanel(bool shown, float fx, float fy) {
    if (!shown) {
        panel_->hide();
        return;
    }
    const QPoint topLeft = view_->mapToGlobal(QPoint(0, 0));
    panelFollowsView_ = false;
    movePanel(QPoint(topLeft.x() + static_cast<int>(view_->width() * fx),
                     topLeft.y() + static_cast<int>(view_->height() * fy)));
    if (!panel_->isVisible())
        panel_->show();
}

void MainFrame::updateCoveredStrip() {
    // While the panel keeps to the view's corner, a new framing leaves the strip under it free.
    int covered = 0;
    if (panel_->isVisible() && panelFollowsView_) {
        const int viewLeft = view_->mapToGlobal(QPoint(0, 0)).x();
        covered = std::max(0, panel_->pos().x() + panelFrameSize().width() - viewLeft);
    }
    view_->setCoveredLeft(covered);
}

void MainFrame::showPanel() {
    if (panel_->isVisible())
        return;
    if (panelFollowsView_)
        placePanelAtViewCorner();
    panel_->show();
}

void MainFrame::placePanelAtViewCorner() {
    // The top left corner: the scalar bar keeps the right edge.
    const QPoint viewTopLeft = view_->mapToGlobal(QPoint(0, 0));
    const int margin = 8;
    movePanel(viewTopLeft + QPoint(margin, margin));
}

QSize MainFrame::panelFrameSize() const {
    // Before the panel was first shown its frame is not known: allow for a usual title bar.
    const QSize decorated = panel_->frameGeometry().size();
    return decorated != panel_->size() ? decorated : panel_->size() + QSize(8, 32);
}

void MainFrame::movePanel(QPoint topLeft) {
    // The panel's frame, title bar included, stays inside the screen that holds the view.
    QScreen *screen = QGuiApplication::screenAt(view_->mapToGlobal(view_->rect().center()));
    const QRect area = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    const QSize frame = panelFrameSize();
    const QSize decoration = frame - panel_->size();
    if (frame.height() > area.height())
        panel_->resize(panel_->width(), std::max(200, area.height() - decoration.height()));
    const QSize fitted = panel_->size() + decoration;
    const int x =
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - fitted.width()));
    const int y =
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - fitted.height()));
    movingPanel_ = true;
    panelTarget_ = QPoint(x, y);
    panel_->move(x, y);
    movingPanel_ = false;
}

void MainFrame::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // Until the user or a script moves it, the panel keeps to the view's top left corner (the
    // window is often maximised only after a script has shown the panel).
    if (panelFollowsView_ && panel_->isVisible())
        QTimer::singleShot(0, this, [this] {
            if (panelFollowsView_ && panel_->isVisible())
                placePanelAtViewCorner();
        });
}

bool MainFrame::captureBmp(const std::string &path) {
    return view_->captureBmp(path);
}

void MainFrame::sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void MainFrame::splash(int ms) {
    if (!showSplash || exit_)
        return;
    SplashScreenDialog dlg(ms, this);
    dlg.exec();
}

void MainFrame::exitAfterScript() {
    exit_ = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void MainFrame::report(const std::string &text) {
    std::cerr << text << std::endl;
}
