// The property panes of the post-process panel. Each shows one entry's values and sends every change
// at once to the panel; Enter applies the focused box and never closes anything.
#pragma once

#include <QWidget>

#include "viewer/ui/panelhost.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

// Text of a box read as a number: its leading number, 0 when there is none.
float boxNumber(const QLineEdit *edit);
QString fixed(double value, int decimals);
// A data value (a range bound, an iso-value) with its significant digits, however small or large.
QString significant(double value, int decimals);

class Pane : public QWidget {
    Q_OBJECT
public:
    Pane(PanelHost &panel, const char *name, const QString &title);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QLineEdit *edit(const char *name);
    QSlider *slider(const char *name, int position);
    // A size slider with the captions "min", "default" and "max" under its ends and its middle.
    QWidget *withSizeCaptions(QSlider *slider);
    PanelHost &panel_;
    class QGridLayout *grid_;
};

class SectionPane : public Pane {
    Q_OBJECT
public:
    explicit SectionPane(PanelHost &panel);
    void fill(const SectionItem &item);
    panellogic::Direction direction() const;

private:
    std::string name() const;
    void showGroup(panellogic::Direction d);
    void directionClicked(panellogic::Direction d);
    void step(bool forward);
    void applyMode();
    void applyVertical();
    void applyAny();

    QLineEdit *name_, *position_, *vx_, *vy_, *angle_;
    QLineEdit *any_[6];
    QLabel *axis_;
    QRadioButton *dir_[5];
    QWidget *axisGroup_, *verticalGroup_, *anyGroup_;
    QPushButton *back_, *forward_;
    QCheckBox *lines_, *values_;
    QRadioButton *on_, *off_;
    QComboBox *mode_;
    QSlider *opacity_;
};

class IsosurfacePane : public Pane {
    Q_OBJECT
public:
    explicit IsosurfacePane(PanelHost &panel);
    void fill(const IsosurfaceItem &item);

private:
    QLineEdit *name_, *value_;
    QCheckBox *smooth_;
    QSlider *opacity_;
};

class VolumePane : public Pane {
    Q_OBJECT
public:
    explicit VolumePane(PanelHost &panel);
    void fill(const VolumeItem &item);

private:
    QLineEdit *name_, *min_, *max_;
    QSlider *opacity_;
};

class LabelPane : public Pane {
    Q_OBJECT
public:
    explicit LabelPane(PanelHost &panel);
    void fill(const LabelItem &item);

private:
    QLineEdit *text_, *xyz_[3];
    QSlider *size_;
    std::uint32_t colour_ = 255;
};

class AxesPane : public Pane {
    Q_OBJECT
public:
    explicit AxesPane(PanelHost &panel);
    void fill();

private:
    void read();
    void write();
    QCheckBox *ticks_, *labels_, *titles_;
    QRadioButton *size_[5];
    QLineEdit *decimals_, *extent_[6], *steps_[3], *counts_[3];
    panellogic::AxisRows rows_;
};

class ScalarBarPane : public Pane {
    Q_OBJECT
public:
    explicit ScalarBarPane(PanelHost &panel);
    void fill();

private:
    QLineEdit *label_;
    QRadioButton *scale_[6];
};

class ElectrodesPane : public Pane {
    Q_OBJECT
public:
    explicit ElectrodesPane(PanelHost &panel);
    void fill();

private:
    QSlider *size_;
};

class ContourValuesPane : public Pane {
    Q_OBJECT
public:
    explicit ContourValuesPane(PanelHost &panel);
    void fill();

private:
    void showLevels(const std::vector<double> &levels);
    void countLeft(bool even);
    void setUserEnabled(bool on);
    QRadioButton *auto_, *user_;
    QLineEdit *count_;
    QListWidget *list_;
    QPushButton *apply_;
};
