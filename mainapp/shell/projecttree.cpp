/*
 * Builds the project tree from two constant tables and keeps its grey and bold marks as the
 * project moves on. The tables give the texts, the order, the project kinds and the click actions;
 * initial copies the fitting rows into the item list, and later calls change marks or add rows.
 * Items are recognised by their text, so a text changed in a table must also be changed where the
 * code compares it, as in "Import field data". Unlisted texts are treated as loaded data files
 * under the key "S_W".
 */
#include "mainapp/shell/projecttree.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string_view>

namespace shell {
namespace {

// The project kinds an item belongs to from a project's start; "Data Set" belongs to none, loading adds it.
constexpr unsigned kNoKind = 0, kInversion = 1, kSurvey = 2, kBothKinds = kInversion | kSurvey;

struct BranchRow {
    const char *text;
    const char *key;
    // A bit mask: a branch appears when it shares a bit with the project's kind, so kBothKinds
    // fits either project.
    unsigned kinds;
    bool startsGrey; // and its children with it
};

// The branches in tree order.
constexpr BranchRow kBranches[] = {
    {"Schedule", "S", kBothKinds, false},
    {"Data Quality Control", "DQC", kInversion, true},
    {"Mesh and Resistivity/IP Model", "M", kBothKinds, true},
    {"Data Inversion", "DI", kInversion, false},
    {"Forward Modeling", "FM", kSurvey, false},
    {"Sensitivity Analysis", "SA", kBothKinds, true},
};

// The parent key must equal the key of a branch in kBranches for the item to enter a starting
// tree, and that branch must fit the project kind too.
struct ItemRow {
    const char *text;
    const char *parentKey;
    TreeAction action; // what a click on it does
    unsigned kinds;
    bool startsBold = false;
};

// Every item with a text of its own, in tree order under its branch.
constexpr ItemRow kItems[] = {
    {"Import field data", "S", TreeAction::ImportWorkspace, kInversion},
    {"Schedule Maker", "S", TreeAction::ScheduleMaker, kSurvey},
    {"Data Set", "S", TreeAction::DataSetTable, kNoKind},
    {"Pseudo Plots", "DQC", TreeAction::PseudoPlots, kInversion},
    {"Reciprocals Check", "DQC", TreeAction::Reciprocals, kInversion},
    {"Cross Cable Data Plots", "DQC", TreeAction::CrossCable, kInversion},
    {"Make Mesh", "M", TreeAction::MakeMesh, kBothKinds},
    {"Make Resistivity/IP Model", "M", TreeAction::MakeModel, kBothKinds},
    {"Export Mesh and Resistivity Model", "M", TreeAction::ExportMeshRho, kBothKinds},
    {"Export Mesh and IP Model", "M", TreeAction::ExportMeshIP, kBothKinds},
    {"Import Mesh and Model", "M", TreeAction::ImportMesh, kBothKinds},
    {"Load Resistivity Model", "M", TreeAction::LoadRhoModel, kBothKinds},
    {"Load IP Model", "M", TreeAction::LoadIPModel, kBothKinds},
    {"Import Resistivity/IP Model from XYZ File", "M", TreeAction::ImportXYZ, kBothKinds},
    {"DI workspace", "DI", TreeAction::DIWorkspace, kInversion, true},
    {"Forward solver set up", "DI", TreeAction::ForwardSetUp, kInversion},
    {"Inverse solver set up", "DI", TreeAction::InverseSetUp, kInversion},
    {"FM workspace", "FM", TreeAction::FMWorkspace, kSurvey, true},
    {"FM set up", "FM", TreeAction::ForwardSetUp, kSurvey},
    {"SA workspace", "SA", TreeAction::SAWorkspace, kBothKinds},
};

// Indexes a table by text on first use. The static map exists once per row type and row count, so
// a second table with the same type and length would get the first one's map. The pointers stay
// valid because the tables live as long as the program; of two rows with one text, the first is
// kept.
template <typename Row, std::size_t N>
const std::map<std::string, const Row *> &byText(const Row (&rows)[N]) {
    static const std::map<std::string, const Row *> kByText = [&rows] {
        std::map<std::string, const Row *> m;
        for (const Row &row : rows)
            m.emplace(row.text, &row);
        return m;
    }();
    return kByText;
}

// Null means that the text is not in the table, which the callers take as the sign of a data
// file's name.
const ItemRow *itemRow(const std::string &text) {
    const auto &rows = byText(kItems);
    const auto it = rows.find(text);
    return it == rows.end() ? nullptr : it->second;
}

} // namespace

std::string branchKey(const std::string &text) {
    const auto &rows = byText(kBranches);
    const auto it = rows.find(text);
    return it == rows.end() ? std::string() : it->second->key;
}

// A branch has no parent, a listed item has the one in its row, and any other text is put under
// "S_W" without a check: "line1.data" gives "S_W", while "Data Set" gives "S".
std::string parentKeyOf(const std::string &text) {
    if (!branchKey(text).empty())
        return {};
    const ItemRow *row = itemRow(text);
    return row ? row->parentKey : "S_W";
}

// The text is looked up first, as a branch and then as an item; the parent key matters only for a
// text in neither table. A branch carries no action but may still be marked bold.
TreeItemClick treeItemClick(const std::string &text, const std::string &parentKey) {
    if (!branchKey(text).empty())
        return {TreeAction::None, true};
    TreeItemClick click;
    if (const ItemRow *row = itemRow(text))
        click.action = row->action;
    else if (parentKey == "S_W")
        click.action = TreeAction::DataSetTable;
    // The sensitivity workspace leaves the bold marking where it was.
    click.marksBold = click.action != TreeAction::SAWorkspace;
    return click;
}

ProjectTree ProjectTree::initial(const std::string &kind) {
    // Any kind other than "Survey Design", an empty one included, gives the inversion tree.
    const unsigned own = kind == "Survey Design" ? kSurvey : kInversion;
    ProjectTree tree;
    for (const BranchRow &branch : kBranches) {
        if (!(branch.kinds & own))
            continue;
        tree.items_.push_back({branch.text, branch.key, "", branch.startsGrey, false});
        // Children follow their branch directly and take over its grey state. "Data Set" has no
        // kind bit, so the mask drops it from both trees. The string_view makes the keys compare
        // as text; two plain char pointers would compare addresses.
        for (const ItemRow &item : kItems)
            if ((item.kinds & own) && item.parentKey == std::string_view(branch.key))
                tree.items_.push_back({item.text, "", item.parentKey, branch.startsGrey, item.startsBold});
    }
    return tree;
}

// Both rows go to the end of the list and are tied to the schedule branch by their keys, so
// existing indexes stay as they were. "Data Set" comes before the file name, which lets itemFor
// find it first.
void ProjectTree::dataSetLoaded(const std::string &fileName) {
    items_.push_back({"Data Set", "S_W", "S", false, false});
    items_.push_back({fileName, "", "S_W", false, false});
    for (auto &item : items_)
        item.grey = item.text == "Import field data";
}

// This also reopens "Import field data", which dataSetLoaded turns grey.
void ProjectTree::openEveryItem() {
    for (auto &item : items_)
        item.grey = false;
}

// The branch is matched by its text and its children by their parent key; grey items elsewhere,
// such as those of the mesh branch, stay grey.
void ProjectTree::importMerged() {
    for (auto &item : items_)
        if (item.text == "Data Quality Control" || item.parentKey == "DQC")
            item.grey = false;
}

std::optional<TreeAction> ProjectTree::click(std::size_t index, int messagesAnswer) {
    // These cases return before any bold mark is touched. A click on an open branch is different:
    // it returns the action None, not an empty result, so callers must tell the two apart.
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

// Returns the first match in list order, grey or not. ForwardSetUp belongs to two rows, but one is
// for inversion and the other for survey design, so a starting tree holds just one. None matches
// the first branch, "Schedule".
std::optional<std::size_t> ProjectTree::itemFor(TreeAction action) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (treeItemClick(items_[i].text, items_[i].parentKey).action == action)
            return i;
    return std::nullopt;
}

// The shift counts rows of the flat list and can cross into the next branch: in a new inversion
// tree "Import field data" is row 1, and a shift of 1 gives row 2, "Data Quality Control".
std::optional<std::size_t> ProjectTree::linkedItem(std::string_view text, int shift) const {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [text](const TreeItem &item) { return item.text == text; });
    if (found == items_.end())
        return std::nullopt;
    // The sum stays signed so that a shift before the first row is seen as negative; "Schedule"
    // with -1 gives -1 and returns nothing instead of wrapping to a huge index.
    const auto index = (found - items_.begin()) + shift;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(items_.size()))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

} // namespace shell
