/*
 * Prepares a run folder, writes the run's files into it and has the batch manager started on the
 * script. A folder name passes through runFolderFor, which only computes a path or a refusal, then
 * createRunFolder, which does nothing once a refusal is set. runEngine works in an existing
 * folder: it translates a sensitivity quadrupole with writtenPosition, writes the data file,
 * parameter file and script in that order, and starts the run last. A failed step returns at once,
 * and files written before it stay in the folder.
 */
#include "mainapp/runs/launcher.h"

#include "mainapp/project/writers.h"
#include "mainapp/shell/programs.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace runs {

namespace {

constexpr const char *kRunEngineSource = "funRunEngine";

} // namespace

RunFolder runFolderFor(const std::string &chosenName) {
    RunFolder folder;
    if (chosenName.empty()) {
        folder.refusal = "No folder name given.";
        return folder;
    }
    if (const auto reason = shell::unsafeTextReason(chosenName)) {
        folder.refusal = *reason;
        return folder;
    }
    folder.path = chosenName + ".ERTprj";
    // The error_code form of exists does not throw. A path that cannot be looked up counts as not
    // existing here, and the trouble then shows in createRunFolder.
    std::error_code error;
    if (fs::exists(folder.path, error))
        folder.refusal = folder.path + " already exists. Please create a new project directory";
    return folder;
}

bool createRunFolder(RunFolder &folder) {
    if (!folder.refusal.empty())
        return false;
    std::error_code error;
    // create_directory returns false without an error when the directory is already there, so a
    // folder that appeared after runFolderFor's check gets the "already exists" text. Parent
    // folders are not created: a missing one is an error.
    if (!fs::create_directory(folder.path, error)) {
        folder.refusal = error ? folder.path + " cannot be created: " + error.message()
                               : folder.path + " already exists. Please create a new project directory";
        return false;
    }
    return true;
}

std::optional<std::int32_t> writtenPosition(const ProjectData &project, std::int32_t identifier) {
    if (identifier < 1 || identifier > project.nQuad)
        return std::nullopt;
    // The flag array may be shorter than nQuad; quadrupoles past its end count as not skipped.
    auto skipped = [&](std::int32_t q) { return q <= project.skipFlag.ub() && project.skipFlag(q) > 0; };
    if (skipped(identifier))
        return std::nullopt;
    // Counts the unskipped quadrupoles up to and including this one: with 2 and 3 skipped,
    // identifier 4 gives position 2.
    std::int32_t position = 0;
    for (std::int32_t q = 1; q <= identifier; ++q)
        if (!skipped(q))
            ++position;
    return position;
}

CommandOutcome runEngine(Project &project, const std::string &folder, RunMode mode,
                         const LaunchPlaces &places, const SensitivityRequest &sensitivity,
                         const IpColumnLayout &layout) {
    auto fail = [&](const std::string &reason) {
        project.logError(kErrorNumber, kRunEngineSource, reason);
        return CommandOutcome::Failed;
    };
    if (const auto reason = shell::unsafeTextReason(folder))
        return fail(reason->empty() ? "The run folder cannot be used." : *reason);
    const RunFiles files = runFiles(folder, mode);

    SensitivityRequest request = sensitivity;
    // Done before the first file is written, so a refused quadrupole leaves the folder empty. A
    // quadrupole of 0 is passed on untranslated.
    if (mode == RunMode::Sensitivity && request.quadrupole != 0) {
        const auto position = writtenPosition(project, request.quadrupole);
        if (!position)
            return fail("Quadrupole " + std::to_string(request.quadrupole) +
                        " is not in the data set or was removed: no sensitivity run started.");
        request.quadrupole = *position;
    }

    if (writeEngineInput(project, files.dataInput, layout) != WriteResult::Written)
        return fail("The data file " + files.dataInput + " could not be written: no run started.");
    // Stays false even when a later step fails.
    project.meshPresent = false;

    if (mode == RunMode::Sensitivity && !writeLines(files.parameters, sensitivityParameters(request)))
        return fail("The parameter file " + files.parameters + " could not be written: no run started.");
    if (!writeLines(files.script, scriptLines(mode, files)))
        return fail("The script " + files.script + " could not be written: no run started.");

    // Checked only after the files are written, so they remain in the folder without a starter.
    if (places.starter == nullptr)
        return fail("No way to start programs.");
    if (!shell::startEngineRun(files.script, mode, places.programFolder, *places.starter, project.logBox,
                               kRunEngineSource))
        return CommandOutcome::Failed;
    return CommandOutcome::Done;
}

} // namespace runs
