#include "mainapp/shell/shellstate.h"

#include <cstdlib>

namespace shell {
namespace {

enum class NeedOf { NoProject, Project, DataSet };

NeedOf needOf(SwitchedControl control) {
    using C = SwitchedControl;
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
        return NeedOf::Project;
    case C::Electrodes:
    case C::Quadrupoles:
    case C::DataQualityControl:
    case C::MakeMesh:
    case C::MakeModel:
    case C::ExportMeshRho:
    case C::ExportMeshIP:
    case C::ImportMesh:
    case C::LoadRhoModel:
    case C::LoadIPModel:
    case C::ImportXYZ:
        break;
    }
    return NeedOf::DataSet;
}

} // namespace

bool isEnabled(SwitchedControl control, ShellState state) {
    switch (needOf(control)) {
    case NeedOf::NoProject:
        return state == ShellState::NoProject;
    case NeedOf::Project:
        return state != ShellState::NoProject;
    case NeedOf::DataSet:
        break;
    }
    return state == ShellState::DataLoaded;
}

const std::array<SwitchedControl, kSwitchedControls> &switchedControls() {
    static_assert(static_cast<std::size_t>(SwitchedControl::ImportXYZ) + 1 == kSwitchedControls);
    static const std::array<SwitchedControl, kSwitchedControls> kAll = [] {
        std::array<SwitchedControl, kSwitchedControls> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<SwitchedControl>(i);
        return all;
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

MenuLink menuLink(MenuEntry entry, bool dataInversion) {
    constexpr auto kFirst = TreeItemChoice::FirstWithAction;
    switch (entry) {
    case MenuEntry::Electrodes:
    case MenuEntry::Quadrupoles:
        // An inversion project's tables open from its data file's item, a survey's from "Data Set".
        return {TreeAction::DataSetTable, dataInversion ? TreeItemChoice::DataFile : kFirst, true};
    case MenuEntry::DataQualityControl:
        return {dataInversion ? TreeAction::PseudoPlots : TreeAction::DataSetTable, kFirst, true};
    case MenuEntry::MakeMesh:
        return {TreeAction::MakeMesh, kFirst, true};
    case MenuEntry::MakeModel:
        return {TreeAction::MakeModel, kFirst, true};
    case MenuEntry::ExportMeshRho:
        return {TreeAction::ExportMeshRho, kFirst, false};
    case MenuEntry::ExportMeshIP:
        return {TreeAction::ExportMeshIP, kFirst, false};
    case MenuEntry::ImportMesh:
        return {TreeAction::ImportMesh, kFirst, false};
    case MenuEntry::LoadRhoModel:
        return {TreeAction::LoadRhoModel, kFirst, false};
    case MenuEntry::LoadIPModel:
        return {TreeAction::LoadIPModel, kFirst, false};
    case MenuEntry::ImportXYZ:
        return {TreeAction::ImportXYZ, kFirst, false};
    case MenuEntry::ImportFieldData:
        return {TreeAction::ImportWorkspace, kFirst, false};
    }
    return {};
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
