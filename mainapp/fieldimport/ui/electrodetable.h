// The electrode table's in-cell editor on a grid view: a borderless text box laid over the edited cell,
// opened and committed by the table's clicks and by Enter. Shared by the import workspace and the data merge
// window; what an edit means for the window is its `edited` callback.
#pragma once

#include "mainapp/fieldimport/electrodeedit.h"
#include "platform/qt/gridview.h"

#include <QLineEdit>
#include <QObject>
#include <functional>

namespace fieldimportui {

// The electrode table's look, one for every window that shows it: the cable column centred on the button-face
// colour, the identifier, type and remote columns centred, the coordinates right-aligned at the top, and a
// "Remote" cell on the button-face colour (white otherwise).
void applyElectrodeTableLook(quarvo::GridView *view, const quarvo::Grid &grid);

class ElectrodeTableEditing : public QObject {
    Q_OBJECT
public:
    // The text box is a sibling of the view (same parent), hidden until a cell opens.
    ElectrodeTableEditing(quarvo::GridView *view, fieldimport::ElectrodeTableEditor editor,
                          std::function<void(const fieldimport::EditOutcome &)> edited);

    fieldimport::ElectrodeTableEditor &editor() { return editor_; }
    QLineEdit *textBox() { return cellEditor_; }
    // The table now shows other arrays: an open text box closes unused.
    void setArrays(ProjectData &arrays);

private:
    void handle(const fieldimport::EditOutcome &outcome);

    quarvo::GridView *view_;
    fieldimport::ElectrodeTableEditor editor_;
    std::function<void(const fieldimport::EditOutcome &)> edited_;
    QLineEdit *cellEditor_;
};

} // namespace fieldimportui
