// The batch manager's window: one row per run it started (mode, run folder, start time, the engine's
// progress, the last log line, the time taken and how the run ended), and per run the commands Abort,
// Open log and, once the run went through, View result. It stays open until the user closes it; closing it
// while runs go on asks whether to abort them or leave them running.
#pragma once

#include "platform/prompt.h"
#include "platform/settings/inistore.h"
#include "platform/vrkmanager/enginerun.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTimer;

namespace vrkmanagerui {

class ManagerWindow : public QWidget {
    Q_OBJECT
public:
    // `programFolder`: where the engine and the viewer are looked up.
    ManagerWindow(quarvo::Prompt &prompt, std::string programFolder, QWidget *parent = nullptr);
    ~ManagerWindow() override;

    // Starts the engine on the script; the run joins the list, whether the engine started or not.
    void startRun(const std::string &engine, const std::string &script, vrkmanager::RunMode mode);
    // Puts the window where the user last left it (kept in `store`), else at the bottom of the screen, clear
    // of the main program's menu and tool bar; the window keeps its place in the store when it closes.
    void placeOnScreen(quarvo::IniStore &store);
    // Follows every run once: the timer does it twice a second.
    void refresh();

    QTableWidget *table() const { return table_; }
    const vrkmanager::EngineRun &run(int row) const;
    int runCount() const { return int(runs_.size()); }
    // The log window of a run, once Open log made it.
    QPlainTextEdit *logView(int row) const;
    // Starts a program detached; tests replace it.
    std::function<bool(const QString &program, const QStringList &args)> startProgram;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Entry;
    void showRow(int row);
    void openLog(int row);
    void viewResult(int row);

    quarvo::Prompt &prompt_;
    std::string programFolder_;
    quarvo::IniStore *placeStore_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *summary_ = nullptr;
    QTimer *timer_ = nullptr;
    std::vector<std::unique_ptr<Entry>> runs_;
};

} // namespace vrkmanagerui
