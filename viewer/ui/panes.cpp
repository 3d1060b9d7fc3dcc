#include "viewer/ui/panes.h"

#include <functional>
#include <memory>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "platform/qt/busycursor.h"

using viewerscript::Direction;

float boxNumber(const QLineEdit *edit) {
    return static_cast<float>(viewerscript::leadingNumber(edit->text().toStdString()));
}

QString fixed(double value, int decimals) {
    return QString::fromStdString(viewerscript::formatFixed(value, decimals));
}

namespace {

QColor toQColor(std::uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
std::uint32_t fromQColor(const QColor &c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &text) {
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

// Qt reports Enter as the end of editing too; a box whose Enter does something else than leaving
// it gets each action once: `enter` on Enter, `left` when it loses the focus.
void onEnterAndFocusLoss(QLineEdit *box, QObject *context, std::function<void()> enter,
                         std::function<void()> left) {
    auto entered = std::make_shared<bool>(false);
    QObject::connect(box, &QLineEdit::returnPressed, context, [entered, enter] {
        *entered = true;
        enter();
    });
    QObject::connect(box, &QLineEdit::editingFinished, context, [entered, left] {
        if (*entered) {
            *entered = false;
            return;
        }
        left();
    });
}

} // namespace

Pane::Pane(CPostprocessDlg &panel, const char *name, const QString &title) : QWidget(&panel), m_panel(panel) {
    setObjectName(name);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(title, this);
    outer->addWidget(box);
    m_grid = new QGridLayout(box);
}

void Pane::keyPressEvent(QKeyEvent *event) {
    // Enter was applied by the box itself; neither Enter nor the side arrows go further.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Left ||
        event->key() == Qt::Key_Right) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QLineEdit *Pane::edit(const char *name) {
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
}

QSlider *Pane::slider(const char *name, int position) {
    auto *s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(name);
    s->setRange(0, 10);
    s->setTickInterval(5);
    s->setTickPosition(QSlider::TicksBelow);
    s->setValue(position);
    return s;
}

// ---- Section pane ----

SectionPane::SectionPane(CPostprocessDlg &panel) : Pane(panel, "sectionPane", "Section properties") {
    m_name = edit("name");
    m_grid->addWidget(new QLabel("Name"), 0, 0);
    m_grid->addWidget(m_name, 0, 1, 1, 3);
    auto *dirBox = new QGroupBox("Direction", this);
    auto *dirLayout = new QVBoxLayout(dirBox);
    const char *names[5] = {"xy", "yz", "xz", "vertical", "any"};
    const char *texts[5] = {"XY", "YZ", "XZ", "Vertical", "Any"};
    for (int i = 0; i < 5; ++i) {
        m_dir[i] = radio(dirBox, names[i], texts[i]);
        dirLayout->addWidget(m_dir[i]);
        connect(m_dir[i], &QRadioButton::clicked, this,
                [this, i] { directionClicked(static_cast<Direction>(i)); });
    }
    m_grid->addWidget(dirBox, 1, 0, 1, 2);
    auto *posBox = new QGroupBox("Position", this);
    auto *posLayout = new QVBoxLayout(posBox);
    m_axisGroup = new QWidget(posBox);
    auto *ag = new QHBoxLayout(m_axisGroup);
    m_axis = new QLabel("z", m_axisGroup);
    m_axis->setObjectName("axis");
    m_position = edit("position");
    ag->addWidget(m_axis);
    ag->addWidget(m_position);
    m_verticalGroup = new QWidget(posBox);
    auto *vg = new QGridLayout(m_verticalGroup);
    m_vx = edit("verticalX");
    m_vy = edit("verticalY");
    m_angle = edit("angle");
    vg->addWidget(new QLabel("x"), 0, 0);
    vg->addWidget(m_vx, 0, 1);
    vg->addWidget(new QLabel("y"), 1, 0);
    vg->addWidget(m_vy, 1, 1);
    vg->addWidget(new QLabel("angle"), 2, 0);
    vg->addWidget(m_angle, 2, 1);
    m_anyGroup = new QWidget(posBox);
    auto *yg = new QGridLayout(m_anyGroup);
    const char *anyNames[6] = {"anyX", "anyY", "anyZ", "anyNx", "anyNy", "anyNz"};
    const char *anyTexts[6] = {"x", "y", "z", "nx", "ny", "nz"};
    for (int i = 0; i < 6; ++i) {
        m_any[i] = edit(anyNames[i]);
        yg->addWidget(new QLabel(anyTexts[i]), i % 3, (i / 3) * 2);
        yg->addWidget(m_any[i], i % 3, (i / 3) * 2 + 1);
        connect(m_any[i], &QLineEdit::editingFinished, this, &SectionPane::applyAny);
    }
    posLayout->addWidget(m_axisGroup);
    posLayout->addWidget(m_verticalGroup);
    posLayout->addWidget(m_anyGroup);
    auto *steps = new QHBoxLayout;
    m_back = new QPushButton("<<", posBox);
    m_back->setObjectName("stepBack");
    m_forward = new QPushButton(">>", posBox);
    m_forward->setObjectName("stepForward");
    for (QPushButton *b : {m_back, m_forward}) {
        b->setAutoDefault(false);
        steps->addWidget(b);
    }
    posLayout->addLayout(steps);
    m_grid->addWidget(posBox, 1, 2, 1, 2);
    m_lines = new QCheckBox("Show lines", this);
    m_lines->setObjectName("showLines");
    m_values = new QCheckBox("Show values", this);
    m_values->setObjectName("showValues");
    m_grid->addWidget(m_lines, 2, 0, 1, 2);
    m_grid->addWidget(m_values, 2, 2, 1, 2);
    auto *clipBox = new QGroupBox("Clipping", this);
    auto *cl = new QHBoxLayout(clipBox);
    m_on = radio(clipBox, "clipOn", "On");
    m_off = radio(clipBox, "clipOff", "Off");
    cl->addWidget(m_on);
    cl->addWidget(m_off);
    m_grid->addWidget(clipBox, 3, 0, 1, 2);
    m_mode = new QComboBox(this);
    m_mode->setObjectName("mode");
    m_mode->addItems({"Contours", "Cell scalars", "Node scalars"});
    m_grid->addWidget(m_mode, 3, 2, 1, 2);
    m_grid->addWidget(new QLabel("Opacity 0%"), 4, 0);
    m_opacity = slider("opacity", 10);
    m_grid->addWidget(m_opacity, 4, 1, 1, 2);
    m_grid->addWidget(new QLabel("100%"), 4, 3);
    m_dir[0]->setChecked(true);
    m_on->setChecked(true);
    showGroup(Direction::XY);

    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_name->text().isEmpty())
            m_panel.RenameSelected(ItemKind::Section, name());
    });
    connect(m_position, &QLineEdit::editingFinished, this, [this] {
        m_panel.SetSectionPosition(name(), m_axis->text().toStdString(), boxNumber(m_position));
    });
    connect(m_vx, &QLineEdit::editingFinished, this, &SectionPane::applyVertical);
    connect(m_vy, &QLineEdit::editingFinished, this, &SectionPane::applyVertical);
    connect(m_angle, &QLineEdit::editingFinished, this, [this] {
        Vec3f normal, origin;
        if (m_panel.GetSectionPlane(name(), normal, origin))
            m_panel.SetSectionPlane(name(), viewerscript::verticalNormal(boxNumber(m_angle)), origin);
    });
    connect(m_back, &QPushButton::clicked, this, [this] { step(false); });
    connect(m_forward, &QPushButton::clicked, this, [this] { step(true); });
    connect(m_mode, QOverload<int>::of(&QComboBox::activated), this, [this] { applyMode(); });
    connect(m_on, &QRadioButton::clicked, this, [this] {
        if (m_mode->currentText() == "Contours")
            applyMode();
    });
    connect(m_off, &QRadioButton::clicked, this, [this] {
        if (m_mode->currentText() == "Contours")
            applyMode();
    });
    connect(m_lines, &QCheckBox::clicked, this, [this](bool on) {
        if (!on && m_values->isChecked()) {
            m_values->setChecked(false);
            m_panel.SetSectionShowValues(name(), false);
        }
        m_panel.SetSectionShowLines(name(), on);
    });
    connect(m_values, &QCheckBox::clicked, this, [this](bool on) {
        if (on && !m_lines->isChecked()) {
            m_lines->setChecked(true);
            m_panel.SetSectionShowLines(name(), true);
        }
        m_panel.SetSectionShowValues(name(), on);
    });
    connect(m_opacity, &QSlider::sliderReleased, this,
            [this] { m_panel.SetSectionOpacity(name(), m_opacity->value()); });
}

std::string SectionPane::name() const {
    return m_name->text().toStdString();
}

Direction SectionPane::direction() const {
    for (int i = 0; i < 5; ++i)
        if (m_dir[i]->isChecked())
            return static_cast<Direction>(i);
    return Direction::XY;
}

void SectionPane::showGroup(Direction d) {
    const bool axis = d == Direction::XY || d == Direction::YZ || d == Direction::XZ;
    m_axisGroup->setVisible(axis);
    m_verticalGroup->setVisible(d == Direction::Vertical);
    m_anyGroup->setVisible(d == Direction::Any);
    m_back->setVisible(d != Direction::Any);
    m_forward->setVisible(d != Direction::Any);
}

void SectionPane::fill(const CSectionItem &item) {
    m_name->setText(QString::fromStdString(item.name));
    const Direction d = viewerscript::sectionDirection(item.normal);
    m_dir[static_cast<int>(d)]->setChecked(true);
    showGroup(d);
    const auto &o = item.origin;
    const auto &n = item.normal;
    if (d == Direction::XY || d == Direction::YZ || d == Direction::XZ) {
        const int axis = d == Direction::XY ? 2 : d == Direction::YZ ? 0 : 1;
        m_axis->setText(QString("xyz"[axis]));
        m_position->setText(fixed(o[axis], 4));
    } else if (d == Direction::Vertical) {
        m_vx->setText(fixed(o[0], 4));
        m_vy->setText(fixed(o[1], 4));
        m_angle->setText(fixed(viewerscript::verticalAngle(n), 0));
    } else {
        for (int i = 0; i < 3; ++i) {
            m_any[i]->setText(fixed(o[i], 4));
            m_any[i + 3]->setText(fixed(n[i], 4));
        }
    }
    m_lines->setChecked(item.showLines);
    m_values->setChecked(item.showValues);
    (item.mode == 100 ? m_on : m_off)->setChecked(true);
    m_mode->setCurrentIndex(item.mode == 100 || item.mode == 200 ? 0 : item.mode == 300 ? 1 : 2);
    m_opacity->setValue(item.opacity);
}

void SectionPane::directionClicked(Direction d) {
    Vec3f normal, origin;
    const bool found = m_panel.GetSectionPlane(name(), normal, origin);
    showGroup(d);
    if (d == Direction::XY || d == Direction::YZ || d == Direction::XZ) {
        const int axis = d == Direction::XY ? 2 : d == Direction::YZ ? 0 : 1;
        m_axis->setText(QString("xyz"[axis]));
        Vec3f n{0, 0, 0};
        n[static_cast<std::size_t>(axis)] = 1;
        if (found) {
            m_panel.SetSectionPlane(name(), n, origin);
            m_position->setText(fixed(origin[static_cast<std::size_t>(axis)], 4));
        }
    } else if (d == Direction::Vertical && found) {
        if (normal[0] == 0 && normal[1] == 0) {
            normal[0] = 1;
            normal[1] = -1;
        }
        normal[2] = 0;
        m_panel.SetSectionPlane(name(), normal, origin);
        m_vx->setText(fixed(origin[0], 4));
        m_vy->setText(fixed(origin[1], 4));
        m_angle->setText(fixed(viewerscript::verticalAngle(normal), 0));
    } else if (d == Direction::Any && found) {
        for (int i = 0; i < 3; ++i) {
            m_any[i]->setText(fixed(origin[static_cast<std::size_t>(i)], 4));
            m_any[i + 3]->setText(fixed(normal[static_cast<std::size_t>(i)], 4));
        }
    }
}

void SectionPane::step(bool forward) {
    const Direction d = direction();
    if (d == Direction::Any)
        return;
    if (d == Direction::Vertical) {
        const std::string text = m_panel.TurnSection(name(), forward);
        if (!text.empty())
            m_angle->setText(QString::fromStdString(text));
    } else {
        const std::string text = m_panel.StepSection(name(), forward);
        if (!text.empty())
            m_position->setText(QString::fromStdString(text));
    }
}

void SectionPane::applyMode() {
    m_panel.SetSectionMode(name(),
                           viewerscript::sectionMode(m_mode->currentText().toStdString(), m_on->isChecked()));
}

void SectionPane::applyVertical() {
    Vec3f normal, origin;
    if (!m_panel.GetSectionPlane(name(), normal, origin))
        return;
    origin[0] = boxNumber(m_vx);
    origin[1] = boxNumber(m_vy);
    m_panel.SetSectionPlane(name(), normal, origin);
}

void SectionPane::applyAny() {
    Vec3f normal, origin;
    if (!m_panel.GetSectionPlane(name(), normal, origin))
        return;
    for (std::size_t i = 0; i < 3; ++i) {
        origin[i] = boxNumber(m_any[i]);
        normal[i] = boxNumber(m_any[i + 3]);
    }
    m_panel.SetSectionPlane(name(), normal, origin);
}

// ---- Iso-surface, volume and label panes ----

IsosurfacePane::IsosurfacePane(CPostprocessDlg &panel)
    : Pane(panel, "isosurfacePane", "Iso-surface properties") {
    m_name = edit("name");
    m_value = edit("value");
    m_smooth = new QCheckBox("Smooth Render", this);
    m_smooth->setObjectName("smooth");
    m_opacity = slider("opacity", 10);
    m_grid->addWidget(new QLabel("Name"), 0, 0);
    m_grid->addWidget(m_name, 0, 1);
    m_grid->addWidget(new QLabel("Iso-value"), 1, 0);
    m_grid->addWidget(m_value, 1, 1);
    m_grid->addWidget(m_smooth, 2, 0, 1, 2);
    m_grid->addWidget(new QLabel("Opacity"), 3, 0);
    m_grid->addWidget(m_opacity, 3, 1);
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_name->text().isEmpty())
            m_panel.RenameSelected(ItemKind::Isosurface, m_name->text().toStdString());
    });
    connect(m_value, &QLineEdit::editingFinished, this,
            [this] { m_panel.SetIsosurfaceValue(m_name->text().toStdString(), boxNumber(m_value)); });
    connect(m_smooth, &QCheckBox::clicked, this, [this](bool on) { m_panel.SetSmoothIsosurfaces(on); });
    connect(m_opacity, &QSlider::sliderReleased, this,
            [this] { m_panel.SetIsosurfaceOpacity(m_name->text().toStdString(), m_opacity->value()); });
}

void IsosurfacePane::fill(const CIsosurfaceItem &item) {
    m_name->setText(QString::fromStdString(item.name));
    m_value->setText(fixed(item.value, 4));
    m_opacity->setValue(item.opacity);
}

VolumePane::VolumePane(CPostprocessDlg &panel) : Pane(panel, "volumePane", "Volume properties") {
    m_name = edit("name");
    m_min = edit("minimum");
    m_max = edit("maximum");
    m_opacity = slider("opacity", 10);
    m_grid->addWidget(new QLabel("Name"), 0, 0);
    m_grid->addWidget(m_name, 0, 1);
    m_grid->addWidget(new QLabel("Min"), 1, 0);
    m_grid->addWidget(m_min, 1, 1);
    m_grid->addWidget(new QLabel("Max"), 2, 0);
    m_grid->addWidget(m_max, 2, 1);
    m_grid->addWidget(new QLabel("Opacity"), 3, 0);
    m_grid->addWidget(m_opacity, 3, 1);
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_name->text().isEmpty())
            m_panel.RenameSelected(ItemKind::Volume, m_name->text().toStdString());
    });
    for (QLineEdit *e : {m_min, m_max})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            quarvo::BusyCursor busy;
            m_panel.SetVolumeRange(m_name->text().toStdString(), boxNumber(m_min), boxNumber(m_max));
        });
    connect(m_opacity, &QSlider::sliderReleased, this,
            [this] { m_panel.SetVolumeOpacity(m_name->text().toStdString(), m_opacity->value()); });
}

void VolumePane::fill(const CVolumeItem &item) {
    m_name->setText(QString::fromStdString(item.name));
    m_min->setText(fixed(item.minimum, 4));
    m_max->setText(fixed(item.maximum, 4));
    m_opacity->setValue(item.opacity);
}

LabelPane::LabelPane(CPostprocessDlg &panel) : Pane(panel, "labelPane", "Label properties") {
    m_text = edit("text");
    m_grid->addWidget(new QLabel("Label"), 0, 0);
    m_grid->addWidget(m_text, 0, 1, 1, 3);
    const char *names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        m_xyz[i] = edit(names[i]);
        m_grid->addWidget(new QLabel(names[i]), 1 + i, 0);
        m_grid->addWidget(m_xyz[i], 1 + i, 1, 1, 3);
        connect(m_xyz[i], &QLineEdit::editingFinished, this, [this] {
            m_panel.SetLabelPosition(m_text->text().toStdString(),
                                     {boxNumber(m_xyz[0]), boxNumber(m_xyz[1]), boxNumber(m_xyz[2])});
        });
    }
    auto *colour = new QPushButton("Select color", this);
    colour->setObjectName("selectColor");
    colour->setAutoDefault(false);
    m_grid->addWidget(colour, 4, 0, 1, 4);
    m_size = slider("size", 5);
    m_grid->addWidget(new QLabel("Size"), 5, 0);
    m_grid->addWidget(m_size, 5, 1, 1, 3);
    connect(m_text, &QLineEdit::editingFinished, this, [this] {
        if (!m_text->text().isEmpty())
            m_panel.RenameSelected(ItemKind::Label, m_text->text().toStdString());
    });
    connect(m_size, &QSlider::sliderReleased, this,
            [this] { m_panel.SetLabelSize(m_text->text().toStdString(), m_size->value()); });
    connect(colour, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(toQColor(m_colour), this);
        if (c.isValid()) {
            m_colour = fromQColor(c);
            m_panel.SetLabelColor(m_text->text().toStdString(), m_colour);
        }
    });
}

void LabelPane::fill(const CLabelItem &item) {
    m_text->setText(QString::fromStdString(item.text));
    for (std::size_t i = 0; i < 3; ++i)
        m_xyz[i]->setText(fixed(item.position[i], 4));
    m_colour = item.color;
    m_size->setValue(item.size);
}

// ---- Axes, scalar bar and electrodes panes ----

AxesPane::AxesPane(CPostprocessDlg &panel) : Pane(panel, "axesPane", "Axes properties") {
    auto *sizeBox = new QGroupBox("Label size", this);
    auto *sl = new QVBoxLayout(sizeBox);
    const char *sizes[5] = {"Smallest", "Smaller", "Normal", "Larger", "Largest"};
    for (int i = 0; i < 5; ++i) {
        m_size[i] = radio(sizeBox, sizes[i], sizes[i]);
        sl->addWidget(m_size[i]);
        connect(m_size[i], &QRadioButton::clicked, this,
                [this, i] { m_panel.services().SetAxisFontSize(i); });
    }
    m_grid->addWidget(sizeBox, 0, 0, 4, 2);
    auto *colour = new QPushButton("Select color", this);
    colour->setObjectName("selectColor");
    colour->setAutoDefault(false);
    m_grid->addWidget(colour, 0, 2, 1, 3);
    m_ticks = new QCheckBox("Show ticks", this);
    m_ticks->setObjectName("showTicks");
    m_labels = new QCheckBox("Show labels", this);
    m_labels->setObjectName("showLabels");
    m_titles = new QCheckBox("Show titles", this);
    m_titles->setObjectName("showTitles");
    m_grid->addWidget(m_ticks, 1, 2, 1, 3);
    m_grid->addWidget(m_labels, 2, 2, 1, 3);
    m_grid->addWidget(m_titles, 3, 2, 1, 3);
    m_grid->addWidget(new QLabel("Decimal digits"), 4, 0, 1, 2);
    m_decimals = edit("decimals");
    m_grid->addWidget(m_decimals, 4, 2);
    m_grid->addWidget(new QLabel("Min"), 5, 1);
    m_grid->addWidget(new QLabel("Max"), 5, 2);
    m_grid->addWidget(new QLabel("Step"), 5, 3);
    m_grid->addWidget(new QLabel("Ticks"), 5, 4);
    const char *axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        m_grid->addWidget(new QLabel(axes[a]), 6 + a, 0);
        m_extent[2 * a] = edit(QString("min%1").arg(axes[a]).toLatin1().constData());
        m_extent[2 * a + 1] = edit(QString("max%1").arg(axes[a]).toLatin1().constData());
        m_steps[a] = edit(QString("step%1").arg(axes[a]).toLatin1().constData());
        m_counts[a] = edit(QString("ticks%1").arg(axes[a]).toLatin1().constData());
        m_grid->addWidget(m_extent[2 * a], 6 + a, 1);
        m_grid->addWidget(m_extent[2 * a + 1], 6 + a, 2);
        m_grid->addWidget(m_steps[a], 6 + a, 3);
        m_grid->addWidget(m_counts[a], 6 + a, 4);
        const auto storeCount = [this, a] {
            const int n = static_cast<int>(m_rows.counts[static_cast<std::size_t>(a)]);
            auto &s = m_panel.services();
            a == 0 ? s.SetAxisLabelsX(n) : a == 1 ? s.SetAxisLabelsY(n) : s.SetAxisLabelsZ(n);
        };
        // Enter applies the count and leaves the step as it is until the box loses the focus.
        onEnterAndFocusLoss(
            m_counts[a], this,
            [this, storeCount] {
                read();
                storeCount();
            },
            [this, storeCount] {
                read();
                viewerscript::stepsFromCounts(m_rows);
                write();
                storeCount();
            });
        connect(m_steps[a], &QLineEdit::editingFinished, this, [this, a] {
            read();
            viewerscript::countsFromSteps(m_rows);
            viewerscript::stepsFromCounts(m_rows);
            write();
            const int n = static_cast<int>(m_rows.counts[static_cast<std::size_t>(a)]);
            auto &s = m_panel.services();
            a == 0 ? s.SetAxisLabelsX(n) : a == 1 ? s.SetAxisLabelsY(n) : s.SetAxisLabelsZ(n);
        });
    }
    for (QLineEdit *e : m_extent)
        connect(e, &QLineEdit::editingFinished, this, [this] {
            read();
            viewerscript::stepsFromCounts(m_rows);
            write();
            std::array<float, 6> b{};
            for (std::size_t i = 0; i < 6; ++i)
                b[i] = static_cast<float>(m_rows.extent[i]);
            m_panel.services().SetAxesBounds(b);
        });
    connect(m_decimals, &QLineEdit::editingFinished, this,
            [this] { m_panel.services().SetAxisDecimals(static_cast<int>(boxNumber(m_decimals))); });
    connect(m_ticks, &QCheckBox::clicked, this, [this](bool on) { m_panel.services().SetShow(14, on); });
    connect(m_labels, &QCheckBox::clicked, this, [this](bool on) { m_panel.services().SetShow(13, on); });
    connect(m_titles, &QCheckBox::clicked, this, [this](bool on) { m_panel.services().SetShow(15, on); });
    connect(colour, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(toQColor(m_panel.services().GetAxisColor()), this);
        if (c.isValid()) {
            m_panel.services().SetAxisColor(fromQColor(c));
            m_panel.services().RedrawView();
        }
    });
}

void AxesPane::read() {
    for (std::size_t a = 0; a < 3; ++a) {
        const double n = viewerscript::leadingNumber(m_counts[a]->text().toStdString());
        m_rows.counts[a] = n > 0 ? static_cast<unsigned>(n) : 0u;
        m_rows.steps[a] = viewerscript::leadingNumber(m_steps[a]->text().toStdString());
    }
    for (std::size_t i = 0; i < 6; ++i)
        m_rows.extent[i] = boxNumber(m_extent[i]);
}

void AxesPane::write() {
    for (std::size_t a = 0; a < 3; ++a) {
        m_counts[a]->setText(QString::number(m_rows.counts[a]));
        m_steps[a]->setText(QString::number(m_rows.steps[a], 'g', 15));
    }
    for (std::size_t i = 0; i < 6; ++i)
        m_extent[i]->setText(QString::number(m_rows.extent[i], 'g', 6));
}

void AxesPane::fill() {
    auto &s = m_panel.services();
    m_ticks->setChecked(s.GetShow(14));
    m_labels->setChecked(s.GetShow(13));
    m_titles->setChecked(s.GetShow(15));
    m_decimals->setText(QString::number(s.GetAxisDecimals()));
    const auto counts = s.GetAxisLabels();
    for (std::size_t a = 0; a < 3; ++a)
        m_rows.counts[a] = static_cast<unsigned>(std::max(0, counts[a]));
    m_size[std::clamp(s.GetAxisFontSize(), 0, 4)]->setChecked(true);
    const auto b = s.GetAxesBounds();
    for (std::size_t i = 0; i < 6; ++i)
        m_rows.extent[i] = b[i];
    viewerscript::stepsFromCounts(m_rows);
    write();
}

ScalarBarPane::ScalarBarPane(CPostprocessDlg &panel) : Pane(panel, "scalarBarPane", "Scalar bar properties") {
    m_label = edit("label");
    m_grid->addWidget(new QLabel("Label"), 0, 0);
    m_grid->addWidget(m_label, 0, 1);
    const char *names[6] = {"Linear",   "Log 10", "Linear RB", "Inverted linear", "Inverted linear RB",
                            "Ultra Jet"};
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        m_scale[i] = radio(this, names[i], names[i]);
        group->addButton(m_scale[i], i);
        m_grid->addWidget(m_scale[i], 1 + i, 0, 1, 2);
        connect(m_scale[i], &QRadioButton::clicked, this, [this, i] {
            m_panel.SetColorScale(i);
            m_scale[m_panel.services().GetColorScale()]->setChecked(true);
        });
    }
    connect(m_label, &QLineEdit::returnPressed, this,
            [this] { m_panel.RenameScalarArray(m_label->text().toStdString()); });
}

void ScalarBarPane::fill() {
    m_scale[std::clamp(m_panel.services().GetColorScale(), 0, 5)]->setChecked(true);
    m_label->setText(QString::fromStdString(m_panel.services().GetCurrentArrayName()));
}

ElectrodesPane::ElectrodesPane(CPostprocessDlg &panel)
    : Pane(panel, "electrodesPane", "Electrodes properties") {
    m_size = slider("size", 5);
    m_grid->addWidget(new QLabel("Size"), 0, 0);
    m_grid->addWidget(m_size, 0, 1);
    connect(m_size, &QSlider::sliderReleased, this,
            [this] { m_panel.services().SetElectrodeSize(m_size->value()); });
}

void ElectrodesPane::fill() {
    m_size->setValue(m_panel.services().GetElectrodeSize());
}

// ---- Contour values pane ----

ContourValuesPane::ContourValuesPane(CPostprocessDlg &panel)
    : Pane(panel, "contourValuesPane", "Contour values") {
    m_auto = radio(this, "auto", "Auto");
    m_user = radio(this, "userDefined", "User defined");
    m_count = edit("count");
    m_list = new QListWidget(this);
    m_list->setObjectName("values");
    m_apply = new QPushButton("Apply", this);
    m_apply->setObjectName("apply");
    m_apply->setAutoDefault(false);
    m_grid->addWidget(m_auto, 0, 0);
    m_grid->addWidget(m_user, 0, 1);
    m_grid->addWidget(new QLabel("Number of values"), 1, 0);
    m_grid->addWidget(m_count, 2, 0);
    m_grid->addWidget(m_apply, 3, 0);
    m_grid->addWidget(m_list, 1, 1, 4, 1);
    m_auto->setChecked(true);
    setUserEnabled(false);
    connect(m_auto, &QRadioButton::clicked, this, [this] {
        const auto r = m_panel.GetDisplayedRange();
        m_count->setText("32");
        showLevels(
            viewerscript::automaticLevels(32, r.first, r.second, m_panel.services().GetColorScale() == 1));
        setUserEnabled(false);
        m_panel.services().SetUserContourValues(false);
        m_panel.services().RedrawView();
    });
    connect(m_user, &QRadioButton::clicked, this, [this] {
        auto &s = m_panel.services();
        const int n = std::clamp(s.GetContourValueCount(), 0, 256);
        const float *v = s.GetContourValues();
        m_count->setText(QString::number(n));
        showLevels(v ? std::vector<double>(v, v + n) : std::vector<double>());
        setUserEnabled(true);
        s.SetUserContourValues(true);
        s.RedrawView();
    });
    onEnterAndFocusLoss(
        m_count, this, [this] { countLeft(true); }, [this] { countLeft(false); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const QString old = item->data(Qt::UserRole).toString();
        if (viewerscript::acceptLevelText(item->text().toStdString()))
            item->setData(Qt::UserRole, item->text());
        else {
            QSignalBlocker block(m_list);
            item->setText(old);
        }
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        auto &s = m_panel.services();
        float *values = s.GetContourValues();
        if (!values)
            return;
        const int n = std::clamp(static_cast<int>(viewerscript::leadingNumber(m_count->text().toStdString())),
                                 0, std::min(256, m_list->count()));
        for (int i = 0; i < n; ++i)
            values[i] =
                static_cast<float>(viewerscript::leadingNumber(m_list->item(i)->text().toStdString()));
        s.SetContourValueCount(n);
        s.RedrawView();
    });
}

void ContourValuesPane::setUserEnabled(bool on) {
    m_count->setEnabled(on);
    m_list->setEnabled(on);
    m_apply->setEnabled(on);
}

void ContourValuesPane::showLevels(const std::vector<double> &levels) {
    QSignalBlocker block(m_list);
    m_list->clear();
    for (double v : levels) {
        auto *item = new QListWidgetItem(QString::fromStdString(viewerscript::formatFixed(v, 6)), m_list);
        item->setData(Qt::UserRole, item->text());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void ContourValuesPane::countLeft(bool even) {
    const int typed = static_cast<int>(viewerscript::leadingNumber(m_count->text().toStdString()));
    const int n = viewerscript::clampLevelCount(typed);
    if (n != typed)
        m_count->setText(QString::number(n));
    const auto r = m_panel.GetDisplayedRange();
    showLevels(viewerscript::automaticLevels(n, r.first, r.second,
                                             !even && m_panel.services().GetColorScale() == 1));
}

void ContourValuesPane::fill() {
    auto &s = m_panel.services();
    if (s.GetUserContourValues()) {
        const int n = std::clamp(s.GetContourValueCount(), 0, 256);
        const float *v = s.GetContourValues();
        m_count->setText(QString::number(n));
        showLevels(v ? std::vector<double>(v, v + n) : std::vector<double>());
    } else {
        const auto r = m_panel.GetDisplayedRange();
        m_count->setText("32");
        showLevels(viewerscript::automaticLevels(32, r.first, r.second, s.GetColorScale() == 1));
    }
}
