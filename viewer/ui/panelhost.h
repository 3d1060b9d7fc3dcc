// What the property panes and the insert dialogs ask of the post-process panel that holds them: the
// widget they stand in, its services and prompt, the range it shows, and the edits of items, each sent
// at once. The panel answers them; the panes and dialogs know nothing else of it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "viewer/panellogic/panellogic.h"
#include "viewer/scene/services.h"
#include "viewer/script/script.h"

class QWidget;
namespace quarvo {
class Prompt;
}

using viewerscript::ItemKind;
using viewerscript::Vec3f;

class PanelHost {
public:
    virtual QWidget &widget() = 0;
    virtual FrameServices &services() = 0;
    virtual quarvo::Prompt &prompt() = 0;
    virtual std::pair<float, float> getDisplayedRange() const = 0;

    // Insertion.
    virtual ItemResult createSection(const SectionSpec &section) = 0;
    virtual ItemResult createIsosurface(const std::string &name, float value, int opacity) = 0;
    virtual ItemResult createVolume(const std::string &name, float minimum, float maximum, int opacity) = 0;

    // Sections.
    virtual void setSectionMode(const std::string &name, SectionMode mode) = 0;
    virtual void setSectionPosition(const std::string &name, const std::string &axis, float value) = 0;
    virtual bool getSectionPlane(const std::string &name, Vec3f &normal, Vec3f &origin) const = 0;
    virtual void setSectionPlane(const std::string &name, const Vec3f &normal, const Vec3f &origin) = 0;
    virtual void setSectionOpacity(const std::string &name, int opacity) = 0;
    virtual void setSectionShowLines(const std::string &name, bool on) = 0;
    virtual void setSectionShowValues(const std::string &name, bool on) = 0;
    virtual std::string stepSection(const std::string &name, bool forward) = 0;
    virtual std::string turnSection(const std::string &name, bool forward) = 0;
    virtual void renameSelected(ItemKind kind, const std::string &name) = 0;
    // Iso-surfaces, volumes, labels.
    virtual void setIsosurfaceValue(const std::string &name, float value) = 0;
    virtual void setIsosurfaceOpacity(const std::string &name, int opacity) = 0;
    virtual void setSmoothIsosurfaces(bool on) = 0;
    virtual void setVolumeRange(const std::string &name, float minimum, float maximum) = 0;
    virtual void setVolumeOpacity(const std::string &name, int opacity) = 0;
    virtual void setLabelPosition(const std::string &text, const Vec3f &position) = 0;
    virtual void setLabelColor(const std::string &text, std::uint32_t colour) = 0;
    virtual void setLabelSize(const std::string &text, int size) = 0;
    // Scalar bar.
    virtual void setColorScale(int scale) = 0;
    virtual void renameScalarArray(const std::string &name) = 0;

protected:
    PanelHost() = default;
    PanelHost(const PanelHost &) = default;
    PanelHost &operator=(const PanelHost &) = default;
    ~PanelHost() = default;
};
