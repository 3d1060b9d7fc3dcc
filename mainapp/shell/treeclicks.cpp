/*
 * Looks up the response to a tree action in a constant table and adjusts it to the project. Each
 * row holds two hide lists, one for each kind of project, while the window shown, its placement
 * and the follow-up command are common to both. treeResponse picks the list, copies the row into a
 * TreeResponse and makes the one exception that depends on loaded electrodes. It only describes
 * the changes; carrying them out is left to the caller.
 */
#include "mainapp/shell/treeclicks.h"

namespace shell {
namespace {

using W = ProjectWindow;

// The rows are brace-initialised by position, so a change in the order of these fields must be
// made in each row as well.
struct ResponseRow {
    TreeAction action;
    std::vector<W> hideInversion; // in a "Data Inversion" project
    std::vector<W> hideSurvey;    // in a "Survey Design" project
    // Empty when the action brings no window forward, as with the export and load commands.
    std::optional<W> show;
    Placement placement;
    FollowUp followUp;
};

// The table is built on the first call and shared by later ones. Rows are found by their action,
// so their order matters only if an action appears twice: the first row would win.
const std::vector<ResponseRow> &responses() {
    constexpr auto kNone = Placement::None, kBefore = Placement::BeforeFollowUp,
                   kAfter = Placement::AfterFollowUp;
    // The set-up windows are shown with kNone, so they stay where they are and hide nothing.
    // DataSetTable is the one row with kAfter: its window is placed only after the quadrupole
    // command has run.
    static const std::vector<ResponseRow> kRows{
        {TreeAction::None, {}, {}, {}, kNone, FollowUp::None},
        {TreeAction::ScheduleMaker, {}, {}, {}, kNone, FollowUp::StartSequencer},
        {TreeAction::ImportWorkspace,
         {W::Work, W::Reciprocals, W::CrossCable},
         {W::Work, W::Reciprocals, W::CrossCable},
         W::Import,
         kBefore,
         FollowUp::None},
        {TreeAction::MakeMesh,
         {W::Work, W::Reciprocals, W::CrossCable, W::Import},
         {W::Work, W::Import},
         W::Mesh,
         kBefore,
         FollowUp::ShowMeshPart},
        {TreeAction::MakeModel,
         {W::Work, W::Reciprocals, W::CrossCable, W::Import},
         {W::Work, W::Import},
         W::Mesh,
         kBefore,
         FollowUp::ShowModelPart},
        {TreeAction::ExportMeshRho, {}, {}, {}, kNone, FollowUp::ExportMeshRho},
        {TreeAction::ExportMeshIP, {}, {}, {}, kNone, FollowUp::ExportMeshIP},
        {TreeAction::ImportMesh, {}, {}, {}, kNone, FollowUp::ImportMesh},
        {TreeAction::LoadRhoModel, {}, {}, {}, kNone, FollowUp::LoadRhoModel},
        {TreeAction::LoadIPModel, {}, {}, {}, kNone, FollowUp::LoadIPModel},
        {TreeAction::ImportXYZ, {}, {}, {}, kNone, FollowUp::ImportXYZ},
        {TreeAction::FMWorkspace,
         {W::Import, W::Mesh},
         {W::Import, W::Mesh},
         W::Work,
         kBefore,
         FollowUp::None},
        {TreeAction::ForwardSetUp, {}, {}, W::ForwardSetUp, kNone, FollowUp::None},
        {TreeAction::InverseSetUp, {}, {}, W::InverseSetUp, kNone, FollowUp::None},
        {TreeAction::SAWorkspace,
         {W::Mesh, W::Work, W::Reciprocals, W::CrossCable},
         {W::Mesh, W::Work},
         W::Import,
         kBefore,
         FollowUp::SensitivityDisplay},
        {TreeAction::PseudoPlots,
         {W::Work, W::Mesh},
         {W::Work, W::Mesh},
         W::Import,
         kBefore,
         FollowUp::Show3dView},
        {TreeAction::Reciprocals,
         {W::Work, W::Mesh, W::Import, W::CrossCable},
         {W::Work, W::Mesh, W::Import, W::CrossCable},
         W::Reciprocals,
         kBefore,
         FollowUp::None},
        {TreeAction::CrossCable,
         {W::Work, W::Mesh, W::Import},
         {W::Work, W::Mesh, W::Import},
         W::CrossCable,
         kBefore,
         FollowUp::None},
        {TreeAction::DataSetTable,
         {W::Work, W::Reciprocals, W::CrossCable, W::Mesh},
         {W::Work, W::Mesh},
         W::Import,
         kAfter,
         FollowUp::ShowQuadrupoles},
        {TreeAction::DIWorkspace,
         {W::Import, W::Mesh},
         {W::Import, W::Mesh},
         W::Work,
         kBefore,
         FollowUp::None},
    };
    return kRows;
}

} // namespace

TreeResponse treeResponse(TreeAction action, bool dataInversion, bool electrodesLoaded) {
    for (const ResponseRow &row : responses()) {
        if (row.action != action)
            continue;
        // The hide list is copied out of the shared row, which is what allows it to be cleared
        // below without changing later responses.
        TreeResponse response{dataInversion ? row.hideInversion : row.hideSurvey, row.show, row.placement,
                              row.followUp};
        // Without electrodes the inversion workspace comes forward over the others.
        if (action == TreeAction::DIWorkspace && !electrodesLoaded)
            response.hide.clear();
        return response;
    }
    // An action without a row gets the default response, the same as TreeAction::None: nothing
    // hidden, shown, placed or run.
    return {};
}

} // namespace shell
