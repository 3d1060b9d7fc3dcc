// The property panes of the post-process panel. Each shows one entry's values and sends every change
// at once to the panel; Enter applies the focused box and never closes anything.
#pragma once

#include <QWidget>

#include "viewer/ui/panel.h"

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

class Pane : public QWidget {
    Q_OBJECT
public:
    Pane(CPostprocessDlg &panel, const char *name, const QString &title);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QLineEdit *edit(const char *name);
    QSlider *slider(const char *name, int position);
    CPostprocessDlg &m_panel;
    class QGridLayout *m_grid;
};

class SectionPane : public Pane {
    Q_OBJECT
public:
    explicit SectionPane(CPostprocessDlg &panel);
    void fill(const CSectionItem &item);
    viewerscript::Direction direction() const;

private:
    std::string name() const;
    void showGroup(viewerscript::Direction d);
    void directionClicked(viewerscript::Direction d);
    void step(bool forward);
    void applyMode();
    void applyVertical();
    void applyAny();

    QLineEdit *m_name, *m_position, *m_vx, *m_vy, *m_angle;
    QLineEdit *m_any[6];
    QLabel *m_axis;
    QRadioButton *m_dir[5];
    QWidget *m_axisGroup, *m_verticalGroup, *m_anyGroup;
    QPushButton *m_back, *m_forward;
    QCheckBox *m_lines, *m_values;
    QRadioButton *m_on, *m_off;
    QComboBox *m_mode;
    QSlider *m_opacity;
};

class IsosurfacePane : public Pane {
    Q_OBJECT
public:
    explicit IsosurfacePane(CPostprocessDlg &panel);
    void fill(const CIsosurfaceItem &item);

private:
    QLineEdit *m_name, *m_value;
    QCheckBox *m_smooth;
    QSlider *m_opacity;
};

class VolumePane : public Pane {
    Q_OBJECT
public:
    explicit VolumePane(CPostprocessDlg &panel);
    void fill(const CVolumeItem &item);

private:
    QLineEdit *m_name, *m_min, *m_max;
    QSlider *m_opacity;
};

class LabelPane : public Pane {
    Q_OBJECT
public:
    explicit LabelPane(CPostprocessDlg &panel);
    void fill(const CLabelItem &item);

private:
    QLineEdit *m_text, *m_xyz[3];
    QSlider *m_size;
    std::uint32_t m_colour = 255;
};

class AxesPane : public Pane {
    Q_OBJECT
public:
    explicit AxesPane(CPostprocessDlg &panel);
    void fill();

private:
    void read();
    void write();
    QCheckBox *m_ticks, *m_labels, *m_titles;
    QRadioButton *m_size[5];
    QLineEdit *m_decimals, *m_extent[6], *m_steps[3], *m_counts[3];
    viewerscript::AxisRows m_rows;
};

class ScalarBarPane : public Pane {
    Q_OBJECT
public:
    explicit ScalarBarPane(CPostprocessDlg &panel);
    void fill();

private:
    QLineEdit *m_label;
    QRadioButton *m_scale[6];
};

class ElectrodesPane : public Pane {
    Q_OBJECT
public:
    explicit ElectrodesPane(CPostprocessDlg &panel);
    void fill();

private:
    QSlider *m_size;
};

class ContourValuesPane : public Pane {
    Q_OBJECT
public:
    explicit ContourValuesPane(CPostprocessDlg &panel);
    void fill();

private:
    void showLevels(const std::vector<double> &levels);
    void countLeft(bool even);
    void setUserEnabled(bool on);
    QRadioButton *m_auto, *m_user;
    QLineEdit *m_count;
    QListWidget *m_list;
    QPushButton *m_apply;
};
