// The sequence designer's main window: menus, the work frames (cable, grid, electrodes, surface and
// multi-borehole sequences, quadrupole list, tools, about), the view frame and the layout picture. Every
// decision is the Designer's; the window shows its fields and calls its commands.
#pragma once

#include "platform/filedialog.h"
#include "platform/prompt.h"
#include "sequencer/view/designer.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QListWidget;
class QScrollArea;
class QStackedWidget;
class QLabel;

namespace quarvo::seq {

class LayoutView;

class SequencerWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window shows its boxes through `prompt` and asks for files through `files`.
    SequencerWindow(Prompt &prompt, FileDialog &files, QWidget *parent = nullptr);
    ~SequencerWindow() override;

    Designer &designer() { return *designer_; }
    LayoutView *layoutView() const { return view_; }
    // Shows the designer's fields in the widgets.
    void refresh();
    // Whether the close box asks first (the program's own quit does not).
    bool askOnClose = true;

protected:
    void closeEvent(QCloseEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    QWidget *buildCableFrame();
    QWidget *buildGridFrame();
    QWidget *buildElectrodeFrame();
    QWidget *buildSurfaceFrame();
    QWidget *buildBoreholeFrame();
    QWidget *buildQuadrupoleFrame();
    QWidget *buildToolsFrame();
    QWidget *buildInfoFrame();
    QWidget *buildViewFrame();
    QWidget *buildPictureFrame();
    void layPicture();
    void editPins();
    void help();
    // Runs a command of the designer, then shows the new state.
    void run(const std::function<void()> &command);

    RecordingReporter sink_;
    std::unique_ptr<Reporter> reporter_;
    std::unique_ptr<Designer> designer_;
    Prompt &prompt_;
    FileDialog &files_;
    QStackedWidget *frames_ = nullptr;
    LayoutView *view_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QListWidget *quadList_ = nullptr, *electrodeList_ = nullptr;
    QListWidget *quadHeader_ = nullptr, *electrodeHeader_ = nullptr; // their fixed header lines
    QWidget *gridTable_ = nullptr;
    // The borehole page's list of groups, whose Delete key removes the shown group.
    QComboBox *groupList_ = nullptr;
    QLabel *readout_ = nullptr;
    std::vector<std::function<void()>> refreshers_;
    int shownQuadrupoleLines_ = -1;
    std::string shownQuadrupoleLast_;
    size_t shownElectrodeLines_ = 0;
};

} // namespace quarvo::seq
