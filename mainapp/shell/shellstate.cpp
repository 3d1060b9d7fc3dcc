#include "mainapp/shell/shellstate.h"

#include <algorithm>
#include <cstdlib>

namespace shell {
namespace {

const std::vector<std::string> &createControls() {
    static const std::vector<std::string> kControls{"cmdInversion", "cmdSurvey", "mnuInversion", "mnuSurvey"};
    return kControls;
}
const std::vector<std::string> &projectControls() {
    static const std::vector<std::string> kControls{
        "cmdCloseProject", "mnuClose", "cmdViewExplorer", "mnuExplorer", "mnuWhite", "mnuGrey", "mnuOther"};
    return kControls;
}
const std::vector<std::string> &dataControls() {
    static const std::vector<std::string> kControls{"mnuElectrodes",   "mnuQuadrupoles", "mnuDQC",
                                                    "mnuMakeMesh",     "mnuMakeResIP",   "mnuExportMeshRho",
                                                    "mnuExportMeshIP", "mnuImportMesh",  "mnuLoadResistivity",
                                                    "mnuLoadIP",       "mnuXYZImport"};
    return kControls;
}
bool contains(const std::vector<std::string> &list, const std::string &name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

bool isEnabled(const std::string &control, ShellState state) {
    if (contains(createControls(), control))
        return state == ShellState::NoProject;
    if (contains(projectControls(), control))
        return state != ShellState::NoProject;
    if (contains(dataControls(), control))
        return state == ShellState::DataLoaded;
    return true;
}

const std::vector<std::string> &switchedControls() {
    static const std::vector<std::string> kAll = [] {
        std::vector<std::string> v = createControls();
        v.insert(v.end(), projectControls().begin(), projectControls().end());
        v.insert(v.end(), dataControls().begin(), dataControls().end());
        return v;
    }();
    return kAll;
}

std::string projectBanner(const std::string &kind, int major, int minor, int revision) {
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

MenuLink menuLink(const std::string &entry, bool dataInversion) {
    if (entry == "Electrodes" || entry == "Quadrupoles")
        return {"Data Set", dataInversion ? 1 : 0, true};
    if (entry == "Data Quality Control")
        return {dataInversion ? "Pseudo Plots" : "Data Set", 0, true};
    if (entry == "Make Mesh" || entry == "Make Resistivity/IP Model")
        return {entry, 0, true};
    if (entry == "Import Field Data")
        return {"Import field data", 0, false};
    return {entry, 0, false};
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
    const int height = std::abs(h - kReserved);
    out.workspace = {0, 0, w * 7 / 10, height};
    out.explorer = {out.workspace.width, 0, std::abs(w - out.workspace.width - kMargin), height};
    return out;
}

} // namespace shell
