/*
 * Checks a choice of quadrupole and starts a sensitivity run from it. The identifier is checked
 * first, then the folder is asked for, and only then does startRun get both. A step that fails
 * ends the command with its outcome, so no folder is asked for when the identifier is not valid.
 */
#include "mainapp/runs/sensitivity.h"

#include "mainapp/project/loading.h"
#include "mainapp/project/vectors.h"
#include "mainapp/runs/launcher.h"

namespace runs {

bool acceptQuadrupoleText(shell::ProjectSession &session, const std::string &text) {
    if (quadrupoleIdentifier(text, session.project().nQuad))
        return true;
    session.prompt().message("Not existing quadrupole!", std::string(kAppTitle) + " - Error",
                             quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
    return false;
}

CommandOutcome requestSensitivity(shell::ProjectSession &session, const SensitivityChoice &choice) {
    // The default quadrupole 0 stands for all, so with choice.all the request goes out unchanged
    // and the absolute tick is not passed on.
    SensitivityRequest request;
    if (!choice.all) {
        // An empty box ends the command quietly, without the message a wrong number gets.
        if (choice.identifier.empty())
            return CommandOutcome::Cancelled;
        const auto id = quadrupoleIdentifier(choice.identifier, session.project().nQuad);
        if (!id) {
            // Called only for its message; the same check has just failed, so the result is known.
            acceptQuadrupoleText(session, choice.identifier);
            return CommandOutcome::Refused;
        }
        request = {*id, choice.absolute};
    }
    const auto folder =
        chooseRunFolder(session, "Set sensitivity project folder", "Sensitivity Project Folder (*.*)|*.*|");
    return folder.outcome == CommandOutcome::Done
               ? startRun(session, folder.path, RunMode::Sensitivity, request)
               : folder.outcome;
}

} // namespace runs
