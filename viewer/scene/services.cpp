/*
 * Passes calls on to the active document or to the window hooks, and keeps no scene state beyond
 * the document pointer and the hooks. Setters built on storeAndRedraw and the add services routed
 * through added both end in redrawView, so the document is changed before the hook rebuilds the
 * scene. The view and camera calls never look at the document and work without one. The pointer is
 * not owned here and is used at each call, so setActiveDocument must replace or clear it before
 * the document is destroyed.
 */
#include "viewer/scene/services.h"

void FrameServices::redrawView() {
    // Calling an empty std::function throws std::bad_function_call, so each hook is tested before
    // use.
    if (hooks.redraw)
        hooks.redraw();
}

void FrameServices::setShow(DisplayFlag flag, bool on) {
    // redrawView is not called here because the hook redraws by itself; adding it would render
    // twice.
    if (hooks.setShow)
        hooks.setShow(flag, on);
}

bool FrameServices::getShow(DisplayFlag flag) const {
    // An absent view gives the same answer as a flag that is off, so callers cannot tell the two
    // apart.
    return hooks.getShow && hooks.getShow(flag);
}

void FrameServices::setParallelScale(double value) {
    if (hooks.setParallelScale)
        hooks.setParallelScale(value);
}

std::pair<float, float> FrameServices::getRange() const {
    return document_ ? document_->getRange() : std::pair<float, float>{0, 0};
}

void FrameServices::setRange(float minimum, float maximum) {
    // No redraw is requested here, unlike in the axis setters below; a caller that wants one asks
    // for it with redrawView.
    if (document_)
        document_->setRange(minimum, maximum);
}

std::array<float, 6> FrameServices::getGridBounds() const {
    return document_ ? document_->getGridBounds() : std::array<float, 6>{};
}

std::array<int, 3> FrameServices::getAxisLabels() const {
    return document_ ? document_->getAxisLabels() : std::array<int, 3>{};
}
void FrameServices::setAxisLabelsX(int n) {
    // The lambda runs inside storeAndRedraw before the redraw, so the rebuilt scene reads the new
    // count. The redraw is requested even when the value is unchanged.
    storeAndRedraw([n](ViewerDocument &d) { d.setAxisLabelsX(n); });
}
void FrameServices::setAxisLabelsY(int n) {
    storeAndRedraw([n](ViewerDocument &d) { d.setAxisLabelsY(n); });
}
void FrameServices::setAxisLabelsZ(int n) {
    storeAndRedraw([n](ViewerDocument &d) { d.setAxisLabelsZ(n); });
}
int FrameServices::getAxisFontSize() const {
    return document_ ? document_->getAxisFontSize() : 0;
}
void FrameServices::setAxisFontSize(int size) {
    storeAndRedraw([size](ViewerDocument &d) { d.setAxisFontSize(size); });
}
std::uint32_t FrameServices::getAxisColor() const {
    return document_ ? document_->getAxisColor() : 0;
}
void FrameServices::setAxisColor(std::uint32_t colour) {
    if (document_)
        document_->setAxisColor(colour);
}
int FrameServices::getAxisDecimals() const {
    return document_ ? document_->getAxisDecimals() : 0;
}
void FrameServices::setAxisDecimals(int decimals) {
    storeAndRedraw([decimals](ViewerDocument &d) { d.setAxisDecimals(decimals); });
}
std::array<float, 6> FrameServices::getAxesBounds() const {
    return document_ ? document_->getAxesBounds() : std::array<float, 6>{};
}
void FrameServices::setAxesBounds(const std::array<float, 6> &bounds) {
    // Capturing by reference holds because storeAndRedraw runs the lambda before this method
    // returns and does not keep it.
    storeAndRedraw([&bounds](ViewerDocument &d) { d.setAxesBounds(bounds); });
}
int FrameServices::getColorScale() const {
    return document_ ? document_->getColorScale() : 0;
}
void FrameServices::setColorScale(int scale) {
    storeAndRedraw([scale](ViewerDocument &d) { d.setColorScale(scale); });
}
int FrameServices::getElectrodeSize() const {
    return document_ ? document_->getElectrodeSize() : 0;
}
void FrameServices::setElectrodeSize(int size) {
    storeAndRedraw([size](ViewerDocument &d) { d.setElectrodeSize(size); });
}

SectionItem *FrameServices::findSection(const std::string &name) const {
    // Null is a normal answer here, so callers must test the pointer before using it.
    return document_ ? document_->sections().findByName(name) : nullptr;
}
IsosurfaceItem *FrameServices::findIsosurface(const std::string &name) const {
    return document_ ? document_->isosurfaces().findByName(name) : nullptr;
}
VolumeItem *FrameServices::findVolume(const std::string &name) const {
    return document_ ? document_->volumes().findByName(name) : nullptr;
}
LabelItem *FrameServices::findLabel(const std::string &text) const {
    return document_ ? document_->labels().findByName(text) : nullptr;
}
int FrameServices::getSectionCount() const {
    return document_ ? static_cast<int>(document_->sections().count()) : 0;
}
int FrameServices::getIsosurfaceCount() const {
    return document_ ? static_cast<int>(document_->isosurfaces().count()) : 0;
}
int FrameServices::getVolumeCount() const {
    return document_ ? static_cast<int>(document_->volumes().count()) : 0;
}
int FrameServices::getLabelCount() const {
    return document_ ? static_cast<int>(document_->labels().count()) : 0;
}
bool FrameServices::removeSection(const std::string &name) {
    // Only the list is asked to mark the item; no redraw is requested here. A caller with several
    // removals can therefore make them all and call redrawView once.
    return document_ && document_->sections().markForRemoval(name);
}
bool FrameServices::removeIsosurface(const std::string &name) {
    return document_ && document_->isosurfaces().markForRemoval(name);
}
bool FrameServices::removeVolume(const std::string &name) {
    return document_ && document_->volumes().markForRemoval(name);
}
bool FrameServices::removeLabel(const std::string &text) {
    return document_ && document_->labels().markForRemoval(text);
}
bool FrameServices::sectionNameInUse(const std::string &name) const {
    // Without a document every name reads as free, so false does not promise that a following add
    // succeeds: it would answer NoDocument.
    return document_ && document_->sections().nameInUse(name);
}
bool FrameServices::volumeNameInUse(const std::string &name) const {
    return document_ && document_->volumes().nameInUse(name);
}
bool FrameServices::labelNameInUse(const std::string &text) const {
    return document_ && document_->labels().nameInUse(text);
}

ItemResult FrameServices::added(ItemResult result) {
    // Only Done changes the picture; any other result goes back to the caller unchanged and costs
    // no render.
    if (result == ItemResult::Done)
        redrawView();
    return result;
}
ItemResult FrameServices::addSection(const SectionSpec &section) {
    if (!document_)
        return ItemResult::NoDocument;
    return added(document_->addSection(section));
}
ItemResult FrameServices::addIsosurface(const std::string &name, float value, int opacity) {
    // The document's add is evaluated as the argument of added, so the item is stored before the
    // redraw.
    return document_ ? added(document_->addIsosurface(name, value, opacity)) : ItemResult::NoDocument;
}
ItemResult FrameServices::addVolume(const std::string &name, float minimum, float maximum, int opacity) {
    return document_ ? added(document_->addVolume(name, minimum, maximum, opacity)) : ItemResult::NoDocument;
}
ItemResult FrameServices::addLabel(const std::string &text, const Vec3 &position, std::uint32_t color,
                                   int size) {
    return document_ ? added(document_->addLabel(text, position, color, size)) : ItemResult::NoDocument;
}

void FrameServices::setSmoothIsosurfaces(bool smooth) {
    if (document_)
        document_->isosurfaces().setSmooth(smooth);
}
int FrameServices::getContourValueCount() const {
    return document_ ? document_->sections().contourValueCount() : 0;
}
bool FrameServices::getUserContourValues() const {
    return document_ && document_->sections().userContourValues();
}
float *FrameServices::getContourValues() const {
    // Without a document this is null while getContourValueCount gives 0, so a loop bounded by
    // that count does not touch the pointer.
    return document_ ? document_->sections().contourValues() : nullptr;
}
void FrameServices::setUserContourValues(bool user) {
    if (document_)
        document_->sections().setUserContourValues(user);
}
void FrameServices::setContourValueCount(int count) {
    if (document_)
        document_->sections().setContourValueCount(count);
}
bool FrameServices::setSelectedElectrodeColor(std::uint32_t colour) {
    return document_ && document_->setSelectedElectrodeColor(colour);
}
void FrameServices::addLabelToPanel(const std::string &name) {
    if (hooks.addLabelToPanel)
        hooks.addLabelToPanel(name);
}
void FrameServices::saveNamedView(const std::string &name, const Vec3 &position, const Vec3 &focalPoint,
                                  const Vec3 &viewUp) {
    // Returning before the hook keeps a name out of the list when there is no document to hold its
    // view.
    if (!document_)
        return;
    document_->addSavedView({name, position, focalPoint, viewUp});
    if (hooks.listSavedView)
        hooks.listSavedView(name);
}
std::string FrameServices::getCurrentArrayName() const {
    return document_ ? document_->getCurrentArrayName() : std::string();
}
void FrameServices::renameCurrentArray(const std::string &name) {
    if (!document_)
        return;
    // The rename comes first so that a list refilled by the hook can read the new name; the redraw
    // follows once both are updated.
    document_->renameCurrentArray(name);
    if (hooks.fillArrayList)
        hooks.fillArrayList();
    redrawView();
}
