/*
 * Shows a floating tool dialog that edits the scene: a tree of checkable rows, a stack of panes,
 * and boxes for the data and displayed ranges. The items themselves live in the services; a tree
 * row under a category carries just a name, and that name is looked up again for each tick,
 * selection, deletion or edit. A new item is therefore created in the services first and given its
 * row by addItem afterwards. Selecting a row fills and shows the matching pane, and the setters at
 * the end find an item by name, write the new value and redraw. Code that changes rows itself
 * raises filling_, so that the tree's change signal is not taken for a click by the user.
 */
#include "viewer/ui/panel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/prompt.h"
#include "viewer/ui/insertdialogs.h"
#include "viewer/ui/panes.h"

namespace {

// The role starts above Qt::UserRole, the range Qt leaves to applications, so the tag cannot clash
// with a role the tree itself uses.
enum EntryRole { RoleKind = Qt::UserRole + 1 };
constexpr int kRootTag = 100, kScalarTag = 101, kAxesTag = 102, kElectrodesTag = 103;

int kindTag(ItemKind kind) {
    return static_cast<int>(kind);
}

} // namespace

// The window flags give a tool window with a title but no close button. Widgets, layouts and rows
// made here belong to the Qt parent chain, so the raw pointers are not deleted by hand.
PostProcessPanel::PostProcessPanel(FrameServices &services, quarvo::Prompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), services_(services),
      prompt_(prompt) {
    setObjectName("postprocessPanel");
    setWindowTitle("Post - process");
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *buttons = new QVBoxLayout;
    const struct {
        const char *name, *tip;
        ItemKind kind;
    } adds[] = {{"addSection", "Add a section", ItemKind::Section},
                {"addIsosurface", "Add an iso-surface", ItemKind::Isosurface},
                {"addVolume", "Add a volume", ItemKind::Volume},
                {"addLabel", "Add a label", ItemKind::Label}};
    // These captions are matched to the entries of adds by position, as i advances once per entry;
    // a new entry in one needs its partner in the other.
    const char *marks[4] = {"S+", "I+", "V+", "L+"};
    int i = 0;
    for (const auto &a : adds) {
        auto *b = new QPushButton(marks[i++], this);
        b->setObjectName(a.name);
        b->setToolTip(a.tip);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click the one that has the focus.
        b->setAutoDefault(false);
        b->setFixedWidth(34);
        // The lambda runs long after the local array adds is gone, so it captures a copy of the
        // kind and not a reference to the entry.
        const ItemKind kind = a.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] { addClicked(kind); });
        buttons->addWidget(b);
    }
    auto *del = new QPushButton("X", this);
    del->setObjectName("delete");
    del->setToolTip("Delete the selected item");
    del->setAutoDefault(false);
    del->setFixedWidth(34);
    connect(del, &QPushButton::clicked, this, &PostProcessPanel::deleteSelected);
    buttons->addSpacing(12);
    buttons->addWidget(del);
    buttons->addStretch();
    top->addLayout(buttons);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tree");
    tree_->setHeaderHidden(true);
    tree_->setMinimumHeight(190);
    top->addWidget(tree_);
    layout->addLayout(top);

    // A null parent makes a top-level row, which is used for the root alone; the other fixed rows
    // hang below it. Rows start unticked, and showEvent later ticks those whose flag is on.
    const auto make = [this](QTreeWidgetItem *parent, const char *text, int tag) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, text);
        item->setData(0, RoleKind, tag);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        return item;
    };
    filling_ = true;
    root_ = make(nullptr, "Visual items", kRootTag);
    scalarBar_ = make(root_, "Scalar bar", kScalarTag);
    axes_ = make(root_, "Axes", kAxesTag);
    electrodes_ = make(root_, "Electrodes", kElectrodesTag);
    sections_ = make(root_, "Sections", kindTag(ItemKind::Section));
    isosurfaces_ = make(root_, "Isosurfaces", kindTag(ItemKind::Isosurface));
    volumes_ = make(root_, "Volumes", kindTag(ItemKind::Volume));
    labels_ = make(root_, "Labels", kindTag(ItemKind::Label));
    root_->setExpanded(true);
    filling_ = false;
    // The signal fires for a change of text or data as well as for a tick, and for changes made by
    // code as well as by the user. Without the filling_ test, renaming a row or ticking it from
    // code would come back as a user's choice.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (!filling_)
            itemCheckChanged(item, item->checkState(0) == Qt::Checked);
    });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &PostProcessPanel::selectionChanged);

    panes_ = new QStackedWidget(this);
    panes_->setObjectName("panes");
    // The blank page must stay first: index 0 is what resetItems and selectionChanged show when
    // there is nothing to edit.
    panes_->addWidget(new QWidget(this)); // no pane
    sectionPane_ = new SectionPane(*this);
    isoPane_ = new IsosurfacePane(*this);
    volumePane_ = new VolumePane(*this);
    axesPane_ = new AxesPane(*this);
    scalarPane_ = new ScalarBarPane(*this);
    electrodesPane_ = new ElectrodesPane(*this);
    labelPane_ = new LabelPane(*this);
    contourPane_ = new ContourValuesPane(*this);
    for (QWidget *pane :
         std::initializer_list<QWidget *>{sectionPane_, isoPane_, volumePane_, axesPane_, scalarPane_,
                                          electrodesPane_, labelPane_, contourPane_})
        panes_->addWidget(pane);
    // The stretch factor gives the panes the spare height when the panel is made taller.
    layout->addWidget(panes_, 1);

    auto *rangeBox = new QGridLayout;
    const auto rangeEdit = [this](const char *name, bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignCenter);
        e->setReadOnly(readOnly);
        return e;
    };
    dataMin_ = rangeEdit("dataMin", /*readOnly=*/true);
    displayedMin_ = rangeEdit("displayedMin", /*readOnly=*/false);
    displayedMax_ = rangeEdit("displayedMax", /*readOnly=*/false);
    dataMax_ = rangeEdit("dataMax", /*readOnly=*/true);
    rangeBox->addWidget(new QLabel("Data visualization properties"), 0, 0, 1, 4);
    rangeBox->addWidget(dataMin_, 1, 0);
    rangeBox->addWidget(displayedMin_, 1, 1);
    rangeBox->addWidget(displayedMax_, 1, 2);
    rangeBox->addWidget(dataMax_, 1, 3);
    rangeBox->addWidget(new QLabel("min"), 2, 0, Qt::AlignCenter);
    rangeBox->addWidget(new QLabel("min - displayed - max"), 2, 1, 1, 2, Qt::AlignCenter);
    rangeBox->addWidget(new QLabel("max"), 2, 3, Qt::AlignCenter);
    layout->addLayout(rangeBox);
    // editingFinished comes on Enter and also when the box loses the focus, so moving to another
    // control applies the typed range too.
    for (QLineEdit *e : {displayedMin_, displayedMax_})
        connect(e, &QLineEdit::editingFinished, this, &PostProcessPanel::applyRangeBoxes);
    panes_->setCurrentIndex(0);
    resize(380, 720);
}

// Label leaves the switch and shares the final return, so a value outside the other three cases
// also gives the label category and callers need no null test.
QTreeWidgetItem *PostProcessPanel::category(ItemKind kind) const {
    switch (kind) {
    case ItemKind::Section:
        return sections_;
    case ItemKind::Isosurface:
        return isosurfaces_;
    case ItemKind::Volume:
        return volumes_;
    case ItemKind::Label:
        break;
    }
    return labels_;
}

// Compares the whole name with case, unlike the ordering in addItem, and returns the first match
// or null when the category has none.
QTreeWidgetItem *PostProcessPanel::entry(ItemKind kind, const std::string &name) const {
    QTreeWidgetItem *cat = category(kind);
    for (int i = 0; i < cat->childCount(); ++i)
        if (cat->child(i)->text(0).toStdString() == name)
            return cat->child(i);
    return nullptr;
}

// Changes the tick without running itemCheckChanged, so a caller that also wants the services
// changed must do that itself. The former filling_ value is put back instead of false, so a call
// made inside a guarded stretch does not end the guard early.
void PostProcessPanel::setChecked(QTreeWidgetItem *item, bool on) {
    const bool was = filling_;
    filling_ = true;
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    filling_ = was;
}

// Maps the fixed rows to their display flags. An empty result means the row is a single item under
// a category, which has its own visible field instead of a flag; itemCheckChanged relies on that
// distinction.
std::optional<DisplayFlag> PostProcessPanel::flagOf(QTreeWidgetItem *item) const {
    if (item == root_)
        return DisplayFlag::WholeScene;
    if (item == scalarBar_)
        return DisplayFlag::ScalarBar;
    if (item == axes_)
        return DisplayFlag::CubeAxes;
    if (item == electrodes_)
        return DisplayFlag::Electrodes;
    if (item == sections_)
        return DisplayFlag::Sections;
    if (item == isosurfaces_)
        return DisplayFlag::Isosurfaces;
    if (item == volumes_)
        return DisplayFlag::Volumes;
    if (item == labels_)
        return DisplayFlag::Labels;
    return std::nullopt;
}

// Changing the selection runs selectionChanged, which looks the item up in the services, so the
// item has to exist there before its row is selected.
void PostProcessPanel::select(QTreeWidgetItem *item) {
    tree_->setCurrentItem(item);
    item->setSelected(true);
}

// Gives an item that the services already hold its row, ticked and selected. If the services do
// not know the name, the row still appears but selecting it shows the blank page.
void PostProcessPanel::addItem(ItemKind kind, const std::string &name) {
    QTreeWidgetItem *cat = category(kind);
    const QString text = QString::fromStdString(name);
    int at = 0;
    // Finds the place that keeps the category in alphabetical order regardless of case. Equal
    // names are passed over, so the newcomer goes last among them: with "Alpha" and "beta"
    // present, adding "Beta" passes both and gives position 2.
    while (at < cat->childCount() && cat->child(at)->text(0).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    auto *item = new QTreeWidgetItem;
    filling_ = true;
    item->setText(0, text);
    item->setData(0, RoleKind, -1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    cat->insertChild(at, item);
    filling_ = false;
    select(item);
    cat->setExpanded(true);
    setChecked(cat, true);
    // setChecked has just kept the tree's signal from getting through, so the handler is called
    // directly to switch the category's flag on in the services as well.
    itemCheckChanged(cat, /*on=*/true);
}

// Passes a tick on to the services. The scalar bar comes first because it can be refused, then the
// rows with a display flag, and last the single items, where the visible field is written directly
// and a redraw has to be asked for here.
void PostProcessPanel::itemCheckChanged(QTreeWidgetItem *item, bool on) {
    if (item == scalarBar_) {
        // The scalar bar needs at least one section, iso-surface or volume; labels do not count.
        // With counts 0, 0 and 0 the tick is refused, with 0, 1 and 0 it is accepted. Switching
        // the bar off is not restricted.
        if (on &&
            services_.getSectionCount() + services_.getIsosurfaceCount() + services_.getVolumeCount() == 0) {
            // The tick is taken back before the message appears, and through setChecked, so that
            // taking it back does not enter this method again.
            setChecked(item, false);
            prompt_.message("Insert a section, an iso-surface or a volume before.", "Quarvo Viewer",
                            quarvo::PromptStyle{});
            return;
        }
        services_.setShow(DisplayFlag::ScalarBar, on);
        return;
    }
    if (const auto flag = flagOf(item)) {
        services_.setShow(*flag, on);
        return;
    }
    // The root has a flag and returned above, so a row that gets here has a parent.
    QTreeWidgetItem *parent = item->parent();
    const std::string name = item->text(0).toStdString();
    if (parent == sections_) {
        if (auto *s = services_.findSection(name))
            s->visible = on;
    } else if (parent == isosurfaces_) {
        if (auto *s = services_.findIsosurface(name))
            s->visible = on;
    } else if (parent == volumes_) {
        if (auto *s = services_.findVolume(name))
            s->visible = on;
    } else if (parent == labels_) {
        if (auto *s = services_.findLabel(name))
            s->visible = on;
    } else {
        return;
    }
    redraw();
}

// Chooses the pane for the current row and fills it from the services before it is shown. The
// blank page stays when there is no row, when the name is not found, and for the root and the
// Isosurfaces, Volumes and Labels categories; the Sections category shows the contour values.
void PostProcessPanel::selectionChanged() {
    QTreeWidgetItem *item = tree_->currentItem();
    QWidget *pane = panes_->widget(0);
    if (item) {
        QTreeWidgetItem *parent = item->parent();
        const std::string name = item->text(0).toStdString();
        if (parent == sections_) {
            if (auto *s = services_.findSection(name)) {
                sectionPane_->fill(*s);
                pane = sectionPane_;
            }
        } else if (parent == isosurfaces_) {
            if (auto *s = services_.findIsosurface(name)) {
                isoPane_->fill(*s);
                pane = isoPane_;
            }
        } else if (parent == volumes_) {
            if (auto *s = services_.findVolume(name)) {
                volumePane_->fill(*s);
                pane = volumePane_;
            }
        } else if (parent == labels_) {
            if (auto *s = services_.findLabel(name)) {
                labelPane_->fill(*s);
                pane = labelPane_;
            }
        } else if (item == axes_) {
            axesPane_->fill();
            pane = axesPane_;
        } else if (item == scalarBar_) {
            scalarPane_->fill();
            pane = scalarPane_;
        } else if (item == electrodes_) {
            electrodesPane_->fill();
            pane = electrodesPane_;
        } else if (item == sections_) {
            contourPane_->fill();
            pane = contourPane_;
        }
    }
    panes_->setCurrentWidget(pane);
}

// Removes the current item from the services first and its row only if that succeeded, so the two
// stay in step. The fixed rows cannot be deleted: the root has no parent, and the parent of the
// others is the root, which matches no branch and leaves removed false.
void PostProcessPanel::deleteSelected() {
    QTreeWidgetItem *item = tree_->currentItem();
    if (!item || !item->parent())
        return;
    QTreeWidgetItem *parent = item->parent();
    const std::string name = item->text(0).toStdString();
    bool removed = false;
    if (parent == sections_)
        removed = services_.removeSection(name);
    else if (parent == isosurfaces_)
        removed = services_.removeIsosurface(name);
    else if (parent == volumes_)
        removed = services_.removeVolume(name);
    else if (parent == labels_)
        removed = services_.removeLabel(name);
    if (!removed)
        return;
    // Deleting a tree item also takes it out of its parent, so no separate removal is needed.
    delete item;
    redraw();
}

// Runs the insert dialog for the kind and adds a row under the name it reports. Nothing here
// creates the scene item, so an accepted dialog must already have done it; a cancelled one leaves
// the tree as it was.
void PostProcessPanel::addClicked(ItemKind kind) {
    std::string name;
    bool ok = false;
    switch (kind) {
    // The braces keep each dialog local to its case, since a switch may not jump past the
    // initialisation of a variable into a later case. The name is read before the dialog is
    // destroyed at the closing brace.
    case ItemKind::Section: {
        InsertSectionDialog dlg(*this);
        ok = dlg.exec() == QDialog::Accepted;
        name = dlg.name();
        break;
    }
    case ItemKind::Isosurface: {
        InsertIsosurfaceDialog dlg(*this);
        ok = dlg.exec() == QDialog::Accepted;
        name = dlg.name();
        break;
    }
    case ItemKind::Volume: {
        InsertVolumeDialog dlg(*this);
        ok = dlg.exec() == QDialog::Accepted;
        name = dlg.name();
        break;
    }
    case ItemKind::Label: {
        InsertLabelDialog dlg(services_, prompt_, this);
        ok = dlg.exec() == QDialog::Accepted;
        name = dlg.name();
        break;
    }
    }
    if (ok)
        addItem(kind, name);
}

// Clears the item rows and switches off the listed flags together with their ticks. The items in
// the services are not removed here. The blank page is shown first, so that no pane goes on
// editing an item whose row is about to go.
void PostProcessPanel::resetItems() {
    panes_->setCurrentIndex(0);
    const std::pair<DisplayFlag, QTreeWidgetItem *> flags[] = {{DisplayFlag::ScalarBar, scalarBar_},
                                                               {DisplayFlag::Electrodes, electrodes_},
                                                               {DisplayFlag::Sections, sections_},
                                                               {DisplayFlag::Isosurfaces, isosurfaces_},
                                                               {DisplayFlag::Volumes, volumes_}};
    for (const auto &[flag, item] : flags) {
        services_.setShow(flag, false);
        setChecked(item, false);
    }
    // takeChildren detaches the rows and hands over their ownership, so they have to be deleted
    // here.
    for (QTreeWidgetItem *cat : {sections_, isosurfaces_, volumes_, labels_})
        qDeleteAll(cat->takeChildren());
}

// Keeps the exact range in the two members, while the boxes show it shortened by significant. The
// displayed boxes start at the whole range, but the services are not told; showDisplayedRange does
// that.
void PostProcessPanel::setDataRange(float minimum, float maximum) {
    dataMinimum_ = minimum;
    dataMaximum_ = maximum;
    dataMin_->setText(significant(minimum, 2));
    displayedMin_->setText(significant(minimum, 2));
    dataMax_->setText(significant(maximum, 2));
    displayedMax_->setText(significant(maximum, 2));
}

// Takes the range to colour by, writes it to the boxes and hands it to the services unrounded. The
// data boxes are rewritten from the stored range, so setDataRange has to come first when the array
// changes.
void PostProcessPanel::showDisplayedRange(float minimum, float maximum) {
    dataMin_->setText(significant(dataMinimum_, 2));
    displayedMin_->setText(significant(minimum, 2));
    dataMax_->setText(significant(dataMaximum_, 2));
    displayedMax_->setText(significant(maximum, 2));
    services_.setRange(minimum, maximum);
}

// Without an active document the range last given to setDataRange stands in for the one held by
// the services.
std::pair<float, float> PostProcessPanel::getDisplayedRange() const {
    if (!services_.getActiveDocument())
        return {dataMinimum_, dataMaximum_};
    return services_.getRange();
}

// editedRange settles the new range from the two boxes, the colour scale and the present range.
// Its result is written back, so the boxes show what was applied and not what was typed. Setting
// the text from code does not raise editingFinished, so this does not repeat itself.
void PostProcessPanel::applyRangeBoxes() {
    const auto current = services_.getRange();
    const auto r = panellogic::editedRange(boxNumber(displayedMin_), boxNumber(displayedMax_),
                                           services_.getColorScale(), current);
    showDisplayedRange(r.first, r.second);
    redraw();
}

void PostProcessPanel::keyPressEvent(QKeyEvent *event) {
    // QDialog would answer Escape with reject, which also ends the dialog with a result and
    // signals; here the panel is just hidden and can be shown again as it was.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // applied by the boxes; never closes the panel
    QDialog::keyPressEvent(event);
}

// Catches up with flags that were switched on while the panel was hidden. Ticks are added but not
// removed, and setChecked keeps them from being sent back to the services. The last call refills
// the open pane, whose values may have changed in the meantime.
void PostProcessPanel::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    setChecked(root_, true);
    const std::pair<DisplayFlag, QTreeWidgetItem *> flags[] = {
        {DisplayFlag::Sections, sections_},     {DisplayFlag::Isosurfaces, isosurfaces_},
        {DisplayFlag::Electrodes, electrodes_}, {DisplayFlag::ScalarBar, scalarBar_},
        {DisplayFlag::CubeAxes, axes_},         {DisplayFlag::Volumes, volumes_},
        {DisplayFlag::Labels, labels_}};
    for (const auto &[flag, item] : flags)
        if (services_.getShow(flag))
            setChecked(item, true);
    selectionChanged();
}

// Ticks the row of a flag that was switched on elsewhere; a flag switched off leaves its tick
// alone. Going through setChecked avoids sending the services a flag they already have.
void PostProcessPanel::flagChanged(DisplayFlag flag, bool on) {
    for (QTreeWidgetItem *item : {scalarBar_, axes_, electrodes_, sections_, isosurfaces_, volumes_, labels_})
        if (flagOf(item) == flag && on)
            setChecked(item, true);
}

void PostProcessPanel::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
}

// ---- Services ----

ItemResult PostProcessPanel::createSection(const SectionSpec &section) {
    // As with the three methods below, this adds to the services and returns their result; the
    // tree row is a separate step through addItem.
    return services_.addSection(section);
}
ItemResult PostProcessPanel::createIsosurface(const std::string &name, float value, int opacity) {
    return services_.addIsosurface(name, value, opacity);
}
ItemResult PostProcessPanel::createVolume(const std::string &name, float minimum, float maximum,
                                          int opacity) {
    return services_.addVolume(name, minimum, maximum, opacity);
}
ItemResult PostProcessPanel::createLabel(const std::string &text, const Vec3f &position, std::uint32_t colour,
                                         int size) {
    return services_.addLabel(text, position, colour, size);
}

// This and the setters below share one pattern: a name the services do not know changes nothing
// and causes no redraw.
void PostProcessPanel::setSectionMode(const std::string &name, SectionMode mode) {
    if (auto *s = services_.findSection(name)) {
        s->mode = mode;
        redraw();
    }
}
// Moves the plane's origin along one axis and keeps the other two coordinates. With origin (1, 2,
// 3), axis "y" and value 5 give (1, 5, 3). Anything other than "x" or "y" is taken as the third
// axis.
void PostProcessPanel::setSectionPosition(const std::string &name, const std::string &axis, float value) {
    if (auto *s = services_.findSection(name)) {
        s->origin[axis == "x" ? 0 : axis == "y" ? 1 : 2] = value;
        redraw();
    }
}
// When the section is not found, normal and origin keep the values the caller put in them, so the
// result has to be tested before they are used.
bool PostProcessPanel::getSectionPlane(const std::string &name, Vec3f &normal, Vec3f &origin) const {
    auto *s = services_.findSection(name);
    if (!s)
        return false;
    normal = s->normal;
    origin = s->origin;
    return true;
}
// Both vectors are written before the single redraw, so the plane is not drawn with a new normal
// and an old origin.
void PostProcessPanel::setSectionPlane(const std::string &name, const Vec3f &normal, const Vec3f &origin) {
    if (auto *s = services_.findSection(name)) {
        s->normal = normal;
        s->origin = origin;
        redraw();
    }
}
void PostProcessPanel::setSectionOpacity(const std::string &name, int opacity) {
    if (auto *s = services_.findSection(name)) {
        s->opacity = opacity;
        redraw();
    }
}
void PostProcessPanel::setSectionShowLines(const std::string &name, bool on) {
    if (auto *s = services_.findSection(name)) {
        s->showLines = on;
        redraw();
    }
}
void PostProcessPanel::setSectionShowValues(const std::string &name, bool on) {
    if (auto *s = services_.findSection(name)) {
        s->showValues = on;
        redraw();
    }
}
// Moves the section one step within the grid's bounds; the origin changes and the normal stays.
// The text describing the result is returned for the caller, and is empty when there is no such
// section.
std::string PostProcessPanel::stepSection(const std::string &name, bool forward) {
    auto *s = services_.findSection(name);
    if (!s)
        return {};
    const auto result = panellogic::stepSection(s->origin, s->normal, services_.getGridBounds(), forward);
    s->origin = result.origin;
    redraw();
    return result.text;
}
// The counterpart of stepSection: the normal changes and the origin stays, so the plane turns
// about its origin.
std::string PostProcessPanel::turnSection(const std::string &name, bool forward) {
    auto *s = services_.findSection(name);
    if (!s)
        return {};
    const auto result = panellogic::turnSection(s->normal, forward);
    s->normal = result.normal;
    redraw();
    return result.text;
}
// Renames the current row and its item together, because the name is the sole link between them.
// The item is looked up under the old name before the row's text changes. A current row of another
// kind, or none, is left alone. The row keeps its place and is not sorted again.
void PostProcessPanel::renameSelected(ItemKind kind, const std::string &name) {
    QTreeWidgetItem *item = tree_->currentItem();
    if (!item || item->parent() != category(kind))
        return;
    const std::string old = item->text(0).toStdString();
    switch (kind) {
    case ItemKind::Section:
        if (auto *s = services_.findSection(old))
            s->name = name;
        break;
    case ItemKind::Isosurface:
        if (auto *s = services_.findIsosurface(old))
            s->name = name;
        break;
    case ItemKind::Volume:
        if (auto *s = services_.findVolume(old))
            s->name = name;
        break;
    case ItemKind::Label:
        if (auto *s = services_.findLabel(old))
            s->text = name;
        break;
    }
    // A new text raises the tree's change signal; unguarded, it would be handled as a tick and set
    // the item's visibility again.
    filling_ = true;
    item->setText(0, QString::fromStdString(name));
    filling_ = false;
    // A label's name is the text shown in the scene, so the picture has to follow; the names of
    // the other kinds appear in the tree.
    if (kind == ItemKind::Label)
        redraw();
}
void PostProcessPanel::setIsosurfaceValue(const std::string &name, float value) {
    if (auto *s = services_.findIsosurface(name)) {
        s->value = value;
        redraw();
    }
}
void PostProcessPanel::setIsosurfaceOpacity(const std::string &name, int opacity) {
    if (auto *s = services_.findIsosurface(name)) {
        s->opacity = opacity;
        redraw();
    }
}
// One switch serves all iso-surfaces, which is why it takes no name.
void PostProcessPanel::setSmoothIsosurfaces(bool on) {
    services_.setSmoothIsosurfaces(on);
    redraw();
}
void PostProcessPanel::setVolumeRange(const std::string &name, float minimum, float maximum) {
    if (auto *s = services_.findVolume(name)) {
        s->minimum = minimum;
        s->maximum = maximum;
        redraw();
    }
}
void PostProcessPanel::setVolumeOpacity(const std::string &name, int opacity) {
    if (auto *s = services_.findVolume(name)) {
        s->opacity = opacity;
        redraw();
    }
}
// Labels have no separate name: they are found by their text, so after a rename the new text has
// to be passed here and to the two setters below.
void PostProcessPanel::setLabelPosition(const std::string &text, const Vec3f &position) {
    if (auto *s = services_.findLabel(text)) {
        s->position = position;
        redraw();
    }
}
void PostProcessPanel::setLabelColor(const std::string &text, std::uint32_t colour) {
    if (auto *s = services_.findLabel(text)) {
        s->color = colour;
        redraw();
    }
}
void PostProcessPanel::setLabelSize(const std::string &text, int size) {
    if (auto *s = services_.findLabel(text)) {
        s->size = size;
        redraw();
    }
}
// The scale that takes effect is the one chosenColourScale returns after weighing the request
// against the present scale and range, so it can differ from the one asked for. No redraw is
// requested here.
void PostProcessPanel::setColorScale(int scale) {
    services_.setColorScale(
        panellogic::chosenColourScale(scale, services_.getColorScale(), services_.getRange()));
}
void PostProcessPanel::renameScalarArray(const std::string &name) {
    services_.renameCurrentArray(name);
}
