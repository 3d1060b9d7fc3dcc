// The viewer's main window: menus, toolbars, the advanced view bar, the status bar with the camera
// pane, the view, the post-process panel, and the loading, script and capture commands.
#pragma once

#include <memory>
#include <string>

#include <QMainWindow>
#include <QPoint>

#include "platform/filedialog.h"
#include "platform/prompt.h"
#include "viewer/scene/document.h"
#include "viewer/scene/services.h"
#include "viewer/script/script.h"

class QCheckBox;
class QComboBox;
class QAction;
class QLabel;
class QPrinter;
class SceneView;
class PostProcessPanel;

class MainFrame : public QMainWindow, public viewerscript::ScriptTarget {
    Q_OBJECT
public:
    // The prompt and file dialog default to the Qt ones; tests give scripted ones.
    explicit MainFrame(quarvo::Prompt *prompt = nullptr, quarvo::FileDialog *fileDialog = nullptr);
    ~MainFrame() override;

    ViewerDocument &document() { return document_; }
    SceneView *view() const { return view_; }
    PostProcessPanel *panel() const { return panel_; }
    FrameServices &services() { return services_; }

    // Loads a data file. A file that cannot be read leaves the scene as it was and says why.
    bool loadData(const std::string &path);
    void fillArrayList(bool reset);
    void chooseArray(int index);
    void onOpen();
    // Opens a data file for Open, File Operations and a data file named on the command line: the
    // title names it, or a message says why not.
    void openPath(const std::string &path);
    // The "File Operations" dialog; the file it writes is then opened.
    void onFileOperations();
    // Printing: the print dialog then the page, the page with the current settings, the preview and
    // the printer set-up. Each prints the view's picture on one page.
    void onPrint();
    void onPrintDirect();
    void onPrintPreview();
    void onPrintSetup();
    QPrinter &printer();
    void onSaveScript();
    // The text of the current scene as a script.
    std::string scriptText();
    void onExecuteScript(bool changingData);
    void onCapture();
    void onSaveCurrentView();
    void recallView(const std::string &name);
    void onPov();
    void togglePerspective();
    void stepWindowSize(bool bigger);
    bool exitRequested() const { return exit_; }
    QString cameraPaneText() const;
    // The lock-key panes and the camera pane of the status bar, refreshed while the program runs.
    void updateStatusPanes();
    // The splash time of a script's SPLASHSCREEN, so that tests need not wait.
    bool showSplash = true;

    // ScriptTarget.
    bool ready() override { return true; }
    std::optional<std::string> chooseDataFile() override;
    bool loadDataFile(const std::string &path) override {
        lastLoadError_.clear();
        return loadData(path);
    }
    std::string loadError() override { return lastLoadError_; }
    void scriptDataLoaded(const std::string &scriptPath) override;
    void message(const std::string &text) override;
    ItemResult createSection(const SectionSpec &section) override;
    ItemResult createIsosurface(const std::string &name, float value, int opacity) override;
    ItemResult createVolume(const std::string &name, float minimum, float maximum, int opacity) override;
    ItemResult createLabel(const std::string &text, const viewerscript::Vec3f &position, std::uint32_t colour,
                           int size) override;
    void addTreeItem(viewerscript::ItemKind kind, const std::string &name) override;
    void setUserContourValues(const std::vector<float> &values) override;
    void setRange(float minimum, float maximum) override;
    void setShow(DisplayFlag flag, bool on) override;
    void setAxes(const std::array<int, 3> &labels, int decimals, std::uint32_t colour,
                 std::optional<int> fontSize) override;
    void saveNamedView(const std::string &name, const viewerscript::Vec3f &position,
                       const viewerscript::Vec3f &focalPoint, const viewerscript::Vec3f &viewUp) override;
    void setPosition(const viewerscript::Vec3f &p) override;
    void setFocalPoint(const viewerscript::Vec3f &p) override;
    void setViewUp(const viewerscript::Vec3f &v) override;
    void setParallelScale(float scale) override;
    void setPerspective(bool on) override;
    void placePanel(bool shown, float fx, float fy) override;
    bool captureBmp(const std::string &path) override;
    void sleep(int ms) override;
    void splash(int ms) override;
    void exitAfterScript() override;
    void report(const std::string &text) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The data boxes take the array's whole range, the displayed range that of the foreground's cells.
    void showArrayRange(int index);
    // The panel is shown over the view's top left corner, its frame inside the screen, unless the
    // user or a script has placed it.
    void showPanel();
    void placePanelAtViewCorner();
    // Tells the view how much of its left side the panel covers while it keeps to that corner.
    void updateCoveredStrip();
    void movePanel(QPoint topLeft);
    QSize panelFrameSize() const;
    // A frame command: its status-bar prompt and tooltip, and an object name to find it by.
    QAction *command(int id, const QString &text, const char *name);
    void buildActions();
    void buildMenus();
    void buildBars();
    void connectServices();
    void electrodePicked(const ElectrodeEntry &electrode);

    std::unique_ptr<quarvo::Prompt> ownPrompt_;
    std::unique_ptr<quarvo::FileDialog> ownDialog_;
    quarvo::Prompt *prompt_;
    quarvo::FileDialog *fileDialog_;
    ViewerDocument document_;
    FrameServices services_;
    SceneView *view_;
    PostProcessPanel *panel_;
    QCheckBox *perspective_;
    QComboBox *savedViews_;
    QComboBox *arrays_;
    QLabel *cameraPane_;
    QLabel *capsPane_ = nullptr, *numPane_ = nullptr, *scrollPane_ = nullptr;
    bool exit_ = false;
    bool panelFollowsView_ = true;
    bool movingPanel_ = false;
    QPoint panelTarget_;
    std::unique_ptr<QPrinter> printer_;
    struct Actions {
        QAction *open, *capture, *print, *printPreview, *printSetup, *postProcess, *select, *interact, *help;
    } actions_{};
    class QMenu *viewMenu_ = nullptr;
    std::string lastLoadError_;
    std::vector<SavedView> savedViewList_; // the views the document holds, in order
};
