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

const char *const dataFilter = "Data file (*.vwer)|*.vwer|All files (*.*)|*.*|";
constexpr int pathWidth = 360; // pixels of a path label; a longer path is shortened in its middle

QPushButton *browseButton(QWidget *parent, const char *name) {
    auto *b = new QPushButton("Browse...", parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLabel *pathLabel(QWidget *parent, const char *name, const char *text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setMinimumWidth(pathWidth);
    return l;
}

} // namespace

COperazioneSuFiles::COperazioneSuFiles(quarvo::Prompt &prompt, quarvo::FileDialog &files, QWidget *parent)
    : QDialog(parent), m_prompt(prompt), m_files(files) {
    setObjectName("fileOperations");
    setWindowTitle("File Operations");
    auto *layout = new QVBoxLayout(this);
    auto *paths = new QGridLayout;
    layout->addLayout(paths);
    m_file1Label = pathLabel(this, "file1", "File 1");
    m_file2Label = pathLabel(this, "file2", "File 2");
    m_outputLabel = pathLabel(this, "output", "Save to this file name");
    QPushButton *browse1 = browseButton(this, "browseFile1");
    QPushButton *browse2 = browseButton(this, "browseFile2");
    QPushButton *browseOut = browseButton(this, "browseOutput");
    paths->addWidget(m_file1Label, 0, 0);
    paths->addWidget(browse1, 0, 1);
    paths->addWidget(m_file2Label, 1, 0);
    paths->addWidget(browse2, 1, 1);

    auto *group = new QGroupBox("Operation", this);
    auto *groupLayout = new QVBoxLayout(group);
    const char *texts[3] = {"File2 - File1", "(File2 - File1) / File1 %", "File2 / File1 %"};
    const char *names[3] = {"difference", "relativeDifference", "ratio"};
    for (int i = 0; i < 3; ++i) {
        m_operations[i] = new QRadioButton(texts[i], group);
        m_operations[i]->setObjectName(names[i]);
        groupLayout->addWidget(m_operations[i]);
    }
    m_operations[0]->setChecked(true);
    layout->addWidget(group);

    auto *out = new QGridLayout;
    out->addWidget(m_outputLabel, 0, 0);
    out->addWidget(browseOut, 0, 1);
    layout->addLayout(out);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);

    connect(browse1, &QPushButton::clicked, this, &COperazioneSuFiles::browseFile1);
    connect(browse2, &QPushButton::clicked, this, &COperazioneSuFiles::browseFile2);
    connect(browseOut, &QPushButton::clicked, this, &COperazioneSuFiles::browseOutput);
    connect(buttons, &QDialogButtonBox::accepted, this, &COperazioneSuFiles::okPressed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void COperazioneSuFiles::showPath(QLabel *label, const std::string &path) {
    const QString full = QString::fromStdString(path);
    label->setText(label->fontMetrics().elidedText(full, Qt::ElideMiddle, pathWidth));
    label->setToolTip(full);
}

void COperazioneSuFiles::say(const std::string &text) {
    m_prompt.message(text, "Quarvo Viewer", quarvo::PromptStyle{});
}

std::optional<std::string> COperazioneSuFiles::chooseInput(const std::string &current) {
    m_files.title = "Open";
    m_files.filter = dataFilter;
    m_files.fileName = current;
    return m_files.showOpen();
}

void COperazioneSuFiles::browseFile1() {
    if (const auto chosen = chooseInput(m_file1)) {
        m_file1 = *chosen;
        showPath(m_file1Label, m_file1);
    }
}

void COperazioneSuFiles::browseFile2() {
    if (const auto chosen = chooseInput(m_file2)) {
        m_file2 = *chosen;
        showPath(m_file2Label, m_file2);
    }
}

void COperazioneSuFiles::browseOutput() {
    m_files.title = "Save As";
    m_files.filter = dataFilter;
    m_files.fileName = m_output;
    auto chosen = m_files.showSave();
    if (!chosen)
        return;
    // A name typed without an extension gets the data file's.
    if (std::filesystem::path(*chosen).extension().empty())
        *chosen += ".vwer";
    std::error_code ec;
    if (std::filesystem::exists(*chosen, ec) &&
        !m_prompt.askYesNo(*chosen + " already exists.\nDo you want to replace it?", "Save As",
                           quarvo::PromptIcon::Exclamation))
        return;
    m_output = *chosen;
    showPath(m_outputLabel, m_output);
}

FileOperation COperazioneSuFiles::operation() const {
    if (m_operations[1]->isChecked())
        return FileOperation::RelativeDifference;
    if (m_operations[2]->isChecked())
        return FileOperation::Ratio;
    return FileOperation::Difference;
}

void COperazioneSuFiles::okPressed() {
    const std::string blank = fileOperationPathMessage(m_file1, m_file2, m_output);
    if (!blank.empty()) {
        say(blank);
        return;
    }
    std::string error;
    bool written = false;
    {
        quarvo::BusyCursor busy;
        written = runFileOperation(m_file1, m_file2, m_output, operation(), &error);
    }
    if (!written) {
        say("Error\n" + error);
        return;
    }
    accept();
}
