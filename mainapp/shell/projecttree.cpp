#include "mainapp/shell/projecttree.h"

#include "mainapp/shell/treeclicks.h"

#include <algorithm>
#include <array>
#include <map>

namespace shell {
namespace {

const std::array<const char *, 8> &meshItems() {
    static const std::array<const char *, 8> kItems{"Make Mesh",
                                                    "Make Resistivity/IP Model",
                                                    "Export Mesh and Resistivity Model",
                                                    "Export Mesh and IP Model",
                                                    "Import Mesh and Model",
                                                    "Load Resistivity Model",
                                                    "Load IP Model",
                                                    "Import Resistivity/IP Model from XYZ File"};
    return kItems;
}

const std::map<std::string, std::string> &branches() {
    static const std::map<std::string, std::string> kBranches{
        {"Schedule", "S"},        {"Data Quality Control", "DQC"}, {"Mesh and Resistivity/IP Model", "M"},
        {"Data Inversion", "DI"}, {"Forward Modeling", "FM"},      {"Sensitivity Analysis", "SA"}};
    return kBranches;
}

const std::map<std::string, std::string> &children() {
    static const std::map<std::string, std::string> kChildren = [] {
        std::map<std::string, std::string> m{{"Import field data", "S"},
                                             {"Schedule Maker", "S"},
                                             {"Data Set", "S"},
                                             {"Pseudo Plots", "DQC"},
                                             {"Reciprocals Check", "DQC"},
                                             {"Cross Cable Data Plots", "DQC"},
                                             {"DI workspace", "DI"},
                                             {"Forward solver set up", "DI"},
                                             {"Inverse solver set up", "DI"},
                                             {"FM workspace", "FM"},
                                             {"FM set up", "FM"},
                                             {"SA workspace", "SA"}};
        for (const char *text : meshItems())
            m.emplace(std::string(text), std::string(1, 'M'));
        return m;
    }();
    return kChildren;
}

TreeItem branch(const std::string &text, bool grey) {
    return {text, branchKey(text), "", grey, false};
}
TreeItem child(const std::string &text, bool grey, bool bold = false) {
    return {text, "", parentKeyOf(text), grey, bold};
}

} // namespace

std::string branchKey(const std::string &text) {
    const auto it = branches().find(text);
    return it == branches().end() ? std::string() : it->second;
}

std::string parentKeyOf(const std::string &text) {
    if (!branchKey(text).empty())
        return {};
    const auto it = children().find(text);
    return it == children().end() ? "S_W" : it->second;
}

ProjectTree ProjectTree::initial(const std::string &kind) {
    ProjectTree tree;
    auto &v = tree.items_;
    v.push_back(branch("Schedule", /*grey=*/false));
    if (kind == "Survey Design") {
        v.push_back(child("Schedule Maker", /*grey=*/false));
    } else {
        v.push_back(child("Import field data", /*grey=*/false));
        v.push_back(branch("Data Quality Control", /*grey=*/true));
        for (const char *text : {"Pseudo Plots", "Reciprocals Check", "Cross Cable Data Plots"})
            v.push_back(child(text, /*grey=*/true));
    }
    v.push_back(branch("Mesh and Resistivity/IP Model", /*grey=*/true));
    for (const char *text : meshItems())
        v.push_back(child(text, /*grey=*/true));
    if (kind == "Survey Design") {
        v.push_back(branch("Forward Modeling", /*grey=*/false));
        v.push_back(child("FM workspace", /*grey=*/false, /*bold=*/true));
        v.push_back(child("FM set up", /*grey=*/false));
    } else {
        v.push_back(branch("Data Inversion", /*grey=*/false));
        v.push_back(child("DI workspace", /*grey=*/false, /*bold=*/true));
        v.push_back(child("Forward solver set up", /*grey=*/false));
        v.push_back(child("Inverse solver set up", /*grey=*/false));
    }
    v.push_back(branch("Sensitivity Analysis", /*grey=*/true));
    v.push_back(child("SA workspace", /*grey=*/true));
    return tree;
}

void ProjectTree::dataSetLoaded(const std::string &fileName) {
    items_.push_back({"Data Set", "S_W", "S", false, false});
    items_.push_back({fileName, "", "S_W", false, false});
    for (auto &item : items_)
        item.grey = item.text == "Import field data";
}

void ProjectTree::openEveryItem() {
    for (auto &item : items_)
        item.grey = false;
}

void ProjectTree::importMerged() {
    for (auto &item : items_)
        if (item.text == "Data Quality Control" || item.parentKey == "DQC")
            item.grey = false;
}

std::optional<TreeAction> ProjectTree::click(std::size_t index, int messagesAnswer) {
    if (index >= items_.size() || items_[index].grey || messagesAnswer == -1)
        return std::nullopt;
    const std::string text = items_[index].text;
    const TreeItemClick click = treeItemClick(text, items_[index].parentKey);
    for (auto &item : items_) {
        if (item.text != text)
            item.bold = false;
        else if (click.marksBold)
            item.bold = true;
    }
    return click.action;
}

std::optional<std::size_t> ProjectTree::itemFor(TreeAction action, TreeItemChoice choice) const {
    if (choice == TreeItemChoice::DataFile) {
        // The data file's item follows "Data Set".
        const auto dataSet = std::find_if(items_.begin(), items_.end(),
                                          [](const TreeItem &item) { return item.text == "Data Set"; });
        if (dataSet == items_.end() || dataSet + 1 == items_.end())
            return std::nullopt;
        return static_cast<std::size_t>(dataSet - items_.begin()) + 1;
    }
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (treeItemClick(items_[i].text, items_[i].parentKey).action == action)
            return i;
    return std::nullopt;
}

TreeAction treeAction(const std::string &text, const std::string &parentKey) {
    return treeItemClick(text, parentKey).action;
}

} // namespace shell
