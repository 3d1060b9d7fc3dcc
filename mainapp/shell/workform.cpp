/*
 * Builds a project's work window from an open session: the settings grid on top, the progress log
 * under it and a box that saves the log to a file. The constructor first shows what the log
 * already holds, then listens for new text and session events. From then on log text reaches the
 * screen through appendRun, and a settings change redraws the grid. A close by the user is handed
 * to closeRequested.
 */
#include "mainapp/shell/workform.h"

#include "mainapp/project/settings.h"
#include "mainapp/shell/logic/shellstate.h"
#include "platform/filedialog.h"
#include "platform/prompt.h"
#include "platform/qt/gridview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace shell {

WorkForm::WorkForm(ProjectSession &session, QWidget *parent) : QWidget(parent), session_(session) {
    const bool survey = !session_.isDataInversion();
    setObjectName(survey ? "ForwardWork" : "InvWork");
    setWindowTitle(survey ? "Forward Modelling Workspace" : "Inversion Workspace");
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    gridView_ = new quarvo::GridView(session_.settings(), this);
    gridView_->setObjectName("SettingsGrid");
    gridView_->setColumnWidth(0, 320);
    gridView_->setColumnWidth(1, 160);
    // Stretch 3 here against 2 for the progress box: of 500 spare pixels in height the grid gets
    // 300 and the box 200.
    layout->addWidget(gridView_, 3);

    heading_ = new QLabel("PROGRESS INFO", this);
    heading_->setObjectName("lblProgress");
    heading_->setAutoFillBackground(true);
    heading_->setStyleSheet("QLabel { background-color: #00007f; color: white; font-weight: bold; }");
    layout->addWidget(heading_);
    progress_ = new QTextEdit(this);
    progress_->setObjectName("LogBox");
    progress_->setReadOnly(true);
    progress_->setLineWrapMode(QTextEdit::NoWrap);
    progress_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(progress_, 2);
    chkLog_ = new QCheckBox("Save LOG file", this);
    chkLog_->setObjectName("ChkLOG");
    layout->addWidget(chkLog_);
    connect(chkLog_, &QCheckBox::toggled, this, &WorkForm::logCheckChanged);

    // The log may already hold the project's banner and messages of its defaults.
    for (const TextRun &run : session_.log().runs())
        appendRun(run);
    session_.log().setListener([this](const TextRun &run) { appendRun(run); });
    subscription_ = session_.subscribe([this](SessionEvent event) {
        if (event == SessionEvent::ProjectClosing && !detached_) {
            // The listener captures this form, so it is taken off the log as the project closes;
            // detached_ then keeps the destructor from touching that log.
            session_.log().setListener({});
            detached_ = true;
        } else if (event == SessionEvent::SettingsChanged) {
            gridView_->refresh();
        }
    });
}

WorkForm::~WorkForm() {
    // Runs for a detached form too, so the session must outlive the form.
    session_.unsubscribe(subscription_);
    if (!detached_ && session_.isOpen())
        session_.log().setListener({});
}

void WorkForm::appendRun(const TextRun &run) {
    // A cursor of its own makes text land at the end wherever the user has clicked or selected.
    QTextCursor cursor(progress_->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(run.color == Red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    QString text = QString::fromStdString(run.text);
    text.replace("\r\n", "\n");
    cursor.insertText(text, format);
    progress_->setTextCursor(cursor);
    progress_->ensureCursorVisible();
}

QList<QWidget *> WorkForm::colouredControls() const {
    return {const_cast<WorkForm *>(this), chkLog_};
}

void WorkForm::logCheckChanged(bool ticked) {
    if (!ticked) {
        session_.log().subSendNameToProgress("", false);
        return;
    }
    const std::string last = session_.dialog().fileName;
    std::string base = QFileInfo(QString::fromStdString(last)).fileName().toStdString();
    // Cuts at the first dot: "line.v2.dat" proposes "line.rtf". With no dot, find gives npos and
    // the whole name stays.
    base = base.substr(0, base.find('.'));
    session_.dialog().title = "Save LOG file";
    session_.dialog().filter = "Rich Text (*.rtf)|*.rtf|";
    session_.dialog().fileName = base.empty() ? std::string() : base + ".rtf";
    const auto chosen = session_.dialog().showSave();
    auto untick = [this] {
        // Without the blocker, unticking would emit toggled and re-enter logCheckChanged, which
        // would switch the saving off with an empty name.
        const QSignalBlocker block(chkLog_);
        chkLog_->setChecked(false);
    };
    if (!chosen || chosen->empty())
        return untick();
    // A No counts as a cancel: the box is unticked and the log's saving stays untouched.
    if (QFileInfo::exists(QString::fromStdString(*chosen)) &&
        !session_.prompt().askYesNo(*chosen + " already exists. Do you want to overwrite it?", "Save as",
                                    quarvo::PromptIcon::Exclamation))
        return untick();
    session_.log().subSendNameToProgress(*chosen, true);
    if (!session_.log().saveTo(*chosen))
        session_.log().subLogError(ErrorNumber, "chkLOG_click",
                                   "The log file " + *chosen + " cannot be written.");
}

void WorkForm::closeEvent(QCloseEvent *event) {
    if (closingFromCode || !closeRequested) {
        event->accept();
        return;
    }
    // Refused before asking, and the answer is not used here: the close that follows a Yes needs
    // closingFromCode set to pass the test above.
    event->ignore();
    closeRequested(); // closes this window from code on Yes
}

} // namespace shell
