// The sequence designer's window state and commands, without widgets: the cable frame, the electrode grid,
// the electrode and quadrupole lists with their highlight, the skip and roll marks, the surface and
// multi-borehole frames, the tools, the file commands and the layout view. The Qt window shows these fields
// and calls these commands; tests drive them directly.
#pragma once

#include "platform/grid.h"
#include "platform/prompt.h"
#include "sequencer/model/errors.h"
#include "sequencer/model/generators.h"
#include "sequencer/model/model.h"
#include "sequencer/view/gestures.h"
#include "sequencer/view/view.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quarvo::seq {

// The cable frame's boxes as texts, and its state.
struct CableForm {
    std::string count = "48", spacing = "1";
    bool borehole = false;
    std::array<std::string, 6> ends{"0.0", "0.0", "0.0", "47", "0.0", "0.0"}; // x1 y1 z1 x2 y2 z2
    std::array<bool, 2> remote{false, false};
    std::array<std::array<std::string, 3>, 2> remotes{{{"0.0", "0.0", "0.0"}, {"0.0", "0.0", "0.0"}}};
    std::string rotation = "0\u00b0";
    std::string cableCount = "Cable Count: ";
    std::string cableLabel = "Selected Cable: ";
    std::string selectedText;
    bool updateEnabled = false;
    bool enterShown = false;
    // Bold boxes: 0 count, 1 spacing, 2..7 the six coordinates.
    std::array<bool, 8> bold{};
    bool z1Red = false, z2Red = false;
};

enum CableBox { BoxCount = 0, BoxSpacing = 1, BoxX1 = 2, BoxY1, BoxZ1, BoxX2, BoxY2, BoxZ2 };
enum MoveButton {
    MoveXMinus,
    MoveXPlus,
    MoveYMinus,
    MoveYPlus,
    MoveZMinus,
    MoveZPlus,
    FlipHorizontal,
    FlipVertical
};

// The electrode grid frame.
struct GridForm {
    int16_t xSize = 2, ySize = 2;
    float xSpacing = 1, ySpacing = 1;
    int16_t counter = 0;
    bool shown = false; // the grid table over the picture
};

// The work frames.
enum class Frame { Cable, Grid, Electrodes, Surface, Borehole, Quadrupoles, Tools, Info };

// The selection highlight of the layout view.
struct PoleLabel {
    std::string text;
    int electrode = 0;
    bool above = false; // above the symbol (common cable) or to its right
};

// The rows of the pole labels that stand above their symbols, so that labels of neighbouring
// electrodes never run together: from left to right, each label takes the lowest row (0 is next to
// the symbol) where it keeps `gap` pixels from every label already placed. `left` and `width` give
// each label's pixel extent; the rows come back in the same order.
std::vector<int> poleLabelRows(const std::vector<int> &left, const std::vector<int> &width, int gap);

struct Highlight {
    int32_t quadrupoleLine = 0;
    std::array<int16_t, 4> poles{};
    float k = 0;
    int16_t electrode = 0;
    std::vector<PoleLabel> labels;
    int32_t filledSymbol = 0; // the pseudo-plot symbol drawn filled (0 none)
};

// Colours as 0xRRGGBB.
inline constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kBlack = 0;
inline constexpr uint32_t kNoMarkColour = 0xffffffffu;

using FileChooser =
    std::function<std::string(const std::string &title, const std::string &pattern, int mode)>;

class Designer {
public:
    Designer(Prompt &prompt, Reporter &reporter);

    SequencerModel model;
    ViewState view;
    GestureState gesture;
    Prompt &prompt;
    Reporter &reporter;
    // The file dialog: title, pattern ("*.txt"), mode 1 open, 2 save; "" when cancelled.
    FileChooser chooseFile;
    // Told after every full redraw of the layout view.
    std::function<void()> onRedraw;

    Frame frame = Frame::Cable;
    bool gridTableShown = false;
    bool scrollBarsShown() const { return view.picScaleX + view.picScaleY >= 3; }

    // ---- layout view
    int redraws = 0;
    void redraw(); // projects the electrodes again and renews their marks
    // Per electrode: a colour overriding the cable's (blue of a box, highlight), 0xffffffff for none.
    std::vector<uint32_t> markColour;
    uint32_t electrodeColour(int electrode) const;
    // The override alone (kNoMarkColour when the mark takes its cable's colour).
    uint32_t markOverride(int electrode) const {
        return electrode >= 0 && static_cast<size_t>(electrode) < markColour.size()
                   ? markColour[static_cast<size_t>(electrode)]
                   : kNoMarkColour;
    }
    Scene scene(const TextMeasure &width, int textHeight);
    // The last redraw's pixel points.
    std::vector<PixelPoint> screenPoints;
    std::vector<char> screenPresent;
    void resizeView(int32_t width, int32_t height);
    void measure(); // measureLayout for the view
    void zoomButton(int direction);
    void zoomEnter(const std::string &text);
    std::string zoomBox = "1";
    std::array<std::string, 3> angleBoxes{"90.", "0.", "0."}; // theta, gamma, phi
    void angleButton(int axis, int direction);
    void angleEnter(int axis, const std::string &text);
    void snap(int which);
    void resetAngles();
    void magnify(int axis); // 1 horizontal, 3 vertical
    void resetPicture();    // the "Reset" button
    void setElectrodeDisplay(int item);
    void setOrthographic(bool ortho);
    void setQuadrupolesShown(bool shown); // "Quad"
    void groundSpacingEnter(const std::string &text);
    void setGroundAuto(bool automatic);
    void pictureDoubleClick();
    // Gestures of the picture; the box release marks the electrodes inside the box blue.
    GestureResult mouseDown(int button, int shift, float x, float y);
    GestureResult mouseMove(int buttons, int shift, float x, float y);
    GestureResult mouseUp(int button, int shift);
    std::string readout; // the coordinate read-out ("" hidden)
    // Electrode under a pixel (0 none) and the pseudo-plot symbol under it.
    int electrodeAt(int32_t x, int32_t y, int radius) const;
    int quadrupoleAt(int32_t x, int32_t y, int radius) const;
    std::vector<PixelPoint> quadrupolePoints;
    // Electrode symbols.
    void electrodeDoubleClick(int electrode);
    void electrodeMouseDown(int electrode, int button, int shift);

    // ---- cable frame
    CableForm cable;
    int16_t selectedCable = 0;
    float moveStepFactor = 1;
    void boxEdited(int box);
    void boxKey(int box, bool enter);
    void insertCable();
    void updateCable();
    void removeCable();
    void removeAllCables(); // asks first
    void selectCableFromText(const std::string &text);
    void countEnter();
    void spacingEnter();
    void boreholeClicked(bool ticked);
    void moveFactorFromShift(int shift);
    void move(MoveButton button);
    void rotationEnter(const std::string &text);
    // The spacing the cable frame's ends and count give (the length for one electrode); -1 without one.
    float updateSpacing() const;
    // Shows cable c in the cable frame, marks it selected and redraws.
    void selectCable(int c);
    // Takes the frame's remote settings into the cable, unless keepRemotes (a new cable's
    // Insert rewrites no other cable's remotes).
    void deselectCable(int c, bool keepRemotes = false);
    // Shifts cable c (and its electrodes when the electrode table is current), turns it by `angle` degrees
    // about its middle in the x-y plane (plane 1) or x-z plane, then measures the layout and redraws.
    void moveCable(int c, float dx, float dy, float dz, int angle, int plane);
    // The cable's direction in whole degrees from the x axis: in the x-y plane on a common cable, else x-z.
    int cableInclination(int c) const;
    // Deletes cable c when selected, renumbering the later cables, the electrode table and the
    // quadrupole list.
    void deleteCable(int c);

    // ---- electrode grid
    GridForm grid;
    Grid eleGrid{3, 3};
    void showGridFrame();
    // Sizes the electrode grid to the grid frame and writes the x and y positions of its headers.
    void configureElectrodeGrid();
    void gridMouseDown(int row, int col, int button);
    void gridDelete(int row, int col);
    void resetGrid();
    void createGridElectrodes();

    // ---- lists and highlight
    std::vector<std::string> electrodeList; // List2, line 0 the header when filled
    bool electrodeListVisible = true;
    Highlight highlight;
    void showElectrodes(); // Layout / Electrodes
    void fillElectrodeList();
    std::string electrodeLine(int i) const;
    void quadrupoleListClick(int line);
    void quadrupoleListDelete(); // Shift+Delete or Shift+right click on the selected line
    void electrodeListClick(int line);
    void electrodeListDoubleClick(int line);
    void electrodeListRightClick(int line);
    void symbolRightDown(int k);
    void symbolUp();
    // Marks and labels the poles (current red, potential green); fills the symbol of the line when the
    // pseudo-plot shows it.
    void selectQuadrupole(int16_t a, int16_t b, int16_t m, int16_t n, int32_t line);
    // Marks electrode e blue and labels it (nothing outside 1..electrodes).
    void selectElectrode(int e);
    // Clears the poles' marks and labels and the filled symbol.
    void deselectQuadrupole();
    // Clears the electrode's mark and label.
    void deselectElectrode();
    // Skip and roll marks of the electrodes inside the selection box.
    enum class Mark { SetSkip, ResetSkip, SetRoll, ResetRoll };
    void markBox(Mark mark);

    // ---- sequence frames and tools
    SurfaceRequest surface;
    SurfaceLists surfaceLists;
    BoreholeRequest borehole;
    BoreholeLists boreholeLists;
    std::vector<std::string> groups{"All Cables"};
    std::string boreholeGroupText = "1 2 3";
    bool quadrupolesAnalysed = false; // the pseudo-plot symbols exist
    void createSurface();
    void createBorehole();
    void emptySequence();
    void addGroup();
    void deleteGroup();
    std::string toolTip; // the last tool's count text
    void addReciprocals();
    void removeReciprocals();
    void removeDuplicates();
    std::string channelsText = "10";
    void optimize();

    // ---- menus
    void showFrame(Frame f);

    // ---- files
    void openCables();
    void openQuarvo();
    void openElectre();
    void saveCables();
    void saveQuarvo();
    void saveQob();
    enum class Instrument { Electre, Brq, Mae, Ares };
    void saveInstrument(Instrument which);

    // What every file read ends with: the new layout measured and drawn in the plan view.
    void afterLayoutRead();

private:
    void runTool(const std::function<std::string()> &tool);
    void createSequence(const std::function<void()> &generate);
    void refreshFrameFromCable(int c);
    void makeQuadrupoleSymbols(); // analyses the table for the pseudo-plot
    void dropQuadrupoleSymbols(); // forgets the pseudo-plot symbols and the quadrupole count
    void rewriteElectrodeLine(int i);
    void setCableLabels(int c);
    void clearMarks();
    CableRecord cableFromForm(int16_t previousLast) const;
    void storeRemotes(CableRecord &record) const;
};

// The position editor's answer: x, y and z read from "X= ..; Y= ..; Z= ..". Raises a run-time error (after x
// was set, for a missing ";" after Y) as the editor does.
void applyPositionAnswer(ElectrodeRecord &electrode, const std::string &answer);
std::string positionDefault(const ElectrodeRecord &electrode);

} // namespace quarvo::seq
