// The modal dialogs that add sections, iso-surfaces, volumes and labels, each proposing a free name
// and reporting the list's refusals.
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "viewer/ui/panel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

class InsertSectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertSectionDialog(CPostprocessDlg &panel);
    std::string name() const;
    void okPressed();
    void chooseDirection(viewerscript::Direction d);

private:
    CPostprocessDlg &m_panel;
    Vec3f m_centre{};
    QLineEdit *m_name, *m_position, *m_vx, *m_vy, *m_angle, *m_any[6];
    QLabel *m_axis;
    QRadioButton *m_dir[5], *m_on, *m_off;
    QWidget *m_axisGroup, *m_verticalGroup, *m_anyGroup;
    QCheckBox *m_lines, *m_values;
    QComboBox *m_mode;
};

class InsertIsosurfaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertIsosurfaceDialog(CPostprocessDlg &panel);
    std::string name() const;
    void okPressed();

private:
    CPostprocessDlg &m_panel;
    QLineEdit *m_name, *m_value;
};

class InsertVolumeDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertVolumeDialog(CPostprocessDlg &panel);
    std::string name() const;
    void okPressed();

private:
    CPostprocessDlg &m_panel;
    QLineEdit *m_name, *m_min, *m_max;
};

// From the panel, or for a picked electrode (a start position), when each OK that passes the text
// check also gives the electrode the dialog's colour.
class InsertLabelDialog : public QDialog {
    Q_OBJECT
public:
    InsertLabelDialog(CFrameServices &services, quarvo::Prompt &prompt, QWidget *parent,
                      std::optional<Vec3f> electrode = std::nullopt);
    std::string name() const;
    void okPressed();
    void setColour(std::uint32_t colour) { m_colour = colour; }

private:
    CFrameServices &m_services;
    quarvo::Prompt &m_prompt;
    bool m_electrode;
    QLineEdit *m_text, *m_xyz[3];
    QSlider *m_size;
    std::uint32_t m_colour = 255;
};
