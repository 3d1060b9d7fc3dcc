// What the main window decides without widgets: the enabled state of its toolbar buttons and menu
// entries in each state of the project, the banner of a new project, the link from menu entries to tree
// items, and the texts of the about box.
#pragma once

#include <string>
#include <vector>

namespace shell {

inline constexpr const char *kAppTitle = "Quarvo64";

enum class ShellState { NoProject, ProjectOpen, DataLoaded };

// Whether the control (named as the main window names it: "cmdInversion", "mnuClose", "mnuMakeMesh", ...)
// is enabled in the state. Controls outside the four switched groups are always enabled.
bool isEnabled(const std::string &control, ShellState state);
// Every control that changes with the state, in menu order.
const std::vector<std::string> &switchedControls();

// The four banner lines written into a new project's progress box, each ended by CR LF (the last by two).
std::string projectBanner(const std::string &kind, int major, int minor, int revision);

// A menu entry that selects a tree item: the item's text and the shift from it, and whether the Explorer
// window is shown first. An entry with an empty text selects nothing in this kind of project.
struct MenuLink {
    std::string text;
    int shift = 0;
    bool showExplorer = false;
};
MenuLink menuLink(const std::string &entry, bool dataInversion);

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
