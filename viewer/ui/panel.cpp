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
#include "platform/qt/busycursor.h"
#include "viewer/ui/insertdialogs.h"
#include "viewer/ui/panes.h"

namespace {

enum EntryRole { RoleKind = Qt::UserRole + 1 };
constexpr int rootTag = 100, scalarTag = 101, axesTag = 102, electrodesTag = 103;

int kindTag(ItemKind kind) {
    return static_cast<int>(kind);
}

} // namespace

CPostprocessDlg::CPostprocessDlg(CFrameServices &services, quarvo::Prompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_services(services),
      m_prompt(prompt) {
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
    const char *marks[4] = {"S+", "I+", "V+", "L+"};
    int i = 0;
    for (const auto &a : adds) {
        auto *b = new QPushButton(marks[i++], this);
        b->setObjectName(a.name);
        b->setToolTip(a.tip);
        b->setAutoDefault(false);
        b->setFixedWidth(34);
        const ItemKind kind = a.kind;
        connect(b, &QPushButton::clicked, this, [this, kind] { addClicked(kind); });
        buttons->addWidget(b);
    }
    auto *del = new QPushButton("X", this);
    del->setObjectName("delete");
    del->setToolTip("Delete the selected item");
    del->setAutoDefault(false);
    del->setFixedWidth(34);
    connect(del, &QPushButton::clicked, this, &CPostprocessDlg::deleteSelected);
    buttons->addSpacing(12);
    buttons->addWidget(del);
    buttons->addStretch();
    top->addLayout(buttons);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("tree");
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumHeight(190);
    top->addWidget(m_tree);
    layout->addLayout(top);

    const auto make = [this](QTreeWidgetItem *parent, const char *text, int tag) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, text);
        item->setData(0, RoleKind, tag);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        return item;
    };
    m_filling = true;
    m_root = make(nullptr, "Visual items", rootTag);
    m_scalarBar = make(m_root, "Scalar bar", scalarTag);
    m_axes = make(m_root, "Axes", axesTag);
    m_electrodes = make(m_root, "Electrodes", electrodesTag);
    m_sections = make(m_root, "Sections", kindTag(ItemKind::Section));
    m_isosurfaces = make(m_root, "Isosurfaces", kindTag(ItemKind::Isosurface));
    m_volumes = make(m_root, "Volumes", kindTag(ItemKind::Volume));
    m_labels = make(m_root, "Labels", kindTag(ItemKind::Label));
    m_root->setExpanded(true);
    m_filling = false;
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (!m_filling)
            itemCheckChanged(item, item->checkState(0) == Qt::Checked);
    });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CPostprocessDlg::selectionChanged);

    m_panes = new QStackedWidget(this);
    m_panes->setObjectName("panes");
    m_panes->addWidget(new QWidget(this)); // no pane
    m_sectionPane = new SectionPane(*this);
    m_isoPane = new IsosurfacePane(*this);
    m_volumePane = new VolumePane(*this);
    m_axesPane = new AxesPane(*this);
    m_scalarPane = new ScalarBarPane(*this);
    m_electrodesPane = new ElectrodesPane(*this);
    m_labelPane = new LabelPane(*this);
    m_contourPane = new ContourValuesPane(*this);
    for (QWidget *pane :
         std::initializer_list<QWidget *>{m_sectionPane, m_isoPane, m_volumePane, m_axesPane, m_scalarPane,
                                          m_electrodesPane, m_labelPane, m_contourPane})
        m_panes->addWidget(pane);
    layout->addWidget(m_panes, 1);

    auto *rangeBox = new QGridLayout;
    const auto rangeEdit = [this](const char *name, bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignCenter);
        e->setReadOnly(readOnly);
        return e;
    };
    m_dataMin = rangeEdit("dataMin", true);
    m_displayedMin = rangeEdit("displayedMin", false);
    m_displayedMax = rangeEdit("displayedMax", false);
    m_dataMax = rangeEdit("dataMax", true);
    rangeBox->addWidget(new QLabel("Data visualization properties"), 0, 0, 1, 4);
    rangeBox->addWidget(m_dataMin, 1, 0);
    rangeBox->addWidget(m_displayedMin, 1, 1);
    rangeBox->addWidget(m_displayedMax, 1, 2);
    rangeBox->addWidget(m_dataMax, 1, 3);
    rangeBox->addWidget(new QLabel("min"), 2, 0, Qt::AlignCenter);
    rangeBox->addWidget(new QLabel("min - displayed - max"), 2, 1, 1, 2, Qt::AlignCenter);
    rangeBox->addWidget(new QLabel("max"), 2, 3, Qt::AlignCenter);
    layout->addLayout(rangeBox);
    for (QLineEdit *e : {m_displayedMin, m_displayedMax})
        connect(e, &QLineEdit::editingFinished, this, &CPostprocessDlg::ApplyRangeBoxes);
    m_panes->setCurrentIndex(0);
    resize(380, 720);
}

QTreeWidgetItem *CPostprocessDlg::category(ItemKind kind) const {
    switch (kind) {
    case ItemKind::Section:
        return m_sections;
    case ItemKind::Isosurface:
        return m_isosurfaces;
    case ItemKind::Volume:
        return m_volumes;
    case ItemKind::Label:
        break;
    }
    return m_labels;
}

QTreeWidgetItem *CPostprocessDlg::entry(ItemKind kind, const std::string &name) const {
    QTreeWidgetItem *cat = category(kind);
    for (int i = 0; i < cat->childCount(); ++i)
        if (cat->child(i)->text(0).toStdString() == name)
            return cat->child(i);
    return nullptr;
}

void CPostprocessDlg::setChecked(QTreeWidgetItem *item, bool on) {
    const bool was = m_filling;
    m_filling = true;
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    m_filling = was;
}

int CPostprocessDlg::flagOf(QTreeWidgetItem *item) const {
    if (item == m_root)
        return 11;
    if (item == m_scalarBar)
        return 4;
    if (item == m_axes)
        return 5;
    if (item == m_electrodes)
        return 3;
    if (item == m_sections)
        return 7;
    if (item == m_isosurfaces)
        return 10;
    if (item == m_volumes)
        return 12;
    if (item == m_labels)
        return 16;
    return -1;
}

void CPostprocessDlg::select(QTreeWidgetItem *item) {
    m_tree->setCurrentItem(item);
    item->setSelected(true);
}

void CPostprocessDlg::AddItem(ItemKind kind, const std::string &name) {
    QTreeWidgetItem *cat = category(kind);
    const QString text = QString::fromStdString(name);
    int at = 0;
    while (at < cat->childCount() && cat->child(at)->text(0).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    auto *item = new QTreeWidgetItem;
    m_filling = true;
    item->setText(0, text);
    item->setData(0, RoleKind, -1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    cat->insertChild(at, item);
    m_filling = false;
    select(item);
    cat->setExpanded(true);
    setChecked(cat, true);
    itemCheckChanged(cat, true);
}

void CPostprocessDlg::itemCheckChanged(QTreeWidgetItem *item, bool on) {
    if (item == m_scalarBar) {
        if (on &&
            m_services.GetSectionCount() + m_services.GetIsosurfaceCount() + m_services.GetVolumeCount() ==
                0) {
            setChecked(item, false);
            m_prompt.message("Insert a section, an iso-surface or a volume before.", "Quarvo Viewer",
                             quarvo::PromptStyle{});
            return;
        }
        m_services.SetShow(4, on);
        return;
    }
    const int flag = flagOf(item);
    if (flag >= 0) {
        m_services.SetShow(flag, on);
        return;
    }
    QTreeWidgetItem *parent = item->parent();
    const std::string name = item->text(0).toStdString();
    if (parent == m_sections) {
        if (auto *s = m_services.FindSection(name))
            s->visible = on;
    } else if (parent == m_isosurfaces) {
        if (auto *s = m_services.FindIsosurface(name))
            s->visible = on;
    } else if (parent == m_volumes) {
        if (auto *s = m_services.FindVolume(name))
            s->visible = on;
    } else if (parent == m_labels) {
        if (auto *s = m_services.FindLabel(name))
            s->visible = on;
    } else {
        return;
    }
    redraw();
}

void CPostprocessDlg::selectionChanged() {
    QTreeWidgetItem *item = m_tree->currentItem();
    QWidget *pane = m_panes->widget(0);
    if (item) {
        QTreeWidgetItem *parent = item->parent();
        const std::string name = item->text(0).toStdString();
        if (parent == m_sections) {
            if (auto *s = m_services.FindSection(name)) {
                m_sectionPane->fill(*s);
                pane = m_sectionPane;
            }
        } else if (parent == m_isosurfaces) {
            if (auto *s = m_services.FindIsosurface(name)) {
                m_isoPane->fill(*s);
                pane = m_isoPane;
            }
        } else if (parent == m_volumes) {
            if (auto *s = m_services.FindVolume(name)) {
                m_volumePane->fill(*s);
                pane = m_volumePane;
            }
        } else if (parent == m_labels) {
            if (auto *s = m_services.FindLabel(name)) {
                m_labelPane->fill(*s);
                pane = m_labelPane;
            }
        } else if (item == m_axes) {
            m_axesPane->fill();
            pane = m_axesPane;
        } else if (item == m_scalarBar) {
            m_scalarPane->fill();
            pane = m_scalarPane;
        } else if (item == m_electrodes) {
            m_electrodesPane->fill();
            pane = m_electrodesPane;
        } else if (item == m_sections) {
            m_contourPane->fill();
            pane = m_contourPane;
        }
    }
    m_panes->setCurrentWidget(pane);
}

void CPostprocessDlg::deleteSelected() {
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || !item->parent())
        return;
    QTreeWidgetItem *parent = item->parent();
    const std::string name = item->text(0).toStdString();
    bool removed = false;
    if (parent == m_sections)
        removed = m_services.RemoveSection(name);
    else if (parent == m_isosurfaces)
        removed = m_services.RemoveIsosurface(name);
    else if (parent == m_volumes)
        removed = m_services.RemoveVolume(name);
    else if (parent == m_labels)
        removed = m_services.RemoveLabel(name);
    if (!removed)
        return;
    delete item;
    redraw();
}

void CPostprocessDlg::addClicked(ItemKind kind) {
    std::string name;
    bool ok = false;
    {
        quarvo::BusyCursor busy;
        QApplication::restoreOverrideCursor(); // the dialog itself takes input
        switch (kind) {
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
            InsertLabelDialog dlg(m_services, m_prompt, this);
            ok = dlg.exec() == QDialog::Accepted;
            name = dlg.name();
            break;
        }
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (ok)
        AddItem(kind, name);
}

void CPostprocessDlg::ResetItems() {
    m_panes->setCurrentIndex(0);
    const std::pair<int, QTreeWidgetItem *> flags[] = {
        {4, m_scalarBar}, {3, m_electrodes}, {7, m_sections}, {10, m_isosurfaces}, {12, m_volumes}};
    for (const auto &[flag, item] : flags) {
        m_services.SetShow(flag, false);
        setChecked(item, false);
    }
    for (QTreeWidgetItem *cat : {m_sections, m_isosurfaces, m_volumes, m_labels})
        qDeleteAll(cat->takeChildren());
}

void CPostprocessDlg::SetDataRange(float minimum, float maximum) {
    m_dataMinimum = minimum;
    m_dataMaximum = maximum;
    m_dataMin->setText(fixed(minimum, 2));
    m_displayedMin->setText(fixed(minimum, 2));
    m_dataMax->setText(fixed(maximum, 2));
    m_displayedMax->setText(fixed(maximum, 2));
}

void CPostprocessDlg::ShowDisplayedRange(float minimum, float maximum) {
    m_dataMin->setText(fixed(m_dataMinimum, 2));
    m_displayedMin->setText(fixed(minimum, 2));
    m_dataMax->setText(fixed(m_dataMaximum, 2));
    m_displayedMax->setText(fixed(maximum, 2));
    m_services.SetRange(minimum, maximum);
}

std::pair<float, float> CPostprocessDlg::GetDisplayedRange() const {
    if (!m_services.GetActiveDocument())
        return {m_dataMinimum, m_dataMaximum};
    return m_services.GetRange();
}

void CPostprocessDlg::ApplyRangeBoxes() {
    const auto current = m_services.GetRange();
    const auto r = viewerscript::editedRange(boxNumber(m_displayedMin), boxNumber(m_displayedMax),
                                             m_services.GetColorScale(), current);
    ShowDisplayedRange(r.first, r.second);
    redraw();
}

void CPostprocessDlg::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // applied by the boxes; never closes the panel
    QDialog::keyPressEvent(event);
}

void CPostprocessDlg::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    setChecked(m_root, true);
    const std::pair<int, QTreeWidgetItem *> flags[] = {
        {7, m_sections}, {10, m_isosurfaces}, {3, m_electrodes}, {4, m_scalarBar},
        {5, m_axes},     {12, m_volumes},     {16, m_labels}};
    for (const auto &[flag, item] : flags)
        if (m_services.GetShow(flag))
            setChecked(item, true);
    selectionChanged();
}

void CPostprocessDlg::FlagChanged(int flag, bool on) {
    for (QTreeWidgetItem *item :
         {m_scalarBar, m_axes, m_electrodes, m_sections, m_isosurfaces, m_volumes, m_labels})
        if (flagOf(item) == flag && on)
            setChecked(item, true);
}

void CPostprocessDlg::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
}

// ---- Services ----

int CPostprocessDlg::CreateSection(const std::string &name, const Vec3f &origin, const Vec3f &normal,
                                   int mode, int opacity, bool showLines, bool showValues) {
    return m_services.AddSection(name, origin, normal, mode, opacity, showLines, showValues);
}
int CPostprocessDlg::CreateIsosurface(const std::string &name, float value, int opacity) {
    return m_services.AddIsosurface(name, value, opacity);
}
int CPostprocessDlg::CreateVolume(const std::string &name, float minimum, float maximum, int opacity) {
    return m_services.AddVolume(name, minimum, maximum, opacity);
}
int CPostprocessDlg::CreateLabel(const std::string &text, const Vec3f &position, std::uint32_t colour,
                                 int size) {
    return m_services.AddLabel(text, position, colour, size);
}

void CPostprocessDlg::SetSectionMode(const std::string &name, int mode) {
    if (auto *s = m_services.FindSection(name)) {
        s->mode = mode;
        redraw();
    }
}
void CPostprocessDlg::SetSectionPosition(const std::string &name, const std::string &axis, float value) {
    if (auto *s = m_services.FindSection(name)) {
        s->origin[axis == "x" ? 0 : axis == "y" ? 1 : 2] = value;
        redraw();
    }
}
bool CPostprocessDlg::GetSectionPlane(const std::string &name, Vec3f &normal, Vec3f &origin) const {
    auto *s = m_services.FindSection(name);
    if (!s)
        return false;
    normal = s->normal;
    origin = s->origin;
    return true;
}
void CPostprocessDlg::SetSectionPlane(const std::string &name, const Vec3f &normal, const Vec3f &origin) {
    if (auto *s = m_services.FindSection(name)) {
        s->normal = normal;
        s->origin = origin;
        redraw();
    }
}
void CPostprocessDlg::SetSectionOpacity(const std::string &name, int opacity) {
    if (auto *s = m_services.FindSection(name)) {
        s->opacity = opacity;
        redraw();
    }
}
void CPostprocessDlg::SetSectionShowLines(const std::string &name, bool on) {
    if (auto *s = m_services.FindSection(name)) {
        s->showLines = on;
        redraw();
    }
}
void CPostprocessDlg::SetSectionShowValues(const std::string &name, bool on) {
    if (auto *s = m_services.FindSection(name)) {
        s->showValues = on;
        redraw();
    }
}
std::string CPostprocessDlg::StepSection(const std::string &name, bool forward) {
    auto *s = m_services.FindSection(name);
    if (!s)
        return {};
    const auto result = viewerscript::stepSection(s->origin, s->normal, m_services.GetGridBounds(), forward);
    s->origin = result.origin;
    redraw();
    return result.text;
}
std::string CPostprocessDlg::TurnSection(const std::string &name, bool forward) {
    auto *s = m_services.FindSection(name);
    if (!s)
        return {};
    const auto result = viewerscript::turnSection(s->normal, forward);
    s->normal = result.normal;
    redraw();
    return result.text;
}
void CPostprocessDlg::RenameSelected(ItemKind kind, const std::string &name) {
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item->parent() != category(kind))
        return;
    const std::string old = item->text(0).toStdString();
    switch (kind) {
    case ItemKind::Section:
        if (auto *s = m_services.FindSection(old))
            s->name = name;
        break;
    case ItemKind::Isosurface:
        if (auto *s = m_services.FindIsosurface(old))
            s->name = name;
        break;
    case ItemKind::Volume:
        if (auto *s = m_services.FindVolume(old))
            s->name = name;
        break;
    case ItemKind::Label:
        if (auto *s = m_services.FindLabel(old))
            s->text = name;
        break;
    }
    m_filling = true;
    item->setText(0, QString::fromStdString(name));
    m_filling = false;
    if (kind == ItemKind::Label)
        redraw();
}
void CPostprocessDlg::SetIsosurfaceValue(const std::string &name, float value) {
    if (auto *s = m_services.FindIsosurface(name)) {
        s->value = value;
        redraw();
    }
}
void CPostprocessDlg::SetIsosurfaceOpacity(const std::string &name, int opacity) {
    if (auto *s = m_services.FindIsosurface(name)) {
        s->opacity = opacity;
        redraw();
    }
}
void CPostprocessDlg::SetSmoothIsosurfaces(bool on) {
    m_services.SetSmoothIsosurfaces(on);
    redraw();
}
void CPostprocessDlg::SetVolumeRange(const std::string &name, float minimum, float maximum) {
    if (auto *s = m_services.FindVolume(name)) {
        s->minimum = minimum;
        s->maximum = maximum;
        redraw();
    }
}
void CPostprocessDlg::SetVolumeOpacity(const std::string &name, int opacity) {
    if (auto *s = m_services.FindVolume(name)) {
        s->opacity = opacity;
        redraw();
    }
}
void CPostprocessDlg::SetLabelPosition(const std::string &text, const Vec3f &position) {
    if (auto *s = m_services.FindLabel(text)) {
        s->position = position;
        redraw();
    }
}
void CPostprocessDlg::SetLabelColor(const std::string &text, std::uint32_t colour) {
    if (auto *s = m_services.FindLabel(text)) {
        s->color = colour;
        redraw();
    }
}
void CPostprocessDlg::SetLabelSize(const std::string &text, int size) {
    if (auto *s = m_services.FindLabel(text)) {
        s->size = size;
        redraw();
    }
}
void CPostprocessDlg::SetColorScale(int scale) {
    m_services.SetColorScale(
        viewerscript::chosenColourScale(scale, m_services.GetColorScale(), m_services.GetRange()));
}
void CPostprocessDlg::RenameScalarArray(const std::string &name) {
    m_services.RenameCurrentArray(name);
}
