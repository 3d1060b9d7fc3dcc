/*
 * Shows engine runs as rows of a table and lets the user abort them, read their logs and view
 * their results. startRun starts the engine and adds an entry to runs_ and a row to the table,
 * both at the same index, which the row's buttons use to find their run. A timer calls refresh,
 * which follows the runs that have not ended, takes up their exit codes, redraws the rows through
 * showRow and renews the log windows that are visible. placeOnScreen must be called for the
 * window's place to be read on opening and written again on closing.
 */
#include "platform/vrkmanager/ui/managerwindow.h"

#include "platform/vrkmanager/placement.h"
#include "platform/vrkmanager/runcolumns.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <filesystem>

namespace vrkmanagerui {

namespace {

// The end comes last and takes the window's spare width: an engine's error line is long.
enum Column {
    // The header labels in the constructor are assigned by position, so a column added here needs
    // its label at the same place there, and a cell in showRow.
    ModeColumn,
    FolderColumn,
    StartedColumn,
    ProgressColumn,
    LastLineColumn,
    ElapsedColumn,
    CommandsColumn,
    EndColumn,
    ColumnCount
};

// Takes the bytes in the system's local encoding. Through c_str() the text ends at the first null
// byte.
QString text(const std::string &s) {
    return QString::fromLocal8Bit(s.c_str());
}

// What needs the user's eye without being a failure: a stopped run, warnings of a run that went through.
const QColor kAttention(170, 90, 0);

// Running leaves the switch for the blue at the end, which also serves a value outside the list.
QColor stateColour(vrkmanager::RunState state) {
    switch (state) {
    case vrkmanager::RunState::Succeeded:
        return QColor(0, 120, 0);
    case vrkmanager::RunState::Failed:
        return QColor(190, 0, 0);
    case vrkmanager::RunState::Aborted:
    case vrkmanager::RunState::Aborting:
        return kAttention;
    case vrkmanager::RunState::Running:
        break;
    }
    return QColor(0, 0, 160);
}

// Set on a last-log-line cell whose text keeps its start when the cell is too narrow.
constexpr int kKeepsStartRole = Qt::UserRole + 1;

// The last-log-line cells: a text too long for its cell loses its start, unless the cell keeps it.
class LastLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option first, with the table's own elide mode among the rest, so
    // the mode must be set after it. A cell without the role reads as false and loses its start.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = index.data(kKeepsStartRole).toBool() ? Qt::ElideRight : Qt::ElideLeft;
    }
};

} // namespace

// The unique_ptr in runs_ keeps an entry at its address while the list grows. The widgets belong
// to their Qt parents, so these raw pointers do not delete them. Those from logWindow on stay null
// until openLog has run for the row.
struct ManagerWindow::Entry {
    std::unique_ptr<vrkmanager::EngineRun> run;
    vrkmanager::EngineProcess process;
    QPushButton *abort = nullptr, *openLog = nullptr, *viewResult = nullptr;
    QDialog *logWindow = nullptr;
    QPlainTextEdit *logView = nullptr;
    QLabel *noticeCount = nullptr;
    QPushButton *nextNotice = nullptr;
};

namespace {

// The log's warning and error lines, marked in the log window.
QList<QTextEdit::ExtraSelection> noticeMarks(QPlainTextEdit *view) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 232, 200));
    format.setForeground(kAttention);
    // Colours the line over the view's whole width, not just behind its characters.
    format.setProperty(QTextFormat::FullWidthSelection, true);
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        if (vrkmanager::isNoticeLine(block.text().toLocal8Bit().toStdString())) {
            QTextEdit::ExtraSelection mark;
            // This cursor stands at the start of its line. showNextNotice reads the line's number
            // from it, so the marks serve as the list of places to go to as well as the colouring.
            mark.cursor = QTextCursor(block);
            mark.format = format;
            marks.push_back(mark);
        }
    return marks;
}

// The cursor on the next marked line after the cursor's own, from the top again past the last.
void showNextNotice(QPlainTextEdit *view) {
    // Uses the marks already set on the view, which are in the order of the lines, instead of
    // searching the text again.
    const auto marks = view->extraSelections();
    if (marks.isEmpty())
        return;
    const int current = view->textCursor().blockNumber();
    QTextCursor next = marks.front().cursor;
    for (const auto &mark : marks)
        if (mark.cursor.blockNumber() > current) {
            next = mark.cursor;
            break;
        }
    next.movePosition(QTextCursor::StartOfBlock);
    view->setTextCursor(next);
    view->centerCursor();
}

} // namespace

ManagerWindow::ManagerWindow(quarvo::Prompt &prompt, std::string programFolder, QWidget *parent)
    : QWidget(parent), prompt_(prompt), programFolder_(std::move(programFolder)) {
    setObjectName("VRKmanager");
    setWindowTitle("VRKmanager - Quarvo engine runs");
    // viewResult starts the viewer through this member, so another function can be put in its
    // place. Detached, the viewer stays open when this window closes.
    startProgram = [](const QString &program, const QStringList &args) {
        return QProcess::startDetached(program, args);
    };
    auto *layout = new QVBoxLayout(this);
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName("tblRuns");
    table_->setHorizontalHeaderLabels(
        {"Mode", "Run folder", "Started", "Progress", "Last log line", "Elapsed", "Commands", "End"});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    // A cell too narrow for its text keeps the text's start; a log message keeps its end.
    table_->setTextElideMode(Qt::ElideRight);
    // Overrides the table's elide mode for this one column, where the choice differs from cell to
    // cell.
    table_->setItemDelegateForColumn(LastLineColumn, new LastLineDelegate(table_));
    QHeaderView *header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The other columns can be dragged by the user; the last takes up what they leave.
    header->setStretchLastSection(true);
    // Each column as wide as its longest usual text.
    const QFontMetrics metrics = table_->fontMetrics();
    // Measured in the table's font, so the widths follow the font size. Two average characters are
    // added so that the sample does not fill its cell to the edge.
    for (const auto &[column, sample] : std::initializer_list<std::pair<int, const char *>>{
             {ModeColumn, "forward model"},
             {FolderColumn, "site_line_12.ERTprj"},
             {StartedColumn, "2026-12-31 23:59:59"},
             {ProgressColumn, "100.0% 00:00:00"},
             // A run that stopped early shows first that it stopped and the model it kept.
             {LastLineColumn, "The inversion stops with the model of iteration 12"},
             {ElapsedColumn, "00:00:00"},
             {CommandsColumn, "[ Abort ]  [ Open log ]  [ View result ]"},
             {EndColumn, "Error: Can not load the file DataInput.data"}})
        table_->setColumnWidth(column, metrics.horizontalAdvance(sample) + 2 * metrics.averageCharWidth());
    layout->addWidget(table_);
    summary_ = new QLabel(this);
    summary_->setObjectName("lblSummary");
    layout->addWidget(summary_);
    int width = 40;
    for (int c = 0; c < ColumnCount; ++c)
        width += table_->columnWidth(c);
    // Never wider than the screen: the columns then scroll.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() * 95 / 100);
    resize(width, 280);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &ManagerWindow::refresh);
    // Half a second between two looks at the runs. startRun and openLog call refresh themselves
    // and so do not wait for it.
    timer_->start(500);
}

// Defined here and not in the header because destroying the entries needs the whole Entry type,
// which is known in this file alone.
ManagerWindow::~ManagerWindow() = default;

namespace {

// The title bar and borders that the window manager adds around the window, before it has shown them.
int frameAllowance(const QWidget &window) {
    // An estimate from the font: with a line height of 16 pixels it gives 2 * 16 + 8 = 40.
    return window.fontMetrics().height() * 2 + 8;
}

} // namespace

// Keeps the store's address for closeEvent, so the store must live as long as the window can be
// closed. It is kept before the screen is asked for, so the place is saved even when no screen was
// found here.
void ManagerWindow::placeOnScreen(quarvo::IniStore &store) {
    placeStore_ = &store;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The store keeps the frame's corner and the window's own size.
    const int title = frameAllowance(*this);
    // The allowance turns the stored inner height into a frame's height: 280 with a title of 40
    // becomes 320. openingFrame compares whole frames with the screen, and the same 40 is taken
    // off again in the resize.
    std::optional<vrkmanager::ScreenRect> remembered = vrkmanager::rememberedFrame(store);
    if (remembered)
        remembered->height += title;
    const vrkmanager::ScreenRect frame = vrkmanager::openingFrame(
        {area.x(), area.y(), area.width(), area.height()}, width(), height() + title, remembered, title);
    // On a very low screen the difference could fall below what the table and the summary need, so
    // the layout's minimum height wins.
    resize(frame.width, std::max(frame.height - title, minimumSizeHint().height()));
    // move places the corner of the frame, not of the inner area, which matches the corner that
    // closeEvent stores.
    move(frame.x, frame.y);
}

// A run whose engine cannot be started still gets its row: startFailed records the reason, and the
// row then shows it like any other failure.
void ManagerWindow::startRun(const std::string &engine, const std::string &script, vrkmanager::RunMode mode) {
    auto entry = std::make_unique<Entry>();
    entry->run = std::make_unique<vrkmanager::EngineRun>(mode, script, vrkmanager::Clock::now());
    const std::string program = vrkmanager::enginePath(engine, programFolder_);
    if (const quarvo::SpawnResult started =
            entry->process.start(program, entry->run->paths().script, entry->run->paths().console);
        !started.started())
        entry->run->startFailed(program + " cannot be started: " + std::strerror(started.error),
                                vrkmanager::Clock::now());
    // The row's number is also the entry's index in runs_, since both are appended together below.
    // Removing or sorting rows would make the buttons act on another run.
    const int row = table_->rowCount();
    table_->insertRow(row);
    // showRow uses the items without a null check, so they must exist before the first refresh.
    // The commands column holds a widget instead.
    for (int c = 0; c < ColumnCount; ++c)
        if (c != CommandsColumn)
            table_->setItem(row, c, new QTableWidgetItem);
    auto *commands = new QWidget(table_);
    auto *buttons = new QHBoxLayout(commands);
    buttons->setContentsMargins(2, 0, 2, 0);
    // The row goes into the object name, such as "cmdAbort_0", so that the same button can be told
    // apart between rows.
    auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(caption, commands);
        b->setObjectName(QString("%1_%2").arg(name).arg(row));
        buttons->addWidget(b);
        return b;
    };
    entry->abort = button("cmdAbort", "Abort");
    entry->openLog = button("cmdOpenLog", "Open log");
    entry->viewResult = button("cmdViewResult", "View result");
    table_->setCellWidget(row, CommandsColumn, commands);
    table_->setRowHeight(row, commands->sizeHint().height() + 2);
    // The column can grow for the buttons of a new row but is not narrowed here, so a wider
    // setting by the user stays.
    table_->setColumnWidth(CommandsColumn,
                           std::max(table_->columnWidth(CommandsColumn), commands->sizeHint().width() + 4));
    // Captures the row and looks the entry up on the click, because the local pointer is moved
    // into runs_ below.
    connect(entry->abort, &QPushButton::clicked, this, [this, row] {
        Entry &e = *runs_[std::size_t(row)];
        if (!e.run->abort())
            prompt_.message("The abort file " + e.run->paths().abort + " cannot be written.", "VRKmanager",
                            {quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        // Shows the run's new state at once instead of at the timer's next tick.
        showRow(row);
    });
    connect(entry->openLog, &QPushButton::clicked, this, [this, row] { openLog(row); });
    connect(entry->viewResult, &QPushButton::clicked, this, [this, row] { viewResult(row); });
    // The entry must be in the list before refresh, which walks runs_ and fills the new row.
    runs_.push_back(std::move(entry));
    table_->scrollToBottom();
    refresh();
}

void ManagerWindow::refresh() {
    const auto now = vrkmanager::Clock::now();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Entry &e = *runs_[i];
        // An ended run is no longer followed or polled, so its result stays, but its row and its
        // open log window are still renewed.
        if (!e.run->ended()) {
            e.run->follow();
            if (const auto code = e.process.poll())
                e.run->engineEnded(*code, now);
        }
        showRow(int(i));
        // A closed log window is skipped, which saves reading its file. openLog therefore calls
        // refresh after it has shown the window.
        if (e.logWindow && e.logWindow->isVisible()) {
            const std::string count = vrkmanager::noticeCountText(e.run->notices());
            e.noticeCount->setText(count.empty() ? QString("No warnings in the log.")
                                                 : text(count + " in the log."));
            // Without notices the colour is taken back from the Text role, as an earlier tick may
            // have set the orange.
            QPalette palette = e.noticeCount->palette();
            palette.setColor(QPalette::WindowText,
                             count.empty() ? palette.color(QPalette::Text) : kAttention);
            e.noticeCount->setPalette(palette);
            e.nextNotice->setEnabled(!count.empty());
            QFile log(text(e.run->paths().log));
            if (log.open(QIODevice::ReadOnly)) {
                // The view hands its text back with "\n" alone. With the "\r" left in, the
                // comparison below would differ on every tick for a log with "\r\n" line ends.
                const QString content = QString::fromLocal8Bit(log.readAll()).remove('\r');
                // Unchanged text is not set again, so the user's cursor and scroll position
                // survive the timer. When the log has grown, the view jumps to its end.
                if (content != e.logView->toPlainText()) {
                    e.logView->setPlainText(content);
                    e.logView->moveCursor(QTextCursor::End);
                    // The marks hold cursors into the text just replaced, so they are built anew.
                    e.logView->setExtraSelections(noticeMarks(e.logView));
                }
            }
        }
    }
    int going = 0;
    for (const auto &e : runs_)
        going += e->run->ended() ? 0 : 1;
    summary_->setText(going == 0 ? QString("%1 run(s), none going on.").arg(runs_.size())
                                 : QString("%1 run(s), %2 going on.").arg(runs_.size()).arg(going));
}

void ManagerWindow::showRow(int row) {
    const Entry &e = *runs_[std::size_t(row)];
    const vrkmanager::EngineRun &r = *e.run;
    const auto now = vrkmanager::Clock::now();
    // Whole seconds since the epoch, shown in local time.
    const QString started =
        QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(r.started().time_since_epoch()).count())
            .toString("yyyy-MM-dd hh:mm:ss");
    QString end;
    if (r.ended())
        end = text(vrkmanager::endColumnText(r));
    else
        end = text(vrkmanager::stateText(r.state())) +
              (r.state() == vrkmanager::RunState::Aborting ? "..." : "");
    // A run that went through has done all of its work, whatever the engine's last progress line said.
    const QString progress =
        r.state() == vrkmanager::RunState::Succeeded ? QString("100%") : text(r.progress());
    struct Cell {
        int column;
        QString value, tip;
    };
    const QString lastLine = text(vrkmanager::lastLineText(r));
    const Cell cells[] = {{ModeColumn, text(vrkmanager::modeName(r.mode())), {}},
                          {FolderColumn, text(vrkmanager::runName(r)), text(r.paths().folder)},
                          {StartedColumn, started, {}},
                          {ProgressColumn, progress, {}},
                          {LastLineColumn, lastLine, text(vrkmanager::lastLineTip(r))},
                          {ElapsedColumn, text(r.elapsed(now)), {}},
                          {EndColumn, end, r.ended() ? text(vrkmanager::endColumnTip(r)) : QString()}};
    for (const Cell &cell : cells) {
        QTableWidgetItem *item = table_->item(row, cell.column);
        // A cell without a tip of its own repeats its value, so that a text cut by a narrow column
        // can still be read in full.
        const QString tip = cell.tip.isEmpty() ? cell.value : cell.tip;
        // Items are touched only on a change, since setting a text or tip makes the table update
        // the cell, and this runs for each row twice a second.
        if (item->text() != cell.value)
            item->setText(cell.value);
        if (item->toolTip() != tip)
            item->setToolTip(tip);
    }
    // LastLineDelegate reads this role when it draws the cell, so it must follow the text: a
    // running log line keeps its end, the error that replaces it keeps its start.
    table_->item(row, LastLineColumn)->setData(kKeepsStartRole, vrkmanager::lastLineKeepsStart(r));
    table_->item(row, LastLineColumn)
        ->setForeground(vrkmanager::endedWithNotices(r) ? QBrush(kAttention) : table_->palette().text());
    table_->item(row, EndColumn)->setForeground(stateColour(r.state()));
    // Disabled from Aborting on, so an abort is not asked for twice.
    e.abort->setEnabled(r.state() == vrkmanager::RunState::Running);
    // With an error code, exists answers false on a file system error instead of throwing out of
    // the timer's slot.
    std::error_code ec;
    e.openLog->setEnabled(std::filesystem::exists(r.paths().log, ec));
    e.viewResult->setEnabled(r.state() == vrkmanager::RunState::Succeeded && !r.paths().model.empty() &&
                             std::filesystem::exists(r.paths().model, ec));
}

// at() throws std::out_of_range on a row that does not exist, where the slots above index
// unchecked with rows they got from startRun.
const vrkmanager::EngineRun &ManagerWindow::run(int row) const {
    return *runs_.at(std::size_t(row))->run;
}

// Null until the row's log has been opened once.
QPlainTextEdit *ManagerWindow::logView(int row) const {
    return runs_.at(std::size_t(row))->logView;
}

// The window is built on the first call and kept. Closing it just hides it, so later calls show
// the same one again.
void ManagerWindow::openLog(int row) {
    Entry &e = *runs_[std::size_t(row)];
    if (!e.logWindow) {
        e.logWindow = new QDialog(this);
        e.logWindow->setObjectName(QString("LogWindow_%1").arg(row));
        e.logWindow->setWindowTitle(text(e.run->paths().log));
        auto *layout = new QVBoxLayout(e.logWindow);
        e.logView = new QPlainTextEdit(e.logWindow);
        e.logView->setObjectName("txtLog");
        e.logView->setReadOnly(true);
        e.logView->setLineWrapMode(QPlainTextEdit::NoWrap);
        e.logView->setFont(QFont("Monospace"));
        layout->addWidget(e.logView);
        // The warnings and errors of the log: their count, and a button that goes from one to the next.
        auto *notices = new QHBoxLayout;
        e.noticeCount = new QLabel(e.logWindow);
        e.noticeCount->setObjectName("lblNotices");
        e.nextNotice = new QPushButton("Next warning", e.logWindow);
        e.nextNotice->setObjectName("cmdNextNotice");
        notices->addWidget(e.noticeCount, 1);
        notices->addWidget(e.nextNotice);
        layout->addLayout(notices);
        QPlainTextEdit *view = e.logView;
        // The view is the connection's context, so the connection ends with it and the captured
        // pointer is not used after that.
        connect(e.nextNotice, &QPushButton::clicked, view, [view] { showNextNotice(view); });
        e.logWindow->resize(760, 480);
    }
    // The empty view makes refresh see a difference and load the log again, with its marks and the
    // cursor at the end. The window must be shown first, as refresh passes over hidden ones.
    e.logView->clear();
    e.logWindow->show();
    e.logWindow->raise();
    refresh();
    // A run that ended with warnings opens its log on the first of them.
    if (e.run->ended() && !e.logView->extraSelections().isEmpty()) {
        e.logView->moveCursor(QTextCursor::Start);
        // showNextNotice looks past the cursor's own line, so a notice on the very first line
        // would be skipped. In that case the cursor is already where it should be.
        if (!vrkmanager::isNoticeLine(e.logView->textCursor().block().text().toLocal8Bit().toStdString()))
            showNextNotice(e.logView);
    }
}

void ManagerWindow::viewResult(int row) {
    const vrkmanager::EngineRun &r = *runs_[std::size_t(row)]->run;
    // The viewer opens a data file named on its command line and names it in its title.
    const QString viewer = text(vrkmanager::enginePath("QuarvoViewer", programFolder_));
    // A false result means that the viewer did not start. What it does with the file afterwards is
    // not reported back here.
    if (!startProgram(viewer, {text(r.paths().model)}))
        prompt_.message(viewer.toStdString() + " cannot be started.", "VRKmanager",
                        {quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
}

// Cancel returns before the place is stored and leaves everything as it was. After No the engines
// are left alone, and after Yes the abort requests are made without waiting for the runs to end.
void ManagerWindow::closeEvent(QCloseEvent *event) {
    int going = 0;
    for (const auto &e : runs_)
        going += e->run->ended() ? 0 : 1;
    if (going > 0) {
        const auto answer = prompt_.message(
            std::to_string(going) + (going == 1 ? " run is" : " runs are") + " still going on. Abort " +
                (going == 1 ? "it" : "them") +
                "?\n\nYes aborts, No leaves the engine running on its own, Cancel keeps this window open.",
            "VRKmanager - Runs going on", {quarvo::PromptButtons::YesNoCancel, quarvo::PromptIcon::Question});
        if (answer == quarvo::PromptAnswer::Cancel) {
            event->ignore();
            return;
        }
        if (answer == quarvo::PromptAnswer::Yes)
            for (const auto &e : runs_)
                e->run->abort();
    }
    // Stores the frame's corner but the inner size, the form placeOnScreen expects. With the
    // frame's height stored instead, the window would grow by the title allowance at each opening.
    if (placeStore_)
        vrkmanager::rememberFrame(*placeStore_,
                                  {frameGeometry().x(), frameGeometry().y(), width(), height()});
    event->accept();
}

} // namespace vrkmanagerui
