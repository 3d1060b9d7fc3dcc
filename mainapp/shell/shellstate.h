// What the main window decides without widgets: the enabled state of its toolbar buttons and menu
// entries in each state of the project, the banner of a new project, the link from menu entries to tree
// items, and the texts of the about box.
#pragma once

#include "mainapp/shell/projecttree.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace shell {

inline constexpr const char *kAppTitle = "Quarvo64";

enum class ShellState { NoProject, ProjectOpen, DataLoaded };

// The toolbar buttons and menu entries whose enabled state changes with the project's state, in menu order:
// the four that create a project, the seven that need an open project, and the eleven that need a data set.
// The main window holds the control of each; every other control of it is always enabled.
enum class SwitchedControl {
    InversionButton,
    SurveyButton,
    InversionMenu,
    SurveyMenu,
    CloseProjectButton,
    CloseProjectMenu,
    ExplorerButton,
    ExplorerMenu,
    WhiteBackground,
    GreyBackground,
    OtherBackground,
    Electrodes,
    Quadrupoles,
    DataQualityControl,
    MakeMesh,
    MakeModel,
    ExportMeshRho,
    ExportMeshIP,
    ImportMesh,
    LoadRhoModel,
    LoadIPModel,
    ImportXYZ,
};
inline constexpr std::size_t kSwitchedControls = 22;

// Whether the control is enabled in the state.
bool isEnabled(SwitchedControl control, ShellState state);
// Every switched control, in menu order.
const std::array<SwitchedControl, kSwitchedControls> &switchedControls();

// The four banner lines written into a new project's progress box, each ended by CR LF (the last by two).
std::string projectBanner(const std::string &kind, int major, int minor, int revision);

// The menu entries that do a project tree item's work: the DataSet menu, the Mesh menu and "Import Field
// Data".
enum class MenuEntry {
    Electrodes,
    Quadrupoles,
    DataQualityControl,
    MakeMesh,
    MakeModel,
    ExportMeshRho,
    ExportMeshIP,
    ImportMesh,
    LoadRhoModel,
    LoadIPModel,
    ImportXYZ,
    ImportFieldData,
};

// What a menu entry does in this kind of project: the click of the tree item whose action it names (the
// item is chosen as `item` says), after showing the Explorer window when `showExplorer`. An entry whose
// item the tree lacks selects nothing.
struct MenuLink {
    TreeAction action = TreeAction::None;
    TreeItemChoice item = TreeItemChoice::FirstWithAction;
    bool showExplorer = false;
    bool operator==(const MenuLink &) const = default;
};
MenuLink menuLink(MenuEntry entry, bool dataInversion);

// About box.
std::string aboutCaption();
std::string aboutTitle(int major, int minor, int revision);
inline constexpr const char *kAboutDescription =
    "3D inversion software for Electrical Resistivity Tomography";
inline constexpr const char *kAboutContact =
    "Please send comments and bug reports to: support@quarvo.example";
inline constexpr const char *kSysInfoMissing =
    "Le informazioni sul sistema non sono attualmente disponibili.";
// What Run Console Inversion says about the data file it was given: this system has no console inversion.
inline std::string consoleInversionMissing(const std::string &dataPath) {
    return "The console inversion is not available: " + dataPath +
           " was not inverted.\nCreate a Data Inversion project to invert it.";
}

// Workspace background colours (0x00BBGGRR, or 0x80000000 plus a system colour index).
inline constexpr unsigned kButtonFaceColor = 0x8000000Fu;
inline constexpr unsigned kWhiteColor = 0xFFFFFFu;

// Placing a workspace beside the Explorer window (sizes in pixels): the workspace takes 7/10 of the width
// from the top left; the Explorer window the rest less a margin. Screens of 800 pixels and narrower use a
// 1024 x 768 area.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect &) const = default;
};
struct FormLayout {
    Rect workspace, explorer;
};
FormLayout formLayout(int screenWidth, int areaWidth, int areaHeight);

} // namespace shell
