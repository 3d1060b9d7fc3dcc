// The project tree as a list: the items of each project kind in their order, keys and parents, grey
// (disabled) and bold flags, the items a loaded data set adds, and what a click on an item does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct TreeItem {
    std::string text;
    std::string key;       // branches only
    std::string parentKey; // empty for branches
    bool grey = false;
    bool bold = false;
    bool operator==(const TreeItem &) const = default;
};

enum class TreeAction {
    None,
    ImportWorkspace,
    ScheduleMaker,
    MakeMesh,
    MakeModel,
    ExportMeshRho,
    ExportMeshIP,
    ImportMesh,
    LoadRhoModel,
    LoadIPModel,
    ImportXYZ,
    FMWorkspace,
    ForwardSetUp,
    InverseSetUp,
    SAWorkspace,
    PseudoPlots,
    Reciprocals,
    CrossCable,
    DataSetTable,
    DIWorkspace,
};

// The branch key of a branch text, empty for other items.
std::string branchKey(const std::string &text);
// The parent key of an item when the tree is rebuilt from texts alone: the branch of its table row; an
// unknown text is a data-set item under "S_W".
std::string parentKeyOf(const std::string &text);

class ProjectTree {
public:
    // The tree that a new project of the kind ("Data Inversion" or "Survey Design") starts with.
    static ProjectTree initial(const std::string &kind);

    const std::vector<TreeItem> &items() const { return items_; }
    // A data set was loaded: "Data Set" and the file's item are appended, every item but "Import field data"
    // is enabled and that one made grey.
    void dataSetLoaded(const std::string &fileName);
    // An instrument import was merged: the quality-control items are enabled.
    void importMerged();
    // Every item becomes clickable ("Import field data" too); nothing is added.
    void openEveryItem();

    // A click on item i. Ignored (nothing returned, nothing changed) on a grey item or while the
    // duplicated-electrode question holds Yes; otherwise the bold marking follows the click and the
    // item's action is returned.
    std::optional<TreeAction> click(std::size_t index, int messagesAnswer = 0);
    // The item that a workspace command clicks: the first item whose click does the action; nothing when
    // the tree has no such item.
    std::optional<std::size_t> itemFor(TreeAction action) const;
    // The item that a menu entry clicks: the first item of the text, moved on by the shift; nothing when the
    // tree has no item of the text or the shift leads past its last item.
    std::optional<std::size_t> linkedItem(std::string_view text, int shift) const;

    void clear() { items_.clear(); }

private:
    std::vector<TreeItem> items_;
};

// The action of an item, by its text and parent key (a data-set file's item shows the quadrupole table), and
// whether a click marks the item bold.
struct TreeItemClick {
    TreeAction action = TreeAction::None;
    bool marksBold = true;
};
TreeItemClick treeItemClick(const std::string &text, const std::string &parentKey);

} // namespace shell
