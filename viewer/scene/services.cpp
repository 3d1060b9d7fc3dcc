#include "viewer/scene/services.h"

void CFrameServices::RedrawView() {
    if (hooks.redraw)
        hooks.redraw();
}

void CFrameServices::SetShow(int position, bool on) {
    if (hooks.setShow)
        hooks.setShow(position, on);
}

bool CFrameServices::GetShow(int position) const {
    return hooks.getShow && hooks.getShow(position);
}

void CFrameServices::SetParallelScale(double value) {
    if (hooks.setParallelScale)
        hooks.setParallelScale(value);
}

std::pair<float, float> CFrameServices::GetRange() const {
    return document_ ? document_->GetRange() : std::pair<float, float>{0, 0};
}

void CFrameServices::SetRange(float minimum, float maximum) {
    if (document_)
        document_->SetRange(minimum, maximum);
}

std::array<float, 6> CFrameServices::GetGridBounds() const {
    return document_ ? document_->GetGridBounds() : std::array<float, 6>{};
}

std::array<int, 3> CFrameServices::GetAxisLabels() const {
    return document_ ? document_->GetAxisLabels() : std::array<int, 3>{};
}
void CFrameServices::SetAxisLabelsX(int n) {
    storeAndRedraw([n](PROGDOC &d) { d.SetAxisLabelsX(n); });
}
void CFrameServices::SetAxisLabelsY(int n) {
    storeAndRedraw([n](PROGDOC &d) { d.SetAxisLabelsY(n); });
}
void CFrameServices::SetAxisLabelsZ(int n) {
    storeAndRedraw([n](PROGDOC &d) { d.SetAxisLabelsZ(n); });
}
int CFrameServices::GetAxisFontSize() const {
    return document_ ? document_->GetAxisFontSize() : 0;
}
void CFrameServices::SetAxisFontSize(int size) {
    storeAndRedraw([size](PROGDOC &d) { d.SetAxisFontSize(size); });
}
std::uint32_t CFrameServices::GetAxisColor() const {
    return document_ ? document_->GetAxisColor() : 0;
}
void CFrameServices::SetAxisColor(std::uint32_t colour) {
    if (document_)
        document_->SetAxisColor(colour);
}
int CFrameServices::GetAxisDecimals() const {
    return document_ ? document_->GetAxisDecimals() : 0;
}
void CFrameServices::SetAxisDecimals(int decimals) {
    storeAndRedraw([decimals](PROGDOC &d) { d.SetAxisDecimals(decimals); });
}
std::array<float, 6> CFrameServices::GetAxesBounds() const {
    return document_ ? document_->GetAxesBounds() : std::array<float, 6>{};
}
void CFrameServices::SetAxesBounds(const std::array<float, 6> &bounds) {
    storeAndRedraw([&bounds](PROGDOC &d) { d.SetAxesBounds(bounds); });
}
int CFrameServices::GetColorScale() const {
    return document_ ? document_->GetColorScale() : 0;
}
void CFrameServices::SetColorScale(int scale) {
    storeAndRedraw([scale](PROGDOC &d) { d.SetColorScale(scale); });
}
int CFrameServices::GetElectrodeSize() const {
    return document_ ? document_->GetElectrodeSize() : 0;
}
void CFrameServices::SetElectrodeSize(int size) {
    storeAndRedraw([size](PROGDOC &d) { d.SetElectrodeSize(size); });
}

CSectionItem *CFrameServices::FindSection(const std::string &name) const {
    return document_ ? document_->Sections().findByName(name) : nullptr;
}
CIsosurfaceItem *CFrameServices::FindIsosurface(const std::string &name) const {
    return document_ ? document_->Isosurfaces().findByName(name) : nullptr;
}
CVolumeItem *CFrameServices::FindVolume(const std::string &name) const {
    return document_ ? document_->Volumes().findByName(name) : nullptr;
}
CLabelItem *CFrameServices::FindLabel(const std::string &text) const {
    return document_ ? document_->Labels().findByName(text) : nullptr;
}
int CFrameServices::GetSectionCount() const {
    return document_ ? static_cast<int>(document_->Sections().count()) : 0;
}
int CFrameServices::GetIsosurfaceCount() const {
    return document_ ? static_cast<int>(document_->Isosurfaces().count()) : 0;
}
int CFrameServices::GetVolumeCount() const {
    return document_ ? static_cast<int>(document_->Volumes().count()) : 0;
}
int CFrameServices::GetLabelCount() const {
    return document_ ? static_cast<int>(document_->Labels().count()) : 0;
}
bool CFrameServices::RemoveSection(const std::string &name) {
    return document_ && document_->Sections().markForRemoval(name);
}
bool CFrameServices::RemoveIsosurface(const std::string &name) {
    return document_ && document_->Isosurfaces().markForRemoval(name);
}
bool CFrameServices::RemoveVolume(const std::string &name) {
    return document_ && document_->Volumes().markForRemoval(name);
}
bool CFrameServices::RemoveLabel(const std::string &text) {
    return document_ && document_->Labels().markForRemoval(text);
}
bool CFrameServices::SectionNameInUse(const std::string &name) const {
    return document_ && document_->Sections().nameInUse(name);
}
bool CFrameServices::VolumeNameInUse(const std::string &name) const {
    return document_ && document_->Volumes().nameInUse(name);
}
bool CFrameServices::LabelNameInUse(const std::string &text) const {
    return document_ && document_->Labels().nameInUse(text);
}

int CFrameServices::added(int code) {
    if (code == ItemDone)
        RedrawView();
    return code;
}
int CFrameServices::AddSection(const std::string &name, const Vec3 &origin, const Vec3 &normal, int mode,
                               int opacity, bool showLines, bool showValues) {
    if (!document_)
        return ItemNoDocument;
    return added(document_->AddSection(name, origin, normal, mode, opacity, showLines, showValues));
}
int CFrameServices::AddIsosurface(const std::string &name, float value, int opacity) {
    return document_ ? added(document_->AddIsosurface(name, value, opacity)) : ItemNoDocument;
}
int CFrameServices::AddVolume(const std::string &name, float minimum, float maximum, int opacity) {
    return document_ ? added(document_->AddVolume(name, minimum, maximum, opacity)) : ItemNoDocument;
}
int CFrameServices::AddLabel(const std::string &text, const Vec3 &position, std::uint32_t color, int size) {
    return document_ ? added(document_->AddLabel(text, position, color, size)) : ItemNoDocument;
}

void CFrameServices::SetSmoothIsosurfaces(bool smooth) {
    if (document_)
        document_->Isosurfaces().setSmooth(smooth);
}
int CFrameServices::GetContourValueCount() const {
    return document_ ? document_->Sections().contourValueCount() : 0;
}
bool CFrameServices::GetUserContourValues() const {
    return document_ && document_->Sections().userContourValues();
}
float *CFrameServices::GetContourValues() const {
    return document_ ? document_->Sections().contourValues() : nullptr;
}
void CFrameServices::SetUserContourValues(bool user) {
    if (document_)
        document_->Sections().setUserContourValues(user);
}
void CFrameServices::SetContourValueCount(int count) {
    if (document_)
        document_->Sections().setContourValueCount(count);
}
bool CFrameServices::SetSelectedElectrodeColor(std::uint32_t colour) {
    return document_ && document_->SetSelectedElectrodeColor(colour);
}
void CFrameServices::AddLabelToPanel(const std::string &name) {
    if (hooks.addLabelToPanel)
        hooks.addLabelToPanel(name);
}
void CFrameServices::SaveNamedView(const std::string &name, const Vec3 &position, const Vec3 &focalPoint,
                                   const Vec3 &viewUp) {
    if (!document_)
        return;
    document_->AddSavedView({name, position, focalPoint, viewUp});
    if (hooks.listSavedView)
        hooks.listSavedView(name);
}
std::string CFrameServices::GetCurrentArrayName() const {
    return document_ ? document_->GetCurrentArrayName() : std::string();
}
void CFrameServices::RenameCurrentArray(const std::string &name) {
    if (!document_)
        return;
    document_->RenameCurrentArray(name);
    if (hooks.fillArrayList)
        hooks.fillArrayList();
    RedrawView();
}
