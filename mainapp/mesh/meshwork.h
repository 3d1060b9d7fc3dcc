// The mesh workspace without widgets: the state of its mesh settings panel as a plain record, and every
// decision of the panel, the node coordinate grids, the background and anomaly editor, the topography load
// and Make Mesh. The window copies the record to its controls and calls these on each click; settings live
// only in the settings grid of the open work form and are read when a command runs.
#pragma once

#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshcommon.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What the mesh settings panel shows (and the few controls of the model panel filled with it).
struct MeshPanel {
    bool flatGrid = true;           // "Flat Grid" selected, else "Grid with topography"
    bool topographyEnabled = false; // the topography group with its load command and status box
    bool addElecEnabled = false, updateZEnabled = false, flatZEnabled = true;
    bool addElec = false, updateZ = false, flatZ = true, adaptGrid = true, addFlat = false;
    std::string sizeX, sizeY, sizeZ, xMin, xMax, yMin, yMax, zMin, zMax, depth;
    std::array<std::string, 5> pads; // "+X pads", "-X pads", "+Y pads", "-Y pads", "-Z pads"
    std::string bkRho, bkIP;
    std::string plot = "Plotted region:\r\n";
    std::string forX = "X(m):", forY = "Y(m):", forZ = "Z(m):";
    bool zAxisSelectable = true; // the Z node grid can be chosen (flat grid at the last apply)
};

// What the workspace remembers between commands.
struct MeshWorkState {
    bool nodesEdited = false; // node coordinates changed by hand since the last apply
    bool makeMeshShown = false;
    bool viewMeshEnabled = false;
};

// The pad items in the order of MeshPanel::pads.
constexpr std::array<int, 5> kPadItems{meshitem::kPadsXMax, meshitem::kPadsXMin, meshitem::kPadsYMax,
                                       meshitem::kPadsYMin, meshitem::kPadsZMin};

// The plotted-region text of four bounds and either a z pair (six bounds) or a depth (five).
std::string plottedRegionText(const std::vector<double> &bounds);

// The refresh when the workspace becomes active: the controls from the items, a changed check box running
// its click as a user's would. False when an item that must hold a number does not (the refresh ends there,
// silently); the resistivity anomalies are then not shown.
bool refreshPanel(Project &project, MeshPanel &panel);

enum class MeshCheck { AdaptGrid, UpdateZ, AddFlat, AddElec, FlatZ };
// The click of a check box after its new state was set in the panel: stores its item and what follows.
void clickCheck(Project &project, MeshPanel &panel, MeshCheck check);
// Ticks or clears a check box from code: when the state changes, the click runs.
void setCheck(Project &project, MeshPanel &panel, MeshCheck check, bool ticked);
// The grid options: only the enabled controls change; Apply stores the choice.
void chooseGridOption(MeshPanel &panel, bool flat);

// Above this many nodes the panel shows the node count in red and bold.
constexpr std::int64_t kRedNodeCount = 120000;
// Make Mesh asks before it builds a mesh of more than this many times the red count.
constexpr std::int64_t kFarBeyondRedFactor = 10;

struct ApplyResult {
    std::optional<AxesResult> axes; // the result of buildMeshAxes, none when Apply ended before it
    std::string nodes;              // "Nodes: n" after a built mesh
    std::string blocks;             // "Blocks: n"
    bool tooMany = false;           // more than kRedNodeCount nodes: the count is shown red and bold
};
// Apply Settings: stores the boxes (refused sizes and pads answered by their message), recounts nothing
// itself (the caller tells the work form), and builds the axes.
ApplyResult applySettings(Project &project, MeshPanel &panel, MeshWorkState &state,
                          const MeshChannel &channel);

// The node coordinate grids: per axis the rows of cell texts (without the header row), one row per node.
struct NodeTable {
    int columns = 0;
    std::vector<std::vector<std::string>> rows;
};
// The node table of axis 1 (x), 2 (y) or 3 (z); the axis itself is rounded to 6 decimals.
NodeTable fillNodeTable(Project &project, int axis);
// Inserts the number of the text into the axis; false (nothing done) for an empty text.
bool insertNode(Project &project, MeshWorkState &state, int axis, const std::string &text);
// Commits an edited cell: the node `oldText` in `column` becomes the number of `newText`, or goes when the
// text is empty. Returns the refusal message when the value does not belong in that column, else empty.
std::string editNode(Project &project, MeshWorkState &state, int axis, int column, const std::string &oldText,
                     const std::string &newText);

// Background and anomalies.
// Stores the background values; the message when one is negative (nothing stored), else empty.
std::string applyBackground(Project &project, const std::string &rho, const std::string &ip);
// The anomalies of one list as cell texts (eight columns at most).
std::vector<std::vector<std::string>> anomalyRows(Project &project, bool ip);
// Removes anomaly r (1-based) of the list with its settings row; the count drops by one.
void deleteAnomaly(Project &project, bool ip, int r);
struct AnomalyBoxes {
    std::string x1, x2, y1, y2, z1, z2, rho, ip, radius;
};
struct InsertResult {
    std::string refusal; // the message when nothing was inserted
    bool showIP = false; // the IP list is shown afterwards
};
InsertResult insertAnomaly(Project &project, const AnomalyBoxes &boxes, bool surveyDesign);

// After topography points were loaded: the foreground z range widened to hold them, the plot bounds' z pair
// rewritten with a flat bottom, and the grid set to follow the topography.
void widenToTopography(Project &project);

// The message box that follows a topography load ended by this logged error (empty: no box).
std::string topographyLoadMessage(const std::string &loggedError);

// The question Make Mesh asks before a mesh of far more nodes than the red count. Where a remote electrode
// lies beyond a side of the foreground and that side's pad list is longer than its default (the default mesh
// settings draw the pads out to a remote pole), the question names the pole, the pad list and how far it
// reaches, and says that shortening that list makes the mesh smaller.
std::string largeMeshQuestion(Project &project, std::int64_t nodes);

// Make Mesh with its question when a mesh is present, and before that a question when the axes give far
// more nodes than the red count (kFarBeyondRedFactor times); the messages of a refused mesh are shown; item
// 33 records whether the nodes were edited by hand.
MakeMeshOutcome makeMesh(Project &project, MeshWorkState &state, const MeshChannel &channel);

// The centre of the preview's sections: x and y from the panel's foreground boxes, z from the foreground box.
std::array<double, 3> previewCentre(const Project &project, const MeshPanel &panel);
