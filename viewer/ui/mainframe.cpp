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
#include <QScreen>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkUnstructuredGrid.h>

#include "platform/qt/busycursor.h"
#include "platform/qt/opener.h"
#include "platform/qt/qtfiledialog.h"
#include "platform/qt/qtprompt.h"
#include "viewer/script/panelogic.h"
#include "viewer/script/scriptwriter.h"
#include "viewer/ui/cameradialogs.h"
#include "viewer/ui/fileoperationdialog.h"
#include "viewer/ui/insertdialogs.h"
#include "viewer/ui/lockkeys.h"
#include "viewer/ui/panel.h"
#include "viewer/ui/progview.h"
#include "viewer/ui/splash.h"

using viewerscript::Vec3f;

namespace {
const QString appTitle = "Quarvo Viewer";
}

CMainFrame::CMainFrame(quarvo::Prompt *prompt, quarvo::FileDialog *fileDialog) {
    setObjectName("mainFrame");
    if (!prompt) {
        m_ownPrompt = std::make_unique<quarvo::QtPrompt>(this);
        prompt = m_ownPrompt.get();
    }
    if (!fileDialog) {
        m_ownDialog = std::make_unique<quarvo::QtFileDialog>(this);
        fileDialog = m_ownDialog.get();
    }
    m_prompt = prompt;
    m_fileDialog = fileDialog;
    setWindowTitle(appTitle);
    m_view = new PROGVIEW(m_document, this);
    setCentralWidget(m_view);
    m_services.SetActiveDocument(&m_document);
    m_panel = new CPostprocessDlg(m_services, *m_prompt, this);
    m_panel->hide();
    buildActions();
    buildMenus();
    buildBars();
    connectServices();
    m_view->onEmptyPick = [this] {
        m_prompt->message("You are in selection mode.\nDisable it to enable interaction.",
                          appTitle.toStdString(), quarvo::PromptStyle{});
    };
    m_document.onElectrodePicked = [this](const ElectrodeEntry &e) { electrodePicked(e); };
    qApp->installEventFilter(this);
    resize(1100, 760);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
}

void CMainFrame::connectServices() {
    FrameHooks &h = m_services.hooks;
    h.redraw = [this] { m_view->Redraw(); };
    h.setShow = [this](int p, bool on) { m_view->SetShow(p, on); };
    h.getShow = [this](int p) { return m_view->GetShow(p); };
    h.setParallelScale = [this](double v) { m_view->SetParallelScale(static_cast<float>(v)); };
    h.addLabelToPanel = [this](const std::string &name) {
        showPanel();
        m_panel->AddItem(viewerscript::ItemKind::Label, name);
    };
    h.listSavedView = [this](const std::string &name) {
        m_savedViews->blockSignals(true);
        m_savedViews->addItem(QString::fromStdString(name));
        m_savedViews->setCurrentIndex(m_savedViews->count() - 1);
        m_savedViews->blockSignals(false);
    };
    h.fillArrayList = [this] { FillArrayList(false); };
}

QAction *CMainFrame::command(int id, const QString &text, const char *name) {
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    const viewerscript::CommandPrompt prompt = viewerscript::commandPrompt(id);
    action->setStatusTip(QString::fromStdString(prompt.prompt));
    if (!prompt.tooltip.empty())
        action->setToolTip(QString::fromStdString(prompt.tooltip));
    return action;
}

void CMainFrame::buildActions() {
    Actions &a = m_actions;
    a.open = command(57601, "&Open...", "open");
    a.open->setShortcut(QKeySequence("Ctrl+O"));
    connect(a.open, &QAction::triggered, this, &CMainFrame::OnOpen);
    a.capture = command(32784, "Capture to &bmp...", "capture");
    a.capture->setIconText("Capture");
    connect(a.capture, &QAction::triggered, this, &CMainFrame::OnCapture);
    a.print = command(57607, "&Print...", "print");
    a.print->setShortcut(QKeySequence("Ctrl+P"));
    connect(a.print, &QAction::triggered, this, &CMainFrame::OnPrint);
    a.printPreview = command(57609, "Print Pre&view", "printPreview");
    connect(a.printPreview, &QAction::triggered, this, &CMainFrame::OnPrintPreview);
    a.printSetup = command(57606, "P&rint Setup...", "printSetup");
    connect(a.printSetup, &QAction::triggered, this, &CMainFrame::OnPrintSetup);
    a.postProcess = command(32783, "&Post-process toolbar", "postProcess");
    a.postProcess->setIconText("Post-process");
    a.postProcess->setCheckable(true);
    connect(a.postProcess, &QAction::triggered, this, [this] {
        if (m_panel->isVisible())
            m_panel->hide();
        else
            showPanel();
        m_actions.postProcess->setChecked(m_panel->isVisible());
    });
    a.select = command(32777, "Select", "select");
    connect(a.select, &QAction::triggered, this, [this] {
        if (!m_view->IsSelectionMode())
            m_view->SetSelectionMode();
    });
    a.interact = command(32779, "Interact", "interact");
    connect(a.interact, &QAction::triggered, this, [this] {
        if (m_view->IsSelectionMode()) {
            m_view->ClearSelectionMode();
            m_document.ClearSelection();
            m_view->Redraw();
        }
    });
    a.help = command(57667, "Help", "help");
    a.help->setShortcut(QKeySequence("F1"));
    connect(a.help, &QAction::triggered, this, [this] {
        if (!quarvo::openDocument(quarvo::besideProgram("QuarvoViewer.html")))
            m_prompt->message("The help file QuarvoViewer.html cannot be opened.", appTitle.toStdString(),
                              quarvo::PromptStyle{});
    });
}

void CMainFrame::buildMenus() {
    QMenu *file = menuBar()->addMenu("&File");
    file->addAction(m_actions.open);
    file->addAction(command(182, "Save to s&cript file...", "saveScript"));
    connect(file->actions().back(), &QAction::triggered, this, &CMainFrame::OnSaveScript);
    file->addAction(command(195, "&Execute script file...", "executeScript"));
    connect(file->actions().back(), &QAction::triggered, this, [this] { OnExecuteScript(false); });
    file->addAction(command(196, "Execute script changing &data...", "executeScriptChangingData"));
    connect(file->actions().back(), &QAction::triggered, this, [this] { OnExecuteScript(true); });
    file->addAction(command(32798, "File Operations", "fileOperations"));
    connect(file->actions().back(), &QAction::triggered, this, &CMainFrame::OnFileOperations);
    file->addSeparator();
    file->addAction(m_actions.print);
    file->addAction(m_actions.printPreview);
    file->addAction(m_actions.printSetup);
    file->addSeparator();
    file->addAction(command(57665, "E&xit", "exit"));
    connect(file->actions().back(), &QAction::triggered, this, &QWidget::close);
    QMenu *view = menuBar()->addMenu("&View");
    view->addAction(m_actions.postProcess);
    connect(view, &QMenu::aboutToShow, this,
            [this] { m_actions.postProcess->setChecked(m_panel->isVisible()); });
    view->addSeparator();
    m_viewMenu = view;
    QMenu *window = menuBar()->addMenu("&Window");
    window->addAction(command(197, "&Bigger", "bigger"));
    connect(window->actions().back(), &QAction::triggered, this, [this] { Resize(true); });
    window->addAction(command(198, "&Smaller", "smaller"));
    connect(window->actions().back(), &QAction::triggered, this, [this] { Resize(false); });
    QMenu *help = menuBar()->addMenu("&Help");
    help->addAction(command(57664, "&About Quarvo Viewer...", "about"));
    connect(help->actions().back(), &QAction::triggered, this,
            [this] { QMessageBox::about(this, "About Quarvo Viewer", "Quarvo Viewer (build 74)"); });
    help->addAction(m_actions.help);
}

void CMainFrame::buildBars() {
    QToolBar *main = addToolBar("Toolbar");
    main->setObjectName("mainToolBar");
    main->addAction(m_actions.open);
    main->addSeparator();
    main->addAction(m_actions.capture);
    main->addAction(m_actions.print);
    main->addSeparator();
    main->addAction(m_actions.postProcess);
    main->addSeparator();
    main->addAction(m_actions.select);
    main->addAction(m_actions.interact);
    main->addSeparator();
    main->addAction(m_actions.help);

    QToolBar *viewBar = addToolBar("View bar");
    viewBar->setObjectName("viewBar");
    m_perspective = new QCheckBox("Perspective", viewBar);
    m_perspective->setObjectName("perspective");
    m_perspective->setChecked(true);
    connect(m_perspective, &QCheckBox::clicked, this, [this] {
        // The frame decides the state from the projection, as the box has no toggle of its own.
        m_perspective->setChecked(!m_perspective->isChecked());
        TogglePerspective();
    });
    viewBar->addWidget(m_perspective);
    viewBar->addSeparator();
    const struct {
        int id;
        const char *text, *name;
        void (PROGVIEW::*operation)();
    } presets[] = {{32787, "X", "viewFromX", &PROGVIEW::ViewFromX},
                   {32788, "Y", "viewFromY", &PROGVIEW::ViewFromY},
                   {32789, "Z", "viewFromZ", &PROGVIEW::ViewFromZ},
                   {32790, "Center", "centerView", &PROGVIEW::ResetView}};
    for (const auto &p : presets) {
        QAction *action = command(p.id, p.text, p.name);
        connect(action, &QAction::triggered, this, [this, op = p.operation] { (m_view->*op)(); });
        viewBar->addAction(action);
    }

    QToolBar *advanced = addToolBar("Advanced view bar");
    advanced->setObjectName("advancedViewBar");
    auto *save = new QPushButton("Save current view", advanced);
    save->setObjectName("saveCurrentView");
    connect(save, &QPushButton::clicked, this, &CMainFrame::OnSaveCurrentView);
    m_savedViews = new QComboBox(advanced);
    m_savedViews->setObjectName("savedViews");
    m_savedViews->setMinimumWidth(110);
    connect(m_savedViews, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { RecallView(m_savedViews->itemText(i).toStdString()); });
    auto *refresh = new QPushButton("Refresh", advanced);
    connect(refresh, &QPushButton::clicked, this, [this] { m_view->Refresh(); });
    m_arrays = new QComboBox(advanced);
    m_arrays->setObjectName("arrays");
    m_arrays->setMinimumWidth(110);
    connect(m_arrays, QOverload<int>::of(&QComboBox::activated), this, &CMainFrame::ChooseArray);
    auto *pov = new QPushButton("POV", advanced);
    pov->setObjectName("pov");
    connect(pov, &QPushButton::clicked, this, &CMainFrame::OnPov);
    for (QWidget *w : std::initializer_list<QWidget *>{save, m_savedViews, refresh, m_arrays, pov})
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
        m_viewMenu->addAction(action);
    }
    QAction *statusToggle = command(59393, "&Status Bar", "statusBarToggle");
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, statusBar(), &QWidget::setVisible);
    m_viewMenu->addAction(statusToggle);

    // The lock keys, then the camera.
    const struct {
        QLabel **pane;
        const char *name, *text;
    } locks[] = {{&m_capsPane, "capsLock", "CAP"},
                 {&m_numPane, "numLock", "NUM"},
                 {&m_scrollPane, "scrollLock", "SCRL"}};
    for (const auto &lock : locks) {
        auto *pane = new QLabel(this);
        pane->setObjectName(lock.name);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(lock.text) + 8);
        statusBar()->addPermanentWidget(pane);
        *lock.pane = pane;
    }
    m_cameraPane = new QLabel(this);
    m_cameraPane->setObjectName("cameraPane");
    m_cameraPane->setMinimumWidth(m_cameraPane->fontMetrics().horizontalAdvance(
        "\"POV (xxxxxx ; yyyyyy ; zzzzzz) - FOCUS (xxxxxx ; yyyyyy ; zzzzzz)\""));
    statusBar()->addPermanentWidget(m_cameraPane);
    // The message pane says "Ready" whenever no prompt is shown.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            statusBar()->showMessage("Ready");
    });
    statusBar()->showMessage("Ready");
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateStatusPanes);
    timer->start(300);
    UpdateStatusPanes();
}

void CMainFrame::UpdateStatusPanes() {
    const LockKeyState keys = readLockKeys();
    m_capsPane->setText(keys.caps ? "CAP" : "");
    m_numPane->setText(keys.num ? "NUM" : "");
    m_scrollPane->setText(keys.scroll ? "SCRL" : "");
    m_cameraPane->setText(cameraPaneText());
}

QString CMainFrame::cameraPaneText() const {
    const Vec3f p = m_view->GetPosition(), f = m_view->GetFocalPoint();
    return QString::fromStdString(viewerscript::cameraPaneText({p[0], p[1], p[2]}, {f[0], f[1], f[2]}));
}

bool CMainFrame::LoadDataFile(const std::string &path) {
    quarvo::BusyCursor busy;
    showPanel();
    // The electrodes are checked first and the grid keeps the current one when it cannot be read, so
    // a bad file leaves the scene as it was.
    std::string error;
    {
        CElectrodesItem probe(nullptr);
        if (!probe.ReadElectrodes(path, &error)) {
            m_lastLoadError = error;
            return false;
        }
    }
    m_view->SetSuspendDraw(true);
    if (!m_document.LoadData(path, &error)) {
        m_lastLoadError = error;
        m_view->SetSuspendDraw(false);
        return false;
    }
    m_view->RemoveAllProps();
    m_panel->ResetItems();
    m_document.ClearItems();
    m_document.LoadElectrodes(path, &error);
    m_document.SetDataFileName(path);
    m_document.SetCurrentArray(0);
    showArrayRange(0);
    m_view->SetShow(1, true);
    m_view->SetShow(0, false);
    m_view->SetShow(2, false);
    m_view->SetShow(3, true);
    m_panel->FlagChanged(3, true);
    m_view->RequestCameraReset();
    m_view->SetSuspendDraw(false);
    m_services.RedrawView();
    return true;
}

void CMainFrame::FillArrayList(bool reset) {
    const int selection = reset ? 0 : m_arrays->currentIndex();
    m_arrays->clear();
    vtkUnstructuredGrid *grid = m_document.GetGrid();
    if (grid)
        for (int i = 0; i < grid->GetCellData()->GetNumberOfArrays(); ++i) {
            const char *name = grid->GetCellData()->GetArrayName(i);
            m_arrays->addItem(name ? name : "");
        }
    m_arrays->setCurrentIndex(std::max(0, std::min(selection, m_arrays->count() - 1)));
}

void CMainFrame::ChooseArray(int index) {
    m_document.SetCurrentArray(index);
    vtkUnstructuredGrid *grid = m_document.GetGrid();
    const std::string name = m_document.GetCurrentArrayName();
    if (grid && index >= 0 && index < grid->GetCellData()->GetNumberOfArrays()) {
        grid->GetCellData()->SetActiveScalars(name.c_str());
        showArrayRange(index);
    }
    m_services.RedrawView();
}

void CMainFrame::showArrayRange(int index) {
    double range[2] = {0, 0};
    vtkUnstructuredGrid *grid = m_document.GetGrid();
    if (vtkDataArray *array = grid ? grid->GetCellData()->GetArray(index) : nullptr)
        array->GetRange(range);
    const auto lo = static_cast<float>(range[0]), hi = static_cast<float>(range[1]);
    m_panel->SetDataRange(lo, hi);
    // The colours span the survey's own cells, not the padding around them.
    const auto shown = m_document.SurveyRange(index).value_or(std::pair{lo, hi});
    m_panel->ShowDisplayedRange(shown.first, shown.second);
}

void CMainFrame::OnOpen() {
    m_fileDialog->title = "Open";
    m_fileDialog->filter = "Data file (*.vwer)|*.vwer|All files (*.*)|*.*|";
    m_fileDialog->fileName.clear();
    if (const auto path = m_fileDialog->showOpen())
        openPath(*path);
}

void CMainFrame::openPath(const std::string &path) {
    m_lastLoadError.clear();
    if (LoadDataFile(path)) {
        setWindowTitle(appTitle + " - " + QString::fromStdString(path));
        FillArrayList(true);
    } else {
        m_prompt->message("Can't open the file:\n" + path +
                              (m_lastLoadError.empty() ? "" : "\n" + m_lastLoadError),
                          appTitle.toStdString(), quarvo::PromptStyle{});
    }
}

void CMainFrame::OnFileOperations() {
    COperazioneSuFiles dialog(*m_prompt, *m_fileDialog, this);
    if (dialog.exec() == QDialog::Accepted)
        openPath(dialog.output());
}

QPrinter &CMainFrame::printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CMainFrame::OnPrint() {
    QPrintDialog dialog(&printer(), this);
    dialog.setObjectName("printDialog");
    if (dialog.exec() == QDialog::Accepted)
        OnPrintDirect();
}

void CMainFrame::OnPrintDirect() {
    if (!m_view->Print(printer()))
        m_prompt->message("The picture cannot be printed.", appTitle.toStdString(), quarvo::PromptStyle{});
}

void CMainFrame::OnPrintPreview() {
    QPrintPreviewDialog dialog(&printer(), this);
    dialog.setObjectName("printPreviewDialog");
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { m_view->Print(*p); });
    dialog.exec();
}

void CMainFrame::OnPrintSetup() {
    QPageSetupDialog dialog(&printer(), this);
    dialog.setObjectName("printSetupDialog");
    dialog.exec();
}

std::string CMainFrame::ScriptText() {
    viewerscript::ScriptScene s;
    s.dataFile = m_document.GetDataFileName();
    CSectionList &sections = m_document.Sections();
    for (std::size_t i = 0; i < sections.count(); ++i) {
        const CSectionItem &x = sections.entry(i).item;
        s.sections.push_back({x.name, x.normal, x.origin, x.mode, x.opacity, x.showLines, x.showValues});
    }
    s.userContourValues = sections.userContourValues();
    if (s.userContourValues) {
        const int n = std::clamp(sections.contourValueCount(), 0, CSectionList::maxContourValues);
        s.contourValues.assign(sections.contourValues(), sections.contourValues() + n);
    }
    for (std::size_t i = 0; i < m_document.Isosurfaces().count(); ++i) {
        const auto &x = m_document.Isosurfaces().entry(i).item;
        s.isosurfaces.push_back({x.name, x.value, x.opacity});
    }
    for (std::size_t i = 0; i < m_document.Volumes().count(); ++i) {
        const auto &x = m_document.Volumes().entry(i).item;
        s.volumes.push_back({x.name, x.minimum, x.maximum, x.opacity});
    }
    for (std::size_t i = 0; i < m_document.Labels().count(); ++i) {
        const auto &x = m_document.Labels().entry(i).item;
        s.labels.push_back({x.text, x.position, x.color, x.size});
    }
    std::tie(s.rangeMin, s.rangeMax) = m_document.GetRange();
    s.axesShown = m_view->GetShow(5);
    s.axisTicks = m_view->GetShow(14);
    s.axisLabels = m_view->GetShow(13);
    s.axisTitles = m_view->GetShow(15);
    s.axisLabelCounts = m_document.GetAxisLabels();
    s.axisDecimals = m_document.GetAxisDecimals();
    s.axisColour = m_document.GetAxisColor();
    s.axisFontSize = m_document.GetAxisFontSize();
    for (const SavedView &v : m_savedViewList)
        s.views.push_back({v.name, v.position, v.focalPoint, v.viewUp});
    s.position = m_view->GetPosition();
    s.focalPoint = m_view->GetFocalPoint();
    s.viewUp = m_view->GetViewUp();
    s.parallelScale = m_view->GetParallelScale();
    s.scalarBar = m_view->GetShow(4);
    s.electrodes = m_view->GetShow(3);
    s.parallelProjection = m_view->IsParallelProjection();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return viewerscript::writeViewerScript(s, local);
}

void CMainFrame::OnSaveScript() {
    m_fileDialog->title = "Save to script file";
    m_fileDialog->filter = "Quarvo Viewer script file (*.vsk)|*.vsk|";
    m_fileDialog->fileName = "*.vsk";
    const auto chosen = m_fileDialog->showSave();
    if (!chosen)
        return;
    const std::string path = viewerscript::withScriptExtension(*chosen);
    if (!viewerscript::saveViewerScript(path, ScriptText()))
        m_prompt->message("Error opening script file", appTitle.toStdString(), quarvo::PromptStyle{});
}

void CMainFrame::OnExecuteScript(bool changingData) {
    m_fileDialog->title = "Execute script file";
    m_fileDialog->filter = "Script file (*.vsk)|*.vsk|";
    m_fileDialog->fileName = "*.vsk";
    const auto path = m_fileDialog->showOpen();
    if (path)
        viewerscript::ExecuteScript(*path, changingData, *this);
}

void CMainFrame::OnCapture() {
    m_fileDialog->title = "Capture to bmp";
    m_fileDialog->filter = "Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*|";
    m_fileDialog->fileName = "*.bmp";
    const auto chosen = m_fileDialog->showSave();
    if (!chosen)
        return;
    const std::string path = viewerscript::withBitmapExtension(*chosen);
    if (!m_view->CaptureBmp(path))
        m_prompt->message("Can't write the picture:\n" + path, appTitle.toStdString(), quarvo::PromptStyle{});
}

void CMainFrame::OnSaveCurrentView() {
    const Vec3f p = m_view->GetPosition(), f = m_view->GetFocalPoint(), u = m_view->GetViewUp();
    InsertViewNameDialog dlg(m_document.GetSavedViewCount(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    saveNamedView(dlg.name(), p, f, u);
}

void CMainFrame::RecallView(const std::string &name) {
    SavedView v;
    if (!m_document.FindSavedView(name, v))
        return;
    m_view->SetPosition(v.position);
    m_view->SetFocalPoint(v.focalPoint);
    m_view->SetViewUp(v.viewUp);
}

void CMainFrame::OnPov() {
    PovValues values{m_view->GetPosition(), m_view->GetFocalPoint(), m_view->GetViewUp(),
                     m_view->GetParallelScale(), m_view->IsParallelProjection()};
    PovDialog dlg(values, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_view->SetPosition(dlg.values().position);
    m_view->SetFocalPoint(dlg.values().focalPoint);
    m_view->SetViewUp(dlg.values().viewUp);
    m_view->SetParallelScale(dlg.values().distance);
}

void CMainFrame::TogglePerspective() {
    const bool wasChecked = m_perspective->isChecked();
    m_perspective->setChecked(!wasChecked);
    m_view->SetParallelProjection(wasChecked);
}

void CMainFrame::Resize(bool bigger) {
    const auto [w, h] = viewerscript::resizedWindow(width(), height(), bigger);
    resize(w, h);
    repaint();
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_panel && m_actions.postProcess &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_actions.postProcess->setChecked(event->type() == QEvent::Show);
    // A panel dragged by the user stays where it was put.
    // (the window manager's own small shift for the frame when it maps the panel is no drag).
    if (watched == m_panel && event->type() == QEvent::Move && event->spontaneous() && !m_movingPanel &&
        m_panel->isVisible() && (m_panel->pos() - m_panelTarget).manhattanLength() > 64)
        m_panelFollowsView = false;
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
                m_view->MoveCamera(code);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::electrodePicked(const ElectrodeEntry &e) {
    m_view->Redraw();
    InsertLabelDialog dlg(m_services, *m_prompt, this, Vec3f{e.x, e.y, e.z});
    if (dlg.exec() == QDialog::Accepted)
        m_services.AddLabelToPanel(dlg.name());
}

// ---- Script target ----

std::optional<std::string> CMainFrame::chooseDataFile() {
    m_fileDialog->title = "Open";
    m_fileDialog->filter = "Data file (*.vwer)|*.vwer|All files (*.*)|*.*|";
    m_fileDialog->fileName.clear();
    return m_fileDialog->showOpen();
}

void CMainFrame::scriptDataLoaded(const std::string &scriptPath) {
    setWindowTitle(appTitle + " - " + QString::fromStdString(scriptPath));
    FillArrayList(true);
}

void CMainFrame::message(const std::string &text) {
    m_prompt->message(text, appTitle.toStdString(), quarvo::PromptStyle{});
}

int CMainFrame::createSection(const std::string &name, const Vec3f &origin, const Vec3f &normal, int mode,
                              int opacity, bool showLines, bool showValues) {
    return m_panel->CreateSection(name, origin, normal, mode, opacity, showLines, showValues);
}
int CMainFrame::createIsosurface(const std::string &name, float value, int opacity) {
    return m_panel->CreateIsosurface(name, value, opacity);
}
int CMainFrame::createVolume(const std::string &name, float minimum, float maximum, int opacity) {
    return m_panel->CreateVolume(name, minimum, maximum, opacity);
}
int CMainFrame::createLabel(const std::string &text, const Vec3f &position, std::uint32_t colour, int size) {
    return m_panel->CreateLabel(text, position, colour, size);
}
void CMainFrame::addTreeItem(viewerscript::ItemKind kind, const std::string &name) {
    m_panel->AddItem(kind, name);
}

void CMainFrame::setUserContourValues(const std::vector<float> &values) {
    CSectionList &sections = m_document.Sections();
    sections.setUserContourValues(true);
    sections.setContourValues(static_cast<int>(values.size()), values.data());
}

void CMainFrame::setRange(float minimum, float maximum) {
    m_services.SetRange(minimum, maximum);
    m_panel->ShowDisplayedRange(minimum, maximum);
}

void CMainFrame::setShow(int flag, bool on) {
    m_view->SetShow(flag, on);
    m_panel->FlagChanged(flag, on);
}

void CMainFrame::setAxes(const std::array<int, 3> &labels, int decimals, std::uint32_t colour,
                         std::optional<int> fontSize) {
    m_document.SetAxisLabelsX(labels[0]);
    m_document.SetAxisLabelsY(labels[1]);
    m_document.SetAxisLabelsZ(labels[2]);
    m_document.SetAxisDecimals(decimals);
    m_document.SetAxisColor(colour);
    if (fontSize)
        m_document.SetAxisFontSize(*fontSize);
}

void CMainFrame::saveNamedView(const std::string &name, const Vec3f &position, const Vec3f &focalPoint,
                               const Vec3f &viewUp) {
    const SavedView v{name, position, focalPoint, viewUp};
    if (m_document.AddSavedView(v))
        m_savedViewList.push_back(v);
    m_services.hooks.listSavedView(name);
}

void CMainFrame::setPosition(const Vec3f &p) {
    m_view->SetPosition(p);
}
void CMainFrame::setFocalPoint(const Vec3f &p) {
    m_view->SetFocalPoint(p);
}
void CMainFrame::setViewUp(const Vec3f &v) {
    m_view->SetViewUp(v);
}
void CMainFrame::setParallelScale(float scale) {
    m_services.SetParallelScale(scale);
}

void CMainFrame::setPerspective(bool on) {
    m_perspective->setChecked(on);
    m_view->SetParallelProjection(!on);
}

void CMainFrame::placePanel(bool shown, float fx, float fy) {
    if (!shown) {
        m_panel->hide();
        return;
    }
    const QPoint topLeft = m_view->mapToGlobal(QPoint(0, 0));
    m_panelFollowsView = false;
    movePanel(QPoint(topLeft.x() + static_cast<int>(m_view->width() * fx),
                     topLeft.y() + static_cast<int>(m_view->height() * fy)));
    if (!m_panel->isVisible())
        m_panel->show();
}

void CMainFrame::showPanel() {
    if (m_panel->isVisible())
        return;
    if (m_panelFollowsView)
        placePanelAtViewCorner();
    m_panel->show();
}

void CMainFrame::placePanelAtViewCorner() {
    // The top left corner: the scalar bar keeps the right edge.
    const QPoint viewTopLeft = m_view->mapToGlobal(QPoint(0, 0));
    const int margin = 8;
    movePanel(viewTopLeft + QPoint(margin, margin));
}

QSize CMainFrame::panelFrameSize() const {
    // Before the panel was first shown its frame is not known: allow for a usual title bar.
    const QSize decorated = m_panel->frameGeometry().size();
    return decorated != m_panel->size() ? decorated : m_panel->size() + QSize(8, 32);
}

void CMainFrame::movePanel(QPoint topLeft) {
    // The panel's frame, title bar included, stays inside the screen that holds the view.
    QScreen *screen = QGuiApplication::screenAt(m_view->mapToGlobal(m_view->rect().center()));
    const QRect area = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    const QSize frame = panelFrameSize();
    const QSize decoration = frame - m_panel->size();
    if (frame.height() > area.height())
        m_panel->resize(m_panel->width(), std::max(200, area.height() - decoration.height()));
    const QSize fitted = m_panel->size() + decoration;
    const int x = std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - fitted.width()));
    const int y = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - fitted.height()));
    m_movingPanel = true;
    m_panelTarget = QPoint(x, y);
    m_panel->move(x, y);
    m_movingPanel = false;
}

void CMainFrame::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // Until the user or a script moves it, the panel keeps to the view's top left corner (the
    // window is often maximised only after a script has shown the panel).
    if (m_panelFollowsView && m_panel->isVisible())
        QTimer::singleShot(0, this, [this] {
            if (m_panelFollowsView && m_panel->isVisible())
                placePanelAtViewCorner();
        });
}

bool CMainFrame::captureBmp(const std::string &path) {
    return m_view->CaptureBmp(path);
}

void CMainFrame::sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CMainFrame::splash(int ms) {
    if (!showSplash || m_exit)
        return;
    SplashScreenDlg dlg(ms, this);
    dlg.exec();
}

void CMainFrame::exitAfterScript() {
    m_exit = true;
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void CMainFrame::report(const std::string &text) {
    std::cerr << text << std::endl;
}
