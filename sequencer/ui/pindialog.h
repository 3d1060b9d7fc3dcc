// The PIN table editor: a modal table of the multiplexer PIN, cable and electrode of every electrode. The PIN
// column is edited cell by cell (double click, Enter) or renumbered over a selected range (right button);
// closing the editor checks the PINs.
#pragma once

#include "platform/prompt.h"
#include "sequencer/model/model.h"

#include <QDialog>

class QTableWidget;

namespace quarvo::seq {

class PinDialog : public QDialog {
    Q_OBJECT
public:
    PinDialog(SequencerModel &model, Prompt &prompt, QWidget *parent = nullptr);
    // Fills the table from the PIN table.
    void fill();
    QTableWidget *table() const { return table_; }
    // The right button over a selection of the PIN column: renumber it (several rows) and refill.
    void renumberSelection();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SequencerModel &model_;
    Prompt &prompt_;
    QTableWidget *table_;
    bool filling_ = false;
};

} // namespace quarvo::seq
