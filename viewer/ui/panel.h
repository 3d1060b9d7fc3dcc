// The post-process panel: the tree of item kinds and items with their check boxes, the Add and
// Delete buttons, the property pane of the selected entry and the range boxes. Panes and dialogs
// change the scene only through the panel's services, which reach the document through the frame.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <QDialog>

#include "viewer/scene/services.h"
#include "viewer/script/panelogic.h"
#include "viewer/script/script.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QStackedWidget;
namespace quarvo {
class Prompt;
}

class SectionPane;
class IsosurfacePane;
class VolumePane;
class LabelPane;
class AxesPane;
class ScalarBarPane;
class ElectrodesPane;
class ContourValuesPane;

using viewerscript::ItemKind;
using viewerscript::Vec3f;

class CPostprocessDlg : public QDialog {
    Q_OBJECT
public:
    CPostprocessDlg(CFrameServices &services, quarvo::Prompt &prompt, QWidget *parent = nullptr);

    CFrameServices &services() { return m_services; }
    quarvo::Prompt &prompt() { return m_prompt; }

    // Frame and script side.
    void ResetItems();
    void AddItem(ItemKind kind, const std::string &name);
    void SetDataRange(float minimum, float maximum);
    void ShowDisplayedRange(float minimum, float maximum);
    std::pair<float, float> GetDisplayedRange() const;
    void ApplyRangeBoxes();
    // A display flag set elsewhere (by a script): its category box follows when it is switched on.
    void FlagChanged(int flag, bool on);
    // Fires when the selected array's name changed, so the frame refills its list.
    std::function<void()> onArrayRenamed;

    // Insertion.
    int CreateSection(const std::string &name, const Vec3f &origin, const Vec3f &normal, int mode,
                      int opacity, bool showLines, bool showValues);
    int CreateIsosurface(const std::string &name, float value, int opacity);
    int CreateVolume(const std::string &name, float minimum, float maximum, int opacity);
    int CreateLabel(const std::string &text, const Vec3f &position, std::uint32_t colour, int size);

    // Sections.
    void SetSectionMode(const std::string &name, int mode);
    void SetSectionPosition(const std::string &name, const std::string &axis, float value);
    bool GetSectionPlane(const std::string &name, Vec3f &normal, Vec3f &origin) const;
    void SetSectionPlane(const std::string &name, const Vec3f &normal, const Vec3f &origin);
    void SetSectionOpacity(const std::string &name, int opacity);
    void SetSectionShowLines(const std::string &name, bool on);
    void SetSectionShowValues(const std::string &name, bool on);
    std::string StepSection(const std::string &name, bool forward);
    std::string TurnSection(const std::string &name, bool forward);
    void RenameSelected(ItemKind kind, const std::string &name);
    // Iso-surfaces, volumes, labels.
    void SetIsosurfaceValue(const std::string &name, float value);
    void SetIsosurfaceOpacity(const std::string &name, int opacity);
    void SetSmoothIsosurfaces(bool on);
    void SetVolumeRange(const std::string &name, float minimum, float maximum);
    void SetVolumeOpacity(const std::string &name, int opacity);
    void SetLabelPosition(const std::string &text, const Vec3f &position);
    void SetLabelColor(const std::string &text, std::uint32_t colour);
    void SetLabelSize(const std::string &text, int size);
    // Scalar bar.
    void SetColorScale(int scale);
    void RenameScalarArray(const std::string &name);

    QTreeWidget *tree() const { return m_tree; }
    QTreeWidgetItem *category(ItemKind kind) const;
    // The entry with that text under the kind's category, or null.
    QTreeWidgetItem *entry(ItemKind kind, const std::string &name) const;
    void select(QTreeWidgetItem *item);
    void deleteSelected();
    void addClicked(ItemKind kind);
    // A check box of the tree changed by the user.
    void itemCheckChanged(QTreeWidgetItem *item, bool on);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void selectionChanged();
    void redraw() { m_services.RedrawView(); }
    void setChecked(QTreeWidgetItem *item, bool on);
    int flagOf(QTreeWidgetItem *item) const;

    CFrameServices &m_services;
    quarvo::Prompt &m_prompt;
    QTreeWidget *m_tree;
    QTreeWidgetItem *m_root, *m_scalarBar, *m_axes, *m_electrodes, *m_sections, *m_isosurfaces, *m_volumes,
        *m_labels;
    QStackedWidget *m_panes;
    SectionPane *m_sectionPane;
    IsosurfacePane *m_isoPane;
    VolumePane *m_volumePane;
    LabelPane *m_labelPane;
    AxesPane *m_axesPane;
    ScalarBarPane *m_scalarPane;
    ElectrodesPane *m_electrodesPane;
    ContourValuesPane *m_contourPane;
    QLineEdit *m_dataMin, *m_displayedMin, *m_displayedMax, *m_dataMax;
    float m_dataMinimum = 0, m_dataMaximum = 0;
    bool m_filling = false;
};
