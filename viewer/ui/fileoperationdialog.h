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

// The "File Operations" dialog (COperazioneSuFiles).
class FileOperationDialog : public QDialog {
    Q_OBJECT
public:
    FileOperationDialog(quarvo::Prompt &prompt, quarvo::FileDialog &files, QWidget *parent = nullptr);

    void browseFile1();
    void browseFile2();
    void browseOutput();
    // OK: a blank path is named and keeps the dialog open; otherwise the operation runs and the dialog
    // ends with OK once the output is written. A failed operation is reported and the dialog stays.
    void okPressed();

    FileOperation operation() const;
    const std::string &output() const { return output_; }

private:
    std::optional<std::string> chooseInput(const std::string &current);
    static void showPath(QLabel *label, const std::string &path);
    void say(const std::string &text);

    quarvo::Prompt &prompt_;
    quarvo::FileDialog &files_;
    std::string file1_, file2_, output_;
    QLabel *file1Label_, *file2Label_, *outputLabel_;
    QRadioButton *operations_[3];
};
