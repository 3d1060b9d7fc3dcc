/*
 * Connects a grid view's mouse signals and one floating line edit to a table editor that decides
 * what each action does. Signals pass the typed text to the editor, and its outcome goes through
 * handle, which places the line edit over a cell when one was opened and then informs the
 * callback.
 */
#include "mainapp/import/ui/electrodetable.h"

namespace importui {

ElectrodeTableEditing::ElectrodeTableEditing(quarvo::GridView *view, fieldimport::ElectrodeTableEditor editor,
                                             std::function<void(const fieldimport::EditOutcome &)> edited)
    : QObject(view), view_(view), editor_(std::move(editor)), edited_(std::move(edited)) {
    txtElec_ = new QLineEdit(view->parentWidget());
    txtElec_->setObjectName("txtElec");
    txtElec_->setFrame(false);
    txtElec_->hide();
    connect(txtElec_, &QLineEdit::returnPressed, this, [this] {
        txtElec_->hide();
        handle(editor_.commit(txtElec_->text().toStdString()));
    });
    connect(view, &quarvo::GridView::mousePressed, this, [this](Qt::MouseButton button) {
        // The state is read before the call because the call itself may close the editor; the box
        // is hidden only on a change from open to closed.
        const bool open = editor_.editor().open;
        const auto outcome = editor_.mouseDown(button == Qt::LeftButton, txtElec_->text().toStdString());
        if (open && !editor_.editor().open)
            txtElec_->hide();
        handle(outcome);
    });
    connect(view, &quarvo::GridView::cellDoubleClicked, this, [this] {
        const bool open = editor_.editor().open;
        const auto outcome = editor_.doubleClick(txtElec_->text().toStdString());
        if (open && !editor_.editor().open)
            txtElec_->hide();
        handle(outcome);
    });
}

void ElectrodeTableEditing::setArrays(ProjectData &arrays) {
    editor_.setArrays(arrays);
    // Text still in the box is not committed to the new arrays.
    txtElec_->hide();
}

void ElectrodeTableEditing::handle(const fieldimport::EditOutcome &outcome) {
    if (outcome.editorOpened) {
        const auto &cell = editor_.editor();
        view_->refresh();
        txtElec_->setGeometry(view_->cellRect(cell.row, cell.col));
        txtElec_->setText(QString::fromStdString(cell.text));
        txtElec_->selectAll();
        txtElec_->show();
        txtElec_->raise();
        txtElec_->setFocus();
    }
    // The callback runs for every outcome, including those that opened no editor.
    if (edited_)
        edited_(outcome);
}

} // namespace importui
