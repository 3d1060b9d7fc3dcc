// VRKmanager: the batch manager that the main program hands engine runs to. Arguments: the engine's name
// (or path), the command script's path and the mode word (INV, FWM or SENS). It starts
// "<engine> RUNSCRIPT <script>" detached, in the script's folder, and ends at once.
#include "platform/process.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (argc != 4) {
        std::cerr << "Usage: VRKmanager <engine> <script> INV|FWM|SENS\n";
        return 2;
    }
    const std::string mode = argv[3];
    if (mode != "INV" && mode != "FWM" && mode != "SENS") {
        std::cerr << "VRKmanager: unknown mode " << mode << "\n";
        return 2;
    }
    std::string engine = argv[1];
    if (engine.size() > 4 && engine.compare(engine.size() - 4, 4, ".exe") == 0)
        engine.resize(engine.size() - 4);
    // A bare engine name is looked up beside VRKmanager itself.
    if (engine.find('/') == std::string::npos) {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        const fs::path beside = self.parent_path() / engine;
        if (!ec && ::access(beside.c_str(), X_OK) == 0)
            engine = beside.string();
    }
    const fs::path script = fs::absolute(argv[2]);
    const int rc =
        quarvo::spawnProgram(engine, {"RUNSCRIPT", script.string()}, script.parent_path().string());
    if (rc != 0) {
        std::cerr << "VRKmanager: " << engine << " cannot be started: " << std::strerror(rc) << "\n";
        return 1;
    }
    return 0;
}
