/*
 * Shows the model's PIN table in a three-column grid and writes PIN edits back through
 * commitPinEdit() and renumberPins(). The model's rows and columns are used from index 1 while the
 * widget counts from 0, so indices shift by one between them. fill() rebuilds the cells from the
 * model, and filling_ marks such writes so that they are not taken for user edits.
 */
#include "sequencer/ui/pindialog.h"

#include "sequencer/view/pins.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace quarvo::seq {

PinDialog::PinDialog(SequencerModel &model, Prompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Tool), model_(model), prompt_(prompt), table_(new QTableWidget(this)) {
    setObjectName("PinsTable");
    setWindowTitle("Multiplexer Pins/Electrodes translation table");
    resize(440, 353);
    table_->setObjectName("flxgrdPINS");
    table_->setColumnCount(3);
    table_->setHorizontalHeaderLabels({" Multiplexer PIN ", " Cable ", " Electrode "});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // An item view receives its mouse events on the viewport, so the filter has to sit there.
    table_->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (filling_ || item->column() != 0)
            return;
        const int row = item->row() + 1;
        // A refused edit puts the model's PIN back. setText() emits itemChanged again, and
        // filling_ stops that second call.
        if (!commitPinEdit(model_, row, item->text().toStdString())) {
            filling_ = true;
            item->setText(QString::number(model_.pinTable[static_cast<size_t>(row)][1]));
            filling_ = false;
        }
    });
    fill();
}

void PinDialog::fill() {
    filling_ = true;
    // Entry 0 is not shown. An empty table gives -1 here, which the clamp below turns into 0 rows.
    const int rows = static_cast<int>(model_.pinTable.size()) - 1;
    table_->setRowCount(std::max(rows, 0));
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(
                QString::number(model_.pinTable[static_cast<size_t>(r)][static_cast<size_t>(c + 1)]));
            item->setTextAlignment(Qt::AlignCenter);
            if (c != 0)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table_->setItem(r - 1, c, item);
        }
    filling_ = false;
}

void PinDialog::renumberSelection() {
    const auto ranges = table_->selectedRanges();
    if (ranges.size() != 1 || ranges[0].leftColumn() != 0 || ranges[0].rightColumn() != 0)
        return;
    // Widget rows 2 to 4 become table rows 3 to 5. A single row skips the question and is only
    // refilled.
    const int first = ranges[0].topRow() + 1, last = ranges[0].bottomRow() + 1;
    if (last > first) {
        const auto answer =
            prompt_.input("Insert STARTING PIN number and STEP (ex. 1; 1)", renumberTitle(first, last),
                          renumberDefault(model_, table_->currentRow() + 1));
        if (!answer || answer->empty())
            return;
        renumberPins(model_, first, last, *answer);
    }
    fill();
}

bool PinDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        renumberSelection();
        // Consuming the press keeps it from changing the selection.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PinDialog::done(int result) {
    // Accepting, rejecting and closing a QDialog all pass through done(), so the check runs on
    // each way out.
    closePinEditor(model_, prompt_);
    QDialog::done(result);
}

} // namespace quarvo::seq
