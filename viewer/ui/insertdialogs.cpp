/*
 * Builds the dialogs that add a section, an iso-surface, a volume or a label to the scene. Each
 * constructor proposes a name and starting values taken from the current data, and addButtons
 * wires OK to that dialog's okPressed. There an empty name is refused with a message, the boxes
 * are read, and the item is handed to the panel or the frame services. The ItemResult that comes
 * back goes to finish, which alone decides whether the dialog closes as accepted, closes as
 * cancelled or stays open for another name.
 */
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

using panellogic::Direction;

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
    // OK calls okPressed on the concrete dialog type instead of accept(), so every dialog passed
    // here must have that method, and closing is left to finish.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->okPressed(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The answer of a list to an insertion: added closes the dialog, a name in use keeps it open, a full
// list or missing data close it as cancelled, each with its message.
void finish(QDialog &dialog, quarvo::Prompt &prompt, ItemResult result, const char *full, const char *inUse) {
    if (result == ItemResult::Done) {
        dialog.accept();
        return;
    }
    // Returns without closing, so the user can change the name and press OK again with the other
    // entries intact.
    if (result == ItemResult::NameInUse) {
        say(prompt, inUse);
        return;
    }
    // A null text for a full list means that the caller wants no message; the dialog is still
    // closed as cancelled below.
    if (result == ItemResult::ListFull && full)
        say(prompt, full);
    else if (result == ItemResult::NoData)
        say(prompt, "It is necessary to load some data first.");
    dialog.reject();
}

} // namespace

// ---- Section ----

InsertSectionDialog::InsertSectionDialog(PanelHost &panel) : QDialog(&panel.widget()), panel_(panel) {
    setObjectName("insertSection");
    setWindowTitle("Insert section");
    auto &s = panel.services();
    // The bounds are a minimum and a maximum for x, then y, then z, and the centre is the middle
    // of each pair: 0, 10, -4, 4, -20, 0 gives 5, 0, -10. It supplies the starting positions here
    // and in chooseDirection, and is passed on by okPressed.
    const auto b = s.getGridBounds();
    centre_ = {(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2};
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    layout->addLayout(top);
    // The proposal is made from a prefix, the number of sections and a test for names already
    // taken. The lambda holds a reference to the services and is meant for this call only.
    name_ = lineEdit(
        this, "name",
        QString::fromStdString(panellogic::defaultItemName(
            "sez", s.getSectionCount(), [&s](const std::string &n) { return s.sectionNameInUse(n); })));
    top->addWidget(new QLabel("Name"), 0, 0);
    top->addWidget(name_, 0, 1, 1, 3);
    auto *dirBox = new QGroupBox("Direction", this);
    auto *dl = new QVBoxLayout(dirBox);
    // Button i is cast to and from Direction, here, in chooseDirection and in okPressed, so both
    // arrays must follow the order of the enum.
    const char *names[5] = {"xy", "yz", "xz", "vertical", "any"};
    const char *texts[5] = {"XY", "YZ", "XZ", "Vertical", "Any"};
    for (int i = 0; i < 5; ++i) {
        dir_[i] = new QRadioButton(texts[i], dirBox);
        dir_[i]->setObjectName(names[i]);
        dl->addWidget(dir_[i]);
        // Connected to clicked, which setChecked does not emit, so chooseDirection can check a
        // button without calling itself again.
        connect(dir_[i], &QRadioButton::clicked, this,
                [this, i] { chooseDirection(static_cast<Direction>(i)); });
    }
    top->addWidget(dirBox, 1, 0, 1, 2);
    auto *posBox = new QGroupBox("Position", this);
    auto *pl = new QVBoxLayout(posBox);
    // Three groups of boxes share the position area: one coordinate along an axis, a vertical
    // plane by x, y and angle, or a free plane by point and normal. chooseDirection shows one of
    // them at a time.
    axisGroup_ = new QWidget(posBox);
    auto *al = new QHBoxLayout(axisGroup_);
    axis_ = new QLabel("z", axisGroup_);
    axis_->setObjectName("axis");
    position_ = lineEdit(axisGroup_, "position", fixed(centre_[2], 4));
    al->addWidget(axis_);
    al->addWidget(position_);
    verticalGroup_ = new QWidget(posBox);
    auto *vl = new QGridLayout(verticalGroup_);
    vx_ = lineEdit(verticalGroup_, "verticalX", fixed(centre_[0], 4));
    vy_ = lineEdit(verticalGroup_, "verticalY", fixed(centre_[1], 4));
    angle_ = lineEdit(verticalGroup_, "angle", "45");
    vl->addWidget(new QLabel("x"), 0, 0);
    vl->addWidget(vx_, 0, 1);
    vl->addWidget(new QLabel("y"), 1, 0);
    vl->addWidget(vy_, 1, 1);
    vl->addWidget(new QLabel("angle"), 2, 0);
    vl->addWidget(angle_, 2, 1);
    anyGroup_ = new QWidget(posBox);
    auto *yl = new QGridLayout(anyGroup_);
    const char *anyNames[6] = {"anyX", "anyY", "anyZ", "anyNx", "anyNy", "anyNz"};
    const char *anyTexts[6] = {"x", "y", "z", "nx", "ny", "nz"};
    // The first three boxes are the point, starting at the centre, and the last three the normal,
    // starting at 1, 1, 1. They fill two columns of label and box pairs: i = 4 (ny) goes to row 1,
    // with its label in column 2 and its box in column 3.
    for (int i = 0; i < 6; ++i) {
        any_[i] =
            lineEdit(anyGroup_, anyNames[i], i < 3 ? fixed(centre_[static_cast<std::size_t>(i)], 4) : "1");
        yl->addWidget(new QLabel(anyTexts[i]), i % 3, (i / 3) * 2);
        yl->addWidget(any_[i], i % 3, (i / 3) * 2 + 1);
    }
    pl->addWidget(axisGroup_);
    pl->addWidget(verticalGroup_);
    pl->addWidget(anyGroup_);
    top->addWidget(posBox, 1, 2, 1, 2);
    auto *linesBox = new QGroupBox("Contour lines", this);
    auto *ll = new QHBoxLayout(linesBox);
    lines_ = new QCheckBox("Show lines", linesBox);
    lines_->setObjectName("showLines");
    values_ = new QCheckBox("Show values", linesBox);
    values_->setObjectName("showValues");
    ll->addWidget(lines_);
    ll->addWidget(values_);
    layout->addWidget(linesBox);
    auto *bottom = new QHBoxLayout;
    auto *clipBox = new QGroupBox("Clipping", this);
    auto *cl = new QHBoxLayout(clipBox);
    on_ = new QRadioButton("On", clipBox);
    on_->setObjectName("clipOn");
    off_ = new QRadioButton("Off", clipBox);
    off_->setObjectName("clipOff");
    cl->addWidget(on_);
    cl->addWidget(off_);
    auto *modeBox = new QGroupBox("Mode", this);
    auto *ml = new QHBoxLayout(modeBox);
    mode_ = new QComboBox(modeBox);
    mode_->setObjectName("mode");
    // okPressed passes the chosen text itself to panellogic::sectionMode, so these strings are
    // more than captions and must stay in step with that function.
    mode_->addItems({"Contours", "Cell scalars", "Node scalars"});
    ml->addWidget(mode_);
    bottom->addWidget(clipBox);
    bottom->addWidget(modeBox);
    layout->addLayout(bottom);
    addButtons(this, layout);

    dir_[0]->setChecked(true);
    on_->setChecked(true);
    lines_->setChecked(true);
    // Called once the three groups exist, so that only the axis group is visible when the dialog
    // opens.
    chooseDirection(Direction::XY);
    // Values are shown only along with lines: ticking the values ticks the lines, and the handler
    // below clears the values when the lines are unticked. Neither handler sets off the other,
    // since setChecked does not emit clicked.
    connect(values_, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            lines_->setChecked(true);
    });
    connect(lines_, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            values_->setChecked(false);
    });
}

std::string InsertSectionDialog::name() const {
    return name_->text().toStdString();
}

// Also checks the matching radio button, so it gives the same state whether it is called from a
// click or directly from code.
void InsertSectionDialog::chooseDirection(Direction d) {
    dir_[static_cast<int>(d)]->setChecked(true);
    const bool axis = d == Direction::XY || d == Direction::YZ || d == Direction::XZ;
    axisGroup_->setVisible(axis);
    verticalGroup_->setVisible(d == Direction::Vertical);
    anyGroup_->setVisible(d == Direction::Any);
    if (axis) {
        // The index of the axis at right angles to the plane: 2 (z) for XY, 0 (x) for YZ and 1 (y)
        // for XZ. The label and the starting position follow it, so choosing an axis direction
        // again replaces a typed position with the centre.
        const int a = d == Direction::XY ? 2 : d == Direction::YZ ? 0 : 1;
        axis_->setText(QString("xyz"[a]));
        position_->setText(fixed(centre_[static_cast<std::size_t>(a)], 4));
    }
}

void InsertSectionDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (name_->text().isEmpty()) {
        say(panel_.prompt(), "It is necessary to insert a name.");
        return;
    }
    // The radio buttons exclude each other, so the loop finds the one that is checked; XY is only
    // the initial value.
    Direction d = Direction::XY;
    for (int i = 0; i < 5; ++i)
        if (dir_[i]->isChecked())
            d = static_cast<Direction>(i);
    // The number and order of the fields depend on the direction: x, y and angle for a vertical
    // plane, the point and then the normal for a free one, and a single position for an axis
    // plane. insertSectionPlane receives them with the direction, so both sides must agree on this
    // layout.
    std::vector<float> fields;
    if (d == Direction::Vertical)
        fields = {boxNumber(vx_), boxNumber(vy_), boxNumber(angle_)};
    else if (d == Direction::Any)
        for (QLineEdit *e : any_)
            fields.push_back(boxNumber(e));
    else
        fields = {boxNumber(position_)};
    const auto plane = panellogic::insertSectionPlane(d, centre_, fields);
    // The list entry and the clipping button together select one SectionMode.
    const SectionMode mode = panellogic::sectionMode(mode_->currentText().toStdString(), on_->isChecked());
    // The braces fill the section by position: name, origin, normal, mode, opacity, lines, values.
    // A new section starts at opacity 10, the top of the scale.
    const ItemResult result = panel_.createSection(
        {name(), plane.origin, plane.normal, mode, 10, lines_->isChecked(), values_->isChecked()});
    // No text is given for a full list, so that answer would close the dialog without a message.
    finish(*this, panel_.prompt(), result, nullptr, "This name is already in use.");
}

// ---- Iso-surface ----

InsertIsosurfaceDialog::InsertIsosurfaceDialog(PanelHost &panel) : QDialog(&panel.widget()), panel_(panel) {
    setObjectName("insertIsosurface");
    setWindowTitle("Insert iso-surface");
    auto &s = panel.services();
    auto *layout = new QGridLayout(this);
    // The answer of findIsosurface serves as the test for a name already in use.
    name_ = lineEdit(
        this, "name",
        QString::fromStdString(panellogic::defaultItemName(
            "iso", s.getIsosurfaceCount(), [&s](const std::string &n) { return s.findIsosurface(n); })));
    // The iso-value starts in the middle of the range on display, so a range of 10 to 30 proposes
    // 20.
    const auto r = panel.getDisplayedRange();
    value_ = lineEdit(this, "value", significant((r.first + r.second) / 2, 4));
    layout->addWidget(new QLabel("Name"), 0, 0);
    layout->addWidget(name_, 0, 1);
    layout->addWidget(new QLabel("Iso-value"), 1, 0);
    layout->addWidget(value_, 1, 1);
    auto *box = new QVBoxLayout;
    layout->addLayout(box, 2, 0, 1, 2);
    addButtons(this, box);
}

std::string InsertIsosurfaceDialog::name() const {
    return name_->text().toStdString();
}

// The name is the only entry checked here; whether it is free is decided by createIsosurface,
// whose answer finish turns into a message or a closed dialog.
void InsertIsosurfaceDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (name_->text().isEmpty()) {
        say(panel_.prompt(), "It is necessary to insert a name.");
        return;
    }
    const ItemResult result = panel_.createIsosurface(name(), boxNumber(value_), 10);
    finish(*this, panel_.prompt(), result, "It is not possible to add a new iso-surface.",
           "This name is already in use.");
}

// ---- Volume ----

InsertVolumeDialog::InsertVolumeDialog(PanelHost &panel) : QDialog(&panel.widget()), panel_(panel) {
    setObjectName("insertVolume");
    setWindowTitle("Insert volume");
    auto &s = panel.services();
    auto *layout = new QGridLayout(this);
    name_ = lineEdit(
        this, "name",
        QString::fromStdString(panellogic::defaultItemName(
            "vol", s.getVolumeCount(), [&s](const std::string &n) { return s.volumeNameInUse(n); })));
    // The volume starts with the whole range on display, its two ends in the two boxes.
    const auto r = panel.getDisplayedRange();
    min_ = lineEdit(this, "minimum", significant(r.first, 4));
    max_ = lineEdit(this, "maximum", significant(r.second, 4));
    layout->addWidget(new QLabel("Name"), 0, 0);
    layout->addWidget(name_, 0, 1);
    layout->addWidget(new QLabel("Min"), 1, 0);
    layout->addWidget(min_, 1, 1);
    layout->addWidget(new QLabel("Max"), 2, 0);
    layout->addWidget(max_, 2, 1);
    auto *box = new QVBoxLayout;
    layout->addLayout(box, 3, 0, 1, 2);
    addButtons(this, box);
}

std::string InsertVolumeDialog::name() const {
    return name_->text().toStdString();
}

// Follows the same steps as for an iso-surface, with two limits in place of one value. A name in
// use keeps the dialog open, while a full list closes it.
void InsertVolumeDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (name_->text().isEmpty()) {
        say(panel_.prompt(), "It is necessary to insert a name.");
        return;
    }
    const ItemResult result = panel_.createVolume(name(), boxNumber(min_), boxNumber(max_), 10);
    finish(*this, panel_.prompt(), result, "It is not possible to add a new volume.",
           "This name is already in use.");
}

// ---- Label ----

InsertLabelDialog::InsertLabelDialog(FrameServices &services, quarvo::Prompt &prompt, QWidget *parent,
                                     std::optional<Vec3f> electrode)
    : QDialog(parent), services_(services), prompt_(prompt), electrode_(electrode.has_value()) {
    // The optional electrode position decides two things: the coordinates start there instead of
    // at 0, 0, 0, and electrode_ remembers that one was given, so that okPressed also colours the
    // selected electrode.
    setObjectName("insertLabel");
    setWindowTitle("Insert label");
    auto *layout = new QGridLayout(this);
    text_ = lineEdit(this, "text",
                     QString::fromStdString(panellogic::defaultItemName(
                         "label", services.getLabelCount(),
                         [&services](const std::string &n) { return services.labelNameInUse(n); })));
    layout->addWidget(new QLabel("Label"), 0, 0);
    layout->addWidget(text_, 0, 1);
    const Vec3f start = electrode.value_or(Vec3f{0, 0, 0});
    const char *names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        xyz_[i] = lineEdit(this, names[i], fixed(start[static_cast<std::size_t>(i)], 4));
        layout->addWidget(new QLabel(names[i]), 1 + i, 0);
        layout->addWidget(xyz_[i], 1 + i, 1);
    }
    auto *colour = new QPushButton("Select color", this);
    colour->setObjectName("selectColor");
    // Keeps Enter for OK, since an auto-default button could take it.
    colour->setAutoDefault(false);
    layout->addWidget(colour, 4, 0, 1, 2);
    // colour_ holds red in its lowest byte, then green, then blue, so 0x00336699 opens the colour
    // dialog at 153, 102, 51. The result is packed again in the same order. A cancelled colour
    // dialog returns an invalid colour, and colour_ then keeps its value.
    connect(colour, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(
            QColor(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF), this);
        if (c.isValid())
            colour_ = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
                      (static_cast<std::uint32_t>(c.blue()) << 16);
    });
    // The size runs from 0 to 10 and starts at 5, the same default as in ScriptLabel.
    size_ = new QSlider(Qt::Horizontal, this);
    size_->setObjectName("size");
    size_->setRange(0, 10);
    size_->setTickInterval(5);
    size_->setTickPosition(QSlider::TicksBelow);
    size_->setValue(5);
    layout->addWidget(new QLabel("Size"), 5, 0);
    layout->addWidget(size_, 5, 1);
    auto *box = new QVBoxLayout;
    layout->addLayout(box, 6, 0, 1, 2);
    addButtons(this, box);
}

std::string InsertLabelDialog::name() const {
    return text_->text().toStdString();
}

void InsertLabelDialog::okPressed() {
    quarvo::BusyCursor busy;
    if (text_->text().isEmpty()) {
        say(prompt_, "It is necessary to insert a label.");
        return;
    }
    // The electrode is coloured and the view redrawn before the label is added, so this does not
    // depend on the answer of addLabel.
    if (electrode_) {
        services_.setSelectedElectrodeColor(colour_);
        services_.redrawView();
    }
    // The label takes its position from the boxes, so coordinates edited by the user count even
    // when the dialog started from an electrode.
    const ItemResult result = services_.addLabel(
        name(), {boxNumber(xyz_[0]), boxNumber(xyz_[1]), boxNumber(xyz_[2])}, colour_, size_->value());
    finish(*this, prompt_, result, "It is not possible to add a new label.", "This label is already in use.");
}
