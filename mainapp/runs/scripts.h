// The engine runs of the main program as texts: the command scripts of an inversion, a forward model and a
// sensitivity run, the sensitivity parameter file, and the sensitivity request typed into the import form.
// Every path is joined to the run folder by the caller; the lines carry no line ends.
#pragma once

#include "platform/handoff/handoff.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runs {

// The run modes are those the batch manager reads; a mode becomes its word only on the manager's command
// line (shell::startEngineRun).
using handoff::RunMode;

// The files of a run (named in platform/handoff/handoff.h), each joined to the run folder with one '/';
// empty where the mode writes no such file.
struct RunFiles {
    std::string folder;
    std::string dataInput;
    std::string script;
    std::string log;
    std::string progress;
    std::string abort;
    std::string modelOutput;
    std::string fullMesh;
    std::string dataOutput;
    std::string parameters;
};
RunFiles runFiles(const std::string &folder, RunMode mode);

// The script's lines. An empty mesh path builds the mesh in the engine (GENERATEMESH); otherwise the engine
// loads it (LOADMESH).
std::vector<std::string> inversionScript(const RunFiles &files, const std::string &meshPath = {});
std::vector<std::string> forwardScript(const RunFiles &files, const std::string &meshPath = {});
std::vector<std::string> sensitivityScript(const RunFiles &files, const std::string &meshPath = {});
std::vector<std::string> scriptLines(RunMode mode, const RunFiles &files, const std::string &meshPath = {});

// What the sensitivity panel asks for: quadrupole 0 stands for every quadrupole.
struct SensitivityRequest {
    std::int32_t quadrupole = 0;
    bool absolute = false;
};
// SensInfo.json's four lines.
std::vector<std::string> sensitivityParameters(const SensitivityRequest &request);

// The request as the panel sends it: "0" for all quadrupoles, else the identifier's text followed by "1"
// (absolute values) or "0".
std::string sensitivityRequestText(bool allQuadrupoles, const std::string &identifier, bool absolute);
// Reads a request text back: the identifier is the leading number of the text without its last character,
// the flag the leading number of that character; a text whose own number is 0 asks for every quadrupole.
SensitivityRequest parseSensitivityRequest(const std::string &request);

// The identifier typed into the panel, when it is a whole number from 1 to `quadrupoles`; nothing for an
// empty text, a fraction, trailing letters or a number out of range.
std::optional<std::int32_t> quadrupoleIdentifier(const std::string &text, std::int32_t quadrupoles);

// Writes the lines as 8-bit text, CR LF after every line; false when the file cannot be written whole.
bool writeLines(const std::string &path, const std::vector<std::string> &lines);
// Writes the text as it is; false when the file cannot be written whole.
bool writeText(const std::string &path, const std::string &text);

} // namespace runs
