/*
 * Lets the user pick two input files, an operation and an output file, then runs the operation
 * when OK is pressed. The browse methods store full paths in file1_, file2_ and output_, while the
 * labels show only a shortened form of them. okPressed works from those strings and the checked
 * radio button, and closes the dialog only after the output was written. Messages and file choices
 * go through the prompt and file dialog passed to the constructor, which are held by reference and
 * must outlive this dialog.
 */
#include "viewer/ui/fileoperationdialog.h"

#include <filesystem>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/qt/busycursor.h"

namespace {

const char *const kDataFilter = "Data file (*.vwer)|*.vwer|All files (*.*)|*.*|";
constexpr int kPathWidth = 360; // pixels of a path label; a longer path is shortened in its middle

// Push buttons in a dialog are auto-default unless told otherwise, so Enter could press a Browse
// button instead of OK; this turns that off.
QPushButton *browseButton(QWidget *parent, const char *name) {
    auto *b = new QPushButton("Browse...", parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The minimum width equals the width to which showPath shortens a path, so the shortened text fits
// the label.
QLabel *pathLabel(QWidget *parent, const char *name, const char *text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setMinimumWidth(kPathWidth);
    return l;
}

} // namespace

FileOperationDialog::FileOperationDialog(quarvo::Prompt &prompt, quarvo::FileDialog &files, QWidget *parent)
    : QDialog(parent), prompt_(prompt), files_(files) {
    setObjectName("fileOperations");
    setWindowTitle("File Operations");
    auto *layout = new QVBoxLayout(this);
    auto *paths = new QGridLayout;
    layout->addLayout(paths);
    file1Label_ = pathLabel(this, "file1", "File 1");
    file2Label_ = pathLabel(this, "file2", "File 2");
    outputLabel_ = pathLabel(this, "output", "Save to this file name");
    QPushButton *browse1 = browseButton(this, "browseFile1");
    QPushButton *browse2 = browseButton(this, "browseFile2");
    QPushButton *browseOut = browseButton(this, "browseOutput");
    paths->addWidget(file1Label_, 0, 0);
    paths->addWidget(browse1, 0, 1);
    paths->addWidget(file2Label_, 1, 0);
    paths->addWidget(browse2, 1, 1);

    auto *group = new QGroupBox("Operation", this);
    auto *groupLayout = new QVBoxLayout(group);
    // Entry i of both arrays describes operations_[i], and operation() depends on the same order.
    const char *texts[3] = {"File2 - File1", "(File2 - File1) / File1 %", "File2 / File1 %"};
    const char *names[3] = {"difference", "relativeDifference", "ratio"};
    for (int i = 0; i < 3; ++i) {
        operations_[i] = new QRadioButton(texts[i], group);
        operations_[i]->setObjectName(names[i]);
        groupLayout->addWidget(operations_[i]);
    }
    // The buttons share one parent and exclude each other, so with this one checked at the start
    // there is always a choice.
    operations_[0]->setChecked(true);
    layout->addWidget(group);

    auto *out = new QGridLayout;
    out->addWidget(outputLabel_, 0, 0);
    out->addWidget(browseOut, 0, 1);
    layout->addLayout(out);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);

    connect(browse1, &QPushButton::clicked, this, &FileOperationDialog::browseFile1);
    connect(browse2, &QPushButton::clicked, this, &FileOperationDialog::browseFile2);
    connect(browseOut, &QPushButton::clicked, this, &FileOperationDialog::browseOutput);
    connect(buttons, &QDialogButtonBox::accepted, this, &FileOperationDialog::okPressed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The label's text may have lost its middle, so it must not be read back as a path; the tooltip
// carries the full one.
void FileOperationDialog::showPath(QLabel *label, const std::string &path) {
    const QString full = QString::fromStdString(path);
    label->setText(label->fontMetrics().elidedText(full, Qt::ElideMiddle, kPathWidth));
    label->setToolTip(full);
}

void FileOperationDialog::say(const std::string &text) {
    prompt_.message(text, "Quarvo Viewer", quarvo::PromptStyle{});
}

// The file dialog object is shared by all three Browse buttons, so title, filter and file name are
// set again before each use. The current path is offered as the starting name, and an empty result
// means that nothing was chosen.
std::optional<std::string> FileOperationDialog::chooseInput(const std::string &current) {
    files_.title = "Open";
    files_.filter = kDataFilter;
    files_.fileName = current;
    return files_.showOpen();
}

// Without a choice, both the earlier path and its label stay as they were.
void FileOperationDialog::browseFile1() {
    if (const auto chosen = chooseInput(file1_)) {
        file1_ = *chosen;
        showPath(file1Label_, file1_);
    }
}

void FileOperationDialog::browseFile2() {
    if (const auto chosen = chooseInput(file2_)) {
        file2_ = *chosen;
        showPath(file2Label_, file2_);
    }
}

// The extension is added before the check for an existing file, so the question is about the file
// that will be written: "out" becomes "out.vwer" first, while "out.dat" is kept as typed.
// Cancelling, or answering no, leaves the earlier output path in place.
void FileOperationDialog::browseOutput() {
    files_.title = "Save As";
    files_.filter = kDataFilter;
    files_.fileName = output_;
    auto chosen = files_.showSave();
    if (!chosen)
        return;
    // A name typed without an extension gets the data file's.
    if (std::filesystem::path(*chosen).extension().empty())
        *chosen += ".vwer";
    // With an error code, exists() returns false on failure instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(*chosen, ec) &&
        !prompt_.askYesNo(*chosen + " already exists.\nDo you want to replace it?", "Save As",
                          quarvo::PromptIcon::Exclamation))
        return;
    output_ = *chosen;
    showPath(outputLabel_, output_);
}

// Difference is the fallback, so button 0 needs no test of its own.
FileOperation FileOperationDialog::operation() const {
    if (operations_[1]->isChecked())
        return FileOperation::RelativeDifference;
    if (operations_[2]->isChecked())
        return FileOperation::Ratio;
    return FileOperation::Difference;
}

void FileOperationDialog::okPressed() {
    // An empty message means that the three paths are filled in and the operation can run.
    const std::string blank = fileOperationPathMessage(file1_, file2_, output_);
    if (!blank.empty()) {
        say(blank);
        return;
    }
    std::string error;
    bool written = false;
    {
        // The inner block ends the busy cursor's life before an error message is shown or the
        // dialog closes.
        quarvo::BusyCursor busy;
        written = runFileOperation(file1_, file2_, output_, operation(), &error);
    }
    if (!written) {
        say("Error\n" + error);
        return;
    }
    accept();
}
