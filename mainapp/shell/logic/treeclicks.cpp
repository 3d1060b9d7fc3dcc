/*
 * Turns a click on a tree item into an action, and an action into the window changes and follow-up
 * it calls for. treeItemClick maps the item's text, or failing that its parent key, to a
 * TreeAction. treeResponse then looks that action up in a fixed table and picks the windows to
 * hide by project type. Both functions only compute values; carrying them out is left to the
 * caller.
 */
#include "mainapp/shell/logic/treeclicks.h"

#include <array>
#include <map>

namespace shell {
namespace {

using W = ProjectWindow;

// One table row: what a single action hides, shows and runs. The rows are filled by position, so a
// change in field order must be made in every row too.
struct ResponseRow {
    TreeAction action;
    std::vector<W> hideInversion; // in a "Data Inversion" project
    std::vector<W> hideSurvey;    // in a "Survey Design" project
    std::optional<W> show;
    Placement placement;
    FollowUp followUp;
};

// Placement says whether the window is shown before or after the follow-up. ForwardSetUp and
// InverseSetUp name a window yet carry None, so a filled show field does not imply a placement.
const std::vector<ResponseRow> &responses() {
    constexpr auto None = Placement::None, Before = Placement::BeforeFollowUp,
                   After = Placement::AfterFollowUp;
    // Built once on the first call and shared afterwards; callers get a const reference and must
    // copy a row before changing it.
    static const std::vector<ResponseRow> rows{
        {TreeAction::None, {}, {}, {}, None, FollowUp::None},
        {TreeAction::ScheduleMaker, {}, {}, {}, None, FollowUp::StartSequencer},
        {TreeAction::ImportWorkspace,
         {W::Work, W::Reciprocals, W::CrossCable},
         {W::Work, W::Reciprocals, W::CrossCable},
         W::Import,
         Before,
         FollowUp::None},
        {TreeAction::MakeMesh,
         {W::Work, W::Reciprocals, W::CrossCable, W::Import},
         {W::Work, W::Import},
         W::Mesh,
         Before,
         FollowUp::ShowMeshPart},
        {TreeAction::MakeModel,
         {W::Work, W::Reciprocals, W::CrossCable, W::Import},
         {W::Work, W::Import},
         W::Mesh,
         Before,
         FollowUp::ShowModelPart},
        {TreeAction::ExportMeshRho, {}, {}, {}, None, FollowUp::ExportMeshRho},
        {TreeAction::ExportMeshIP, {}, {}, {}, None, FollowUp::ExportMeshIP},
        {TreeAction::ImportMesh, {}, {}, {}, None, FollowUp::ImportMesh},
        {TreeAction::LoadRhoModel, {}, {}, {}, None, FollowUp::LoadRhoModel},
        {TreeAction::LoadIPModel, {}, {}, {}, None, FollowUp::LoadIPModel},
        {TreeAction::ImportXYZ, {}, {}, {}, None, FollowUp::ImportXYZ},
        {TreeAction::FMWorkspace,
         {W::Import, W::Mesh},
         {W::Import, W::Mesh},
         W::Work,
         Before,
         FollowUp::None},
        {TreeAction::ForwardSetUp, {}, {}, W::ForwardSetUp, None, FollowUp::None},
        {TreeAction::InverseSetUp, {}, {}, W::InverseSetUp, None, FollowUp::None},
        {TreeAction::SAWorkspace,
         {W::Mesh, W::Work, W::Reciprocals, W::CrossCable},
         {W::Mesh, W::Work},
         W::Import,
         Before,
         FollowUp::SensitivityDisplay},
        {TreeAction::PseudoPlots,
         {W::Work, W::Mesh},
         {W::Work, W::Mesh},
         W::Import,
         Before,
         FollowUp::Show3dView},
        {TreeAction::Reciprocals,
         {W::Work, W::Mesh, W::Import, W::CrossCable},
         {W::Work, W::Mesh, W::Import, W::CrossCable},
         W::Reciprocals,
         Before,
         FollowUp::None},
        {TreeAction::CrossCable,
         {W::Work, W::Mesh, W::Import},
         {W::Work, W::Mesh, W::Import},
         W::CrossCable,
         Before,
         FollowUp::None},
        {TreeAction::DataSetTable,
         {W::Work, W::Reciprocals, W::CrossCable, W::Mesh},
         {W::Work, W::Mesh},
         W::Import,
         After,
         FollowUp::ShowQuadrupoles},
        {TreeAction::DIWorkspace,
         {W::Import, W::Mesh},
         {W::Import, W::Mesh},
         W::Work,
         Before,
         FollowUp::None},
    };
    return rows;
}

} // namespace

// Example: MakeMesh in a survey design hides Work and Import, shows Mesh, then asks for
// ShowMeshPart; in a data inversion it hides Reciprocals and CrossCable as well. The electrodes
// flag matters for DIWorkspace alone.
TreeResponse treeResponse(TreeAction action, bool dataInversion, bool electrodesLoaded) {
    for (const ResponseRow &row : responses()) {
        if (row.action != action)
            continue;
        // The lists are copied out of the shared table, so emptying hide below affects this one
        // answer and not later clicks.
        TreeResponse response{dataInversion ? row.hideInversion : row.hideSurvey, row.show, row.placement,
                              row.followUp};
        // Without electrodes the inversion workspace comes forward over the others.
        if (action == TreeAction::DIWorkspace && !electrodesLoaded)
            response.hide.clear();
        return response;
    }
    // Reached for an action that has no row; the caller gets a default response.
    return {};
}

// Texts are compared whole and with case, so renaming an item in the tree needs the same change in
// this map.
TreeItemClick treeItemClick(const std::string &text, const std::string &parentKey) {
    static const std::map<std::string, TreeAction> actions{
        {"Import field data", TreeAction::ImportWorkspace},
        {"Schedule Maker", TreeAction::ScheduleMaker},
        {"Make Mesh", TreeAction::MakeMesh},
        {"Make Resistivity/IP Model", TreeAction::MakeModel},
        {"Export Mesh and Resistivity Model", TreeAction::ExportMeshRho},
        {"Export Mesh and IP Model", TreeAction::ExportMeshIP},
        {"Import Mesh and Model", TreeAction::ImportMesh},
        {"Load Resistivity Model", TreeAction::LoadRhoModel},
        {"Load IP Model", TreeAction::LoadIPModel},
        {"Import Resistivity/IP Model from XYZ File", TreeAction::ImportXYZ},
        {"FM workspace", TreeAction::FMWorkspace},
        {"FM set up", TreeAction::ForwardSetUp},
        {"Forward solver set up", TreeAction::ForwardSetUp},
        {"Inverse solver set up", TreeAction::InverseSetUp},
        {"SA workspace", TreeAction::SAWorkspace},
        {"Pseudo Plots", TreeAction::PseudoPlots},
        {"Reciprocals Check", TreeAction::Reciprocals},
        {"Cross Cable Data Plots", TreeAction::CrossCable},
        {"Data Set", TreeAction::DataSetTable},
        {"DI workspace", TreeAction::DIWorkspace}};
    // Branch texts are settled before the map is consulted, so a text that is also a branch never
    // reaches its action there.
    if (!branchKey(text).empty())
        return {TreeAction::None, true};
    TreeItemClick click;
    // A known text wins over the parent key. Under "S_W", "Pseudo Plots" still gives PseudoPlots,
    // while an unlisted name gives DataSetTable. An unlisted text elsewhere keeps the default
    // action.
    if (const auto it = actions.find(text); it != actions.end())
        click.action = it->second;
    else if (parentKey == "S_W")
        click.action = TreeAction::DataSetTable;
    // The sensitivity workspace leaves the bold marking where it was.
    click.marksBold = click.action != TreeAction::SAWorkspace;
    return click;
}

} // namespace shell
