// The dialog "IRIS Syscal Bin file import": the binary file, the importing option with its
// sequence or conversion file, and the numbering of a 2D profile or 3D grid. Its choices live in a
// BinDialogState; "OK" hands the state's request to the import chain.
#pragma once

#include "mainapp/fieldimport/bindialog.h"
#include "mainapp/shell/session.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace fieldimportui {

// The dialog "IRIS Syscal Bin file import".
class BinFileDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the import chain through `run` on "OK"; the dialog closes when it imported. A failing run may
    // give its reason, which the dialog's message shows under the import error.
    using Run = fieldimport::BinRun;
    BinFileDialog(shell::ProjectSession &session, fieldimport::BinDialogState &state, Run run,
                  QWidget *parent);
    void accept() override;

private:
    void refresh();
    shell::ProjectSession &session_;
    fieldimport::BinDialogState &state_;
    Run run_;
    QLineEdit *binPathBox_, *sequencePathBox_, *conversionPathBox_;
    QToolButton *sequenceBrowseButton_, *conversionBrowseButton_;
    QRadioButton *profile_[4];
    QRadioButton *numbering_[4];
    QCheckBox *snakeBox_;
    QGroupBox *numberingFrame_;
};

} // namespace fieldimportui
