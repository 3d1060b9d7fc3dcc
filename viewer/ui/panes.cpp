/*
 * Builds the property forms of the post-process panel and turns what the user does in them into
 * calls on the panel or on the frame services. Data takes two paths: fill() loads the controls
 * from an item or from the services, and signal handlers read the controls and send the edit at
 * once. The handlers use signals that Qt raises for user actions, so fill() sends nothing back;
 * the contour list, whose change signal also fires for code, is filled with its signals blocked.
 * Edits of an item are addressed by the text in the pane's own name box, so fill() must run before
 * an edit can reach the right item.
 */
#include "viewer/ui/panes.h"

#include <functional>
#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/qt/busycursor.h"

using panellogic::Direction;

// Narrows the parsed double to float, the type the panel's setters take. AxesPane::read() calls
// leadingNumber directly for the steps, which keeps them in double.
float boxNumber(const QLineEdit *edit) {
    return static_cast<float>(viewerscript::leadingNumber(edit->text().toStdString()));
}

// The formatting itself is left to panellogic, which knows nothing of Qt strings. The panes ask
// for four decimals in positions, normals and values, and for none in the angle of a vertical
// section.
QString fixed(double value, int decimals) {
    return QString::fromStdString(panellogic::formatFixed(value, decimals));
}

QString significant(double value, int decimals) {
    return QString::fromStdString(panellogic::formatSignificant(value, decimals));
}

namespace {

// Colours travel as one integer with red in the lowest byte, then green, then blue: 0x0000FF is
// pure red and 0xFF0000 pure blue. QRgb orders its bytes the other way round, so the value must
// not be handed to QColor directly.
QColor toQColor(std::uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
// The inverse of toQColor. The alpha of the picked colour is dropped, and the top byte stays zero.
std::uint32_t fromQColor(const QColor &c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// Radio buttons that share a parent exclude each other by default, so the parent passed here
// decides which buttons form one choice.
QRadioButton *radio(QWidget *parent, const char *name, const QString &text) {
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

// Qt reports Enter as the end of editing too; a box whose Enter does something else than leaving
// it gets each action once: `enter` on Enter, `left` when it loses the focus.
void onEnterAndFocusLoss(QLineEdit *box, QObject *context, std::function<void()> enter,
                         std::function<void()> left) {
    // Both handlers must see the same flag, and it has to live on after this function returns,
    // hence the shared pointer captured by each.
    auto entered = std::make_shared<bool>(false);
    QObject::connect(box, &QLineEdit::returnPressed, context, [entered, enter] {
        *entered = true;
        enter();
    });
    // On Enter, returnPressed comes first and raises the flag, and the editingFinished that
    // follows only clears it. If the user then tabs away, the next editingFinished finds the flag
    // down and runs `left`. Without the reset, that later loss of focus would be swallowed.
    QObject::connect(box, &QLineEdit::editingFinished, context, [entered, left] {
        if (*entered) {
            *entered = false;
            return;
        }
        left();
    });
}

// The row of the "Mode" list that shows a section mode.
int modeRow(SectionMode mode) {
    // The row numbers follow the order of the texts that SectionPane adds to its list, so both
    // must change together. The two contour modes share row 0, and the clipping buttons tell them
    // apart.
    switch (mode) {
    case SectionMode::CellScalars:
        return 1;
    case SectionMode::NodeScalars:
        return 2;
    case SectionMode::ContoursClipped:
    case SectionMode::ContoursUnclipped:
        break;
    }
    return 0;
}

} // namespace

// Derived constructors create their controls as children of the pane and place them in grid_; the
// layout then moves them into the titled group box. The outer margins are zero so that the box
// fills the whole pane.
Pane::Pane(PanelHost &panel, const char *name, const QString &title)
    : QWidget(&panel.widget()), panel_(panel) {
    setObjectName(name);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(title, this);
    outer->addWidget(box);
    grid_ = new QGridLayout(box);
}

// Qt hands a key to the parent when the focused control leaves it unused, so this sees what the
// boxes let through. Accepting a key stops it here; otherwise it would reach the dialog, where
// QDialog answers Enter by pressing its default button. Other keys, such as Escape, still travel
// on.
void Pane::keyPressEvent(QKeyEvent *event) {
    // Enter was applied by the box itself; neither Enter nor the side arrows go further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Left ||
        event->key() == Qt::Key_Right) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The object name lets a control be found by name. Names such as "name" and "opacity" recur in
// several panes, so a lookup has to start from the pane and not from the whole panel.
QLineEdit *Pane::edit(const char *name) {
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
}

// Opacity and size share the scale 0 to 10. The tick interval of 5 puts marks at 0, 5 and 10, and
// a starting position outside the range would be pulled to its nearer end.
QSlider *Pane::slider(const char *name, int position) {
    auto *s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(name);
    s->setRange(0, 10);
    s->setTickInterval(5);
    s->setTickPosition(QSlider::TicksBelow);
    s->setValue(position);
    return s;
}

// Wraps the slider and a row of captions in one widget, which the caller must place in the grid
// instead of the slider itself. Adding the slider to the column makes it a child of that wrapper.
QWidget *Pane::withSizeCaptions(QSlider *slider) {
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(slider);
    auto *captions = new QHBoxLayout;
    const char *names[3] = {"sizeMin", "sizeDefault", "sizeMax"};
    const char *texts[3] = {"min", "default", "max"};
    const Qt::Alignment sides[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3; ++i) {
        auto *caption = new QLabel(texts[i], box);
        caption->setObjectName(names[i]);
        caption->setAlignment(sides[i]);
        // Equal stretch gives each caption a third of the width. With left, centre and right
        // alignment, "default" therefore stands under the middle of the slider, position 5.
        captions->addWidget(caption, 1);
    }
    column->addLayout(captions);
    return box;
}

// ---- Section pane ----

SectionPane::SectionPane(PanelHost &panel) : Pane(panel, "sectionPane", "Section properties") {
    name_ = edit("name");
    grid_->addWidget(new QLabel("Name"), 0, 0);
    grid_->addWidget(name_, 0, 1, 1, 3);
    auto *dirBox = new QGroupBox("Direction", this);
    auto *dirLayout = new QVBoxLayout(dirBox);
    const char *names[5] = {"xy", "yz", "xz", "vertical", "any"};
    const char *texts[5] = {"XY", "YZ", "XZ", "Vertical", "Any"};
    // The button index is cast straight to Direction, here and in direction(), and fill() casts
    // back the other way. The two arrays above must therefore keep the order of the enumerators.
    for (int i = 0; i < 5; ++i) {
        dir_[i] = radio(dirBox, names[i], texts[i]);
        dirLayout->addWidget(dir_[i]);
        connect(dir_[i], &QRadioButton::clicked, this,
                [this, i] { directionClicked(static_cast<Direction>(i)); });
    }
    grid_->addWidget(dirBox, 1, 0, 1, 2);
    auto *posBox = new QGroupBox("Position", this);
    auto *posLayout = new QVBoxLayout(posBox);
    // Three alternative groups occupy the position box, and showGroup() picks the visible one. The
    // edit boxes start as children of the pane, but adding them to a group's layout makes them
    // children of that group, so they are hidden with it.
    axisGroup_ = new QWidget(posBox);
    auto *ag = new QHBoxLayout(axisGroup_);
    axis_ = new QLabel("z", axisGroup_);
    axis_->setObjectName("axis");
    position_ = edit("position");
    ag->addWidget(axis_);
    ag->addWidget(position_);
    verticalGroup_ = new QWidget(posBox);
    auto *vg = new QGridLayout(verticalGroup_);
    vx_ = edit("verticalX");
    vy_ = edit("verticalY");
    angle_ = edit("angle");
    vg->addWidget(new QLabel("x"), 0, 0);
    vg->addWidget(vx_, 0, 1);
    vg->addWidget(new QLabel("y"), 1, 0);
    vg->addWidget(vy_, 1, 1);
    vg->addWidget(new QLabel("angle"), 2, 0);
    vg->addWidget(angle_, 2, 1);
    anyGroup_ = new QWidget(posBox);
    auto *yg = new QGridLayout(anyGroup_);
    const char *anyNames[6] = {"anyX", "anyY", "anyZ", "anyNx", "anyNy", "anyNz"};
    const char *anyTexts[6] = {"x", "y", "z", "nx", "ny", "nz"};
    for (int i = 0; i < 6; ++i) {
        any_[i] = edit(anyNames[i]);
        // The first three boxes hold the origin and the last three the normal, in two pairs of
        // columns. For i = 4, "ny", the caption goes to row 1, column 2 and the box to row 1,
        // column 3.
        yg->addWidget(new QLabel(anyTexts[i]), i % 3, (i / 3) * 2);
        yg->addWidget(any_[i], i % 3, (i / 3) * 2 + 1);
        connect(any_[i], &QLineEdit::editingFinished, this, &SectionPane::applyAny);
    }
    posLayout->addWidget(axisGroup_);
    posLayout->addWidget(verticalGroup_);
    posLayout->addWidget(anyGroup_);
    auto *steps = new QHBoxLayout;
    back_ = new QPushButton("<<", posBox);
    back_->setObjectName("stepBack");
    forward_ = new QPushButton(">>", posBox);
    forward_->setObjectName("stepForward");
    for (QPushButton *b : {back_, forward_}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one of them.
        b->setAutoDefault(false);
        steps->addWidget(b);
    }
    posLayout->addLayout(steps);
    grid_->addWidget(posBox, 1, 2, 1, 2);
    lines_ = new QCheckBox("Show lines", this);
    lines_->setObjectName("showLines");
    values_ = new QCheckBox("Show values", this);
    values_->setObjectName("showValues");
    grid_->addWidget(lines_, 2, 0, 1, 2);
    grid_->addWidget(values_, 2, 2, 1, 2);
    auto *clipBox = new QGroupBox("Clipping", this);
    auto *cl = new QHBoxLayout(clipBox);
    // These two have their own parent box, so choosing one does not clear the chosen direction.
    on_ = radio(clipBox, "clipOn", "On");
    off_ = radio(clipBox, "clipOff", "Off");
    cl->addWidget(on_);
    cl->addWidget(off_);
    grid_->addWidget(clipBox, 3, 0, 1, 2);
    mode_ = new QComboBox(this);
    mode_->setObjectName("mode");
    // The handlers below compare the current text with "Contours", and applyMode() passes the text
    // to panellogic::sectionMode(), so these strings are keys as well as captions.
    mode_->addItems({"Contours", "Cell scalars", "Node scalars"});
    grid_->addWidget(mode_, 3, 2, 1, 2);
    grid_->addWidget(new QLabel("Opacity 0%"), 4, 0);
    opacity_ = slider("opacity", 10);
    grid_->addWidget(opacity_, 4, 1, 1, 2);
    grid_->addWidget(new QLabel("100%"), 4, 3);
    dir_[0]->setChecked(true);
    on_->setChecked(true);
    // Until the first fill() the pane stands as an XY section. Without this call all three
    // position groups would show at once.
    showGroup(Direction::XY);

    // By the time this runs the box already holds the new name, so only that is passed, together
    // with the kind of the selected entry. An empty box sends no rename.
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        if (!name_->text().isEmpty())
            panel_.renameSelected(ItemKind::Section, name());
    });
    // The axis caption is also data: its letter tells the panel which coordinate the number
    // belongs to. fill() and directionClicked() must keep it in step with the direction.
    connect(position_, &QLineEdit::editingFinished, this,
            [this] { panel_.setSectionPosition(name(), axis_->text().toStdString(), boxNumber(position_)); });
    connect(vx_, &QLineEdit::editingFinished, this, &SectionPane::applyVertical);
    connect(vy_, &QLineEdit::editingFinished, this, &SectionPane::applyVertical);
    // Only the normal is replaced, so the section turns about its present origin. When the panel
    // knows no plane for the name, nothing is sent.
    connect(angle_, &QLineEdit::editingFinished, this, [this] {
        Vec3f normal, origin;
        if (panel_.getSectionPlane(name(), normal, origin))
            panel_.setSectionPlane(name(), panellogic::verticalNormal(boxNumber(angle_)), origin);
    });
    connect(back_, &QPushButton::clicked, this, [this] { step(/*forward=*/false); });
    connect(forward_, &QPushButton::clicked, this, [this] { step(/*forward=*/true); });
    // `activated` comes only from a choice by the user, so setCurrentIndex() in fill() does not
    // send the mode again.
    connect(mode_, QOverload<int>::of(&QComboBox::activated), this, [this] { applyMode(); });
    // Clipping is part of the mode only for contours. With a scalar mode selected the click just
    // changes the button, and its state counts once "Contours" is picked.
    connect(on_, &QRadioButton::clicked, this, [this] {
        if (mode_->currentText() == "Contours")
            applyMode();
    });
    connect(off_, &QRadioButton::clicked, this, [this] {
        if (mode_->currentText() == "Contours")
            applyMode();
    });
    // Values are shown only along with lines. Clearing "Show lines" while both are on sends values
    // off first, then lines off. setChecked() does not raise `clicked`, so the second box has to
    // be sent to the panel explicitly.
    connect(lines_, &QCheckBox::clicked, this, [this](bool on) {
        if (!on && values_->isChecked()) {
            values_->setChecked(false);
            panel_.setSectionShowValues(name(), false);
        }
        panel_.setSectionShowLines(name(), on);
    });
    // The reverse of the rule above: switching values on with lines off first switches the lines
    // on, so the panel gets lines on and then values on.
    connect(values_, &QCheckBox::clicked, this, [this](bool on) {
        if (on && !lines_->isChecked()) {
            lines_->setChecked(true);
            panel_.setSectionShowLines(name(), true);
        }
        panel_.setSectionShowValues(name(), on);
    });
    // The opacity is sent once, when the slider is let go, and not for each position passed while
    // dragging.
    connect(opacity_, &QSlider::sliderReleased, this,
            [this] { panel_.setSectionOpacity(name(), opacity_->value()); });
}

// This text is the key for the section edits sent from here, so it has to match the name under
// which the panel holds the section.
std::string SectionPane::name() const {
    return name_->text().toStdString();
}

Direction SectionPane::direction() const {
    for (int i = 0; i < 5; ++i)
        if (dir_[i]->isChecked())
            return static_cast<Direction>(i);
    return Direction::XY;
}

// The direction is passed in instead of being read from the buttons, so fill() and
// directionClicked() can both use it. A freely oriented plane has no step buttons, which is why
// step() returns early for it.
void SectionPane::showGroup(Direction d) {
    const bool axis = d == Direction::XY || d == Direction::YZ || d == Direction::XZ;
    axisGroup_->setVisible(axis);
    verticalGroup_->setVisible(d == Direction::Vertical);
    anyGroup_->setVisible(d == Direction::Any);
    back_->setVisible(d != Direction::Any);
    forward_->setVisible(d != Direction::Any);
}

// None of the setters used here raises a signal that the pane listens to, so loading an item does
// not edit it. The direction is not stored in the item but worked out from its normal. The
// clipping button shows On for clipped contours alone; scalar modes show Off.
void SectionPane::fill(const SectionItem &item) {
    name_->setText(QString::fromStdString(item.name));
    const Direction d = panellogic::sectionDirection(item.normal);
    dir_[static_cast<int>(d)]->setChecked(true);
    showGroup(d);
    const auto &o = item.origin;
    const auto &n = item.normal;
    if (d == Direction::XY || d == Direction::YZ || d == Direction::XZ) {
        // Picks the axis perpendicular to the plane: z (2) for XY, x (0) for YZ, y (1) for XZ. An
        // XY section thus shows the caption "z" and the third coordinate of its origin.
        const int axis = d == Direction::XY ? 2 : d == Direction::YZ ? 0 : 1;
        axis_->setText(QString("xyz"[axis]));
        position_->setText(fixed(o[axis], 4));
    } else if (d == Direction::Vertical) {
        vx_->setText(fixed(o[0], 4));
        vy_->setText(fixed(o[1], 4));
        angle_->setText(fixed(panellogic::verticalAngle(n), 0));
    } else {
        for (int i = 0; i < 3; ++i) {
            any_[i]->setText(fixed(o[i], 4));
            any_[i + 3]->setText(fixed(n[i], 4));
        }
    }
    lines_->setChecked(item.showLines);
    values_->setChecked(item.showValues);
    (item.mode == SectionMode::ContoursClipped ? on_ : off_)->setChecked(true);
    mode_->setCurrentIndex(modeRow(item.mode));
    opacity_->setValue(item.opacity);
}

// Changes the orientation of the section while keeping its origin, then shows the resulting
// numbers. The plane is fetched first because the new one is built from it. If the panel has no
// such section, only the visible group and the caption change.
void SectionPane::directionClicked(Direction d) {
    Vec3f normal, origin;
    const bool found = panel_.getSectionPlane(name(), normal, origin);
    showGroup(d);
    if (d == Direction::XY || d == Direction::YZ || d == Direction::XZ) {
        const int axis = d == Direction::XY ? 2 : d == Direction::YZ ? 0 : 1;
        axis_->setText(QString("xyz"[axis]));
        // The new normal is the unit vector along the chosen axis. Clicking YZ on a section with
        // origin (1, 2, 3) sends normal (1, 0, 0) with the same origin and shows x = 1 in the
        // position box.
        Vec3f n{0, 0, 0};
        n[static_cast<std::size_t>(axis)] = 1;
        if (found) {
            panel_.setSectionPlane(name(), n, origin);
            position_->setText(fixed(origin[static_cast<std::size_t>(axis)], 4));
        }
    } else if (d == Direction::Vertical && found) {
        // A vertical plane needs a normal without a z part. For a horizontal section with normal
        // (0, 0, 1), dropping z would leave a zero vector, so (1, -1, 0) stands in. A tilted
        // normal (0.6, 0, 0.8) keeps its heading and becomes (0.6, 0, 0); its length is not
        // restored here.
        if (normal[0] == 0 && normal[1] == 0) {
            normal[0] = 1;
            normal[1] = -1;
        }
        normal[2] = 0;
        panel_.setSectionPlane(name(), normal, origin);
        vx_->setText(fixed(origin[0], 4));
        vy_->setText(fixed(origin[1], 4));
        angle_->setText(fixed(panellogic::verticalAngle(normal), 0));
    } else if (d == Direction::Any && found) {
        // Any plane is valid for this direction, so the section stays as it is and the boxes
        // merely take its present origin and normal as a starting point for editing.
        for (int i = 0; i < 3; ++i) {
            any_[i]->setText(fixed(origin[static_cast<std::size_t>(i)], 4));
            any_[i + 3]->setText(fixed(normal[static_cast<std::size_t>(i)], 4));
        }
    }
}

// A vertical section is turned and an axis-aligned one is moved. The panel works out the new plane
// and returns the text for the box; an empty text leaves the box alone.
void SectionPane::step(bool forward) {
    const Direction d = direction();
    if (d == Direction::Any)
        return;
    if (d == Direction::Vertical) {
        const std::string text = panel_.turnSection(name(), forward);
        if (!text.empty())
            angle_->setText(QString::fromStdString(text));
    } else {
        const std::string text = panel_.stepSection(name(), forward);
        if (!text.empty())
            position_->setText(QString::fromStdString(text));
    }
}

// The list text and the clipping button together give one SectionMode, so a change of either goes
// through here.
void SectionPane::applyMode() {
    panel_.setSectionMode(name(),
                          panellogic::sectionMode(mode_->currentText().toStdString(), on_->isChecked()));
}

// Moves the origin in x and y only. Its z and the normal come from the current plane, which is why
// the plane is read before it is written.
void SectionPane::applyVertical() {
    Vec3f normal, origin;
    if (!panel_.getSectionPlane(name(), normal, origin))
        return;
    origin[0] = boxNumber(vx_);
    origin[1] = boxNumber(vy_);
    panel_.setSectionPlane(name(), normal, origin);
}

// An edit in one of the six boxes sends all six, so the other boxes must already show the current
// plane; fill() or directionClicked() has put it there. The lookup serves as a check that the
// section exists, as its numbers are all overwritten.
void SectionPane::applyAny() {
    Vec3f normal, origin;
    if (!panel_.getSectionPlane(name(), normal, origin))
        return;
    for (std::size_t i = 0; i < 3; ++i) {
        origin[i] = boxNumber(any_[i]);
        normal[i] = boxNumber(any_[i + 3]);
    }
    panel_.setSectionPlane(name(), normal, origin);
}

// ---- Iso-surface, volume and label panes ----

IsosurfacePane::IsosurfacePane(PanelHost &panel) : Pane(panel, "isosurfacePane", "Iso-surface properties") {
    name_ = edit("name");
    value_ = edit("value");
    smooth_ = new QCheckBox("Smooth Render", this);
    smooth_->setObjectName("smooth");
    opacity_ = slider("opacity", 10);
    grid_->addWidget(new QLabel("Name"), 0, 0);
    grid_->addWidget(name_, 0, 1);
    grid_->addWidget(new QLabel("Iso-value"), 1, 0);
    grid_->addWidget(value_, 1, 1);
    grid_->addWidget(smooth_, 2, 0, 1, 2);
    grid_->addWidget(new QLabel("Opacity"), 3, 0);
    grid_->addWidget(opacity_, 3, 1);
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        if (!name_->text().isEmpty())
            panel_.renameSelected(ItemKind::Isosurface, name_->text().toStdString());
    });
    connect(value_, &QLineEdit::editingFinished, this,
            [this] { panel_.setIsosurfaceValue(name_->text().toStdString(), boxNumber(value_)); });
    // Smoothing is sent without a name, so it is not a property of the selected surface, and
    // fill() leaves this box as it is.
    connect(smooth_, &QCheckBox::clicked, this, [this](bool on) { panel_.setSmoothIsosurfaces(on); });
    connect(opacity_, &QSlider::sliderReleased, this,
            [this] { panel_.setIsosurfaceOpacity(name_->text().toStdString(), opacity_->value()); });
}

void IsosurfacePane::fill(const IsosurfaceItem &item) {
    name_->setText(QString::fromStdString(item.name));
    value_->setText(fixed(item.value, 4));
    opacity_->setValue(item.opacity);
}

VolumePane::VolumePane(PanelHost &panel) : Pane(panel, "volumePane", "Volume properties") {
    name_ = edit("name");
    min_ = edit("minimum");
    max_ = edit("maximum");
    opacity_ = slider("opacity", 10);
    grid_->addWidget(new QLabel("Name"), 0, 0);
    grid_->addWidget(name_, 0, 1);
    grid_->addWidget(new QLabel("Min"), 1, 0);
    grid_->addWidget(min_, 1, 1);
    grid_->addWidget(new QLabel("Max"), 2, 0);
    grid_->addWidget(max_, 2, 1);
    grid_->addWidget(new QLabel("Opacity"), 3, 0);
    grid_->addWidget(opacity_, 3, 1);
    connect(name_, &QLineEdit::editingFinished, this, [this] {
        if (!name_->text().isEmpty())
            panel_.renameSelected(ItemKind::Volume, name_->text().toStdString());
    });
    for (QLineEdit *e : {min_, max_})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            // Lives until the handler returns, so it covers the whole call below.
            quarvo::BusyCursor busy;
            // Both limits are sent whichever box was edited, since the panel takes the range as a
            // pair.
            panel_.setVolumeRange(name_->text().toStdString(), boxNumber(min_), boxNumber(max_));
        });
    connect(opacity_, &QSlider::sliderReleased, this,
            [this] { panel_.setVolumeOpacity(name_->text().toStdString(), opacity_->value()); });
}

void VolumePane::fill(const VolumeItem &item) {
    name_->setText(QString::fromStdString(item.name));
    min_->setText(fixed(item.minimum, 4));
    max_->setText(fixed(item.maximum, 4));
    opacity_->setValue(item.opacity);
}

LabelPane::LabelPane(PanelHost &panel) : Pane(panel, "labelPane", "Label properties") {
    text_ = edit("text");
    grid_->addWidget(new QLabel("Label"), 0, 0);
    grid_->addWidget(text_, 0, 1, 1, 3);
    const char *names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        xyz_[i] = edit(names[i]);
        grid_->addWidget(new QLabel(names[i]), 1 + i, 0);
        grid_->addWidget(xyz_[i], 1 + i, 1, 1, 3);
        // The position goes out as a whole, so leaving one box re-sends the other two coordinates
        // as they are shown.
        connect(xyz_[i], &QLineEdit::editingFinished, this, [this] {
            panel_.setLabelPosition(text_->text().toStdString(),
                                    {boxNumber(xyz_[0]), boxNumber(xyz_[1]), boxNumber(xyz_[2])});
        });
    }
    auto *colour = new QPushButton("Select color", this);
    colour->setObjectName("selectColor");
    colour->setAutoDefault(false);
    grid_->addWidget(colour, 4, 0, 1, 4);
    size_ = slider("size", 5);
    grid_->addWidget(new QLabel("Size"), 5, 0);
    grid_->addWidget(withSizeCaptions(size_), 5, 1, 1, 3);
    // A label has no separate name: its text is also the key of the other label edits, so changing
    // the text is a rename.
    connect(text_, &QLineEdit::editingFinished, this, [this] {
        if (!text_->text().isEmpty())
            panel_.renameSelected(ItemKind::Label, text_->text().toStdString());
    });
    connect(size_, &QSlider::sliderReleased, this,
            [this] { panel_.setLabelSize(text_->text().toStdString(), size_->value()); });
    connect(colour, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(toQColor(colour_), this);
        // A cancelled dialog returns an invalid colour, and the label then keeps the one it has.
        if (c.isValid()) {
            colour_ = fromQColor(c);
            panel_.setLabelColor(text_->text().toStdString(), colour_);
        }
    });
}

void LabelPane::fill(const LabelItem &item) {
    text_->setText(QString::fromStdString(item.text));
    for (std::size_t i = 0; i < 3; ++i)
        xyz_[i]->setText(fixed(item.position[i], 4));
    // No control displays the colour, so it is kept here to give the colour dialog its starting
    // value.
    colour_ = item.color;
    size_->setValue(item.size);
}

// ---- Axes, scalar bar and electrodes panes ----

AxesPane::AxesPane(PanelHost &panel) : Pane(panel, "axesPane", "Axes properties") {
    auto *sizeBox = new QGroupBox("Label size", this);
    auto *sl = new QVBoxLayout(sizeBox);
    const char *sizes[5] = {"Smallest", "Smaller", "Normal", "Larger", "Largest"};
    for (int i = 0; i < 5; ++i) {
        size_[i] = radio(sizeBox, sizes[i], sizes[i]);
        sl->addWidget(size_[i]);
        // The button index, 0 for "Smallest" to 4 for "Largest", is itself the font size passed to
        // the services.
        connect(size_[i], &QRadioButton::clicked, this, [this, i] { panel_.services().setAxisFontSize(i); });
    }
    grid_->addWidget(sizeBox, 0, 0, 4, 2);
    auto *colour = new QPushButton("Select color", this);
    colour->setObjectName("selectColor");
    colour->setAutoDefault(false);
    grid_->addWidget(colour, 0, 2, 1, 3);
    ticks_ = new QCheckBox("Show ticks", this);
    ticks_->setObjectName("showTicks");
    labels_ = new QCheckBox("Show labels", this);
    labels_->setObjectName("showLabels");
    titles_ = new QCheckBox("Show titles", this);
    titles_->setObjectName("showTitles");
    grid_->addWidget(ticks_, 1, 2, 1, 3);
    grid_->addWidget(labels_, 2, 2, 1, 3);
    grid_->addWidget(titles_, 3, 2, 1, 3);
    grid_->addWidget(new QLabel("Decimal digits"), 4, 0, 1, 2);
    decimals_ = edit("decimals");
    grid_->addWidget(decimals_, 4, 2);
    grid_->addWidget(new QLabel("Min"), 5, 1);
    grid_->addWidget(new QLabel("Max"), 5, 2);
    grid_->addWidget(new QLabel("Step"), 5, 3);
    grid_->addWidget(new QLabel("Ticks"), 5, 4);
    const char *axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        grid_->addWidget(new QLabel(axes[a]), 6 + a, 0);
        // Extents are stored as min and max pairs: X in 0 and 1, Y in 2 and 3, Z in 4 and 5, the
        // same order as in rows_ and in the bounds sent to the services. The temporary text lasts
        // until the end of the statement, long enough for edit() to copy it into the object name.
        extent_[2 * a] = edit(QString("min%1").arg(axes[a]).toLatin1().constData());
        extent_[2 * a + 1] = edit(QString("max%1").arg(axes[a]).toLatin1().constData());
        steps_[a] = edit(QString("step%1").arg(axes[a]).toLatin1().constData());
        counts_[a] = edit(QString("ticks%1").arg(axes[a]).toLatin1().constData());
        grid_->addWidget(extent_[2 * a], 6 + a, 1);
        grid_->addWidget(extent_[2 * a + 1], 6 + a, 2);
        grid_->addWidget(steps_[a], 6 + a, 3);
        grid_->addWidget(counts_[a], 6 + a, 4);
        // Takes the count from rows_ at the time of the call, not from the box, so read() has to
        // run before it.
        const auto storeCount = [this, a] {
            const int n = static_cast<int>(rows_.counts[static_cast<std::size_t>(a)]);
            auto &s = panel_.services();
            a == 0 ? s.setAxisLabelsX(n) : a == 1 ? s.setAxisLabelsY(n) : s.setAxisLabelsZ(n);
        };
        // Enter applies the count and leaves the step as it is until the box loses the focus.
        onEnterAndFocusLoss(
            counts_[a], this,
            [this, storeCount] {
                read();
                storeCount();
            },
            [this, storeCount] {
                // Order matters: read() brings rows_ up to date with the boxes, the steps are then
                // derived from the counts, and write() shows them before the count is stored.
                read();
                panellogic::stepsFromCounts(rows_);
                write();
                storeCount();
            });
        connect(steps_[a], &QLineEdit::editingFinished, this, [this, a] {
            read();
            // The count is a whole number, so a typed step may not divide the extent evenly.
            // Deriving the count from the step and then the step from that count leaves two boxes
            // that agree, and the typed step may change.
            panellogic::countsFromSteps(rows_);
            panellogic::stepsFromCounts(rows_);
            write();
            const int n = static_cast<int>(rows_.counts[static_cast<std::size_t>(a)]);
            auto &s = panel_.services();
            a == 0 ? s.setAxisLabelsX(n) : a == 1 ? s.setAxisLabelsY(n) : s.setAxisLabelsZ(n);
        });
    }
    for (QLineEdit *e : extent_)
        connect(e, &QLineEdit::editingFinished, this, [this] {
            read();
            // A new extent keeps the tick counts and adapts the steps. The counts are unchanged,
            // so only the six bounds need to be sent.
            panellogic::stepsFromCounts(rows_);
            write();
            std::array<float, 6> b{};
            for (std::size_t i = 0; i < 6; ++i)
                b[i] = static_cast<float>(rows_.extent[i]);
            panel_.services().setAxesBounds(b);
        });
    // The cast cuts off a fraction, so 2.7 in the box counts as 2 digits.
    connect(decimals_, &QLineEdit::editingFinished, this,
            [this] { panel_.services().setAxisDecimals(static_cast<int>(boxNumber(decimals_))); });
    connect(ticks_, &QCheckBox::clicked, this,
            [this](bool on) { panel_.services().setShow(DisplayFlag::AxisTicks, on); });
    connect(labels_, &QCheckBox::clicked, this,
            [this](bool on) { panel_.services().setShow(DisplayFlag::AxisLabels, on); });
    connect(titles_, &QCheckBox::clicked, this,
            [this](bool on) { panel_.services().setShow(DisplayFlag::AxisTitles, on); });
    connect(colour, &QPushButton::clicked, this, [this] {
        // The present colour is asked of the services at each click, so the dialog also starts
        // right after a change made elsewhere.
        const QColor c = QColorDialog::getColor(toQColor(panel_.services().getAxisColor()), this);
        if (c.isValid()) {
            panel_.services().setAxisColor(fromQColor(c));
            panel_.services().redrawView();
        }
    });
}

// Copies all boxes into rows_, the working copy on which the panellogic conversions operate.
// Handlers call it first, or they would compute with the numbers of an earlier edit.
void AxesPane::read() {
    for (std::size_t a = 0; a < 3; ++a) {
        const double n = viewerscript::leadingNumber(counts_[a]->text().toStdString());
        // Converting a negative double to unsigned is undefined in C++, so zero and below become
        // 0. A count of -3 gives 0, and 4.9 gives 4.
        rows_.counts[a] = n > 0 ? static_cast<unsigned>(n) : 0u;
        rows_.steps[a] = viewerscript::leadingNumber(steps_[a]->text().toStdString());
    }
    for (std::size_t i = 0; i < 6; ++i)
        rows_.extent[i] = boxNumber(extent_[i]);
}

// Shows rows_ in the boxes. The next read() takes these texts back as the values, so the digits
// printed here are the digits kept: up to 15 significant ones for a step and 6 for an extent,
// where 1234.5678 becomes 1234.57.
void AxesPane::write() {
    for (std::size_t a = 0; a < 3; ++a) {
        counts_[a]->setText(QString::number(rows_.counts[a]));
        // A narrow box shows a long step's leading digits, the whole number in its tool tip.
        steps_[a]->setText(QString::number(rows_.steps[a], 'g', 15));
        // setText() leaves the cursor at the end, which would scroll a narrow box to the last
        // digits.
        steps_[a]->setCursorPosition(0);
        steps_[a]->setToolTip(steps_[a]->text());
    }
    for (std::size_t i = 0; i < 6; ++i)
        extent_[i]->setText(QString::number(rows_.extent[i], 'g', 6));
}

// The services supply counts and bounds but no steps. Both must therefore be in rows_ before the
// steps are derived, and write() comes last to show all three.
void AxesPane::fill() {
    auto &s = panel_.services();
    ticks_->setChecked(s.getShow(DisplayFlag::AxisTicks));
    labels_->setChecked(s.getShow(DisplayFlag::AxisLabels));
    titles_->setChecked(s.getShow(DisplayFlag::AxisTitles));
    decimals_->setText(QString::number(s.getAxisDecimals()));
    const auto counts = s.getAxisLabels();
    for (std::size_t a = 0; a < 3; ++a)
        rows_.counts[a] = static_cast<unsigned>(std::max(0, counts[a]));
    // Keeps the index within the five buttons: a font size of 7 checks "Largest".
    size_[std::clamp(s.getAxisFontSize(), 0, 4)]->setChecked(true);
    const auto b = s.getAxesBounds();
    for (std::size_t i = 0; i < 6; ++i)
        rows_.extent[i] = b[i];
    panellogic::stepsFromCounts(rows_);
    write();
}

ScalarBarPane::ScalarBarPane(PanelHost &panel) : Pane(panel, "scalarBarPane", "Scalar bar properties") {
    label_ = edit("label");
    grid_->addWidget(new QLabel("Label"), 0, 0);
    grid_->addWidget(label_, 0, 1);
    const char *names[6] = {"Linear",   "Log 10", "Linear RB", "Inverted linear", "Inverted linear RB",
                            "Ultra Jet"};
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        scale_[i] = radio(this, names[i], names[i]);
        // The button's place in the list is the number of the colour scale. "Log 10" is 1, the
        // value the contour pane tests for when it computes levels, so reordering the names would
        // change their meaning.
        group->addButton(scale_[i], i);
        grid_->addWidget(scale_[i], 1 + i, 0, 1, 2);
        connect(scale_[i], &QRadioButton::clicked, this, [this, i] {
            panel_.setColorScale(i);
            // Reads the scale back after setting it, so the checked button shows the scale in
            // force even if it is not the one clicked.
            scale_[panel_.services().getColorScale()]->setChecked(true);
        });
    }
    // Renaming needs Enter. Merely leaving the box sends nothing, and the next fill() puts the
    // current array name back.
    connect(label_, &QLineEdit::returnPressed, this,
            [this] { panel_.renameScalarArray(label_->text().toStdString()); });
}

void ScalarBarPane::fill() {
    scale_[std::clamp(panel_.services().getColorScale(), 0, 5)]->setChecked(true);
    label_->setText(QString::fromStdString(panel_.services().getCurrentArrayName()));
}

ElectrodesPane::ElectrodesPane(PanelHost &panel) : Pane(panel, "electrodesPane", "Electrodes properties") {
    size_ = slider("size", 5);
    grid_->addWidget(new QLabel("Size"), 0, 0);
    grid_->addWidget(withSizeCaptions(size_), 0, 1);
    grid_->setRowStretch(1, 1); // the slider keeps to the top of the pane
    connect(size_, &QSlider::sliderReleased, this,
            [this] { panel_.services().setElectrodeSize(size_->value()); });
}

void ElectrodesPane::fill() {
    size_->setValue(panel_.services().getElectrodeSize());
}

// ---- Contour values pane ----

ContourValuesPane::ContourValuesPane(PanelHost &panel) : Pane(panel, "contourValuesPane", "Contour values") {
    auto_ = radio(this, "auto", "Auto");
    user_ = radio(this, "userDefined", "User defined");
    count_ = edit("count");
    list_ = new QListWidget(this);
    list_->setObjectName("values");
    apply_ = new QPushButton("Apply", this);
    apply_->setObjectName("apply");
    apply_->setAutoDefault(false);
    grid_->addWidget(auto_, 0, 0);
    grid_->addWidget(user_, 0, 1);
    grid_->addWidget(new QLabel("Number of values"), 1, 0);
    grid_->addWidget(count_, 2, 0);
    grid_->addWidget(apply_, 3, 0);
    grid_->addWidget(list_, 1, 1, 4, 1);
    // Starts in automatic mode with the editing controls disabled, the same state that a click on
    // "Auto" leaves.
    auto_->setChecked(true);
    setUserEnabled(false);
    connect(auto_, &QRadioButton::clicked, this, [this] {
        // Automatic levels span the range the panel displays, which need not be the full range of
        // the data.
        const auto r = panel_.getDisplayedRange();
        count_->setText("32");
        showLevels(
            panellogic::automaticLevels(32, r.first, r.second, panel_.services().getColorScale() == 1));
        setUserEnabled(false);
        // The switch has to come before the redraw, which would otherwise still use the user's
        // values.
        panel_.services().setUserContourValues(false);
        panel_.services().redrawView();
    });
    connect(user_, &QRadioButton::clicked, this, [this] {
        auto &s = panel_.services();
        // The count limits how far the array behind the pointer is read, so it is clamped before
        // use. A null array gives an empty list.
        const int n = std::clamp(s.getContourValueCount(), 0, 256);
        const float *v = s.getContourValues();
        count_->setText(QString::number(n));
        showLevels(v ? std::vector<double>(v, v + n) : std::vector<double>());
        setUserEnabled(true);
        s.setUserContourValues(true);
        s.redrawView();
    });
    // Enter asks for evenly spaced levels whatever the scale; leaving the box follows the scale.
    // With "Log 10" active, typing 10 and pressing Enter lists ten even levels, and tabbing away
    // afterwards replaces them with ten logarithmic ones.
    onEnterAndFocusLoss(
        count_, this, [this] { countLeft(/*even=*/true); }, [this] { countLeft(/*even=*/false); });
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const QString old = item->data(Qt::UserRole).toString();
        // Each row keeps its last accepted text under UserRole as the fallback. Storing it raises
        // itemChanged once more, but the second pass stores an equal value, for which
        // QListWidgetItem raises no signal, so the recursion ends there.
        if (panellogic::acceptLevelText(item->text().toStdString()))
            item->setData(Qt::UserRole, item->text());
        else {
            // Putting the old text back would otherwise run this handler again.
            QSignalBlocker block(list_);
            item->setText(old);
        }
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        auto &s = panel_.services();
        float *values = s.getContourValues();
        if (!values)
            return;
        // Limits the count to the rows that exist and to 256 entries. With 40 in the box and 32
        // rows, 32 values are written; item() returns null past the last row, so the loop must not
        // go further.
        const int n = std::clamp(static_cast<int>(viewerscript::leadingNumber(count_->text().toStdString())),
                                 0, std::min(256, list_->count()));
        // Writes straight into the array owned by the services. The count follows once the values
        // are in place, and the redraw comes last so that it sees both.
        for (int i = 0; i < n; ++i)
            values[i] = static_cast<float>(viewerscript::leadingNumber(list_->item(i)->text().toStdString()));
        s.setContourValueCount(n);
        s.redrawView();
    });
}

void ContourValuesPane::setUserEnabled(bool on) {
    count_->setEnabled(on);
    list_->setEnabled(on);
    apply_->setEnabled(on);
}

// Replaces the whole list. Signals are blocked so that the itemChanged handler does not run for
// rows that are still being set up.
void ContourValuesPane::showLevels(const std::vector<double> &levels) {
    QSignalBlocker block(list_);
    list_->clear();
    for (double v : levels) {
        auto *item = new QListWidgetItem(QString::fromStdString(panellogic::formatFixed(v, 6)), list_);
        // Gives the row its first fallback text; without it, a refused first edit would blank the
        // row.
        item->setData(Qt::UserRole, item->text());
        // List items cannot be edited by default. The list owns each item from its construction,
        // so nothing here deletes them.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// Recomputes the listed levels for the typed count over the displayed range, discarding values
// edited by hand. Nothing reaches the scene until "Apply" is clicked.
void ContourValuesPane::countLeft(bool even) {
    const int typed = static_cast<int>(viewerscript::leadingNumber(count_->text().toStdString()));
    const int n = panellogic::clampLevelCount(typed);
    // The box is rewritten only when the limit changed the number, so an acceptable entry stays as
    // typed.
    if (n != typed)
        count_->setText(QString::number(n));
    const auto r = panel_.getDisplayedRange();
    showLevels(
        panellogic::automaticLevels(n, r.first, r.second, !even && panel_.services().getColorScale() == 1));
}

// Shows the stored values when the user's own are in force, and otherwise 32 levels computed from
// the present range and scale. It only displays: neither the services nor the view is changed.
void ContourValuesPane::fill() {
    auto &s = panel_.services();
    if (s.getUserContourValues()) {
        const int n = std::clamp(s.getContourValueCount(), 0, 256);
        const float *v = s.getContourValues();
        count_->setText(QString::number(n));
        showLevels(v ? std::vector<double>(v, v + n) : std::vector<double>());
    } else {
        const auto r = panel_.getDisplayedRange();
        count_->setText("32");
        showLevels(panellogic::automaticLevels(32, r.first, r.second, s.getColorScale() == 1));
    }
}
