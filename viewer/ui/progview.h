// The view: the VTK rendering of the scene inside the main window, its display flags, the cube axes
// and scalar bar overlays, the camera operations and the bitmap capture.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkCubeAxesActor2D.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkSmartPointer.h>

#include "viewer/script/panelogic.h"

class PROGDOC;
class QImage;
class QPaintDevice;
class QPrinter;
class vtkImageData;
class vtkPropPicker;

class PROGVIEW : public QVTKOpenGLNativeWidget {
    Q_OBJECT
public:
    PROGVIEW(PROGDOC &document, QWidget *parent = nullptr);
    ~PROGVIEW() override;

    void Redraw();
    void SetShow(int position, bool on);
    bool GetShow(int position) const;
    void SetSuspendDraw(bool suspend) { m_bSuspendDraw = suspend; }
    void RequestCameraReset() { m_bResetCameraPending = true; }
    void RemoveAllProps();

    viewerscript::Vec3f GetPosition() const;
    viewerscript::Vec3f GetFocalPoint() const;
    viewerscript::Vec3f GetViewUp() const;
    void SetPosition(const viewerscript::Vec3f &p);
    void SetFocalPoint(const viewerscript::Vec3f &p);
    void SetViewUp(const viewerscript::Vec3f &v);
    float GetParallelScale() const;
    void SetParallelScale(float scale);
    bool IsParallelProjection() const;
    void SetParallelProjection(bool on);
    // Arrow keys 37..40; false when the camera has no direction of view and stays.
    bool MoveCamera(int key);
    void ViewFromX() { viewFrom('x'); }
    void ViewFromY() { viewFrom('y'); }
    void ViewFromZ() { viewFrom('z'); }
    void ResetView();
    void Refresh();
    bool IsSelectionMode() const { return m_bSelectionMode; }
    void SetSelectionMode() { m_bSelectionMode = true; }
    void ClearSelectionMode() { m_bSelectionMode = false; }
    // Writes the picture of the view to a BMP file; false when the file could not be written.
    bool CaptureBmp(const std::string &path);
    // The picture of the view as it shows now, the size of the view.
    QImage Picture();
    // Prints the picture once at the top left of the page, as large as the page holds without
    // changing its proportions; false when nothing could be printed.
    bool Print(QPrinter &printer);
    static bool PrintPicture(QPaintDevice &page, const QImage &picture);

    vtkRenderer *renderer() const { return m_pRenderer; }
    vtkCubeAxesActor2D *cubeAxes() const { return m_pCubeAxes; }
    vtkScalarBarActor *scalarBar() const { return m_pScalarBar; }
    // An empty pick in selection mode (the frame shows its message).
    std::function<void()> onEmptyPick;

protected:
    bool event(QEvent *event) override;

private:
    void buildScene();
    // A selection-mode click at a widget position.
    void pick(const QPoint &at);
    vtkSmartPointer<vtkImageData> renderedImage();
    void viewFrom(char axis);
    void applyCamera(const viewerscript::Camera &camera);
    viewerscript::Camera camera() const;

    PROGDOC &m_document;
    vtkSmartPointer<vtkRenderer> m_pRenderer;
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> m_pRenderWindow;
    vtkSmartPointer<vtkPropPicker> m_pPicker;
    vtkSmartPointer<vtkCubeAxesActor2D> m_pCubeAxes;
    vtkSmartPointer<vtkScalarBarActor> m_pScalarBar;
    bool m_bSuspendDraw = false;
    bool m_bResetCameraPending = false;
    bool m_bSelectionMode = false;
    bool m_leftPressPicked = false; // its release is kept from the interactor too
    std::array<bool, 100> m_show{};
};
