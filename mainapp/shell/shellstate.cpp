/*
 * Decides from plain values, without touching a widget, what the main window enables, writes and
 * lays out. Both isEnabled overloads end in one rule: a control or linked entry is reduced to the
 * need it has of the project, and isEnabledBy tests that need against the state. The linked
 * entries live in one constant table, which treeLink turns into the tree item to click. Nothing
 * here keeps mutable state, so the functions can be called in any order.
 */
#include "mainapp/shell/shellstate.h"

#include <algorithm>
#include <cstdlib>

namespace shell {
namespace {

enum class NeedOf { NoProject, Project, DataSet };

// Never answers DataSet: only the linked entries ask for that need, through their own isEnabled
// overload.
NeedOf needOf(SwitchedControl control) {
    using C = SwitchedControl;
    // With no default label, a compiler that checks enum switches can report a new enumerator that
    // has no case here.
    switch (control) {
    case C::InversionButton:
    case C::SurveyButton:
    case C::InversionMenu:
    case C::SurveyMenu:
        return NeedOf::NoProject;
    case C::CloseProjectButton:
    case C::CloseProjectMenu:
    case C::ExplorerButton:
    case C::ExplorerMenu:
    case C::WhiteBackground:
    case C::GreyBackground:
    case C::OtherBackground:
        break;
    }
    return NeedOf::Project;
}

bool isEnabledBy(NeedOf need, ShellState state) {
    switch (need) {
    case NeedOf::NoProject:
        return state == ShellState::NoProject;
    case NeedOf::Project:
        // An open project stays open once its data is loaded, so ProjectOpen and DataLoaded both
        // pass.
        return state != ShellState::NoProject;
    case NeedOf::DataSet:
        break;
    }
    return state == ShellState::DataLoaded;
}

} // namespace

bool isEnabled(SwitchedControl control, ShellState state) {
    return isEnabledBy(needOf(control), state);
}

bool isEnabled(const LinkedEntry &entry, ShellState state) {
    // The menu alone decides, so a further row under LinkedMenu::File would be enabled without a
    // project too.
    return entry.menu == LinkedMenu::File || isEnabledBy(NeedOf::DataSet, state);
}

const std::array<SwitchedControl, kSwitchedControls> &switchedControls() {
    // The loop below casts indices to enumerators, which relies on their running from 0 without
    // gaps and on OtherBackground staying last.
    static_assert(static_cast<std::size_t>(SwitchedControl::OtherBackground) + 1 == kSwitchedControls);
    static const std::array<SwitchedControl, kSwitchedControls> kAll = [] {
        std::array<SwitchedControl, kSwitchedControls> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<SwitchedControl>(i);
        return all;
    }();
    return kAll;
}

std::string projectBanner(const std::string &kind, int major, int minor, int revision) {
    // The rule stays 93 characters long: a space, 91 dashes and a space.
    std::string rule(93, '-');
    rule.front() = ' ';
    rule.back() = ' ';
    std::string out;
    out.append(rule).append("\r\n ").append(kAppTitle).append(" - ");
    out.append(std::to_string(major)).append(".").append(std::to_string(minor)).append(".");
    out.append(std::to_string(revision)).append(" - ").append(kind).append(" \r\n");
    out.append(" 64-bit processing numerical core\r\n").append(rule).append("\r\n\r\n");
    return out;
}

const std::vector<LinkedEntry> &linkedEntries() {
    using M = LinkedMenu;
    // An inversion project's tables open from its data file's item, a survey's from "Data Set". A survey has
    // no item "Import field data": the entry does nothing there.
    constexpr TreeLink kDataFile{"Data Set", 1}, kDataSet{"Data Set", 0}, kPseudoPlots{"Pseudo Plots", 0},
        kImport{"Import field data", 0}, kCaption{};
    // The inversion link comes before the survey link in each row. The kCaption links have a null
    // text, which treeLink replaces by the row's caption.
    static const std::vector<LinkedEntry> kEntries{
        {"mnuElectrodes", "Electrodes", M::DataSet, true, kDataFile, kDataSet, MenuEntry::Electrodes},
        {"mnuQuadrupoles", "Quadrupoles", M::DataSet, true, kDataFile, kDataSet, MenuEntry::Quadrupoles},
        {"mnuDQC", "Data Quality Control", M::DataSet, true, kPseudoPlots, kDataSet,
         MenuEntry::DataQualityControl},
        {"mnuMakeMesh", "Make Mesh", M::Mesh, true, kCaption, kCaption, {}},
        {"mnuMakeResIP", "Make Resistivity/IP Model", M::Mesh, true, kCaption, kCaption, {}},
        {"mnuExportMeshRho", "Export Mesh and Resistivity Model", M::Mesh, false, kCaption, kCaption, {}},
        {"mnuExportMeshIP", "Export Mesh and IP Model", M::Mesh, false, kCaption, kCaption, {}},
        {"mnuImportMesh", "Import Mesh and Model", M::Mesh, false, kCaption, kCaption, {}},
        {"mnuLoadResistivity", "Load Resistivity Model", M::Mesh, false, kCaption, kCaption, {}},
        {"mnuLoadIP", "Load IP Model", M::Mesh, false, kCaption, kCaption, {}},
        {"mnuXYZImport", "Import Resistivity/IP Model from XYZ File", M::Mesh, false, kCaption, kCaption, {}},
        {"mnuImportData", "Import Field Data", M::File, false, kImport, kImport, MenuEntry::ImportFieldData},
    };
    return kEntries;
}

const LinkedEntry &linkedEntry(MenuEntry entry) {
    const auto &entries = linkedEntries();
    // The result of the search is dereferenced without a test for the end, so each MenuEntry value
    // must keep a row in the table. Rows with an empty entry never match, as an empty optional is
    // unequal to any value.
    return *std::find_if(entries.begin(), entries.end(),
                         [entry](const LinkedEntry &e) { return e.entry == entry; });
}

TreeLink treeLink(const LinkedEntry &entry, bool dataInversion) {
    // A copy, so filling in the caption leaves the table as it is. "Make Mesh", for example, gives
    // {"Make Mesh", 0} in both kinds of project.
    TreeLink link = dataInversion ? entry.inversion : entry.survey;
    if (!link.text)
        link.text = entry.caption;
    return link;
}

std::string aboutCaption() {
    return std::string("About ") + kAppTitle;
}

std::string aboutTitle(int major, int minor, int revision) {
    return std::string(kAppTitle) + " - " + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(revision) + "\r\n64-bit processing numerical core";
}

FormLayout formLayout(int screenWidth, int areaWidth, int areaHeight) {
    // The classic layout kept 1620 twips (108 pixels at 15 twips per pixel) for the toolbar and frame, and
    // 480 twips (32 pixels) right of the Explorer window.
    constexpr int kReserved = 108, kMargin = 32;
    int w = areaWidth, h = areaHeight;
    if (screenWidth < 801) {
        w = 1024;
        h = 768;
    }
    FormLayout out;
    // The absolute value keeps the height from going negative when the area is lower than the
    // reserve: 100 pixels give 8.
    const int height = std::abs(h - kReserved);
    // Multiplying before dividing keeps the integer arithmetic from truncating 7/10 to 0. An 800
    // pixel screen gets a workspace of 716 x 660 and an Explorer window 276 wide, starting at x =
    // 716.
    out.workspace = {0, 0, w * 7 / 10, height};
    out.explorer = {out.workspace.width, 0, std::abs(w - out.workspace.width - kMargin), height};
    return out;
}

} // namespace shell
