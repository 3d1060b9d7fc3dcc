// What the main window decides without widgets: the enabled state of its toolbar buttons and menu
// entries in each state of the project, the banner of a new project, the link from menu entries to tree
// items, and the texts of the about box.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace shell {

inline constexpr const char *kAppTitle = "Quarvo64";

enum class ShellState { NoProject, ProjectOpen, DataLoaded };

// The toolbar buttons and menu entries of the main window's own commands whose enabled state changes with
// the project's state, in menu order: the four that create a project and the seven that need an open
// project. The main window holds the control of each; the menu entries linked to the tree follow their own
// rule (below), and every other control is always enabled.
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
};
inline constexpr std::size_t kSwitchedControls = 11;

// Whether the control is enabled in the state.
bool isEnabled(SwitchedControl control, ShellState state);
// Every switched control, in menu order.
const std::array<SwitchedControl, kSwitchedControls> &switchedControls();

// The four banner lines written into a new project's progress box, each ended by CR LF (the last by two).
std::string projectBanner(const std::string &kind, int major, int minor, int revision);

// The menu entries that take steps of their own around their link to the tree.
enum class MenuEntry { Electrodes, Quadrupoles, DataQualityControl, ImportFieldData };

// The tree item a menu entry clicks: the first item of the text, moved on by the shift (the data file's item
// follows "Data Set").
struct TreeLink {
    const char *text = nullptr;
    int shift = 0;
};

enum class LinkedMenu { DataSet, Mesh, File };

// A menu entry that does a project tree item's work: its control's name and caption, its menu, whether it
// shows the Explorer window first, and the item it clicks in each kind of project (no text: the item of its
// caption). An entry whose item the tree lacks clicks nothing.
struct LinkedEntry {
    const char *name;
    const char *caption;
    LinkedMenu menu;
    bool showsExplorer;
    TreeLink inversion, survey;
    std::optional<MenuEntry> entry;
};
// Every linked menu entry in menu order: the DataSet menu, the Mesh menu, then the File menu's "Import Field
// Data".
const std::vector<LinkedEntry> &linkedEntries();
const LinkedEntry &linkedEntry(MenuEntry entry);
// The item the entry clicks in this kind of project.
TreeLink treeLink(const LinkedEntry &entry, bool dataInversion);
// The DataSet and Mesh entries need a data set; "Import Field Data" is always enabled.
bool isEnabled(const LinkedEntry &entry, ShellState state);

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
