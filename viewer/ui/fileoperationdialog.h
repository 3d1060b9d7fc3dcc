// The "File Operations" dialog: two data files on one mesh, an operation on their first arrays, and
// the file that receives the result.
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "platform/filedialog.h"
#include "platform/prompt.h"
#include "viewer/datafile/fileoperation.h"

class QLabel;
class QRadioButton;

class COperazioneSuFiles : public QDialog {
    Q_OBJECT
public:
    COperazioneSuFiles(quarvo::Prompt &prompt, quarvo::FileDialog &files, QWidget *parent = nullptr);

    void browseFile1();
    void browseFile2();
    void browseOutput();
    // OK: a blank path is named and keeps the dialog open; otherwise the operation runs and the dialog
    // ends with OK once the output is written. A failed operation is reported and the dialog stays.
    void okPressed();

    FileOperation operation() const;
    const std::string &output() const { return m_output; }

private:
    std::optional<std::string> chooseInput(const std::string &current);
    static void showPath(QLabel *label, const std::string &path);
    void say(const std::string &text);

    quarvo::Prompt &m_prompt;
    quarvo::FileDialog &m_files;
    std::string m_file1, m_file2, m_output;
    QLabel *m_file1Label, *m_file2Label, *m_outputLabel;
    QRadioButton *m_operations[3];
};
