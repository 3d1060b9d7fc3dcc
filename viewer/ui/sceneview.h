// The view: the VTK rendering of the scene inside the main window, its display flags, the cube axes
// and scalar bar overlays, the camera operations and the bitmap capture.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <QVTKOpenGLNativeWidget.h>
#include <vtkSmartPointer.h>

#include "viewer/panellogic/panellogic.h"
#include "viewer/scene/displayflags.h"

class CubeAxes;
class ViewerDocument;
class QImage;
class QPaintDevice;
class QPrinter;
class vtkGenericOpenGLRenderWindow;
class vtkImageData;
class vtkPropPicker;
class vtkRenderer;
class vtkScalarBarActor;

// The 3D view of the document.
class SceneView : public QVTKOpenGLNativeWidget {
    Q_OBJECT
public:
    SceneView(ViewerDocument &document, QWidget *parent = nullptr);
    ~SceneView() override;

    void redraw();
    void setShow(DisplayFlag flag, bool on);
    bool getShow(DisplayFlag flag) const;
    void setSuspendDraw(bool suspend) { suspendDraw_ = suspend; }
    void requestCameraReset() { resetCameraPending_ = true; }
    // The width in pixels of the strip at the view's left that a window over it covers: a new
    // framing centres the model in the rest of the view.
    void setCoveredLeft(int pixels) { coveredLeft_ = pixels; }
    int coveredLeft() const { return coveredLeft_; }
    void removeAllProps();

    viewerscript::Vec3f getPosition() const;
    viewerscript::Vec3f getFocalPoint() const;
    viewerscript::Vec3f getViewUp() const;
    void setPosition(const viewerscript::Vec3f &p);
    void setFocalPoint(const viewerscript::Vec3f &p);
    void setViewUp(const viewerscript::Vec3f &v);
    float getParallelScale() const;
    void setParallelScale(float scale);
    bool isParallelProjection() const;
    void setParallelProjection(bool on);
    // Arrow keys 37..40; false when the camera has no direction of view and stays.
    bool moveCamera(int key);
    void viewFromX() { viewFrom('x'); }
    void viewFromY() { viewFrom('y'); }
    void viewFromZ() { viewFrom('z'); }
    void resetView();
    void refresh();
    bool isSelectionMode() const { return selectionMode_; }
    void setSelectionMode() { selectionMode_ = true; }
    void clearSelectionMode() { selectionMode_ = false; }
    // Writes the picture of the view to a BMP file; false when the file could not be written.
    bool captureBmp(const std::string &path);
    // The picture of the view as it shows now, the size of the view.
    QImage picture();
    // Prints the picture once at the top left of the page, as large as the page holds without
    // changing its proportions; false when nothing could be printed.
    bool print(QPrinter &printer);
    static bool printPicture(QPaintDevice &page, const QImage &picture);

    vtkRenderer *renderer() const;
    CubeAxes *cubeAxes() const;
    vtkScalarBarActor *scalarBar() const;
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
    void applyCamera(const panellogic::Camera &camera);
    // Frames the mesh's foreground (all that is shown when the document has none), in the part of
    // the view that the covered strip leaves free.
    void frameScene();
    panellogic::Camera camera() const;

    ViewerDocument &document_;
    vtkSmartPointer<vtkRenderer> renderer_;
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> renderWindow_;
    vtkSmartPointer<vtkPropPicker> picker_;
    vtkSmartPointer<CubeAxes> cubeAxes_;
    vtkSmartPointer<vtkScalarBarActor> scalarBar_;
    bool suspendDraw_ = false;
    bool resetCameraPending_ = false;
    int coveredLeft_ = 0;
    bool selectionMode_ = false;
    bool leftPressPicked_ = false; // its release is kept from the interactor too
    std::array<bool, kDisplayFlagCount> show_{};
};
