#include "mainapp/shell/ui/workform.h"

#include "mainapp/project/settings.h"
#include "mainapp/shell/savefile.h"
#include "mainapp/shell/shellstate.h"
#include "platform/filedialog.h"
#include "platform/prompt.h"
#include "platform/qt/gridview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace shell {

WorkForm::WorkForm(ProjectSession &session, QWidget *parent) : QWidget(parent), session_(session) {
    const bool survey = !session_.isDataInversion();
    setObjectName(survey ? "ForwardWork" : "InvWork");
    setWindowTitle(survey ? "Forward modeling workspace" : "Inversion workspace");
    setAutoFillBackground(true);

    // The settings grid on top, the progress box below; a workspace puts its panels beside them and between
    // them (setPanels).
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    besideGrid_ = new QVBoxLayout;
    top->addLayout(besideGrid_);
    gridView_ = new quarvo::GridView(session_.settings(), this);
    gridView_->setObjectName("SettingsGrid");
    // The group rows of the settings table: merged across both columns, on the light 3D colour.
    gridView_->setLook([this](int row, int) {
        quarvo::GridView::Look look;
        if (session_.isOpen() && row < session_.settings().rows() && session_.settings().rowMerged(row))
            look.background = quarvo::GridView::Background::Light3D;
        return look;
    });
    // Every name and value shows whole at any font size: the values' column is as wide as its longest value,
    // the names take the rest of the grid's width, and a name longer than that wraps onto a second line.
    gridView_->setCellsFit(true);
    gridView_->setWrappedColumn(0);
    top->addWidget(gridView_, 1);
    layout->addLayout(top, 3);
    belowGrid_ = new QVBoxLayout;
    layout->addLayout(belowGrid_);

    auto *bottom = new QHBoxLayout;
    besideProgress_ = new QVBoxLayout;
    bottom->addLayout(besideProgress_);
    auto *progressColumn = new QVBoxLayout;
    heading_ = new QLabel("PROGRESS INFO", this);
    heading_->setObjectName("lblProgress");
    heading_->setAutoFillBackground(true);
    heading_->setStyleSheet("QLabel { background-color: #00007f; color: white; font-weight: bold; }");
    progressColumn->addWidget(heading_);
    progress_ = new QTextEdit(this);
    progress_->setObjectName("LogBox");
    progress_->setReadOnly(true);
    // Long entries (a warning with its cause and remedy) wrap at the box's width, to be read without
    // scrolling sideways.
    progress_->setLineWrapMode(QTextEdit::WidgetWidth);
    progress_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    progressColumn->addWidget(progress_, 1);
    chkLog_ = new QCheckBox("Save LOG file", this);
    chkLog_->setObjectName("ChkLOG");
    progressColumn->addWidget(chkLog_);
    bottom->addLayout(progressColumn, 1);
    layout->addLayout(bottom, 2);
    connect(chkLog_, &QCheckBox::toggled, this, &WorkForm::logCheckChanged);

    // The log may already hold the project's banner and messages of its defaults.
    for (const TextRun &run : session_.log().runs())
        appendRun(run);
    session_.log().setListener([this](const TextRun &run) { appendRun(run); });
    subscription_ = session_.subscribe([this](SessionEvent event) {
        if (event == SessionEvent::ProjectClosing && !detached_) {
            // The form may outlive the project by a turn of the event loop: nothing may refer to the
            // project's log and settings grid after this.
            session_.log().setListener({});
            delete gridView_;
            gridView_ = nullptr;
            session_.unsubscribe(subscription_);
            detached_ = true;
        } else if (event == SessionEvent::SettingsChanged && gridView_) {
            gridView_->refresh();
        }
    });
}

WorkForm::~WorkForm() {
    // A form of a closed project has let go of the session already (and may outlive it).
    if (detached_)
        return;
    session_.unsubscribe(subscription_);
    session_.log().setListener({});
}

void WorkForm::appendRun(const TextRun &run) {
    QTextCursor cursor(progress_->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(run.color == kRed ? QColor(255, 0, 0) : QColor(0, 0, 0));
    QString text = QString::fromStdString(run.text);
    text.replace("\r\n", "\n");
    cursor.insertText(text, format);
    progress_->setTextCursor(cursor);
    progress_->ensureCursorVisible();
}

void WorkForm::setPanels(QWidget *besideGrid, QWidget *belowGrid, QWidget *besideProgress) {
    if (besideGrid)
        besideGrid_->addWidget(besideGrid);
    if (belowGrid)
        belowGrid_->addWidget(belowGrid);
    if (besideProgress)
        besideProgress_->addWidget(besideProgress);
}

QList<QWidget *> WorkForm::colouredControls() const {
    return {const_cast<WorkForm *>(this), chkLog_};
}

void WorkForm::logCheckChanged(bool ticked) {
    if (!ticked) {
        session_.log().setLogSaving("", false);
        return;
    }
    // A cancel or a No leaves the box ticked and the saving as it was.
    const auto chosen = chooseSaveFile(session_.prompt(), session_.dialog(),
                                       "RTF (*.rtf)|*.rtf|DOC (*.doc)|*.doc|All Files (*.*)|*.*",
                                       "Save LOG file", proposedLogName(session_.dialog().fileName));
    if (!chosen)
        return;
    session_.log().setLogSaving(*chosen, true);
    if (!session_.log().saveTo(*chosen))
        session_.log().logError(kErrorNumber, "chkLOG_click",
                                "The log file " + *chosen + " cannot be written.");
}

void WorkForm::closeEvent(QCloseEvent *event) {
    if (closingFromCode || !closeRequested) {
        event->accept();
        return;
    }
    event->ignore();
    closeRequested(); // closes this window from code on Yes
}

} // namespace shell
