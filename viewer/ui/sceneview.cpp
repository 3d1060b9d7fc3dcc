/*
 * Renders the document's scene in a Qt widget, with cube axes and a scalar bar laid over it, and
 * handles camera moves, picking, capture and printing. Setters store their value in the flags or
 * in the renderer's active camera and then call redraw, which rebuilds the scene, frames it if a
 * reset is pending, and renders. Framing aims at the foreground and shifts the camera so that the
 * model sits in the part of the window not covered at the left. Capture and printing share one
 * path that redraws and reads the pixels back.
 */
#include "viewer/ui/sceneview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <vtkActor.h>
#include <vtkAxisActor2D.h>
#include <vtkBMPWriter.h>
#include <vtkCamera.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkImageData.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkLookupTable.h>
#include <vtkMath.h>
#include <vtkPropPicker.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkTextProperty.h>
#include <vtkWindowToImageFilter.h>

#include "platform/qt/busycursor.h"
#include "viewer/scene/cubeaxes.h"
#include "viewer/scene/document.h"

using viewerscript::Vec3f;

// Flags not listed here are left alone, so the constructor relies on the array's initial state for
// them. The interactor belongs to the render window, so its style and picker are set after
// setRenderWindow.
SceneView::SceneView(ViewerDocument &document, QWidget *parent)
    : QVTKOpenGLNativeWidget(parent), document_(document), renderer_(vtkSmartPointer<vtkRenderer>::New()),
      renderWindow_(vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New()),
      picker_(vtkSmartPointer<vtkPropPicker>::New()), cubeAxes_(vtkSmartPointer<CubeAxes>::New()),
      scalarBar_(vtkSmartPointer<vtkScalarBarActor>::New()) {
    setObjectName("view");
    for (DisplayFlag flag :
         {DisplayFlag::Electrodes, DisplayFlag::WholeScene, DisplayFlag::Volumes, DisplayFlag::AxisLabels,
          DisplayFlag::AxisTicks, DisplayFlag::AxisTitles, DisplayFlag::Labels})
        show_[flagIndex(flag)] = true;
    setRenderWindow(renderWindow_);
    renderWindow_->AddRenderer(renderer_);
    renderer_->SetBackground(1, 1, 1);
    auto style = vtkSmartPointer<vtkInteractorStyleTrackballCamera>::New();
    interactor()->SetInteractorStyle(style);
    interactor()->SetPicker(picker_);
}

SceneView::~SceneView() = default;

// Framing comes after the build because its fallback measures the props on the renderer. While
// suspended, a requested reset is neither done nor dropped; the first redraw that gets through
// carries it out.
void SceneView::redraw() {
    if (suspendDraw_)
        return;
    buildScene();
    if (resetCameraPending_) {
        frameScene();
        resetCameraPending_ = false;
    }
    renderWindow_->Render();
    update();
}

vtkRenderer *SceneView::renderer() const {
    return renderer_;
}

CubeAxes *SceneView::cubeAxes() const {
    return cubeAxes_;
}

vtkScalarBarActor *SceneView::scalarBar() const {
    return scalarBar_;
}

void SceneView::setShow(DisplayFlag flag, bool on) {
    show_[flagIndex(flag)] = on;
    redraw();
}

bool SceneView::getShow(DisplayFlag flag) const {
    return show_[flagIndex(flag)];
}

// The redraw puts back what the flags allow; while drawing is suspended the renderer stays empty.
void SceneView::removeAllProps() {
    renderer_->RemoveAllViewProps();
    redraw();
}

void SceneView::buildScene() {
    vtkRenderer *r = renderer_;
    const bool all = getShow(DisplayFlag::WholeScene);
    // A group needs both its own flag and WholeScene, so the whole scene can be hidden and brought
    // back without losing the single choices.
    const auto shown = [&](DisplayFlag flag) { return all && getShow(flag); };
    if (shown(DisplayFlag::MeshOutline))
        document_.showMesh(r);
    else
        document_.hideMesh(r);
    if (shown(DisplayFlag::Electrodes))
        document_.showElectrodes(r);
    else
        document_.hideElectrodes(r);
    r->RemoveViewProp(scalarBar_);
    if (shown(DisplayFlag::ScalarBar) && document_.getCurrentLookupTable()) {
        scalarBar_->SetLookupTable(document_.getCurrentLookupTable());
        scalarBar_->SetTitle(document_.getCurrentArrayName().c_str());
        scalarBar_->SetOrientationToVertical();
        // Three significant digits without a trailing point ("145", not "145.").
        scalarBar_->SetLabelFormat("%-6.3g");
        scalarBar_->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
        // In fractions of the viewport the bar runs from 0.9 to 0.98 across and from 0.1 to 0.9
        // upwards, so it keeps its place when the window is resized.
        scalarBar_->GetPositionCoordinate()->SetValue(0.9, 0.1);
        scalarBar_->SetWidth(0.08);
        scalarBar_->SetHeight(0.8);
        scalarBar_->GetProperty()->SetColor(0, 0, 1);
        scalarBar_->GetTitleTextProperty()->SetColor(0, 0, 1);
        scalarBar_->GetLabelTextProperty()->SetColor(0, 0, 1);
        // A clear gap between the title and the top label, which would otherwise touch it.
        scalarBar_->SetVerticalTitleSeparation(8);
        r->AddViewProp(scalarBar_);
    }
    r->RemoveViewProp(cubeAxes_);
    if (shown(DisplayFlag::CubeAxes)) {
        CubeAxes *a = cubeAxes_;
        a->SetCamera(r->GetActiveCamera());
        const auto b = document_.getAxesBounds();
        a->SetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
        a->SetFlyModeToClosestTriad();
        a->ScalingOff();
        for (vtkAxisActor2D *axis : {a->GetXAxisActor2D(), a->GetYAxisActor2D(), a->GetZAxisActor2D()}) {
            axis->SetTickVisibility(getShow(DisplayFlag::AxisTicks));
            axis->SetLabelVisibility(getShow(DisplayFlag::AxisLabels));
            axis->SetTitleVisibility(getShow(DisplayFlag::AxisTitles));
        }
        a->SetCornerOffset(0);
        const std::uint32_t c = document_.getAxisColor();
        a->GetProperty()->SetColor((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
        static const double kFactors[5] = {0.5, 0.75, 1.0, 1.25, 1.5};
        a->SetFontFactor(kFactors[std::clamp(document_.getAxisFontSize(), 0, 4)]);
        a->GetAxisTitleTextProperty()->BoldOff();
        a->GetAxisLabelTextProperty()->BoldOff();
        // The texts copy the line colour, so this has to follow the SetColor call on the axes' own
        // property.
        a->GetAxisTitleTextProperty()->SetColor(a->GetProperty()->GetColor());
        a->GetAxisLabelTextProperty()->SetColor(a->GetProperty()->GetColor());
        a->setLabelCounts(document_.getAxisLabels());
        // With 2 decimals the format is "%1.2f", which prints 3.14159 as 3.14.
        const std::string format = "%1." + std::to_string(document_.getAxisDecimals()) + "f";
        a->SetLabelFormat(format.c_str());
        r->AddViewProp(a);
    }
    if (shown(DisplayFlag::Sections))
        document_.showSections(r);
    else
        document_.hideSections(r);
    if (shown(DisplayFlag::Isosurfaces))
        document_.showIsosurfaces(r);
    else
        document_.hideIsosurfaces(r);
    if (shown(DisplayFlag::Volumes))
        document_.showVolumes(r);
    else
        document_.hideVolumes(r);
    if (shown(DisplayFlag::Labels))
        document_.showLabels(r);
    else
        document_.hideLabels(r);
}

static Vec3f toFloat(const double *v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

Vec3f SceneView::getPosition() const {
    return toFloat(renderer_->GetActiveCamera()->GetPosition());
}
Vec3f SceneView::getFocalPoint() const {
    return toFloat(renderer_->GetActiveCamera()->GetFocalPoint());
}
Vec3f SceneView::getViewUp() const {
    return toFloat(renderer_->GetActiveCamera()->GetViewUp());
}

void SceneView::setPosition(const Vec3f &p) {
    renderer_->GetActiveCamera()->SetPosition(p[0], p[1], p[2]);
    renderer_->ResetCameraClippingRange();
    redraw();
}
void SceneView::setFocalPoint(const Vec3f &p) {
    renderer_->GetActiveCamera()->SetFocalPoint(p[0], p[1], p[2]);
    renderer_->ResetCameraClippingRange();
    redraw();
}
void SceneView::setViewUp(const Vec3f &v) {
    renderer_->GetActiveCamera()->SetViewUp(v[0], v[1], v[2]);
    redraw();
}
float SceneView::getParallelScale() const {
    return static_cast<float>(renderer_->GetActiveCamera()->GetParallelScale());
}
// The scale is half the view's height in world units and acts only under parallel projection: 50
// shows 100 units from bottom to top.
void SceneView::setParallelScale(float scale) {
    renderer_->GetActiveCamera()->SetParallelScale(scale);
    redraw();
}
bool SceneView::isParallelProjection() const {
    return renderer_->GetActiveCamera()->GetParallelProjection() != 0;
}
void SceneView::setParallelProjection(bool on) {
    renderer_->GetActiveCamera()->SetParallelProjection(on);
    redraw();
}

panellogic::Camera SceneView::camera() const {
    vtkCamera *c = renderer_->GetActiveCamera();
    panellogic::Camera cam;
    c->GetPosition(cam.position.data());
    c->GetFocalPoint(cam.focalPoint.data());
    c->GetViewUp(cam.viewUp.data());
    return cam;
}

// Writes the three vectors only; fitting the clipping range and redrawing are left to the caller,
// as moveCamera does.
void SceneView::applyCamera(const panellogic::Camera &cam) {
    vtkCamera *c = renderer_->GetActiveCamera();
    c->SetPosition(cam.position.data());
    c->SetFocalPoint(cam.focalPoint.data());
    c->SetViewUp(cam.viewUp.data());
}

bool SceneView::moveCamera(int key) {
    panellogic::Camera cam = camera();
    if (!panellogic::moveCamera(cam, key))
        return false;
    applyCamera(cam);
    renderer_->ResetCameraClippingRange();
    redraw();
    return true;
}

void SceneView::viewFrom(char axis) {
    panellogic::Camera cam = camera();
    panellogic::viewFrom(cam, axis);
    vtkCamera *c = renderer_->GetActiveCamera();
    c->SetPosition(cam.position.data());
    c->ComputeViewPlaneNormal();
    c->SetViewUp(cam.viewUp.data());
    c->OrthogonalizeViewUp();
    renderer_->ResetCameraClippingRange();
    redraw();
}

// Frames at once, even while drawing is suspended, and so works with the props of the last build
// if the document has no foreground box.
void SceneView::resetView() {
    frameScene();
    redraw();
}

void SceneView::frameScene() {
    // The foreground, not everything shown: a remote electrode far outside the survey would make
    // the survey a dot.
    if (const auto box = document_.foregroundBounds()) {
        double b[6];
        std::copy(box->begin(), box->end(), b);
        renderer_->ResetCamera(b);
    } else {
        renderer_->ResetCamera();
    }
    const int width = renderWindow_->GetSize()[0], height = renderWindow_->GetSize()[1];
    // The strip counts for at most half the window: at a width of 1000, a value of 700 is taken as
    // 500. The height test below also guards the divisions by height.
    const int covered = std::clamp(coveredLeft_, 0, width / 2);
    if (covered <= 0 || height <= 0)
        return;
    // Moving the camera left by half the covered strip centres the model in the free part.
    vtkCamera *c = renderer_->GetActiveCamera();
    // World units per pixel at the focal point's depth. In parallel projection a scale of 50 on
    // 500 pixels gives 2 * 50 / 500 = 0.2. In perspective the visible height is 2 * distance *
    // tan(half the angle): distance 100 and 30 degrees give about 53.6, or 0.107 per pixel.
    const double perPixel =
        c->GetParallelProjection()
            ? 2 * c->GetParallelScale() / height
            : 2 * c->GetDistance() * std::tan(vtkMath::RadiansFromDegrees(c->GetViewAngle() / 2)) / height;
    double direction[3], up[3], right[3];
    c->GetDirectionOfProjection(direction);
    c->GetViewUp(up);
    // Looking along (0, 0, -1) with up (0, 1, 0) gives right = (1, 0, 0). Normalizing is needed
    // because the product is shorter than 1 when up is not perpendicular to the direction, and the
    // shift would shrink with it.
    vtkMath::Cross(direction, up, right);
    vtkMath::Normalize(right);
    // With 200 of 1000 pixels covered, the free part's centre is at 600 and the window's at 500.
    // The model must go 100 pixels right, so at 0.2 units per pixel the camera moves by -20 along
    // right.
    const double shift = -perPixel * covered / 2;
    double p[3], f[3];
    c->GetPosition(p);
    c->GetFocalPoint(f);
    // Both points take the same step, which keeps direction and distance; moving the position
    // alone would turn the view.
    for (int i = 0; i < 3; ++i) {
        p[i] += shift * right[i];
        f[i] += shift * right[i];
    }
    c->SetPosition(p);
    c->SetFocalPoint(f);
    renderer_->ResetCameraClippingRange();
}

void SceneView::refresh() {
    vtkCamera *c = renderer_->GetActiveCamera();
    double p[3];
    c->GetPosition(p);
    p[0] = static_cast<float>(static_cast<float>(p[0]) + 0.000001f);
    c->SetPosition(p);
    renderer_->ResetCameraClippingRange();
    redraw();
}

vtkSmartPointer<vtkImageData> SceneView::renderedImage() {
    redraw();
    auto filter = vtkSmartPointer<vtkWindowToImageFilter>::New();
    filter->SetInput(renderWindow_);
    filter->SetInputBufferTypeToRGB();
    filter->ReadFrontBufferOff();
    filter->Update();
    return filter->GetOutput();
}

bool SceneView::captureBmp(const std::string &path) {
    quarvo::BusyCursor busy;
    {
        // Append mode finds an unwritable path before any rendering and keeps the content of an
        // existing file. The stream must be closed again before the writer opens the path, hence
        // the block.
        std::ofstream probe(path, std::ios::binary | std::ios::app);
        if (!probe)
            return false;
    }
    auto writer = vtkSmartPointer<vtkBMPWriter>::New();
    writer->SetInputData(renderedImage());
    writer->SetFileName(path.c_str());
    writer->Write();
    std::error_code ec;
    // More than the 54 header bytes of a BMP must be on disk. The test of ec has to come after
    // file_size, which sets it and whose error value would pass as a large size.
    return writer->GetErrorCode() == 0 && std::filesystem::file_size(path, ec) > 54 && !ec;
}

QImage SceneView::picture() {
    vtkSmartPointer<vtkImageData> image = renderedImage();
    int dims[3] = {0, 0, 0};
    image->GetDimensions(dims);
    // The row copy below assumes three bytes per pixel; another layout or an empty image gives a
    // null picture, which printPicture turns into false.
    if (dims[0] <= 0 || dims[1] <= 0 || image->GetNumberOfScalarComponents() != 3 ||
        image->GetScalarType() != VTK_UNSIGNED_CHAR)
        return {};
    QImage picture(dims[0], dims[1], QImage::Format_RGB888);
    const auto *pixels = static_cast<const unsigned char *>(image->GetScalarPointer());
    const std::size_t row = 3 * static_cast<std::size_t>(dims[0]);
    // The image's rows run from the bottom up.
    for (int y = 0; y < dims[1]; ++y)
        std::copy_n(pixels + row * static_cast<std::size_t>(dims[1] - 1 - y), row, picture.scanLine(y));
    return picture;
}

bool SceneView::print(QPrinter &printer) {
    quarvo::BusyCursor busy;
    return printPicture(printer, picture());
}

bool SceneView::printPicture(QPaintDevice &page, const QImage &picture) {
    if (picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&page))
        return false;
    const auto [w, h] =
        panellogic::printedPictureSize(page.width(), page.height(), picture.width(), picture.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), picture);
    return painter.end();
}

bool SceneView::event(QEvent *event) {
    // The widget hands mouse events to the interactor before any handler of ours runs. In
    // selection mode the left button picks: neither its press nor its release may reach the
    // trackball, or the camera would turn, and after the message box follow the mouse with no
    // button held.
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (type != QEvent::MouseButtonRelease && selectionMode_) {
                // Set before the pick, because onEmptyPick may run a message box whose event loop
                // can deliver the release while pick is still active.
                leftPressPicked_ = true;
                event->accept();
                pick(mouse->pos());
                return true;
            }
            // Depends on the press, not on selectionMode_, so press and release go to the same
            // receiver even if the mode changes between them.
            if (type == QEvent::MouseButtonRelease && leftPressPicked_) {
                leftPressPicked_ = false;
                event->accept();
                return true;
            }
        }
    }
    return QVTKOpenGLNativeWidget::event(event);
}

void SceneView::pick(const QPoint &at) {
    const double ratio = devicePixelRatioF();
    const int x = static_cast<int>(at.x() * ratio);
    // Flips y and scales to device pixels: at height 300 and ratio 1.5, a click at y = 99 becomes
    // (300 - 99 - 1) * 1.5 = 300.
    const int y = static_cast<int>((height() - at.y() - 1) * ratio);
    picker_->Pick(x, y, 0, renderer_);
    vtkProp *prop = picker_->GetViewProp();
    if (!prop) {
        // Calling an unset std::function would throw, so the callback is optional only through
        // this test.
        if (onEmptyPick)
            onEmptyPick();
        return;
    }
    if (prop->IsA("vtkActor")) {
        // pickSection runs only if pickElectrode declines the prop; the redraw follows in both
        // cases so that a changed selection shows.
        if (!document_.pickElectrode(prop))
            document_.pickSection(prop);
        redraw();
    }
}
