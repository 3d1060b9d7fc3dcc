#include "viewer/ui/insertdialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/prompt.h"
#include "platform/qt/busycursor.h"
#include "viewer/ui/panes.h"

using viewerscript::Direction;

namespace {

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &text = {}) {
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

void say(quarvo::Prompt &prompt, const char *text) {
    prompt.message(text, "Quarvo Viewer", quarvo::PromptStyle{});
}

// OK and Cancel; OK runs the dialog's own check.
template <class Dialog> void addButtons(Dialog *dialog, QLayout *layout) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->okPressed(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The answer of a list to an insertion: added closes the dialog, a name in use keeps it open, a full
// list or missing data close it as cancelled, each with its message.
void finish(QDialog &dialog, quarvo::Prompt &prompt, int code, const char *full, const char *inUse) {
    if (code == 100) {
        dialog.accept();
        return;
    }
    if (code == 400) {
        say(prompt, inUse);
        return;
    }
    if (code == 300 && full)
        say(prompt, full);
    else if (code == 500)
        say(prompt, "It is necessary to load some data first.");
    dialog.reject();
}

} // namespace

// ---- Section ----

InsertSectionDialog::InsertSectionDialog(CPostprocessDlg &panel) : QDialog(&panel), m_panel(panel) {
    setObjectName("insertSection");
    setWindowTitle("Insert section");
    auto &s = panel.services();
    const auto b = s.GetGridBounds();
    m_centre = {(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2};
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    layout->addLayout(top);
    m_name = lineEdit(
        this, "name",
        QString::fromStdString(viewerscript::defaultItemName(
            "sez", s.GetSectionCount(), [&s](const std::string &n) { return s.SectionNameInUse(n); })));
    top->addWidget(new QLabel("Name"), 0, 0);
    top->addWidget(m_name, 0, 1, 1, 3);
    auto *dirBox = new QGroupBox("Direction", this);
    auto *dl = new QVBoxLayout(dirBox);
    const char *names[5] = {"xy", "yz", "xz", "vertical", "any"};
    const char *texts[5] = {"XY", "YZ", "XZ", "Vertical", "Any"};
    for (int i = 0; i < 5; ++i) {
        m_dir[i] = new QRadioButton(texts[i], dirBox);
        m_dir[i]->setObjectName(names[i]);
        dl->addWidget(m_dir[i]);
        connect(m_dir[i], &QRadioButton::clicked, this,
                [this, i] { chooseDirection(static_cast<Direction>(i)); });
    }
    top->addWidget(dirBox, 1, 0, 1, 2);
    auto *posBox = new QGroupBox("Position", this);
    auto *pl = new QVBoxLayout(posBox);
    m_axisGroup = new QWidget(posBox);
    auto *al = new QHBoxLayout(m_axisGroup);
    m_axis = new QLabel("z", m_axisGroup);
    m_axis->setObjectName("axis");
    m_position = lineEdit(m_axisGroup, "position", fixed(m_centre[2], 4));
    al->addWidget(m_axis);
    al->addWidget(m_position);
    m_verticalGroup = new QWidget(posBox);
    auto *vl = new QGridLayout(m_verticalGroup);
    m_vx = lineEdit(m_verticalGroup, "verticalX", fixed(m_centre[0], 4));
    m_vy = lineEdit(m_verticalGroup, "verticalY", fixed(m_centre[1], 4));
    m_angle = lineEdit(m_verticalGroup, "angle", "45");
    vl->addWidget(new QLabel("x"), 0, 0);
    vl->addWidget(m_vx, 0, 1);
    vl->addWidget(new QLabel("y"), 1, 0);
    vl->addWidget(m_vy, 1, 1);
    vl->addWidget(new QLabel("angle"), 2, 0);
    vl->addWidget(m_angle, 2, 1);
    m_anyGroup = new QWidget(posBox);
    auto *yl = new QGridLayout(m_anyGroup);
    const char *anyNames[6] = {"anyX", "anyY", "anyZ", "anyNx", "anyNy", "anyNz"};
    const char *anyTexts[6] = {"x", "y", "z", "nx", "ny", "nz"};
    for (int i = 0; i < 6; ++i) {
        m_any[i] =
            lineEdit(m_anyGroup, anyNames[i], i < 3 ? fixed(m_centre[static_cast<std::size_t>(i)], 4) : "1");
        yl->addWidget(new QLabel(anyTexts[i]), i % 3, (i / 3) * 2);
        yl->addWidget(m_any[i], i % 3, (i / 3) * 2 + 1);
    }
    pl->addWidget(m_axisGroup);
    pl->addWidget(m_verticalGroup);
    pl->addWidget(m_anyGroup);
    top->addWidget(posBox, 1, 2, 1, 2);
    auto *linesBox = new QGroupBox("Contour lines", this);
    auto *ll = new QHBoxLayout(linesBox);
    m_lines = new QCheckBox("Show lines", linesBox);
    m_lines->setObjectName("showLines");
    m_values = new QCheckBox("Show values", linesBox);
    m_values->setObjectName("showValues");
    ll->addWidget(m_lines);
    ll->addWidget(m_values);
    layout->addWidget(linesBox);
    auto *bottom = new QHBoxLayout;
    auto *clipBox = new QGroupBox("Clipping", this);
    auto *cl = new QHBoxLayout(clipBox);
    m_on = new QRadioButton("On", clipBox);
    m_on->setObjectName("clipOn");
    m_off = new QRadioButton("Off", clipBox);
    m_off->setObjectName("clipOff");
    cl->addWidget(m_on);
    cl->addWidget(m_off);
    auto *modeBox = new QGroupBox("Mode", this);
    auto *ml = new QHBoxLayout(modeBox);
    m_mode = new QComboBox(modeBox);
    m_mode->setObjectName("mode");
    m_mode->addItems({"Contours", "Cell scalars", "Node scalars"});
    ml->addWidget(m_mode);
    bottom->addWidget(clipBox);
    bottom->addWidget(modeBox);
    layout->addLayout(bottom);
    addButtons(this, layout);

    m_dir[0]->setChecked(true);
    m_on->setChecked(true);
    m_lines->setChecked(true);
    chooseDirection(Direction::XY);
    connect(m_values, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            m_lines->setChecked(true);
    });
    connect(m_lines, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            m_values->setChecked(false);
    });
}

std::string InsertSectionDialog::name() const {
    return m_name->text().toStdString();
}

void InsertSectionDialog::chooseDirection(Direction d) {
    m_dir[static_cast<int>(d)]->setChecked(true);
    const bool axis = d == Direction::XY || d == Direction::YZ || d == Direction::XZ;
    m_axisGroup->setVisible(axis);
    m_verticalGroup->setVisible(d == Direction::Vertical);
    m_anyGroup->setVisible(d == Direction::Any);
    if (axis) {
        const int a = d == Direction::XY ? 2 : d == Direction::YZ ? 0 : 1;
        m_axis->setText(QString("xyz"[a]));
        m_position->setText(fixed(m_centre[static_cast<std::size_t>(a)], 4));
    }
}

void InsertSectionDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (m_name->text().isEmpty()) {
        say(m_panel.prompt(), "It is necessary to insert a name.");
        return;
    }
    Direction d = Direction::XY;
    for (int i = 0; i < 5; ++i)
        if (m_dir[i]->isChecked())
            d = static_cast<Direction>(i);
    std::vector<float> fields;
    if (d == Direction::Vertical)
        fields = {boxNumber(m_vx), boxNumber(m_vy), boxNumber(m_angle)};
    else if (d == Direction::Any)
        for (QLineEdit *e : m_any)
            fields.push_back(boxNumber(e));
    else
        fields = {boxNumber(m_position)};
    const auto plane = viewerscript::insertSectionPlane(d, m_centre, fields);
    const int mode = viewerscript::sectionMode(m_mode->currentText().toStdString(), m_on->isChecked());
    const int code = m_panel.CreateSection(name(), plane.origin, plane.normal, mode, 10, m_lines->isChecked(),
                                           m_values->isChecked());
    finish(*this, m_panel.prompt(), code, nullptr, "This name is already in use.");
}

// ---- Iso-surface ----

InsertIsosurfaceDialog::InsertIsosurfaceDialog(CPostprocessDlg &panel) : QDialog(&panel), m_panel(panel) {
    setObjectName("insertIsosurface");
    setWindowTitle("Insert iso-surface");
    auto &s = panel.services();
    auto *layout = new QGridLayout(this);
    m_name = lineEdit(
        this, "name",
        QString::fromStdString(viewerscript::defaultItemName(
            "iso", s.GetIsosurfaceCount(), [&s](const std::string &n) { return s.FindIsosurface(n); })));
    const auto r = panel.GetDisplayedRange();
    m_value = lineEdit(this, "value", fixed((r.first + r.second) / 2, 4));
    layout->addWidget(new QLabel("Name"), 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(new QLabel("Iso-value"), 1, 0);
    layout->addWidget(m_value, 1, 1);
    auto *box = new QVBoxLayout;
    layout->addLayout(box, 2, 0, 1, 2);
    addButtons(this, box);
}

std::string InsertIsosurfaceDialog::name() const {
    return m_name->text().toStdString();
}

void InsertIsosurfaceDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (m_name->text().isEmpty()) {
        say(m_panel.prompt(), "It is necessary to insert a name.");
        return;
    }
    const int code = m_panel.CreateIsosurface(name(), boxNumber(m_value), 10);
    finish(*this, m_panel.prompt(), code, "It is not possible to add a new iso-surface.",
           "This name is already in use.");
}

// ---- Volume ----

InsertVolumeDialog::InsertVolumeDialog(CPostprocessDlg &panel) : QDialog(&panel), m_panel(panel) {
    setObjectName("insertVolume");
    setWindowTitle("Insert volume");
    auto &s = panel.services();
    auto *layout = new QGridLayout(this);
    m_name = lineEdit(
        this, "name",
        QString::fromStdString(viewerscript::defaultItemName(
            "vol", s.GetVolumeCount(), [&s](const std::string &n) { return s.VolumeNameInUse(n); })));
    const auto r = panel.GetDisplayedRange();
    m_min = lineEdit(this, "minimum", fixed(r.first, 4));
    m_max = lineEdit(this, "maximum", fixed(r.second, 4));
    layout->addWidget(new QLabel("Name"), 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(new QLabel("Min"), 1, 0);
    layout->addWidget(m_min, 1, 1);
    layout->addWidget(new QLabel("Max"), 2, 0);
    layout->addWidget(m_max, 2, 1);
    auto *box = new QVBoxLayout;
    layout->addLayout(box, 3, 0, 1, 2);
    addButtons(this, box);
}

std::string InsertVolumeDialog::name() const {
    return m_name->text().toStdString();
}

void InsertVolumeDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (m_name->text().isEmpty()) {
        say(m_panel.prompt(), "It is necessary to insert a name.");
        return;
    }
    const int code = m_panel.CreateVolume(name(), boxNumber(m_min), boxNumber(m_max), 10);
    finish(*this, m_panel.prompt(), code, "It is not possible to add a new volume.",
           "This name is already in use.");
}

// ---- Label ----

InsertLabelDialog::InsertLabelDialog(CFrameServices &services, quarvo::Prompt &prompt, QWidget *parent,
                                     std::optional<Vec3f> electrode)
    : QDialog(parent), m_services(services), m_prompt(prompt), m_electrode(electrode.has_value()) {
    setObjectName("insertLabel");
    setWindowTitle("Insert label");
    auto *layout = new QGridLayout(this);
    m_text = lineEdit(this, "text",
                      QString::fromStdString(viewerscript::defaultItemName(
                          "label", services.GetLabelCount(),
                          [&services](const std::string &n) { return services.LabelNameInUse(n); })));
    layout->addWidget(new QLabel("Label"), 0, 0);
    layout->addWidget(m_text, 0, 1);
    const Vec3f start = electrode.value_or(Vec3f{0, 0, 0});
    const char *names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        m_xyz[i] = lineEdit(this, names[i], fixed(start[static_cast<std::size_t>(i)], 4));
        layout->addWidget(new QLabel(names[i]), 1 + i, 0);
        layout->addWidget(m_xyz[i], 1 + i, 1);
    }
    auto *colour = new QPushButton("Select color", this);
    colour->setObjectName("selectColor");
    colour->setAutoDefault(false);
    layout->addWidget(colour, 4, 0, 1, 2);
    connect(colour, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(
            QColor(m_colour & 0xFF, (m_colour >> 8) & 0xFF, (m_colour >> 16) & 0xFF), this);
        if (c.isValid())
            m_colour = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
                       (static_cast<std::uint32_t>(c.blue()) << 16);
    });
    m_size = new QSlider(Qt::Horizontal, this);
    m_size->setObjectName("size");
    m_size->setRange(0, 10);
    m_size->setTickInterval(5);
    m_size->setTickPosition(QSlider::TicksBelow);
    m_size->setValue(5);
    layout->addWidget(new QLabel("Size"), 5, 0);
    layout->addWidget(m_size, 5, 1);
    auto *box = new QVBoxLayout;
    layout->addLayout(box, 6, 0, 1, 2);
    addButtons(this, box);
}

std::string InsertLabelDialog::name() const {
    return m_text->text().toStdString();
}

void InsertLabelDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (m_text->text().isEmpty()) {
        say(m_prompt, "It is necessary to insert a label.");
        return;
    }
    if (m_electrode) {
        m_services.SetSelectedElectrodeColor(m_colour);
        m_services.RedrawView();
    }
    const int code = m_services.AddLabel(
        name(), {boxNumber(m_xyz[0]), boxNumber(m_xyz[1]), boxNumber(m_xyz[2])}, m_colour, m_size->value());
    finish(*this, m_prompt, code, "It is not possible to add a new label.", "This label is already in use.");
}
