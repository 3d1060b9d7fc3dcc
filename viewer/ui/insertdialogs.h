// The modal dialogs that add sections, iso-surfaces, volumes and labels, each proposing a free name
// and reporting the list's refusals.
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "viewer/ui/panelhost.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

class InsertSectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertSectionDialog(PanelHost &panel);
    std::string name() const;
    void okPressed();
    void chooseDirection(panellogic::Direction d);

private:
    PanelHost &panel_;
    Vec3f centre_{};
    QLineEdit *name_, *position_, *vx_, *vy_, *angle_, *any_[6];
    QLabel *axis_;
    QRadioButton *dir_[5], *on_, *off_;
    QWidget *axisGroup_, *verticalGroup_, *anyGroup_;
    QCheckBox *lines_, *values_;
    QComboBox *mode_;
};

class InsertIsosurfaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertIsosurfaceDialog(PanelHost &panel);
    std::string name() const;
    void okPressed();

private:
    PanelHost &panel_;
    QLineEdit *name_, *value_;
};

class InsertVolumeDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertVolumeDialog(PanelHost &panel);
    std::string name() const;
    void okPressed();

private:
    PanelHost &panel_;
    QLineEdit *name_, *min_, *max_;
};

// From the panel, or for a picked electrode (a start position), when each OK that passes the text
// check also gives the electrode the dialog's colour.
class InsertLabelDialog : public QDialog {
    Q_OBJECT
public:
    InsertLabelDialog(FrameServices &services, quarvo::Prompt &prompt, QWidget *parent,
                      std::optional<Vec3f> electrode = std::nullopt);
    std::string name() const;
    void okPressed();
    void setColour(std::uint32_t colour) { colour_ = colour; }

private:
    FrameServices &services_;
    quarvo::Prompt &prompt_;
    bool electrode_;
    QLineEdit *text_, *xyz_[3];
    QSlider *size_;
    std::uint32_t colour_ = 255;
};
