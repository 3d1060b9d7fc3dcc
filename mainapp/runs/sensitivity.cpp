#include "mainapp/runs/sensitivity.h"

#include "mainapp/project/loading.h"
#include "mainapp/project/vectors.h"
#include "mainapp/runs/launcher.h"

namespace runs {

bool acceptQuadrupoleText(shell::ProjectSession &session, const std::string &text) {
    if (quadrupoleIdentifier(text, session.project().nQuad))
        return true;
    session.prompt().message("Not existing quadrupole!", std::string(AppTitle) + " - Error",
                             quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
    return false;
}

CommandOutcome requestSensitivity(shell::ProjectSession &session, const SensitivityChoice &choice) {
    SensitivityRequest request;
    if (!choice.all) {
        if (choice.identifier.empty())
            return CommandOutcome::Cancelled;
        const auto id = quadrupoleIdentifier(choice.identifier, session.project().nQuad);
        if (!id) {
            acceptQuadrupoleText(session, choice.identifier);
            return CommandOutcome::Refused;
        }
        request = {*id, choice.absolute};
    }
    auto &dialog = session.dialog();
    dialog.title = "Set sensitivity project folder";
    dialog.fileName = funStripFileType(session.project(), dialog.fileName);
    dialog.filter = "Sensitivity Project Folder (*.*)|*.*|";
    const auto chosen = dialog.showSave();
    if (!chosen || chosen->empty())
        return CommandOutcome::Cancelled;
    RunFolder folder = runFolderFor(*chosen);
    if (!folder.refusal.empty() || !createRunFolder(folder)) {
        session.prompt().message(folder.refusal, "Create new project folder",
                                 quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
        return CommandOutcome::Refused;
    }
    const LaunchPlaces places{session.services().programFolder, &session.starter()};
    return runEngine(session.project(), folder.path, RunMode::Sensitivity, places, request) == 0
               ? CommandOutcome::Done
               : CommandOutcome::Failed;
}

} // namespace runs
