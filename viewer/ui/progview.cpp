/*
 * Shows the document's scene in a Qt widget through VTK and turns flags, camera calls and clicks
 * into a new picture. Changes funnel into Redraw, which rebuilds the renderer's contents from the
 * flags and the document, carries out a pending camera reset and then renders. The renderer's
 * active camera is the single store of the view, shared by the camera methods and the mouse's
 * trackball. While drawing is suspended, flags and camera still take their new values, but the
 * screen waits for a later Redraw.
 */
#include "viewer/ui/progview.h"

#include <algorithm>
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
#include <vtkImageData.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkPropPicker.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkTextProperty.h>
#include <vtkWindowToImageFilter.h>

#include "platform/qt/busycursor.h"
#include "viewer/scene/document.h"

using viewerscript::Vec3f;

// The window is attached before interactor() is used, because the widget takes its interactor from
// that window. The flags are written straight into the array, since SetShow would already draw
// during construction.
PROGVIEW::PROGVIEW(PROGDOC &document, QWidget *parent)
    : QVTKOpenGLNativeWidget(parent), m_document(document), m_pRenderer(vtkSmartPointer<vtkRenderer>::New()),
      m_pRenderWindow(vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New()),
      m_pPicker(vtkSmartPointer<vtkPropPicker>::New()),
      m_pCubeAxes(vtkSmartPointer<vtkCubeAxesActor2D>::New()),
      m_pScalarBar(vtkSmartPointer<vtkScalarBarActor>::New()) {
    setObjectName("view");
    m_show[3] = true;
    m_show[11] = true;
    m_show[12] = true;
    m_show[13] = true;
    m_show[14] = true;
    m_show[15] = true;
    m_show[16] = true;
    setRenderWindow(m_pRenderWindow);
    m_pRenderWindow->AddRenderer(m_pRenderer);
    m_pRenderer->SetBackground(1, 1, 1);
    auto style = vtkSmartPointer<vtkInteractorStyleTrackballCamera>::New();
    interactor()->SetInteractorStyle(style);
    interactor()->SetPicker(m_pPicker);
}

PROGVIEW::~PROGVIEW() = default;

// The order matters: ResetCamera measures the props on the renderer, so the scene is built first.
// A suspended call returns before it touches the reset request, which stays pending for a later
// one.
void PROGVIEW::Redraw() {
    if (m_bSuspendDraw)
        return;
    buildScene();
    if (m_bResetCameraPending) {
        m_pRenderer->ResetCamera();
        m_bResetCameraPending = false;
    }
    m_pRenderWindow->Render();
    update();
}

// A position outside 0 to 99 changes no flag but still causes a redraw.
void PROGVIEW::SetShow(int position, bool on) {
    if (position >= 0 && position < 100)
        m_show[static_cast<std::size_t>(position)] = on;
    Redraw();
}

bool PROGVIEW::GetShow(int position) const {
    return position >= 0 && position < 100 && m_show[static_cast<std::size_t>(position)];
}

void PROGVIEW::RemoveAllProps() {
    m_pRenderer->RemoveAllViewProps();
    Redraw();
}

void PROGVIEW::buildScene() {
    vtkRenderer *r = m_pRenderer;
    const bool all = m_show[11];
    // Flag 11 is the master switch: with it off, each group tested here is hidden whatever its own
    // flag says. The own flags keep their values, so switching 11 on again restores the former
    // choice.
    const auto shown = [&](int i) { return all && m_show[static_cast<std::size_t>(i)]; };
    if (shown(1))
        m_document.ShowMesh(r);
    else
        m_document.HideMesh(r);
    if (shown(3))
        m_document.ShowElectrodes(r);
    else
        m_document.HideElectrodes(r);
    // The bar is taken out first and put back only with its flag on and a lookup table present, so
    // it goes when either is lost.
    r->RemoveViewProp(m_pScalarBar);
    if (shown(4) && m_document.GetCurrentLookupTable()) {
        m_pScalarBar->SetLookupTable(m_document.GetCurrentLookupTable());
        m_pScalarBar->SetTitle(m_document.GetCurrentArrayName().c_str());
        m_pScalarBar->SetOrientationToVertical();
        // Three significant digits without a trailing point ("145", not "145.").
        m_pScalarBar->SetLabelFormat("%-6.3g");
        m_pScalarBar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
        m_pScalarBar->GetPositionCoordinate()->SetValue(0.9, 0.1);
        m_pScalarBar->SetWidth(0.08);
        m_pScalarBar->SetHeight(0.8);
        m_pScalarBar->GetProperty()->SetColor(0, 0, 1);
        m_pScalarBar->GetTitleTextProperty()->SetColor(0, 0, 1);
        m_pScalarBar->GetLabelTextProperty()->SetColor(0, 0, 1);
        r->AddViewProp(m_pScalarBar);
    }
    r->RemoveViewProp(m_pCubeAxes);
    if (shown(5)) {
        vtkCubeAxesActor2D *a = m_pCubeAxes;
        a->SetCamera(r->GetActiveCamera());
        const auto b = m_document.GetAxesBounds();
        a->SetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
        a->SetFlyModeToClosestTriad();
        a->ScalingOff();
        for (vtkAxisActor2D *axis : {a->GetXAxisActor2D(), a->GetYAxisActor2D(), a->GetZAxisActor2D()}) {
            axis->SetTickVisibility(m_show[14]);
            axis->SetLabelVisibility(m_show[13]);
            axis->SetTitleVisibility(m_show[15]);
        }
        a->SetCornerOffset(0);
        const std::uint32_t c = m_document.GetAxisColor();
        // Red sits in the lowest byte: a colour of 255 is pure red, 65280 (0xFF00) pure green.
        a->GetProperty()->SetColor((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
        static const double factors[5] = {0.5, 0.75, 1.0, 1.25, 1.5};
        // The clamp keeps the index inside the table: size 2 gives 1.0, and 7 would give 1.5.
        a->SetFontFactor(factors[std::clamp(m_document.GetAxisFontSize(), 0, 4)]);
        a->GetAxisTitleTextProperty()->BoldOff();
        a->GetAxisLabelTextProperty()->BoldOff();
        a->GetAxisTitleTextProperty()->SetColor(a->GetProperty()->GetColor());
        a->GetAxisLabelTextProperty()->SetColor(a->GetProperty()->GetColor());
        const auto n = m_document.GetAxisLabels();
        a->GetXAxisActor2D()->SetNumberOfLabels(n[0]);
        a->GetYAxisActor2D()->SetNumberOfLabels(n[1]);
        a->GetZAxisActor2D()->SetNumberOfLabels(n[2]);
        const std::string format = "%1." + std::to_string(m_document.GetAxisDecimals()) + "f";
        a->SetLabelFormat(format.c_str());
        r->AddViewProp(a);
    }
    if (shown(7))
        m_document.ShowSections(r);
    else
        m_document.HideSections(r);
    if (shown(10))
        m_document.ShowIsosurfaces(r);
    else
        m_document.HideIsosurfaces(r);
    if (shown(12))
        m_document.ShowVolumes(r);
    else
        m_document.HideVolumes(r);
    if (shown(16))
        m_document.ShowLabels(r);
    else
        m_document.HideLabels(r);
}

static Vec3f toFloat(const double *v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

Vec3f PROGVIEW::GetPosition() const {
    return toFloat(m_pRenderer->GetActiveCamera()->GetPosition());
}
Vec3f PROGVIEW::GetFocalPoint() const {
    return toFloat(m_pRenderer->GetActiveCamera()->GetFocalPoint());
}
Vec3f PROGVIEW::GetViewUp() const {
    return toFloat(m_pRenderer->GetActiveCamera()->GetViewUp());
}

void PROGVIEW::SetPosition(const Vec3f &p) {
    m_pRenderer->GetActiveCamera()->SetPosition(p[0], p[1], p[2]);
    // The move changes how deep the scene lies before the camera; with the old near and far
    // planes, parts of it could be cut away.
    m_pRenderer->ResetCameraClippingRange();
    Redraw();
}
void PROGVIEW::SetFocalPoint(const Vec3f &p) {
    m_pRenderer->GetActiveCamera()->SetFocalPoint(p[0], p[1], p[2]);
    m_pRenderer->ResetCameraClippingRange();
    Redraw();
}
// A new up vector only rolls the picture about the line of sight, so depths stay the same and the
// clipping range needs no update.
void PROGVIEW::SetViewUp(const Vec3f &v) {
    m_pRenderer->GetActiveCamera()->SetViewUp(v[0], v[1], v[2]);
    Redraw();
}
float PROGVIEW::GetParallelScale() const {
    return static_cast<float>(m_pRenderer->GetActiveCamera()->GetParallelScale());
}
void PROGVIEW::SetParallelScale(float scale) {
    m_pRenderer->GetActiveCamera()->SetParallelScale(scale);
    Redraw();
}
bool PROGVIEW::IsParallelProjection() const {
    return m_pRenderer->GetActiveCamera()->GetParallelProjection() != 0;
}
void PROGVIEW::SetParallelProjection(bool on) {
    m_pRenderer->GetActiveCamera()->SetParallelProjection(on);
    Redraw();
}

viewerscript::Camera PROGVIEW::camera() const {
    vtkCamera *c = m_pRenderer->GetActiveCamera();
    viewerscript::Camera cam;
    c->GetPosition(cam.position.data());
    c->GetFocalPoint(cam.focalPoint.data());
    c->GetViewUp(cam.viewUp.data());
    return cam;
}

void PROGVIEW::applyCamera(const viewerscript::Camera &cam) {
    vtkCamera *c = m_pRenderer->GetActiveCamera();
    c->SetPosition(cam.position.data());
    c->SetFocalPoint(cam.focalPoint.data());
    c->SetViewUp(cam.viewUp.data());
}

bool PROGVIEW::MoveCamera(int key) {
    viewerscript::Camera cam = camera();
    // The move is worked out on a copy, so a refused key leaves the real camera untouched and
    // draws nothing.
    if (!viewerscript::moveCamera(cam, key))
        return false;
    applyCamera(cam);
    m_pRenderer->ResetCameraClippingRange();
    Redraw();
    return true;
}

// Only the position and the up vector are written back; the focal point stays. The up vector is
// made perpendicular last, because that depends on the new direction of view.
void PROGVIEW::viewFrom(char axis) {
    viewerscript::Camera cam = camera();
    viewerscript::viewFrom(cam, axis);
    vtkCamera *c = m_pRenderer->GetActiveCamera();
    c->SetPosition(cam.position.data());
    c->ComputeViewPlaneNormal();
    c->SetViewUp(cam.viewUp.data());
    c->OrthogonalizeViewUp();
    m_pRenderer->ResetCameraClippingRange();
    Redraw();
}

void PROGVIEW::ResetView() {
    m_pRenderer->ResetCamera();
    Redraw();
}

void PROGVIEW::Refresh() {
    vtkCamera *c = m_pRenderer->GetActiveCamera();
    double p[3];
    c->GetPosition(p);
    p[0] = static_cast<float>(static_cast<float>(p[0]) + 0.000001f);
    c->SetPosition(p);
    m_pRenderer->ResetCameraClippingRange();
    Redraw();
}

// Redraws first so that the image reflects the current flags and camera, then reads the back
// buffer. The returned smart pointer keeps the image alive after the filter is gone.
vtkSmartPointer<vtkImageData> PROGVIEW::renderedImage() {
    Redraw();
    auto filter = vtkSmartPointer<vtkWindowToImageFilter>::New();
    filter->SetInput(m_pRenderWindow);
    filter->SetInputBufferTypeToRGB();
    filter->ReadFrontBufferOff();
    filter->Update();
    return filter->GetOutput();
}

bool PROGVIEW::CaptureBmp(const std::string &path) {
    quarvo::BusyCursor busy;
    {
        // Opening for append tests the path before the slow rendering without emptying an existing
        // file; a missing one is created. The inner block closes the stream before the writer
        // opens the same path.
        std::ofstream probe(path, std::ios::binary | std::ios::app);
        if (!probe)
            return false;
    }
    auto writer = vtkSmartPointer<vtkBMPWriter>::New();
    writer->SetInputData(renderedImage());
    writer->SetFileName(path.c_str());
    writer->Write();
    std::error_code ec;
    // The two BMP headers take 14 + 40 = 54 bytes, so a larger file holds pixels too. On failure
    // file_size returns a huge value that passes the comparison, hence the test of ec after it.
    return writer->GetErrorCode() == 0 && std::filesystem::file_size(path, ec) > 54 && !ec;
}

QImage PROGVIEW::Picture() {
    vtkSmartPointer<vtkImageData> image = renderedImage();
    int dims[3] = {0, 0, 0};
    image->GetDimensions(dims);
    if (dims[0] <= 0 || dims[1] <= 0 || image->GetNumberOfScalarComponents() != 3 ||
        image->GetScalarType() != VTK_UNSIGNED_CHAR)
        return {};
    QImage picture(dims[0], dims[1], QImage::Format_RGB888);
    const auto *pixels = static_cast<const unsigned char *>(image->GetScalarPointer());
    // VTK's rows are packed, while QImage pads its lines to four bytes: 5 pixels make a row of 15
    // bytes but a line of 16, so the copy goes row by row.
    const std::size_t row = 3 * static_cast<std::size_t>(dims[0]);
    // The image's rows run from the bottom up.
    for (int y = 0; y < dims[1]; ++y)
        std::copy_n(pixels + row * static_cast<std::size_t>(dims[1] - 1 - y), row, picture.scanLine(y));
    return picture;
}

bool PROGVIEW::Print(QPrinter &printer) {
    quarvo::BusyCursor busy;
    return PrintPicture(printer, Picture());
}

bool PROGVIEW::PrintPicture(QPaintDevice &page, const QImage &picture) {
    // Refused before the painter begins, so no print job is started for a null picture, which is
    // what Picture returns on failure.
    if (picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&page))
        return false;
    const auto [w, h] =
        viewerscript::printedPictureSize(page.width(), page.height(), picture.width(), picture.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), picture);
    return painter.end();
}

bool PROGVIEW::event(QEvent *event) {
    // The widget hands mouse events to the interactor before any handler of ours runs. In
    // selection mode the left button picks: neither its press nor its release may reach the
    // trackball, or the camera would turn, and after the message box follow the mouse with no
    // button held.
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (type != QEvent::MouseButtonRelease && m_bSelectionMode) {
                m_leftPressPicked = true;
                event->accept();
                pick(mouse->pos());
                return true;
            }
            // Tests the remembered press, not the mode: if the mode ends during the pick, this
            // release is still swallowed, and if it begins with the button held, the trackball
            // still gets the release of its own press.
            if (type == QEvent::MouseButtonRelease && m_leftPressPicked) {
                m_leftPressPicked = false;
                event->accept();
                return true;
            }
        }
    }
    return QVTKOpenGLNativeWidget::event(event);
}

void PROGVIEW::pick(const QPoint &at) {
    // VTK counts device pixels from the bottom, Qt logical ones from the top. With a height of 400
    // and a ratio of 2, y = 0 becomes (400 - 0 - 1) * 2 = 798, and y = 399 becomes 0.
    const double ratio = devicePixelRatioF();
    const int x = static_cast<int>(at.x() * ratio);
    const int y = static_cast<int>((height() - at.y() - 1) * ratio);
    m_pPicker->Pick(x, y, 0, m_pRenderer);
    vtkProp *prop = m_pPicker->GetViewProp();
    if (!prop) {
        if (onEmptyPick)
            onEmptyPick();
        return;
    }
    if (prop->IsA("vtkActor")) {
        // A section is tried only when the prop is no electrode. Hits that are not a vtkActor,
        // such as a volume, are ignored without a redraw.
        if (!m_document.PickElectrode(prop))
            m_document.PickSection(prop);
        Redraw();
    }
}
