// The "3D View" page of the field-data window: the picture, the "View" frame (angles, zoom, projection,
// standard views, what to draw), the "Selection" frame (all data or a slab, the display command, the
// quantity and its colour limits) and the quadrupole list. It works on the open project of the session and
// tells others which data are selected and which datum was picked, by the datum's project position.
#pragma once

#include "mainapp/view3d/scene.h"

#include <QVector>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace shell {
class ProjectSession;
}

namespace view3d {

class TabbedLines;

class Canvas;

class Panel : public QWidget {
    Q_OBJECT
public:
    // The picture with the list beside it and the two frames under both. With `underList` (the field-data
    // window's sensitivity panel) the list and that widget share a column of two fifths of the width, and the
    // panel fills its place in the window to the edges.
    explicit Panel(shell::ProjectSession &session, QWidget *parent = nullptr, QWidget *underList = nullptr);
    ~Panel() override;

    // Opens the 3D view: the first opening builds the plot; later ones only show it.
    void open3dView();
    // Builds the plot and the selection from the project's current data.
    void display();
    // The list beside the picture ("Quad. List").
    void showList(bool shown);
    bool listChecked() const;

    PseudoPlotView &view() { return view_; }
    Canvas *canvas() const { return canvas_; }
    QListWidget *list() const { return list_; }
    QWidget *selectionFrame() const { return selectionFrame_; }
    QWidget *viewFrame() const { return viewFrame_; }
    // Picks the list line of a datum (by its project position) when it is in the selection, as a click on
    // that line does; false when it is not listed.
    bool selectDatum(int datumIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The quadrupole list was shown or hidden ("Quad. List").
    void listShown(bool shown);
    // The datum picked in the list, by its project position (1..nQuad); 0 for the header line.
    void datumPicked(int datumIndex);
    // The project positions of the selected data, after every selection.
    void selectionChanged(const QVector<int> &datumIndices);

private:
    void buildControls(QWidget *underList);
    void buildViewFrame();
    void buildAngleControls(QHBoxLayout *angleRow);
    void buildSelectionFrame();
    void buildColourControls(QHBoxLayout *colourRow);
    void fillTexts();
    void fillList();
    void redraw();
    void redrawHidingMarkers();
    Project *project() const;
    void logError(const std::string &source, const std::string &description) const;

    shell::ProjectSession &session_;
    QWidget *listColumn_ = nullptr; // the list with the widget under it, when there is one
    QWidget *selectionFrame_ = nullptr, *viewFrame_ = nullptr;
    int subscription_ = 0;
    PseudoPlotView view_;
    Canvas *canvas_ = nullptr;
    QListWidget *list_ = nullptr;
    TabbedLines *columns_ = nullptr; // the list's column layout
    QPushButton *selectButton_ = nullptr;
    QLabel *computing_ = nullptr;
    QLabel *selectionCountLabel_ = nullptr, *lowLabel_ = nullptr, *highLabel_ = nullptr;
    QLineEdit *positionBox_ = nullptr, *minBox_ = nullptr, *maxBox_ = nullptr, *zoomBox_ = nullptr;
    QLineEdit *angleBoxes_[3] = {};
    QScrollBar *slider_ = nullptr;
    QRadioButton *allSlabsButton_ = nullptr, *xSlabButton_ = nullptr, *ySlabButton_ = nullptr,
                 *zSlabButton_ = nullptr;
    QRadioButton *resistivityButton_ = nullptr, *ipButton_ = nullptr, *orthographicButton_ = nullptr,
                 *perspectiveButton_ = nullptr;
    QCheckBox *listShownBox_ = nullptr;
    bool openedOnce_ = false;
    int rowAtPress_ = -1; // the current list line when the mouse was last pressed on the list
};

} // namespace view3d
