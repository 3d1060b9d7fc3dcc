/*
 * Turns a run folder and a mode into file paths, and those paths into the script lines for that
 * mode. A RunFiles must go to the script builder of the mode it was made for, because a path the
 * mode does not use is empty. The sensitivity functions turn a panel's choice into a request text
 * and back, and a request into the parameter file's lines. No state is kept between calls, and
 * only the two write functions touch the disk.
 */
#include "mainapp/runs/scripts.h"

#include "mainapp/project/numbers.h"

#include <charconv>
#include <fstream>

namespace runs {

namespace {

std::string quoted(const std::string &path) {
    return '"' + path + '"';
}

// The folder and the name joined with one '/'; an empty name stays empty, a file the run does not write.
std::string join(const std::string &folder, std::string_view name) {
    return name.empty() ? std::string() : folder + '/' + std::string(name);
}

// The start shared by all three scripts; each builder appends its own command and saves after it,
// so messages, data and mesh are set first. An empty meshPath gives GENERATEMESH as the third
// line, while m.bin gives LOADMESH "m.bin".
std::vector<std::string> opening(const RunFiles &files, const std::string &meshPath) {
    return {"SETMESSAGEPATH " + quoted(files.log) + " " + quoted(files.progress) + " " + quoted(files.abort),
            "LOADCONFIGURATION " + quoted(files.dataInput),
            meshPath.empty() ? std::string("GENERATEMESH") : "LOADMESH " + quoted(meshPath)};
}

} // namespace

RunFiles runFiles(const std::string &folder, RunMode mode) {
    const handoff::ModeFiles &names = handoff::modeFiles(mode);
    RunFiles f;
    f.folder = folder;
    // These three names are the same in every mode; the ones below come from the mode's own entry
    // and may be empty.
    f.dataInput = join(folder, handoff::kDataInputFile);
    f.progress = join(folder, handoff::kProgressFile);
    f.abort = join(folder, handoff::kAbortFile);
    f.script = join(folder, names.script);
    f.log = join(folder, names.log);
    f.modelOutput = join(folder, names.modelOutput);
    f.fullMesh = join(folder, names.fullMesh);
    f.dataOutput = join(folder, names.dataOutput);
    f.parameters = join(folder, names.parameters);
    return f;
}

std::vector<std::string> inversionScript(const RunFiles &files, const std::string &meshPath) {
    auto lines = opening(files, meshPath);
    lines.emplace_back(handoff::modeFiles(RunMode::Inversion).command);
    lines.push_back("SAVEMESH " + quoted(files.modelOutput) + " BOUNDS BIN");
    lines.push_back("SAVEMESH " + quoted(files.fullMesh) + " FULL TXT");
    lines.push_back("SAVECONFIGURATION " + quoted(files.dataOutput) + " V1");
    return lines;
}

std::vector<std::string> forwardScript(const RunFiles &files, const std::string &meshPath) {
    auto lines = opening(files, meshPath);
    lines.emplace_back(handoff::modeFiles(RunMode::Forward).command);
    lines.push_back("SAVECONFIGURATION " + quoted(files.dataOutput) + " V1");
    return lines;
}

std::vector<std::string> sensitivityScript(const RunFiles &files, const std::string &meshPath) {
    auto lines = opening(files, meshPath);
    // The parameter file's path stands on the command's own line, so this mode needs
    // files.parameters filled.
    lines.push_back(std::string(handoff::modeFiles(RunMode::Sensitivity).command) + " " +
                    quoted(files.parameters));
    lines.push_back("SAVEMESH " + quoted(files.modelOutput) + " BOUNDS BIN");
    // Unlike the other two scripts, this save carries no V1 word.
    lines.push_back("SAVECONFIGURATION " + quoted(files.dataOutput));
    return lines;
}

std::vector<std::string> scriptLines(RunMode mode, const RunFiles &files, const std::string &meshPath) {
    switch (mode) {
    case RunMode::Inversion:
        return inversionScript(files, meshPath);
    case RunMode::Forward:
        return forwardScript(files, meshPath);
    case RunMode::Sensitivity:
        // Sensitivity leaves the switch for the return below, so the function returns a script on
        // every path.
        break;
    }
    return sensitivityScript(files, meshPath);
}

std::vector<std::string> sensitivityParameters(const SensitivityRequest &request) {
    // Quadrupole 12 with absolute values gives [12] and true; the default request gives [0] and
    // false.
    return {"{", "\"Sensitivity_Quad_ID\": [" + std::to_string(request.quadrupole) + "],",
            std::string("\"Sensitivity_Abs\": ") + (request.absolute ? "true" : "false"), "}"};
}

// Identifier "12" gives "121" for absolute values and "120" for signed ones. With all quadrupoles
// the flag is dropped. The identifier is not checked here, so it must have passed
// quadrupoleIdentifier before.
std::string sensitivityRequestText(bool allQuadrupoles, const std::string &identifier, bool absolute) {
    if (allQuadrupoles)
        return "0";
    return identifier + (absolute ? "1" : "0");
}

SensitivityRequest parseSensitivityRequest(const std::string &request) {
    SensitivityRequest r;
    if (request.empty())
        return r;
    // For "121" the whole text is not 0, so "12" is read as the identifier and the last "1" as the
    // flag. For "0" the quadrupole stays 0.
    if (leadingNumber(request) != 0) {
        const double id = leadingNumber(request.substr(0, request.size() - 1));
        // The range is tested before the cast, since converting a double that does not fit the
        // integer type is undefined. An identifier outside the range becomes 0, and a fraction is
        // cut off.
        r.quadrupole = id >= 1 && id <= 2147483647.0 ? static_cast<std::int32_t>(id) : 0;
    }
    // Taking the last character needs a text that is not empty, which the early return ensures.
    r.absolute = leadingNumber(request.substr(request.size() - 1)) != 0;
    return r;
}

std::optional<std::int32_t> quadrupoleIdentifier(const std::string &text, std::int32_t quadrupoles) {
    const std::string_view t = trimBlanks(text);
    std::int64_t value = 0;
    // Reading into 64 bits lets a number such as 3000000000 parse and then fail the range test.
    // The end pointer must reach the end of the text, which turns down "12a" and "1.5". With no
    // quadrupoles in the project, no value passes.
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || value < 1 || value > quadrupoles)
        return std::nullopt;
    // The value is at most quadrupoles, itself a 32-bit number, so the cast loses nothing.
    return static_cast<std::int32_t>(value);
}

bool writeLines(const std::string &path, const std::vector<std::string> &lines) {
    std::string text;
    for (const auto &line : lines)
        text += line + "\r\n";
    return writeText(path, text);
}

bool writeText(const std::string &path, const std::string &text) {
    // Binary mode keeps the CR LF pairs of writeLines as they are; text mode on Windows would put
    // another CR before each LF. An existing file is emptied first.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << text;
    // Flushing before the state is read brings out errors, such as a full disk, that would
    // otherwise stay hidden in the buffer.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace runs
