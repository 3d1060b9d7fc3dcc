/*
 * Shows the form that asks for a BIN file and its import options, and starts the import on OK. The
 * handlers of the widgets write the choices into state_, and refresh() reads it back to enable the
 * buttons, the numbering frame and the snake box that the chosen option allows. accept() lets
 * state_ check the choices, hands the resulting request to run_ and closes the dialog only after a
 * successful import, so after a refusal or a failure the user can change the choices and try
 * again.
 */
#include "mainapp/fieldimport/ui/bindialog.h"

#include "mainapp/fieldimport/dispatch.h"
#include "mainapp/project/loading.h"
#include "platform/qt/busycursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace fieldimportui {

namespace {

// A path box that only its browse button fills: read-only, and drawn on the window's colour so that it looks
// it.
void makeReadOnlyPathBox(QLineEdit *box) {
    // Read-only rather than disabled, so that the text can still be selected and copied. The
    // palette is copied, changed and set back, because a widget hands out its palette as const.
    box->setReadOnly(true);
    QPalette look = box->palette();
    look.setColor(QPalette::Base, look.color(QPalette::Window));
    box->setPalette(look);
}

// The row of a path box and its browse button, indented under its caption.
QHBoxLayout *pathRow(int indent, QLineEdit *box, QToolButton *button) {
    // The box takes the stretch and so fills whatever width the button leaves.
    box->setMinimumWidth(320);
    auto *row = new QHBoxLayout;
    row->addSpacing(indent);
    row->addWidget(box, 1);
    row->addWidget(button);
    return row;
}

} // namespace

// Builds the widgets from top to bottom, then connects them, and only then sets the opening
// choices, so that these run through the same handlers as a click. Widgets get a parent and are
// deleted with it; the layouts pass to the layout or widget they are added to.
BinFileDialog::BinFileDialog(shell::ProjectSession &session, fieldimport::BinDialogState &state, Run run,
                             QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      session_(session), state_(state), run_(std::move(run)) {
    setObjectName("Form_FileOpen");
    setWindowTitle(fieldimport::kBinDialogTitle);
    // The dialog keeps the size its layout asks for: the design size at the usual font, larger with a larger
    // font, never resized by hand.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    // With this constraint the layout sets the window's size itself, and sets it again when its
    // size hint changes.
    page->setSizeConstraint(QLayout::SetFixedSize);
    // Makes a path box and its browse button; the box is returned and the button comes back
    // through the reference, since the caller needs both for the row and the connection.
    auto fileRow = [this](const char *name, const QString &tip, QToolButton *&button, const char *buttonName,
                          const QString &buttonTip) {
        auto *text = new QLineEdit(this);
        text->setObjectName(name);
        makeReadOnlyPathBox(text);
        text->setToolTip(tip);
        button = new QToolButton(this);
        button->setObjectName(buttonName);
        button->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
        button->setToolTip(buttonTip);
        return text;
    };
    auto *lblBin = new QLabel("1. Select BIN file", this);
    lblBin->setObjectName("lblBin");
    QToolButton *cmdBin = nullptr;
    binPathBox_ = fileRow("txtBin", "Bin file name", cmdBin, "cmdBin", "Select Bin file");
    page->addWidget(lblBin);
    page->addLayout(pathRow(24, binPathBox_, cmdBin));

    auto *frmImporting = new QGroupBox("2. Importing options", this);
    frmImporting->setObjectName("frmImporting");
    frmImporting->setMinimumWidth(410);
    const char *captions[] = {"Link Bin file to Electre II sequence TXT file",
                              "Link Bin file to Conversion Table for electrodes", "2D profile import",
                              "3D grid import"};
    // Radio buttons with the same parent exclude each other, so the group box as parent makes
    // these four one choice, independent of the numbering buttons below. The index matters: button
    // i stands for the BinOption of value i + 1.
    for (int i = 0; i < 4; ++i) {
        profile_[i] = new QRadioButton(captions[i], frmImporting);
        profile_[i]->setObjectName(QString("optProfile%1").arg(i));
    }
    sequencePathBox_ = new QLineEdit(frmImporting);
    sequencePathBox_->setObjectName("txtSeq");
    makeReadOnlyPathBox(sequencePathBox_);
    sequencePathBox_->setToolTip("TXT Sequence file name");
    sequenceBrowseButton_ = new QToolButton(frmImporting);
    sequenceBrowseButton_->setObjectName("cmdSeq");
    sequenceBrowseButton_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    sequenceBrowseButton_->setToolTip("Select TXT sequence file");
    conversionPathBox_ = new QLineEdit(frmImporting);
    conversionPathBox_->setObjectName("txtConversion");
    makeReadOnlyPathBox(conversionPathBox_);
    conversionPathBox_->setToolTip("Conversion Table file name");
    conversionBrowseButton_ = new QToolButton(frmImporting);
    conversionBrowseButton_->setObjectName("cmdConversion");
    conversionBrowseButton_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    conversionBrowseButton_->setToolTip(
        "Conversion Table for electrodes: elec_ID, XBin, YBin, ZBin, XNew, YNew, ZNew");
    snakeBox_ = new QCheckBox("Snake", frmImporting);
    snakeBox_->setObjectName("chkSnake");
    auto *importing = new QVBoxLayout(frmImporting);
    importing->addWidget(profile_[0]);
    importing->addLayout(pathRow(20, sequencePathBox_, sequenceBrowseButton_));
    importing->addWidget(profile_[1]);
    importing->addLayout(pathRow(20, conversionPathBox_, conversionBrowseButton_));
    importing->addWidget(profile_[2]);
    // The snake box shares the row of the 3D grid button; the stretch at the end keeps both to the
    // left.
    auto *grid = new QHBoxLayout;
    grid->addWidget(profile_[3]);
    grid->addSpacing(20);
    grid->addWidget(snakeBox_);
    grid->addStretch(1);
    importing->addLayout(grid);
    page->addWidget(frmImporting);

    numberingFrame_ = new QGroupBox("3. Numbering options", this);
    numberingFrame_->setObjectName("frmNumbering");
    numberingFrame_->setMinimumWidth(410);
    auto *lblNumbering = new QLabel("Start numbering along:", numberingFrame_);
    lblNumbering->setObjectName("lblNumbering");
    auto *numbering = new QGridLayout(numberingFrame_);
    numbering->addWidget(lblNumbering, 0, 0, 1, 4);
    const char *starts[] = {"Xmin", "Xmax", "Ymin ", "Ymax"};
    // The captions must keep the order of the corners array in the toggled handler, which turns
    // the index back into a StartCorner. The label above spans the four columns that these buttons
    // fill.
    for (int i = 0; i < 4; ++i) {
        numbering_[i] = new QRadioButton(starts[i], numberingFrame_);
        numbering_[i]->setObjectName(QString("optNumbering%1").arg(i));
        numbering->addWidget(numbering_[i], 1, i);
    }
    page->addWidget(numberingFrame_);

    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    // Makes Enter press OK, so that it runs accept() with all its checks.
    ok->setDefault(true);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cmdCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {ok, cancel}) {
        button->setMinimumWidth(90);
        buttons->addWidget(button);
    }
    page->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &BinFileDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &BinFileDialog::reject);

    // When chooseBin returns false the box keeps its text. The box shows only the fileTitle of the
    // path; the path itself stays in state_.binFile, and the import must take it from there, never
    // from the box. The two handlers below work the same way.
    connect(cmdBin, &QToolButton::clicked, this, [this] {
        if (state_.chooseBin(session_.dialog(), session_.prompt()))
            binPathBox_->setText(QString::fromStdString(fileTitle(state_.binFile)));
    });
    connect(sequenceBrowseButton_, &QToolButton::clicked, this, [this] {
        if (state_.chooseSequence(session_.dialog(), session_.prompt()))
            sequencePathBox_->setText(QString::fromStdString(fileTitle(state_.sequenceFile)));
    });
    connect(conversionBrowseButton_, &QToolButton::clicked, this, [this] {
        if (state_.chooseConversion(session_.dialog(), session_.prompt()))
            conversionPathBox_->setText(QString::fromStdString(fileTitle(state_.conversionFile)));
    });
    for (int i = 0; i < 4; ++i) {
        // A change of choice fires toggled twice, for the button that goes off and for the one
        // that comes on; only the second may set the option. refresh() follows, because what is
        // enabled depends on the option.
        connect(profile_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) {
                state_.selectOption(static_cast<fieldimport::BinOption>(i + 1));
                refresh();
            }
        });
        connect(numbering_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            const fieldimport::StartCorner corners[] = {
                fieldimport::StartCorner::Xmin, fieldimport::StartCorner::Xmax,
                fieldimport::StartCorner::Ymin, fieldimport::StartCorner::Ymax};
            if (on)
                state_.start = corners[i];
        });
    }
    // The check guards state_.snake against a toggle that arrives while the option does not allow
    // a snake.
    connect(snakeBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (state_.snakeEnabled())
            state_.snake = on;
    });
    // The dialog opens in its design state.
    state_ = fieldimport::BinDialogState{};
    profile_[0]->setChecked(true);
    numbering_[0]->setChecked(true);
    refresh();
}

// Brings the widgets in line with state_ and writes nothing back, so it can be called after any
// change of the option.
void BinFileDialog::refresh() {
    sequenceBrowseButton_->setEnabled(state_.sequenceButtonEnabled());
    conversionBrowseButton_->setEnabled(state_.conversionButtonEnabled());
    numberingFrame_->setEnabled(state_.numberingEnabled());
    snakeBox_->setEnabled(state_.snakeEnabled());
    // snakeShown() may differ from the user's own choice in state_.snake. Without the blocker,
    // setChecked would fire toggled and its handler could store the shown value as that choice.
    // The blocker ends with the function, so later clicks are heard again.
    const QSignalBlocker block(snakeBox_);
    snakeBox_->setChecked(state_.snakeShown());
}

// Overrides the slot that OK triggers. Each early return leaves the dialog open with its choices
// unchanged; only the call to QDialog::accept at the end closes it.
void BinFileDialog::accept() {
    const std::string title = std::string(kAppTitle) + " - Warning";
    const auto checked = state_.request();
    // No request means that the choices do not add up to an import; refusal then holds the text to
    // show, and run_ is not called.
    if (!checked.request) {
        session_.prompt().message(checked.refusal, title, quarvo::PromptIcon::Critical);
        return;
    }
    fieldimport::BinImportOutcome outcome;
    {
        // The inner block ends the busy cursor before any message box below opens; otherwise the
        // user would face the box with a wait cursor.
        quarvo::BusyCursor busy;
        outcome = run_(*checked.request);
    }
    if (outcome.result == fieldimport::BinImportResult::OptionNotAvailable)
        return; // its message was shown
    // Any other result is a failure. The general text comes first and the reason, if there is one,
    // on a line of its own; an empty reason adds no blank line.
    if (outcome.result != fieldimport::BinImportResult::Imported) {
        const std::string &reason = outcome.reason;
        session_.prompt().message(fieldimport::kImportFailedText +
                                      (reason.empty() ? std::string() : "\r\n" + reason),
                                  title, quarvo::PromptIcon::Critical);
        return;
    }
    QDialog::accept();
}

} // namespace fieldimportui
