// The post-process panel: the tree of item kinds and items with their check boxes, the Add and
// Delete buttons, the property pane of the selected entry and the range boxes. Panes and dialogs
// change the scene only through the panel's services, which reach the document through the frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QDialog>

#include "viewer/panellogic/panellogic.h"
#include "viewer/scene/services.h"
#include "viewer/script/script.h"
#include "viewer/ui/panelhost.h"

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

// The post-process panel.
class PostProcessPanel final : public QDialog, public PanelHost {
    Q_OBJECT
public:
    PostProcessPanel(FrameServices &services, quarvo::Prompt &prompt, QWidget *parent = nullptr);

    QWidget &widget() override { return *this; }
    FrameServices &services() override { return services_; }
    quarvo::Prompt &prompt() override { return prompt_; }

    // Frame and script side.
    void resetItems();
    void addItem(ItemKind kind, const std::string &name);
    void setDataRange(float minimum, float maximum);
    void showDisplayedRange(float minimum, float maximum);
    std::pair<float, float> getDisplayedRange() const override;
    void applyRangeBoxes();
    // A display flag set elsewhere (by a script): its category box follows when it is switched on.
    void flagChanged(DisplayFlag flag, bool on);
    // Fires when the selected array's name changed, so the frame refills its list.
    std::function<void()> onArrayRenamed;

    // Insertion.
    ItemResult createSection(const SectionSpec &section) override;
    ItemResult createIsosurface(const std::string &name, float value, int opacity) override;
    ItemResult createVolume(const std::string &name, float minimum, float maximum, int opacity) override;
    ItemResult createLabel(const std::string &text, const Vec3f &position, std::uint32_t colour, int size);

    // Sections.
    void setSectionMode(const std::string &name, SectionMode mode) override;
    void setSectionPosition(const std::string &name, const std::string &axis, float value) override;
    bool getSectionPlane(const std::string &name, Vec3f &normal, Vec3f &origin) const override;
    void setSectionPlane(const std::string &name, const Vec3f &normal, const Vec3f &origin) override;
    void setSectionOpacity(const std::string &name, int opacity) override;
    void setSectionShowLines(const std::string &name, bool on) override;
    void setSectionShowValues(const std::string &name, bool on) override;
    std::string stepSection(const std::string &name, bool forward) override;
    std::string turnSection(const std::string &name, bool forward) override;
    void renameSelected(ItemKind kind, const std::string &name) override;
    // Iso-surfaces, volumes, labels.
    void setIsosurfaceValue(const std::string &name, float value) override;
    void setIsosurfaceOpacity(const std::string &name, int opacity) override;
    void setSmoothIsosurfaces(bool on) override;
    void setVolumeRange(const std::string &name, float minimum, float maximum) override;
    void setVolumeOpacity(const std::string &name, int opacity) override;
    void setLabelPosition(const std::string &text, const Vec3f &position) override;
    void setLabelColor(const std::string &text, std::uint32_t colour) override;
    void setLabelSize(const std::string &text, int size) override;
    // Scalar bar.
    void setColorScale(int scale) override;
    void renameScalarArray(const std::string &name) override;

    QTreeWidget *tree() const { return tree_; }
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
    void redraw() { services_.redrawView(); }
    void setChecked(QTreeWidgetItem *item, bool on);
    // The display flag of a category box of the tree; none for an item's own box.
    std::optional<DisplayFlag> flagOf(QTreeWidgetItem *item) const;

    FrameServices &services_;
    quarvo::Prompt &prompt_;
    QTreeWidget *tree_;
    QTreeWidgetItem *root_, *scalarBar_, *axes_, *electrodes_, *sections_, *isosurfaces_, *volumes_, *labels_;
    QStackedWidget *panes_;
    SectionPane *sectionPane_;
    IsosurfacePane *isoPane_;
    VolumePane *volumePane_;
    LabelPane *labelPane_;
    AxesPane *axesPane_;
    ScalarBarPane *scalarPane_;
    ElectrodesPane *electrodesPane_;
    ContourValuesPane *contourPane_;
    QLineEdit *dataMin_, *displayedMin_, *displayedMax_, *dataMax_;
    float dataMinimum_ = 0, dataMaximum_ = 0;
    bool filling_ = false;
};
