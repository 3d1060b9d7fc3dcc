/*
 * Styles the electrode table's cells and runs a single text box as its in-cell editor. Enter,
 * mouse presses and double clicks hand the box's text to the editor object, which holds the edit
 * state. Each outcome then goes through handle(), which lays the box over a newly opened cell and
 * passes the outcome to the owner's callback.
 */
#include "mainapp/fieldimport/ui/electrodetable.h"

namespace fieldimportui {

void applyElectrodeTableLook(quarvo::GridView *view, const quarvo::Grid &grid) {
    // The look holds the grid by reference, so the grid must outlive it.
    view->setLook([&grid](int row, int col) {
        quarvo::GridView::Look look;
        look.alignment = col >= 3 && col <= 6 ? Qt::AlignRight | Qt::AlignTop : Qt::AlignCenter;
        // Row 0 keeps the default background, even in columns 1 and 8.
        if (row > 0 && (col == 1 || (col == 8 && fieldimport::remoteCell(grid, row))))
            look.background = quarvo::GridView::Background::ButtonFace;
        else if (row > 0 && col == 8)
            look.background = quarvo::GridView::Background::White;
        return look;
    });
}

ElectrodeTableEditing::ElectrodeTableEditing(quarvo::GridView *view, fieldimport::ElectrodeTableEditor editor,
                                             std::function<void(const fieldimport::EditOutcome &)> edited)
    : QObject(view), view_(view), editor_(std::move(editor)), edited_(std::move(edited)) {
    cellEditor_ = new QLineEdit(view->parentWidget());
    cellEditor_->setObjectName("txtElec");
    cellEditor_->setFrame(false);
    cellEditor_->hide();
    connect(cellEditor_, &QLineEdit::returnPressed, this, [this] {
        cellEditor_->hide();
        handle(editor_.commit(cellEditor_->text().toStdString()));
    });
    connect(view, &quarvo::GridView::mousePressed, this, [this](Qt::MouseButton button) {
        // Read before the call, which can close the editor. The box is hidden only when open turns
        // to closed, and before handle(), which may show it again over another cell.
        const bool open = editor_.editor().open;
        const auto outcome = editor_.mouseDown(button == Qt::LeftButton, cellEditor_->text().toStdString());
        if (open && !editor_.editor().open)
            cellEditor_->hide();
        handle(outcome);
    });
    connect(view, &quarvo::GridView::cellDoubleClicked, this, [this] {
        const bool open = editor_.editor().open;
        const auto outcome = editor_.doubleClick(cellEditor_->text().toStdString());
        if (open && !editor_.editor().open)
            cellEditor_->hide();
        handle(outcome);
    });
}

void ElectrodeTableEditing::setArrays(ProjectData &arrays) {
    editor_.setArrays(arrays);
    cellEditor_->hide();
}

void ElectrodeTableEditing::handle(const fieldimport::EditOutcome &outcome) {
    if (outcome.editorOpened) {
        const auto &cell = editor_.editor();
        view_->refresh();
        cellEditor_->setGeometry(view_->cellRect(cell.row, cell.col));
        cellEditor_->setText(QString::fromStdString(cell.text));
        cellEditor_->selectAll();
        cellEditor_->show();
        cellEditor_->raise();
        cellEditor_->setFocus();
    }
    // Runs for outcomes that opened a cell too; an empty callback is skipped.
    if (edited_)
        edited_(outcome);
}

} // namespace fieldimportui
